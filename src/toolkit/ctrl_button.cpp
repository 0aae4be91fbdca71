#include "toolkit/ctrl_button.h"

#include "diag/debug.h"
#include "toolkit/fonts.h"
#include "toolkit/ui_utils.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor kBadgeFarbe(31, 187, 166);

QString BadgeText(qint64 n) { return n > 9 ? QStringLiteral("9+") : QString::number(n); }

double ZoomVon(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* c = qobject_cast<const CQZCtrl_Base*>(w)) return c->QZ_Zoom();
  return 1;
}

}  // namespace

// ------------------------------------------------------------------ badge

QZ_Badge::QZ_Badge(QWidget* owner) : QWidget(owner) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setProperty("qz_innen", true);
  SetStyle(QZ_Badge_Style::ebb_tl_square);
  SetBadge(0);
}

QFont QZ_Badge::Schrift() const {
  QFont f = EU_StdSchrift(kQZStdSchriftPx * ZoomVon(parentWidget()));
  f.setBold(true);
  return f;
}

void QZ_Badge::SetStyle(QZ_Badge_Style style) {
  bb_style = style;
  // Only the square form is in use: corner radius 2, padding 1.
  FRadius = 2;
  FPadding = 1;
  update();
}

void QZ_Badge::SetBadge(const QString& count) {
  bool ok = false;
  const qint32 n = count.trimmed().toInt(&ok);
  SetBadge(ok ? n : 0);
}

void QZ_Badge::SetBadge(qint32 count) {
  bb_count = count;
  if (count == 0) {
    hide();
    return;
  }
  obj_txt = BadgeText(count);
  RQZTextEinstellungen s;
  s.font = Schrift();
  s.hat_font = true;
  s.horz = Qt::AlignHCenter;
  s.vert = Qt::AlignVCenter;
  double h = 0, w = 0, l = 0;
  EU_Text_Masse(h, w, l, obj_txt, s);
  const double z = ZoomVon(parentWidget());
  const double seite = std::max(w, h) + 2 * FPadding * z;
  setGeometry(0, 0, EU_Pixel(seite), EU_Pixel(seite));
  show();
  update();
}

void QZ_Badge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kBadgeFarbe);
  const double z = ZoomVon(parentWidget());
  p.drawRoundedRect(QRectF(rect()), FRadius * z, FRadius * z);
  p.setPen(Qt::white);
  p.setFont(Schrift());
  p.drawText(QRectF(rect()), Qt::AlignCenter, obj_txt);
}

void DrawBadge(QImage& bitmap, int n) {
  const QString text = BadgeText(n);
  const double s = EU_Text_StdHoehe(text) + 1;
  if (bitmap.width() == 0 || bitmap.height() == 0) {
    bitmap = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::white);
  }
  QPainter p(&bitmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF quadrat(0.5, 0.5, s - 1, s - 1);
  p.setBrush(kBadgeFarbe);
  p.setPen(QPen(Qt::black, 1));
  p.drawRoundedRect(quadrat, 2, 2);
  QFont f = EU_StdSchrift();
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, text);
}

// ------------------------------------------------------------------ button

CQZButton::CQZButton(QWidget* parent)
    : CQZCtrl_Base(parent),
      FQZText(std::make_unique<CQZCtrl_Text_Props>()),
      FQZBild(std::make_unique<CQZCtrl_BildAligned_Props>()) {
  FQZText->SetBaseCtrl(this);
  FQZBild->SetBaseCtrl(this);
  resize(50, 50);
  setFocusPolicy(Qt::ClickFocus);
  FQZFocus.NoInternFocusOnEnter = true;

  FObjIcon = new CQZIcon;
  FObjIcon->QZ_Frame()->Hide();
  FObjIcon->resize(32, FObjIcon->height());
  QZ_AddChild(FObjIcon);
  FObjText = new CQZText;
  FObjText->QZ_Frame()->Hide();
  FObjText->setAttribute(Qt::WA_TransparentForMouseEvents);
  FObjText->SetQZ_Align(TQZAlign::Client);
  QZ_AddChild(FObjText);
  FObjBadge = new QZ_Badge(this);

  FQZBild->SetBild(QString());
  FQZBild->SetAusrichtung(QStringLiteral("L"));
  FQZBild->SetTransparent(true);
  SetBadge(QString());
  QZ_SetStyleName(QStringLiteral("Button"));
}

