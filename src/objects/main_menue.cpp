/*
 * Holds the main menu's module-wide settings and drives the slide-in drawer that shows them. The
 * setters change the settings under a mutex, stamp each real change with a counter, and call
 * SettingsChanged. On the main thread, SettingsChanged shows or hides the registered menu button
 * and refreshes the registered drawer. QZMainMenue_Daten writes the entry text, which the drawer
 * parses into list rows. While it is open, the drawer filters every event of the application: it
 * closes on clicks beside it and routes keys between its search field and its list. The key of a
 * chosen entry goes to the navigation callback.
 */
#include "objects/main_menue.h"

#include "base/text_utils.h"
#include "comm/dispatcher.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "objects/main_menue_daten.h"
#include "runtime/task.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QImage>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

namespace {

const QString kKlasse = QStringLiteral("CQZMainMenue");
const QString kHeader = QStringLiteral("*AC_HEADER*");

// Guards g_settings and g_zaehler only; the widget pointers and the callback below are not locked.
std::mutex g_lock;  // the settings record
RQZMainMenue_Settings g_settings;
// Each real change stores ++g_zaehler in Aenderung, so a drawer compares Aenderung with its
// FLastChange to tell whether its list is stale.
qint64 g_zaehler = 0;
// Main thread only.
QPointer<CQZMainMenue> g_menue;
QPointer<QWidget> g_menu_button;
std::function<void(const QString&)> g_navi;

void Log(const QString& text) { QZDebug_Log(QStringLiteral("MENUE"), kKlasse, text); }

// Runs f directly on the main thread, otherwise hands it to QZTask_SyncToMain.
void AufMain(const QString& origin, const std::function<void()>& f) {
  if (IstMainThread())
    f();
  else
    QZTask_SyncToMain(origin, f);
}

void SettingsChanged() {
  AufMain(QStringLiteral("_QZMainMenue_SettingsChanged"), [] {
    RQZMainMenue_Settings s = QZMainMenue_Settings();
    const bool any = s.Logout || s.Verteiler || s.Settings;
    // Without a registered drawer the button is hidden, whatever the settings say.
    if (!g_menue) {
      if (g_menu_button) g_menu_button->setVisible(false);
      return;
    }
    if (any) {
      if (g_menu_button) g_menu_button->setVisible(true);
      g_menue->SetActiveMasterButton(g_menu_button);
      // Not forced: the list is rebuilt only if Aenderung moved since the last build.
      g_menue->RefreshMenueListe(false);
    } else {
      g_menue->SetActiveMasterButton(nullptr);
      if (g_menu_button) g_menu_button->setVisible(false);
      // HideMenue also hides the logout text, even when the drawer is already closed.
      g_menue->HideMenue();
    }
  });
}

QIcon Bild(const QString& name) {
  QString n = name;
  // The "*Resources*" marker from the entry text is removed before the name goes to EU_Bild_Laden.
  n.remove(QStringLiteral("*Resources*"));
  QImage img;
  EU_Bild_Laden(&img, n, false);
  return QIcon(QPixmap::fromImage(img));
}

}  // namespace

// ------------------------------------------------------------------ module operations

RQZMainMenue_Settings QZMainMenue_Settings() {
  // A copy is returned, so callers read it without holding the lock.
  std::lock_guard l(g_lock);
  return g_settings;
}

void QZMainMenue_SetActive(CQZMainMenue* menue) {
  AufMain(QStringLiteral("QZMainMenue_SetActive"), [menue] {
    // The previous drawer loses its master button. Registering the same drawer again keeps it.
    if (g_menue && g_menue != menue) g_menue->SetActiveMasterButton(nullptr);
    g_menue = menue;
  });
  SettingsChanged();
}

