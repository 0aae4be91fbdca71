/*
 * Draws a button's picture, caption and number badge in one widget, and turns a left click
 * released inside it, or the release of Enter or Space, into the click callback. Picture and text
 * settings live in two props objects. Their apply methods load the bitmap, resolve the caption
 * through the style group and ask for a layout. QZ_DoResize uses the available width to decide
 * whether the text is shown and how many lines it may use; QZ_Realign then splits the padded area
 * into a picture strip and a text area, and paintEvent draws into those areas with the badge on
 * top. The value string packs picture and badge as brace prefixes in front of the text.
 */
#include "toolkit/ctrl_button.h"

#include "toolkit/bild_malen.h"

#include "diag/debug.h"
#include "toolkit/fonts.h"
#include "toolkit/styles.h"
#include "toolkit/ui_utils.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBadgeFarbe(31, 187, 166);

// Counts above 9 collapse to the two-character "9+", so the badge never needs more than two
// glyphs: 12 gives "9+" and 7 gives "7".
QString BadgeZahlText(qint64 n) { return n > 9 ? QStringLiteral("9+") : QString::number(n); }

}  // namespace

// ------------------------------------------------------------------ badge

void DrawBadge(QImage& bitmap, int n) {
  const QString text = BadgeZahlText(n);
  // The square's side is the text height plus one, so the rounded rectangle at offset 0.5 with
  // side s - 1 lies on half-pixel coordinates and its one-pixel outline stays inside the square.
  const double s = EU_Text_StdHoehe(text) + 1;
  // An empty image first gets a white 32 x 32 ARGB canvas, because a QPainter cannot paint on a
  // null image; a non-empty image is painted over in its top-left corner.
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
  // The text is centred in the full s x s square rather than the inset rectangle, so the digits
  // share the badge's centre.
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
  // Click focus only: Tab passes the button by until SetTabStop(true) switches to strong focus.
  setFocusPolicy(Qt::ClickFocus);
  FQZFocus.NoInternFocusOnEnter = true;
  // Picture, left alignment and transparency are set through the props, so the first
  // QZ_Bild_ApplyChanges handles them like any later change. SetBadge with an empty string yields
  // count 0, which leaves the badge hidden.
  FQZBild->SetBild(QString());
  FQZBild->SetAusrichtung(QStringLiteral("L"));
  FQZBild->SetTransparent(true);
  SetBadge(QString());
  QZ_SetStyleName(QStringLiteral("Button"));
}

CQZButton::~CQZButton() = default;

// Without an object name no part names are reserved; a button named "ok" reserves "ok_bild" and
// "ok_txt".
QStringList CQZButton::QZ_TeilNamen() const {
  if (objectName().isEmpty()) return {};
  return {objectName() + QStringLiteral("_bild"), objectName() + QStringLiteral("_txt")};
}

void CQZButton::QZ_SetStyleName(const QString& gruppe) {
  CQZCtrl_Base::QZ_SetStyleName(gruppe);
  if (FQZText) FQZText->SetChanged(true);  // the caption takes the group's look
}

void CQZButton::SetIgnoreMinHoehe(bool v) {
  // Setting the same flag again returns early and requests no layout.
  if (v == FIgnoreMinHoehe) return;
  FIgnoreMinHoehe = v;
  QZ_NeedResize();
}

// The badge is not part of the read value: a button with picture "P", badge 3 and text "Go" reads
// back as "{P}Go", and writing that back clears the badge.
QString CQZButton::QZ_Value() const { return u'{' + FQZBild->Bild() + u'}' + FQZText->Text(); }