CQZButton::~CQZButton() = default;

void CQZButton::QZ_TeileBenennen() {
  if (objectName().isEmpty()) return;
  FObjIcon->setObjectName(objectName() + QStringLiteral("_bild"));
  FObjText->setObjectName(objectName() + QStringLiteral("_txt"));
}

void CQZButton::QZ_SetStyleName(const QString& gruppe) {
  CQZCtrl_Base::QZ_SetStyleName(gruppe);
  if (FObjText) FObjText->QZ_SetStyleName(gruppe);
}

void CQZButton::SetIgnoreMinHoehe(bool v) {
  if (v == FIgnoreMinHoehe) return;
  FIgnoreMinHoehe = v;
  QZ_NeedResize();
}

QString CQZButton::QZ_Value() const { return u'{' + FQZBild->Bild() + u'}' + FQZText->Text(); }

void QZButton_WertZerlegen(const QString& wert, QString& bild, QString& badge, QString& text) {
  bild.clear();
  badge.clear();
  const QStringView v(wert);
  qsizetype pos = 0;  // walked by index: a long run of prefixes costs no copies
  for (;;) {
    const QStringView rest = v.sliced(pos);
    if (!rest.startsWith(u'{')) break;
    const qsizetype zu = rest.indexOf(u'}');
    if (zu < 0) break;
    if (rest.startsWith(QLatin1String("{BADGE:")))
      badge = rest.sliced(7, zu - 7).toString();
    else
      bild = rest.sliced(1, zu - 1).toString();
    pos += zu + 1;
  }
  text = v.sliced(pos).toString();
}

void CQZButton::SetQZ_Value(const QString& wert) {
  QString bild, badge, text;
  QZButton_WertZerlegen(wert, bild, badge, text);
  FQZBild->SetBild(bild);
  SetBadge(badge);
  FQZText->SetText(text);
}

void CQZButton::SetBadge(const QString& text) {
  FObjBadge->SetBadge(text);
  FObjBadge->raise();
}

void CQZButton::QZ_Bild_ApplyChanges() {
  FObjIcon->QZ_Bild()->SetBild(FQZBild->Bild());
  FObjIcon->QZ_Bild()->SetTransparent(FQZBild->Transparent());
  FObjIcon->QZ_ApplyChanges();
  const bool sichtbar = !FQZBild->Bild().isEmpty();
  if (FObjIcon->QZ_Sichtbar() != sichtbar) {
    FObjIcon->SetQZ_Sichtbar(sichtbar);
    QZ_NeedResize();
  }
  const bool rechts = FQZBild->Ausrichtung() == QLatin1String("R");
  if (FBildRechts != rechts) {
    FBildRechts = rechts;
    if (!FBildAlleine) QZ_NeedResize();
  }
}

void CQZButton::QZ_Text_ApplyChanges() {
  if (FQZText->ZeilenBegrenzung() <= 0)
    FQZText->SetZeilenBegrenzung(QZ_Style_Zahl(QStringLiteral("Text_ZeilenBegrenzung"), 2, true));
  if (FQZText->ZeilenBegrenzung() <= 0) FQZText->SetZeilenBegrenzung(2);  // the sheet may say 0 itself
  if (FQZText->VertAusrichtung().isEmpty())
    FQZText->SetVertAusrichtung(QZ_Style_Wert(QStringLiteral("Text_VertAusrichtung"), QStringLiteral("M"), true));
  if (FQZText->ZeilenBegrenzung() == 1) FQZText->SetVertAusrichtung(QStringLiteral("H"));
  FObjText->QZ_Text()->Assign(*FQZText);
  FObjText->QZ_ApplyChanges();
  FObjBadge->Aktualisieren();
  if (FObjBadge->Count() != 0) FObjBadge->raise();
}