void QZMainMenue_SetButtons(bool logout, bool verteiler, bool settings) {
  {
    std::lock_guard l(g_lock);
    bool neu = false;
    // The counter moves at most once per call. For example, with the stored values (true, false,
    // true) and a call with (true, true, false), two fields change and Aenderung goes from n to
    // n+1.
    for (auto [feld, wert] : {std::pair{&g_settings.Logout, logout}, std::pair{&g_settings.Verteiler, verteiler},
                              std::pair{&g_settings.Settings, settings}}) {
      if (*feld != wert) {
        *feld = wert;
        neu = true;
      }
    }
    if (neu) g_settings.Aenderung = ++g_zaehler;
  }
  // Called even when nothing changed; the drawer's refresh then returns early.
  SettingsChanged();
}

// The member pointer selects which text field is set, so both group setters share one path.
static void SetzeGruppe(QString RQZMainMenue_Settings::*feld, const QString& text) {
  {
    std::lock_guard l(g_lock);
    if (g_settings.*feld != text) {
      g_settings.*feld = text;
      g_settings.Aenderung = ++g_zaehler;
    }
  }
  SettingsChanged();
}

void QZMainMenue_SetFavVertPkt(const QString& text) { SetzeGruppe(&RQZMainMenue_Settings::FavVertPkt, text); }
void QZMainMenue_SetNotVertPkt(const QString& text) { SetzeGruppe(&RQZMainMenue_Settings::NotVertPkt, text); }

// True only when a drawer with an active master button took the text; r is written inside the
// lambda, which captures it by reference.
bool QZMainMenue_UpdateLogoutTimer(const QString& time_left) {
  bool r = false;
  AufMain(QStringLiteral("QZMainMenue_UpdateLogoutTimer"), [&] {
    if (g_menue && g_menue->ActiveMasterButton()) {
      g_menue->SetLogoutTimer(time_left);
      r = true;
    }
  });
  return r;
}

void QZMainMenue_Hide() {
  AufMain(QStringLiteral("QZMainMenue_Hide"), [] {
    if (g_menue) g_menue->HideMenue();
  });
}

void QZMainMenue_ShowHide_Switch() {
  AufMain(QStringLiteral("QZMainMenue_ShowHide_Switch"), [] {
    if (g_menue) g_menue->ShowHideSwitch();
  });
}

QString QZMainMenue_Befehl(const QStringList& args) {
  // value() yields an empty string for a missing argument; an unknown command answers an empty
  // string.
  const QString was = args.value(0);
  if (was == QLatin1String("FAV_VERT_PUNKTE")) {
    QZMainMenue_SetFavVertPkt(args.value(1));
    return QStringLiteral("OK");
  }
  if (was == QLatin1String("NOT_VERT_PUNKTE")) {
    QZMainMenue_SetNotVertPkt(args.value(1));
    return QStringLiteral("OK");
  }
  return QString();
}

void QZMainMenue_Registrieren() {
  CQZDispatcher::Instance().Registriere(QStringLiteral("HAUPTMENUE"), [](const QStringList& a, IQZSendeVorgang*) {
    return QZMainMenue_Befehl(a);
  });
}

void QZMainMenue_Abmelden() { CQZDispatcher::Instance().Entferne(QStringLiteral("HAUPTMENUE")); }

void QZMainMenue_SetMenuButton(QWidget* button) {
  g_menu_button = button;
  SettingsChanged();
}

void QZMainMenue_SetNaviCallback(std::function<void(const QString&)> cb) { g_navi = std::move(cb); }

