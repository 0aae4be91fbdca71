#include "toolkit/ctrl_text.h"

#include "base/numbers.h"
#include "base/text_utils.h"
#include "toolkit/fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// "1.1", "1,1", "-14": a factor on the default size, or (negative) a size.
double GroesseLesen(const QString& text) {
  QString s = text.trimmed();
  s.replace(u',', u'.');
  bool ok = false;
  const double g = s.toDouble(&ok);
  if (!ok || !std::isfinite(g)) return 0;
  return std::clamp(g, -500.0, 40.0);
}

Qt::Alignment Horizontal(const QString& a) {
  if (a == QLatin1String("C")) return Qt::AlignHCenter;
  if (a == QLatin1String("R")) return Qt::AlignRight;
  return Qt::AlignLeft;
}

Qt::Alignment Vertikal(const QString& a) {
  if (a == QLatin1String("M")) return Qt::AlignVCenter;
  if (a == QLatin1String("T")) return Qt::AlignBottom;
  return Qt::AlignTop;
}

}  // namespace

CQZText::CQZText(QWidget* parent) : CQZCtrl_Base(parent), FQZText(std::make_unique<CQZCtrl_Text_Props>()) {
  FQZText->SetBaseCtrl(this);
  FObjText.Einstellungen.font = EU_StdSchrift();
  FObjText.Einstellungen.hat_font = true;
  QZ_SetStyleName(QStringLiteral("Text"));
}

CQZText::~CQZText() = default;

void CQZText::QZ_TeileBenennen() { FObjText.Name = objectName() + QStringLiteral("_label"); }

void CQZText::QZ_Text_ApplyChanges() {
  CQZCtrl_Text_Props k;
  k.Assign(*FQZText);
  if (k.Text().isEmpty()) k.SetText(QZ_Style_Wert(QStringLiteral("Text"), QString(), false));
  if (k.Schriftart().isEmpty()) k.SetSchriftart(QZ_Style_Wert(QStringLiteral("Text_Schriftart"), QString(), false));
  if (k.Groesse().isEmpty()) k.SetGroesse(QZ_Style_Wert(QStringLiteral("Text_Groesse"), QStringLiteral("1"), false));
  if (k.Farbe().isEmpty()) k.SetFarbe(QZ_Style_Wert(QStringLiteral("Text_Farbe"), QString(), true));
  if (!k.Fett()) k.SetFett(QZ_Style_Flag(QStringLiteral("Text_Fett"), true));
  if (!k.Kursiv()) k.SetKursiv(QZ_Style_Flag(QStringLiteral("Text_Kursiv"), false));
  if (!k.Unterstrichen()) k.SetUnterstrichen(QZ_Style_Flag(QStringLiteral("Text_Unterstrichen"), false));
  if (k.Ausrichtung().isEmpty())
    k.SetAusrichtung(QZ_Style_Wert(QStringLiteral("Text_Ausrichtung"), QStringLiteral("L"), true));
  if (k.VertAusrichtung().isEmpty())
    k.SetVertAusrichtung(QZ_Style_Wert(QStringLiteral("Text_VertAusrichtung"), QStringLiteral("H"), false));
  if (k.ZeilenBegrenzung() == 0) k.SetZeilenBegrenzung(QZ_Style_Zahl(QStringLiteral("Text_ZeilenBegrenzung"), 0, false));

  const double zoom = QZ_Zoom();
  const int grenze = k.ZeilenBegrenzung();
  RQZTextEinstellungen& e = FObjText.Einstellungen;
  e.word_wrap = grenze != 1;
  e.trimming = grenze >= 1;
  FObjText.ZeilenBegrenzung = grenze;
  FObjText.Text = k.Text();

  QFont font(EU_Schriftart(k.Schriftart()));
  const double g = GroesseLesen(k.Groesse());
  const double px = g > 0 ? g * kQZStdSchriftPx : (g < 0 ? -g : kQZStdSchriftPx);
  EU_Schrift_SetPx(font, px * zoom);
  font.setBold(k.Fett());
  font.setItalic(k.Kursiv());
  font.setUnderline(k.Unterstrichen());
  e.font = font;
  e.hat_font = true;
  FObjText.Farbe = k.Farbe().isEmpty() ? QColor(Qt::black) : QColor::fromRgba(Farbe_Lesen(k.Farbe()));
  e.horz = Horizontal(k.Ausrichtung());
  e.vert = Vertikal(k.VertAusrichtung());
  FUngebrochen = RUngebrochen();

  // A hover or focus look never changes the height of a text.
  if (!FQZBase.StyleAktiv) {
    if (grenze <= 0) {
      FMaxTextHoehe = 0;
    } else {
      QStringList zeilen;
      for (int i = 0; i < std::min(grenze, 1000); ++i) zeilen << QStringLiteral("Ajgh");
      double h = 0, w = 100, l = 0;
      EU_Text_Masse(h, w, l, zeilen.join(QStringLiteral("\r\n")), e);
      FMaxTextHoehe = static_cast<float>(std::ceil(h - 0.001));
    }
    QZ_NeedResize();
  }
  EU_Neuzeichnen(this);
}