// Walks brace groups from the front. A group starting with "{BADGE:" sets badge, any other group
// sets bild, and a later group of the same kind overwrites an earlier one. Scanning stops at the
// first position not starting with "{", or at a "{" with no closing brace, and everything from
// there on is the text. Example: "{a}{BADGE:5}{b}Hi" gives bild "b", badge "5" and text "Hi"; "{x"
// gives text "{x" with both prefixes empty.
void QZButton_WertZerlegen(const QString& wert, QString& bild, QString& badge, QString& text) {
  bild.clear();
  badge.clear();
  const QStringView v(wert);
  qsizetype pos = 0;  // walked by index: a long run of prefixes costs no copies
  for (;;) {
    const QStringView rest = v.sliced(pos);
    if (!rest.startsWith(u'{')) break;
    // zu is relative to rest, so the slices index into rest and pos moves past the closing brace
    // by zu + 1. The 7 below is the length of "{BADGE:".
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

// Each part goes through its own setter, so a value without a badge prefix clears any badge shown.
void CQZButton::SetQZ_Value(const QString& wert) {
  QString bild, badge, text;
  QZButton_WertZerlegen(wert, bild, badge, text);
  FQZBild->SetBild(bild);
  SetBadge(badge);
  FQZText->SetText(text);
}

// The text is trimmed and parsed as an integer, and anything unparsable becomes 0. The early
// return skips the redraw when the count is unchanged, unless a nonzero count still has an empty
// text. Example: " 12 " gives count 12, text "9+" and a new badge size.
void CQZButton::SetBadge(const QString& text) {
  bool ok = false;
  const qint32 n = text.trimmed().toInt(&ok);
  const qint32 anzahl = ok ? n : 0;
  if (anzahl == FBadgeAnzahl && (anzahl == 0 || !FBadgeText.isEmpty())) return;
  FBadgeAnzahl = anzahl;
  // On 0 the old text is kept, but painting and the accessible value check the count before using
  // it.
  if (anzahl != 0) FBadgeText = BadgeZahlText(anzahl);
  BadgeMessen();
  EU_Neuzeichnen(this);
}

QFont CQZButton::BadgeSchrift() const {
  // The font is scaled by the zoom so the badge grows with the control; DrawBadge uses the
  // unscaled standard font instead.
  QFont f = EU_StdSchrift(kQZStdSchriftPx * QZ_Zoom());
  f.setBold(true);
  return f;
}

void CQZButton::BadgeMessen() {
  if (FBadgeAnzahl == 0) return;
  RQZTextEinstellungen s;
  s.font = BadgeSchrift();
  s.hat_font = true;
  s.horz = Qt::AlignHCenter;
  s.vert = Qt::AlignVCenter;
  double h = 0, w = 0, l = 0;
  EU_Text_Masse(h, w, l, FBadgeText, s);
  // Taking the larger of width and height keeps the badge square. At zoom 1, a text 14 wide and 12
  // high gives EU_Pixel(16).
  FBadgeSeite = EU_Pixel(std::max(w, h) + 2 * QZ_Zoom());  // one pixel of room each side
}

void CQZButton::QZ_Bild_ApplyChanges() {
  const QString& name = FQZBild->Bild();
  // The bitmap is reloaded only on the first apply or when the name or the transparency changed.
  // The scaled pixmap cache is dropped with it, so BildMalen scales again.
  if (!FBildGeladen || name != FBildName || FQZBild->Transparent() != FBildTransparent) {
    FBildGeladen = true;
    FBildName = name;
    FBildTransparent = FQZBild->Transparent();
    if (name.isEmpty())
      FBitmap = QImage();
    else
      EU_Bild_Laden(&FBitmap, name, FBildTransparent);
    FBildCache = QPixmap();
    EU_Neuzeichnen(this);
  }
  // Visibility follows the name alone. A name whose load leaves a null image still reserves its
  // space, while paintEvent skips drawing it.
  const bool sichtbar = !name.isEmpty();
  if (FBildSichtbar != sichtbar) {
    FBildSichtbar = sichtbar;
    QZ_NeedResize();
  }
  const bool rechts = FQZBild->Ausrichtung() == QLatin1String("R");
  if (FBildRechts != rechts) {
    FBildRechts = rechts;
    // While the picture fills the button alone its side does not change the layout, so no resize
    // is requested; QZ_Realign reads the stored side later.
    if (!FBildAlleine) QZ_NeedResize();
  }
}

void CQZButton::QZ_Text_ApplyChanges() {
  // Line limit and vertical alignment fall back to the style sheet, with defaults 2 and "M". A
  // limit of 1 always forces "H".
  if (FQZText->ZeilenBegrenzung() <= 0)
    FQZText->SetZeilenBegrenzung(QZ_Style_Zahl(QStringLiteral("Text_ZeilenBegrenzung"), 2, true));
  if (FQZText->ZeilenBegrenzung() <= 0) FQZText->SetZeilenBegrenzung(2);  // the sheet may say 0 itself
  if (FQZText->VertAusrichtung().isEmpty())
    FQZText->SetVertAusrichtung(QZ_Style_Wert(QStringLiteral("Text_VertAusrichtung"), QStringLiteral("M"), true));
  if (FQZText->ZeilenBegrenzung() == 1) FQZText->SetVertAusrichtung(QStringLiteral("H"));
  // FTextGrenze starts as the configured limit; QZ_DoResize may lower it to 1 for narrow layouts.
  FTextGrenze = FQZText->ZeilenBegrenzung();
  TextAnwenden(true);
  BadgeMessen();  // for the zoom
}

void CQZButton::TextAnwenden(bool layout) {
  const QString& gruppe = FQZBase.StyleName;
  QString zusatz;
  bool aktiv = false;
  QZStyle_Zustand(gruppe, false, false, zusatz, aktiv);
  // The props are copied and given the current line limit, and the copy is resolved through the
  // group's style state. FQZText itself stays unresolved.
  CQZCtrl_Text_Props set;
  set.Assign(*FQZText);
  set.SetZeilenBegrenzung(FTextGrenze);
  const CQZCtrl_Text_Props k =
      CQZTextBlock::Aufloesen(set, [&](const QString& e, const QString& standard, bool aufzeichnen) {
        return QZStyle_Aufloesen(gruppe, zusatz, aktiv, e, standard, aufzeichnen);
      });
  // When the text block reports no change, no layout and no repaint follow.
  if (!FTextBlock.Anwenden(k, QZ_Zoom(), true)) return;
  if (layout) QZ_NeedResize();
  EU_Neuzeichnen(this);
}

float CQZButton::QZ_DoResize() {
  const double z = QZ_Zoom();
  FTextSichtbar = true;
  FBildAlleine = false;
  // The text is hidden when it is empty, or when a picture is shown and the inner width is at most
  // 40 zoomed pixels; the picture then fills the button alone.
  const double w = EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite);
  if (FQZText->Text().isEmpty() || (w <= 40 * z && FBildSichtbar)) {
    FBildAlleine = true;
    FTextSichtbar = false;
  }
  const double i = 16 * z;  // the picture counts one line high
  // t is the width left beside a 32-wide picture strip. At or below 32 the text gets one line, and
  // a one-line text with no width left is measured as 5 wide. Example at zoom 1: inner width 60
  // with a picture leaves t = 28, so the limit becomes 1.
  double t = w - (FBildSichtbar ? 32 * z : 0);
  int grenze = FQZText->ZeilenBegrenzung();
  if (FBildAlleine || t <= 32 * z) grenze = 1;
  if (grenze == 1 && t <= 0) t = 5;
  // A changed limit re-resolves the text without asking for another layout, because this method is
  // computing that layout.
  if (grenze != FTextGrenze) {
    FTextGrenze = grenze;
    TextAnwenden(false);  // laid out right here
  }
  double h = FTextBlock.Hoehe(std::max(1.0, t), z);
  // Only a configured limit of 1 skips the minimum heights. Such buttons switch to smooth scaling
  // once, and the cached pixmap is dropped so the next paint scales again.
  if (FQZText->ZeilenBegrenzung() == 1) {
    if (!FBildGlatt) {
      FBildGlatt = true;
      FBildCache = QPixmap();
    }
  } else {
    // Multi-line buttons showing only the picture are 32 high. Unless IgnoreMinHoehe is set, the
    // height is raised to at least one picture line, and to the larger of a two-line sample text
    // and 32.
    if (FBildAlleine) h = 32 * z;
    if (!FIgnoreMinHoehe) {
      if (100 * z > i && i > h) h = i;
      const double m = std::max(FTextBlock.HoeheVon(QStringLiteral("1\r\n2"), std::max(1.0, t)), 32 * z);
      h = std::max(h, m);
    }
  }
  // The height is capped at 500 zoomed pixels before the frame border is added.
  return static_cast<float>(std::min(h, 500 * z) + QZ_Frame_Rand());
}

void CQZButton::QZ_Realign() {
  CQZCtrl_Base::QZ_Realign();
  // The picture docks left (or right) in a strip 32 wide, or fills the
  // button alone; the text fills the rest.
  const QMarginsF pad = QZ_Padding();
  // l and r narrow as the picture strip is taken, so the text area gets whatever width remains; o
  // and u stay the padded top and bottom.
  double l = pad.left(), r = width() - pad.right();
  const double o = pad.top(), u = height() - pad.bottom();
  // Positions round to the nearest pixel and negative sizes clamp to 0, so padding wider than the
  // button yields an empty rect instead of a negative one.
  auto bereich = [](double x, double y, double b, double h) {
    return QRect(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), EU_Pixel(std::max(0.0, b)),
                 EU_Pixel(std::max(0.0, h)));
  };
  // Both areas are reset first, so a hidden part keeps an empty rect, which paintEvent treats as
  // not shown.
  FBildBereich = QRect();
  FTextBereich = QRect();
  if (FBildSichtbar) {
    const int streifen = EU_Pixel(32 * QZ_Zoom());
    if (FBildAlleine) {
      FBildBereich = bereich(l, o, r - l, u - o);
    } else if (FBildRechts) {
      FBildBereich = bereich(r - streifen, o, streifen, u - o);
      r -= streifen;
    } else {
      FBildBereich = bereich(l, o, streifen, u - o);
      l += streifen;
    }
  }
  if (FTextSichtbar) FTextBereich = bereich(l, o, r - l, u - o);
}