// The header row comes first, then the optional logout, distributor and settings entries, each
// with a picture path in braces before its text. The two group texts are appended as they are
// stored.
QString QZMainMenue_Daten(const QString& titel) {
  const RQZMainMenue_Settings s = QZMainMenue_Settings();
  QString d = QZMainMenue_Eintrag(kHeader, titel + " - " + QZSprache_Text(QStringLiteral("MENUE")));
  if (s.Logout)
    d += QZMainMenue_Eintrag(QStringLiteral("LOGOUT"), "{*Resources*IMAGES/ICONS/IW_LOGOUT_32.PNG}" +
                                                          QZSprache_Text(QStringLiteral("LOGOUT")));
  if (s.Verteiler)
    d += QZMainMenue_Eintrag(QStringLiteral("VERTEILER"), "{*Resources*IMAGES/ICONS/IP_32_HOUSE_GO.PNG}" +
                                                             QZSprache_Text(QStringLiteral("VERTEILER")));
  if (s.Settings)
    d += QZMainMenue_Eintrag(QStringLiteral("CONFIG"), "{*Resources*IMAGES/ICONS/IP_32_GEAR_IN.PNG}" +
                                                          QZSprache_Text(QStringLiteral("SETTINGS")));
  return d + s.NotVertPkt + s.FavVertPkt;
}

// ------------------------------------------------------------------ the drawer

CQZMainMenue::CQZMainMenue(QWidget* form, const QString& titel) : QWidget(form), FTitel(titel) {
  // Q_ASSERT_X checks only in debug builds; ZielRect later dereferences the parent without a
  // check.
  Q_ASSERT_X(form, "CQZMainMenue", "MainForm not defined for CQZMainMenue");
  // The drawer is one opaque widget that slides over the form: a frame of the
  // slide moves it and paints the strip that comes into view, and nothing of
  // the form behind it is painted again.
  setObjectName(QStringLiteral("MainMenue"));
  setVisible(false);
  setAutoFillBackground(true);
  setAccessibleName(titel + " - " + QZSprache_Text(QStringLiteral("MENUE")));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  FSuche = new QLineEdit(this);
  FSuche->setObjectName(QStringLiteral("MainMenue_suche"));
  FSuche->setPlaceholderText(QZSprache_Text(QStringLiteral("SEARCH_PLS")));
  FSuche->setAccessibleName(QZSprache_Text(QStringLiteral("SEARCH_PLS")));
  FSuche->setClearButtonEnabled(true);
  FSuche->setTextMargins(4, 4, 4, 4);
  FSuche->installEventFilter(this);
  connect(FSuche, &QLineEdit::textChanged, this, [this] { Filtern(); });
  lay->addWidget(FSuche);
  FListe = new QListWidget(this);
  FListe->setObjectName(QStringLiteral("MainMenue_liste"));
  FListe->setIconSize(QSize(32, 32));
  FListe->setAccessibleName(QZSprache_Text(QStringLiteral("MENUE")));
  FListe->installEventFilter(this);
  connect(FListe, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { Gewaehlt(i); });
  lay->addWidget(FListe, 1);
  FLogoutTimer = new QLabel(this);
  FLogoutTimer->setAlignment(Qt::AlignCenter);
  FLogoutTimer->setWordWrap(true);
  FLogoutTimer->setContentsMargins(4, 6, 4, 6);
  FLogoutTimer->setVisible(false);
  lay->addWidget(FLogoutTimer);
  FAnimation = new QPropertyAnimation(this, "pos", this);
  // Lets the eventFilter keep an open drawer at the form's edge when the form is resized.
  form->installEventFilter(this);
}

CQZMainMenue::~CQZMainMenue() {
  // The drawer may be destroyed while open or while swallowing a release, which are the states in
  // which the application-wide filter is installed.
  qApp->removeEventFilter(this);
  if (g_menue == this) g_menue = nullptr;
}

// Width is clamped to 120–320. For a 1000 px form, w = min(320, max(120, 950)) = 320 and the open
// x is 680. For a 150 px form, w = 120. Closed, x equals the form width, just off its right edge.
QRect CQZMainMenue::ZielRect(bool offen) const {
  const QWidget* p = parentWidget();
  const int w = std::min(320, std::max(120, p->width() - 50));
  return QRect(offen ? p->width() - w : p->width(), 0, w, p->height());
}