float CQZText::QZ_DoResize() {
  const double breite = EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite);
  if (FUngebrochen.breite < 0) {
    double uh = 0, uw = 0, l = 0;
    EU_Text_Masse(uh, uw, l, FObjText.Text, FObjText.Einstellungen);
    FUngebrochen.breite = uw;
    FUngebrochen.hoehe = FObjText.Text == QString(QChar(0x00FF)) ? 10 : (uh == 0 ? 5 : uh);
  }
  // A text that fits unwrapped keeps that height at any wider width: a
  // column drag does not lay out every text of the column again (one point
  // of room against rounding).
  double h = !FObjText.Einstellungen.word_wrap || breite >= FUngebrochen.breite + 1
                 ? FUngebrochen.hoehe
                 : EU_Text_Hoehe(this, breite, QString(QChar(0x00FF)));
  if (FMaxTextHoehe != 0) h = std::min(h, double(FMaxTextHoehe));
  h = std::max(h, 10 * QZ_Zoom());
  return static_cast<float>(h + QZ_Frame_Rand());
}

void CQZText::paintEvent(QPaintEvent* ev) {
  CQZCtrl_Base::paintEvent(ev);
  if (FObjText.Text.isEmpty()) return;
  const RQZTextEinstellungen& e = FObjText.Einstellungen;
  const QMarginsF pad = QZ_Padding();
  const QRectF r = QRectF(rect()).marginsRemoved(pad);
  if (r.width() <= 0 || r.height() <= 0) return;

  QTextLayout layout;
  double l = 0;
  const int n = EU_Text_Layout(layout, FObjText.Text, e.font, r.width(), e.word_wrap, l);
  int sichtbar = n;
  if (e.trimming) {
    const int passen = FObjText.ZeilenBegrenzung == 1 ? 1 : std::max(1, int(std::floor((r.height() + 0.5) / l)));
    sichtbar = std::min(n, passen);
  }
  const double block = sichtbar * l;
  double y0 = r.top();
  if (e.vert & Qt::AlignVCenter)
    y0 += (r.height() - block) / 2;
  else if (e.vert & Qt::AlignBottom)
    y0 += r.height() - block;

  QPainter p(this);
  p.setClipRect(r);
  p.setPen(FObjText.Farbe);
  p.setFont(e.font);
  const QFontMetricsF fm(e.font);
  auto versatz = [&](double breite) {
    if (e.horz & Qt::AlignHCenter) return (r.width() - breite) / 2;
    if (e.horz & Qt::AlignRight) return r.width() - breite;
    return 0.0;
  };
  for (int i = 0; i < sichtbar; ++i) {
    const QTextLine zeile = layout.lineAt(i);
    const double y = y0 + i * l;
    if (i == sichtbar - 1 && sichtbar < n) {
      // The last line that fits carries the rest, cut with an ellipsis.
      QString rest = layout.text().mid(zeile.textStart());
      rest.replace(QChar::LineSeparator, u' ');
      const QString kurz = fm.elidedText(rest, Qt::ElideRight, r.width());
      p.drawText(QPointF(r.left() + versatz(fm.horizontalAdvance(kurz)), y + fm.ascent()), kurz);
      break;
    }
    zeile.draw(&p, QPointF(r.left() + versatz(zeile.naturalTextWidth()), y0));  // the line sits at i * l
  }
}

RQZZugang CQZText::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::StaticText;
  z.name = FObjText.Text;
  z.wert = FObjText.Text;
  return z;
}