float CQZButton::QZ_DoResize() {
  const double z = QZ_Zoom();
  FObjText->SetQZ_Sichtbar(true);
  FBildAlleine = false;
  const double w = EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite);
  const bool icon_sichtbar = FObjIcon->QZ_Sichtbar();
  if (FObjText->QZ_Text()->Text().isEmpty() || (w <= 40 * z && icon_sichtbar)) {
    FBildAlleine = true;
    FObjText->SetQZ_Sichtbar(false);
    FObjIcon->SetQZ_Align(TQZAlign::Client);
  } else {
    FObjIcon->SetQZ_Align(FBildRechts ? TQZAlign::Right : TQZAlign::Left);
  }
  const double i = FObjIcon->QZ_Resize(static_cast<float>(32 * z), -1);
  double t = w - (icon_sichtbar ? 32 * z : 0);
  int grenze = FQZText->ZeilenBegrenzung();
  if (FBildAlleine || t <= 32 * z) grenze = 1;
  if (grenze == 1 && t <= 0) t = 5;
  FObjText->QZ_Text()->SetZeilenBegrenzung(grenze);
  double h = FObjText->QZ_Resize(static_cast<float>(t), -1);
  if (FQZText->ZeilenBegrenzung() == 1) {
    FObjIcon->SetInterpolation(true);
  } else {
    if (FBildAlleine) h = 32 * z;
    if (!FIgnoreMinHoehe) {
      if (100 * z > i && i > h) h = i;
      const double m = std::max(EU_Text_Hoehe(FObjText, -1, QStringLiteral("1\r\n2")), 32 * z);
      h = std::max(h, m);
    }
  }
  return static_cast<float>(std::min(h, 500 * z) + QZ_Frame_Rand());
}

void CQZButton::mousePressEvent(QMouseEvent* ev) {
  FGedrueckt = ev->button() == Qt::LeftButton;
  CQZCtrl_Base::mousePressEvent(ev);
}

void CQZButton::mouseReleaseEvent(QMouseEvent* ev) {
  const bool klick = FGedrueckt && ev->button() == Qt::LeftButton && rect().contains(ev->position().toPoint());
  FGedrueckt = false;
  QPointer<CQZButton> self(this);
  CQZCtrl_Base::mouseReleaseEvent(ev);
  if (klick && self) BTOnClick();
}

void CQZButton::BTOnClick() {
  if (!EU_Ctrl_Gueltig(this)) return;
  QZDebug_Log(QString(), QStringLiteral("CQZButton.BTOnClick"),
              QStringLiteral("SendClick - ") + QZDebug_ObjInfo(QStringLiteral("FokusCtrl"), QZ_Focussed_Child()));
  if (!QZ_Focussed_Child()) EU_Ctrl_Focus(QStringLiteral("CQZButton.BTOnClick"), this);
  if (QZ_CtrlGotMoved()) return;  // the user dragged or scrolled
  if (FOnButtonClick) FOnButtonClick(this);
}

namespace {

// Space as a character without key code counts as the Space key.
void Normalisieren(int& key, QString& zeichen) {
  if (key == 0 && zeichen == QLatin1String(" ")) key = Qt::Key_Space;
}

bool IstKlickTaste(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }

}  // namespace

void CQZButton::QZ_OnKeyDown(QObject*, int& key, QString& zeichen, Qt::KeyboardModifiers mods) {
  if (key == 0 && zeichen.isEmpty()) return;
  Normalisieren(key, zeichen);
  if (IstKlickTaste(key)) {
    key = 0;
    zeichen.clear();
    return;
  }
  if (FOnButtonKeyDown) FOnButtonKeyDown(this, key, zeichen, mods);
}

void CQZButton::QZ_OnKeyUp(QObject*, int& key, QString& zeichen, Qt::KeyboardModifiers mods) {
  if (key == 0 && zeichen.isEmpty()) return;
  Normalisieren(key, zeichen);
  if (IstKlickTaste(key)) {
    key = 0;
    zeichen.clear();
    if (FOnButtonClick) FOnButtonClick(this);
    return;
  }
  if (FOnButtonKeyUp) FOnButtonKeyUp(this, key, zeichen, mods);
}

void CQZButton::keyReleaseEvent(QKeyEvent* ev) {
  if (ev->isAutoRepeat()) {  // one click per release of the key, not per repeat
    ev->accept();
    return;
  }
  CQZCtrl_Base::keyReleaseEvent(ev);
}

bool CQZButton::QZ_OnRechtsklick(QObject* sender) { return CQZCtrl_Base::QZ_OnRechtsklick(sender); }

RQZZugang CQZButton::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::Button;
  z.name = FQZText->Text().isEmpty() ? FQZBild->Bild() : FQZText->Text();
  z.wert = FObjBadge->Count() != 0 ? FObjBadge->Text() : QString();
  z.druckbar = true;
  return z;
}

void CQZButton::QZ_ZugangDruecken() {
  if (FOnButtonClick) FOnButtonClick(this);
}