void CQZMainMenue::RefreshMenueListe(bool force) {
  const RQZMainMenue_Settings s = QZMainMenue_Settings();
  if (!force && FLastChange == s.Aenderung) return;
  FDaten = QZMainMenue_Daten(FTitel);
  QStringList unlesbar;
  // Entries that cannot be parsed are logged and left out of the list.
  const QList<RQZMenueEintrag> eintraege = QZMainMenue_DatenLesen(FDaten, &unlesbar);
  for (const QString& u : unlesbar) Log("Menüeintrag nicht lesbar: " + u);
  FListe->clear();
  for (const RQZMenueEintrag& e : eintraege) {
    auto* item = new QListWidgetItem(FListe);
    item->setText(AnzeigeText(e.Text));
    item->setData(Qt::UserRole, e.Schluessel);
    if (e.Schluessel == kHeader) {
      // Header rows are enabled but not selectable; Filtern and ErsteWaehlbare use exactly this to
      // tell group heads from entries.
      item->setFlags(Qt::ItemIsEnabled);
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
      item->setSizeHint(QSize(0, 40));
    } else {
      // Entries without a picture get the default icon.
      item->setIcon(Bild(e.Bild.isEmpty() ? QStringLiteral("IW_TALMOR") : e.Bild));
      item->setSizeHint(QSize(0, 40));
    }
  }
  FLastChange = s.Aenderung;
  // The list's first paint (fonts, pictures at their size, the style) is
  // done now, in an idle moment, and not in the first frame of the slide.
  if (!FVorwaermenGeplant && !FOffen) {
    FVorwaermenGeplant = true;
    QTimer::singleShot(0, this, [this] { Vorwaermen(); });
  }
}

void CQZMainMenue::Vorwaermen() {
  FVorwaermenGeplant = false;
  // Skipped if the drawer was opened, or lost its parent, before the timer fired.
  if (FOffen || !parentWidget()) return;
  resize(ZielRect(true).size());
  if (layout()) layout()->activate();
  QImage bild(size(), QImage::Format_ARGB32_Premultiplied);
  // Paints once into a throwaway image at the open size; only the side effects matter.
  render(&bild);
}

void CQZMainMenue::SetLogoutTimer(const QString& time_left) {
  FLogoutTimer->setText(QZSprache_Text(QStringLiteral("LOGOUT_TIMEOUT"), {time_left}));
  FLogoutTimer->setVisible(true);
}

QString CQZMainMenue::LogoutText() const { return FLogoutTimer->text(); }
bool CQZMainMenue::LogoutSichtbar() const { return !FLogoutTimer->isHidden(); }

void CQZMainMenue::ShowMenue() {
  if (FOffen) return;
  FGedrueckt = false;
  RefreshMenueListe(false);
  FOffen = true;
  // Remembered so that HideMenue can give the focus back.
  FFokusVorher = QApplication::focusWidget();
  // Laid out once at its full size; the slide only moves it.
  setGeometry(ZielRect(false));
  setVisible(true);
  raise();
  // Clicks beside the drawer close it (and reach nothing else).
  FLoslassenSchlucken = false;
  // From here on every event of every object passes eventFilter until HideMenue or the end of the
  // release swallowing.
  qApp->installEventFilter(this);
  FAnimation->stop();
  FAnimation->setDuration(FDauer);
  FAnimation->setStartValue(ZielRect(false).topLeft());
  FAnimation->setEndValue(ZielRect(true).topLeft());
  FAnimation->setEasingCurve(QEasingCurve::OutCubic);
  FAnimation->start();
  // The list takes the focus at once, so keys work during the slide;
  // typing goes on into the search field.
  FSuche->clear();
  ErsteWaehlbare();
  FListe->setFocus(Qt::OtherFocusReason);
  Log(QStringLiteral("Menü geöffnet"));
}

