#include "objects/qz_auswahlbox.h"

#include "base/error.h"
#include "base/texts.h"
#include "comm/dispatcher.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "toolkit/ctrl_auswahl.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_text.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

const QString kName = QStringLiteral("QZBox_Auswahl");

// The slot of the box on screen: requests wait for it in turn.
std::mutex g_slot_lock;
bool g_slot_belegt = false;

bool AbbruchTaste(int key) {
  return key == Qt::Key_Escape || key == Qt::Key_F4 || key == Qt::Key_Pause || key == Qt::Key_Back;
}

}  // namespace

CQZAuswahlBox::CQZAuswahlBox(QWidget* parent, const QString& titel, const QString& liste, const QString& eintrag,
                             const QString& such_vorg, QWidget* snap)
    : CQZCtrl_Base(parent), ausw_such_vorg(such_vorg), FSnap(snap) {
  setObjectName(QStringLiteral("AuswahlBox"));
  ausw_titel = titel.isEmpty() && !snap ? QZSprache_Text(QStringLiteral("CHOOSE_OPT")) + u':' : titel;
  ausw_titel.replace(QChar(kZeilenMarke), u'\n');
  hide();

  FRahmen = new CQZFrame(this);
  FRahmen->setObjectName(objectName() + QStringLiteral("_rahmen"));
  FRahmen->QZ_Frame()->SetFuellFarbe(QStringLiteral("255 255 255"));
  FRahmen->QZ_Frame()->SetRandFarbe(QStringLiteral("000 000 000"));
  FRahmen->QZ_Frame()->SetRandAbstand(10);

  FTitel = new CQZText(FRahmen);
  FTitel->setObjectName(objectName() + QStringLiteral("_titel"));
  FTitel->QZ_Text()->SetText(ausw_titel);
  FTitel->QZ_Text()->SetFett(true);
  FTitel->setVisible(!ausw_titel.isEmpty());

  FAuswahlListe = new CQZAuswahl(FRahmen);
  FAuswahlListe->setObjectName(objectName() + QStringLiteral("_liste"));
  FAuswahlListe->SetQZ_AuswahlAnzeige(QStringLiteral("LISTE"));
  FAuswahlListe->SucheImmerSichtbar = true;
  FAuswahlListe->QZ_FocusDaten().FocusNextDisabled = true;
  FAuswahlListe->SetQZ_DataText(liste);
  FAuswahlListe->SetQZ_Value(eintrag);
  std::weak_ptr<RQZAuswahlBoxAntwort> antwort = FAntwort;
  FAuswahlListe->SetQZ_OnValueChanged([antwort](QObject*, const QString& key) {
    if (auto a = antwort.lock()) a->Setzen(key.isEmpty() ? QStringLiteral("*AC_NO_VALUE*") : key);
  });

  FAbbruch = new CQZButton(FRahmen);
  FAbbruch->setObjectName(objectName() + QStringLiteral("_bt_CANCEL"));
  FAbbruch->QZ_Text()->SetText(QZSprache_Text(QStringLiteral("CANCEL")) + QStringLiteral(" (F4)"));
  FAbbruch->QZ_Text()->SetZeilenBegrenzung(1);
  FAbbruch->SetTabStop(false);
  FAbbruch->SetOnButtonClick([antwort](CQZButton*) {
    if (auto a = antwort.lock()) a->Setzen(QStringLiteral("CANCEL"));
  });
  // Cancel keys reach the box from whatever inside it has the focus.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

CQZAuswahlBox::~CQZAuswahlBox() { DeleteBox(); }

void CQZAuswahlBox::ShowBox() {
  if (!FLetzterFokus) FLetzterFokus = QApplication::focusWidget();
  if (QWidget* p = parentWidget()) setGeometry(p->rect());
  show();
  raise();
  QZCtrl_Flush();
  BoxLayout();
  FAuswahlListe->SetQZ_Suche_Text(ausw_such_vorg);
  FAuswahlListe->QZ_Focus_Set();
}

void CQZAuswahlBox::DeleteBox() {
  if (isHidden()) return;
  hide();
  if (FLetzterFokus && EU_Ctrl_Gueltig(FLetzterFokus)) FLetzterFokus->setFocus(Qt::OtherFocusReason);
  FLetzterFokus = nullptr;
}

void CQZAuswahlBox::BoxLayout() {
  const QRect r = rect();
  double breite = std::min(650.0, r.width() - 10.0);
  double max_hoehe = r.height() - 100.0;
  QPoint pos;
  if (FSnap && EU_Ctrl_Gueltig(FSnap)) {
    // Attached to its control: as wide, below it, or above it in the lower part.
    const QPoint oben = FSnap->mapTo(this, QPoint(0, 0));
    breite = std::max(200, FSnap->width());
    const bool unten = oben.y() + FSnap->height() > r.height() * 0.6;
    max_hoehe = unten ? oben.y() - 50.0 : r.height() - (oben.y() + FSnap->height());
    pos = QPoint(oben.x(), unten ? -1 : oben.y() + FSnap->height());
  }
  max_hoehe = std::max(120.0, max_hoehe);
  const double innen = breite - 20;
  double y = 10;
  if (FTitel->isVisibleTo(this)) {
    const double h = FTitel->QZ_Resize(static_cast<float>(innen), 0);
    FTitel->setGeometry(10, static_cast<int>(y), static_cast<int>(innen), EU_Pixel(h));
    y += h + 10;
  }
  const double knopf = 32;
  const double liste =
      FAuswahlListe->QZ_Resize(static_cast<float>(innen), static_cast<float>(max_hoehe - y - knopf - 30));
  FAuswahlListe->setGeometry(10, static_cast<int>(y), static_cast<int>(innen), EU_Pixel(liste));
  y += liste + 10;
  const double kb = std::min(150.0, innen);
  FAbbruch->QZ_Resize(static_cast<float>(kb), static_cast<float>(knopf));
  FAbbruch->setGeometry(static_cast<int>(10 + (innen - kb) / 2), static_cast<int>(y), static_cast<int>(kb),
                        static_cast<int>(knopf));
  y += knopf + 10;
  const int h = EU_Pixel(y);
  if (FSnap && EU_Ctrl_Gueltig(FSnap)) {
    if (pos.y() < 0) pos.setY(FSnap->mapTo(this, QPoint(0, 0)).y() - h);
  } else {
    pos = QPoint(static_cast<int>((r.width() - breite) / 2), std::max(0, (r.height() - h) / 2));
  }
  FRahmen->setGeometry(pos.x(), std::max(0, pos.y()), static_cast<int>(breite), h);
}

void CQZAuswahlBox::paintEvent(QPaintEvent*) {
  // Dims the form under the box.
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 90));
}