void CQZButton::paintEvent(QPaintEvent* ev) {
  CQZCtrl_Base::paintEvent(ev);
  // A part is drawn only when it is visible, present and has a non-empty area; with nothing to
  // draw, no QPainter is opened.
  const bool bild = FBildSichtbar && !FBitmap.isNull() && !FBildBereich.isEmpty();
  const bool text = FTextSichtbar && !FTextBlock.Label().Text.isEmpty() && !FTextBereich.isEmpty();
  if (!bild && !text && FBadgeAnzahl == 0) return;
  QPainter p(this);
  if (bild) BildMalen(p);
  if (text) FTextBlock.Malen(p, QRectF(FTextBereich));
  // The badge is painted last, so it lies over picture and text at the widget's origin.
  if (FBadgeAnzahl != 0) BadgeMalen(p);
}

void CQZButton::BildMalen(QPainter& p) {
  // Fitted without enlarging, aspect kept, centred.
  const QRectF r(FBildBereich);
  // Example: a 64 x 64 bitmap at zoom 1 in a 32 x 40 area gives f = 0.5 and a 32 x 32 target with
  // 4 pixels above and below.
  const QSizeF logisch = FBitmap.deviceIndependentSize() * QZ_Zoom();
  if (logisch.isEmpty()) return;
  const double f = std::min({1.0, r.width() / logisch.width(), r.height() / logisch.height()});
  const QSizeF s = logisch * f;
  const QRectF ziel(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
  if (ziel.isEmpty()) return;
  QZ_BildMalen(p, FBitmap, ziel, FBildGlatt, FBildCache);
}

void CQZButton::BadgeMalen(QPainter& p) const {
  // The badge sits at the widget origin with the side from BadgeMessen and, unlike DrawBadge, has
  // no outline.
  const QRectF r(0, 0, FBadgeSeite, FBadgeSeite);
  const double z = QZ_Zoom();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kBadgeFarbe);
  p.drawRoundedRect(r, 2 * z, 2 * z);
  p.setPen(Qt::white);
  p.setFont(BadgeSchrift());
  p.drawText(r, Qt::AlignCenter, FBadgeText);
  p.restore();
}