void CQZMainMenue::HideMenue() {
  FLogoutTimer->setVisible(false);
  if (!FOffen) return;
  FOffen = false;
  FAnimation->stop();
  // After a press beside the drawer the filter stays, so the matching release can still be
  // swallowed; eventFilter removes it later.
  if (!FLoslassenSchlucken) qApp->removeEventFilter(this);
  setVisible(false);
  // The focus goes back only to a control that is still valid and visible.
  if (FFokusVorher && EU_Ctrl_Gueltig(FFokusVorher) && FFokusVorher->isVisible())
    FFokusVorher->setFocus(Qt::OtherFocusReason);
  FFokusVorher = nullptr;
}

void CQZMainMenue::ShowHideSwitch() {
  if (FOffen)
    HideMenue();
  else
    ShowMenue();
}

// Selects the first row that is selectable and not hidden; -1 when there is none, for example when
// the search matches nothing.
void CQZMainMenue::ErsteWaehlbare() {
  for (int i = 0; i < FListe->count(); ++i) {
    QListWidgetItem* item = FListe->item(i);
    if ((item->flags() & Qt::ItemIsSelectable) && !item->isHidden()) {
      FListe->setCurrentRow(i);
      return;
    }
  }
  FListe->setCurrentRow(-1);
}

// An entry stays visible only if its text contains every space-separated word, ignoring case. "ab
// cd" keeps "xab cdx" and hides "ab". A group head after row 0 is hidden when a search is typed
// and none of its entries match.
void CQZMainMenue::Filtern() {
  const QStringList woerter = FSuche->text().split(u' ', Qt::SkipEmptyParts);
  QListWidgetItem* kopf = nullptr;
  bool unter_kopf = false;
  for (int i = 0; i < FListe->count(); ++i) {
    QListWidgetItem* item = FListe->item(i);
    if (!(item->flags() & Qt::ItemIsSelectable)) {
      // Reaching the next head settles the previous group; the last group is settled after the
      // loop.
      if (kopf) kopf->setHidden(!unter_kopf && !woerter.isEmpty());
      // The first row is the menu's title: it stays.
      kopf = i == 0 ? nullptr : item;
      unter_kopf = false;
      continue;
    }
    bool passt = true;
    for (const QString& w : woerter)
      if (!item->text().contains(w, Qt::CaseInsensitive)) passt = false;
    item->setHidden(!passt);
    unter_kopf = unter_kopf || passt;
  }
  if (kopf) kopf->setHidden(!unter_kopf && !woerter.isEmpty());
  QListWidgetItem* akt = FListe->currentItem();
  // The current row is kept while it is visible; otherwise the first visible entry is selected.
  if (!akt || akt->isHidden()) ErsteWaehlbare();
}

void CQZMainMenue::Gewaehlt(QListWidgetItem* item) {
  // Header rows and hidden rows cannot be chosen.
  if (!item || item->isHidden() || !(item->flags() & Qt::ItemIsSelectable)) return;
  const QString wert = item->data(Qt::UserRole).toString();
  FListe->clearSelection();
  // Hiding first restores the earlier focus before navigation runs.
  HideMenue();
  Log("Gewählt: " + wert);
  if (g_navi) g_navi(wert);
}