void CQZAuswahlBox::mousePressEvent(QMouseEvent* ev) { ev->accept(); }

void CQZAuswahlBox::keyPressEvent(QKeyEvent* ev) {
  if (AbbruchTaste(ev->key())) {
    FAntwort->Setzen(QStringLiteral("CANCEL"));
    ev->accept();
    return;
  }
  ev->accept();  // the form behind the box sees no keys
}

bool CQZAuswahlBox::eventFilter(QObject* watched, QEvent* ev) {
  if (ev->type() == QEvent::KeyPress && AbbruchTaste(static_cast<QKeyEvent*>(ev)->key())) {
    FAntwort->Setzen(QStringLiteral("CANCEL"));
    return true;
  }
  if (ev->type() == QEvent::Resize && watched == parentWidget()) {
    setGeometry(parentWidget()->rect());
    BoxLayout();
  }
  return QWidget::eventFilter(watched, ev);
}

// ------------------------------------------------------------------ waiting

QString QZBox_Auswahl(const QString& titel, const QString& liste, const QString& eintrag, const QString& such_vorg,
                      QWidget* snap) {
  if (IstMainThread()) throw EQZFehler(kName + " darf nicht im Hauptthread ausgeführt werden!");
  const IQZTask ich = TQZTask::CurrentTask();
  auto ende = [&] { return (ich && ich->GetEndFlag()) || QZMain_Beenden(); };
  const QString release = QStringLiteral("!RELEASE!");
  // One box on screen at a time.
  for (;;) {
    {
      std::lock_guard l(g_slot_lock);
      if (!g_slot_belegt) {
        g_slot_belegt = true;
        break;
      }
    }
    if (ende()) return release;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  struct Frei {
    ~Frei() {
      std::lock_guard l(g_slot_lock);
      g_slot_belegt = false;
    }
  } frei;

  QPointer<CQZAuswahlBox> box;
  std::shared_ptr<RQZAuswahlBoxAntwort> antwort;
  QPointer<QWidget> snap_ctrl(snap);
  QZTask_SyncToMain(kName + "|Erstellen", [&] {
    QWidget* form = EU_Hauptfenster();
    if (!form) return;
    box = new CQZAuswahlBox(form, titel, liste, eintrag, such_vorg, snap_ctrl);
    form->installEventFilter(box);
    antwort = box->Antwort();
    box->ShowBox();
  });
  if (!box || !antwort) return release;
  QString a;
  while ((a = antwort->Lesen()).isEmpty() && !ende()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (a.isEmpty()) a = release;
  QZDebug_Log(QStringLiteral("OC"), kName, a);
  // Freed on the main thread; queued when the waiting hand-over is refused.
  auto freigeben = [box] {
    if (box) {
      box->DeleteBox();
      delete box.data();
    }
  };
  bool lief = false;
  QZTask_SyncToMain(kName + "|Freigeben", [&] {
    lief = true;
    freigeben();
  });
  if (!lief) QZTask_QueueToMain(kName + "|Freigeben", freigeben);
  return a;
}

void QZAuswahlBox_Registrieren() {
  CQZDispatcher::Instance().Registriere(QStringLiteral("AUSWAHL"), [](const QStringList& a, IQZSendeVorgang*) {
    return QZBox_Auswahl(a.value(0), a.value(1), a.value(2), a.value(3));
  });
  QZAuswahl_SetAuswahlBox([](const RQZAuswahlBoxAnfrage& an) {
    return QZBox_Auswahl(an.titel, an.daten, an.wert, QString(), an.snap.data());
  });
}

void QZAuswahlBox_Abmelden() {
  CQZDispatcher::Instance().Entferne(QStringLiteral("AUSWAHL"));
  QZAuswahl_SetAuswahlBox(nullptr);
}