void CQZButton::mousePressEvent(QMouseEvent* ev) {
  // Only a left press arms the click. Any other button disarms it, so a right press followed by a
  // left release does not click.
  FGedrueckt = ev->button() == Qt::LeftButton;
  CQZCtrl_Base::mousePressEvent(ev);
}

void CQZButton::mouseReleaseEvent(QMouseEvent* ev) {
  // A click needs the armed press, a left release and a release point inside the widget, so
  // dragging off the button cancels it. The QPointer keeps BTOnClick from running on a button
  // deleted during the base handler.
  const bool klick = FGedrueckt && ev->button() == Qt::LeftButton && rect().contains(ev->position().toPoint());
  FGedrueckt = false;
  QPointer<CQZButton> self(this);
  CQZCtrl_Base::mouseReleaseEvent(ev);
  if (klick && self) BTOnClick();
}

void CQZButton::BTOnClick() {
  // Returns without clicking when EU_Ctrl_Gueltig rejects the button.
  if (!EU_Ctrl_Gueltig(this)) return;
  QZDebug_Log(QString(), QStringLiteral("CQZButton.BTOnClick"),
              QStringLiteral("SendClick - ") + QZDebug_ObjInfo(QStringLiteral("FokusCtrl"), QZ_Focussed_Child()));
  // With no focused child, the button takes the focus itself before any callback runs.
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
  // An empty event is left alone. Enter, Return and Space are swallowed on key down by zeroing key
  // and text, so the press alone never clicks; the click comes on key up.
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
    // The release of a click key fires the callback; keyReleaseEvent accepts auto-repeat releases
    // without passing them on.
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
  // The accessible name falls back to the picture name when the caption is empty. The badge text
  // is the value only while a count is shown.
  z.name = FQZText->Text().isEmpty() ? FQZBild->Bild() : FQZText->Text();
  z.wert = FBadgeAnzahl != 0 ? FBadgeText : QString();
  z.druckbar = true;
  return z;
}

void CQZButton::QZ_ZugangDruecken() {
  // An accessibility press calls the callback directly, without the validity, focus and move
  // checks a mouse click goes through.
  if (FOnButtonClick) FOnButtonClick(this);
}