bool CQZMainMenue::eventFilter(QObject* watched, QEvent* ev) {
  // A resize during the slide stops it and puts the drawer straight at its open place.
  if (watched == parentWidget() && ev->type() == QEvent::Resize && FOffen) {
    FAnimation->stop();
    setGeometry(ZielRect(true));
  }
  if (FLoslassenSchlucken && !FOffen && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == window()) {
    // The release of the press that closed the drawer goes nowhere (controls
    // that act on release would take it as a click); a new press ends that.
    const QEvent::Type t = ev->type();
    if (t == QEvent::MouseButtonRelease || t == QEvent::TouchEnd || t == QEvent::MouseButtonPress ||
        t == QEvent::TouchBegin) {
      FLoslassenSchlucken = false;
      qApp->removeEventFilter(this);
      // Only the release or touch end is eaten. A new press ends the swallowing and passes
      // through.
      return t == QEvent::MouseButtonRelease || t == QEvent::TouchEnd;
    }
  }
  // Pointer events beside the drawer are eaten while it is open.
  if (FOffen && watched->isWidgetType() && AusserhalbGeklickt(static_cast<QWidget*>(watched), ev)) return true;
  if (watched == FSuche && (ev->type() == QEvent::KeyPress || ev->type() == QEvent::KeyRelease)) {
    auto* k = static_cast<QKeyEvent*>(ev);
    switch (k->key()) {
      case Qt::Key_Down:
      case Qt::Key_Up:
        // Into the list; its current entry is the first one shown.
        if (ev->type() == QEvent::KeyPress) FListe->setFocus(Qt::OtherFocusReason);
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        if (ev->type() == QEvent::KeyPress) FListe->setFocus(Qt::TabFocusReason);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_F4:
        // The same answers as in the list.
        return eventFilter(FListe, ev);
      default:
        return QWidget::eventFilter(watched, ev);
    }
  }
  if (watched == FListe && ev->type() == QEvent::KeyPress) {
    // Typing in the list searches: the key goes on to the search field.
    auto* k = static_cast<QKeyEvent*>(ev);
    // A printable character without Ctrl or Alt counts as typing. Space is excluded because it
    // chooses an entry.
    const bool zeichen = !k->text().isEmpty() && k->text().at(0).isPrint() && k->key() != Qt::Key_Space &&
                         !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Backspace is passed on only while there is search text to delete.
    if (zeichen || (k->key() == Qt::Key_Backspace && !FSuche->text().isEmpty())) {
      FSuche->setFocus(Qt::OtherFocusReason);
      // A copy is sent because the original event belongs to the list's dispatch.
      QKeyEvent kopie(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
      QApplication::sendEvent(FSuche, &kopie);
      return true;
    }
  }
  if (watched == FListe && (ev->type() == QEvent::KeyPress || ev->type() == QEvent::KeyRelease)) {
    auto* k = static_cast<QKeyEvent*>(ev);
    switch (k->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        // Chosen on release, so the release cannot reach the control that
        // gets the focus back.
        if (ev->type() == QEvent::KeyPress && !k->isAutoRepeat()) FGedrueckt = true;
        if (ev->type() == QEvent::KeyRelease && !k->isAutoRepeat() && FGedrueckt) {
          FGedrueckt = false;
          Gewaehlt(FListe->currentItem());
        }
        return true;
      case Qt::Key_Escape:
      case Qt::Key_F4:
        // Escape and F4 close on release, so the release does not reach the control that regains
        // the focus.
        if (ev->type() == QEvent::KeyRelease && !k->isAutoRepeat()) HideMenue();
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        // The focus stays in the drawer, between search field and list.
        if (ev->type() == QEvent::KeyPress) FSuche->setFocus(Qt::TabFocusReason);
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, ev);
}

bool CQZMainMenue::AusserhalbGeklickt(QWidget* w, QEvent* ev) {
  switch (ev->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      break;
    default:
      return false;
  }
  // Presses on the drawer, on its children or in other top-level windows are not counted as
  // outside clicks.
  if (w == this || isAncestorOf(w) || w->window() != window()) return false;
  // A press beside the drawer closes it; neither it nor what follows it
  // reaches the control under the pointer.
  if (ev->type() == QEvent::MouseButtonPress || ev->type() == QEvent::TouchBegin) {
    // Set before HideMenue so that it leaves the application filter installed.
    FLoslassenSchlucken = true;
    HideMenue();
  }
  // Moves, wheel and releases outside an open drawer are eaten as well.
  return true;
}

void CQZMainMenue::mousePressEvent(QMouseEvent* ev) {
  // A click on the drawer itself stays there.
  ev->accept();
}
