/*
 * Turns a text property set into label settings, measures the text's height and paints it without
 * a widget of its own. Aufloesen fills the empty properties of a set from a style lookup. Anwenden
 * turns the resolved set into a font, colour, alignment and wrap/trim flags, resets the cached
 * unwrapped measure and, when asked, measures the height that the line limit allows. Hoehe and
 * HoeheVon read those settings through EU_Text_Masse, and Malen lays the text out through
 * EU_Text_Layout, so Anwenden must run before their results reflect the set.
 */
#include "toolkit/text_block.h"

#include "base/numbers.h"
#include "toolkit/fonts.h"
#include "toolkit/styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// "1.1", "1,1", "-14": a factor on the default size, or (negative) a size.
double GroesseLesen(const QString& text) {
  // Accepts a decimal comma, so "1,5" reads as 1.5 and " -14 " as -14. Anything unparsable,
  // infinite or NaN gives 0, which Anwenden treats as the standard size; other values are clamped
  // to [-500, 40].
  QString s = text.trimmed();
  s.replace(u',', u'.');
  bool ok = false;
  const double g = s.toDouble(&ok);
  if (!ok || !std::isfinite(g)) return 0;
  return std::clamp(g, -500.0, 40.0);
}

// Only "C" and "R" are recognised; every other code, empty included, aligns left.
Qt::Alignment Horizontal(const QString& a) {
  if (a == QLatin1String("C")) return Qt::AlignHCenter;
  if (a == QLatin1String("R")) return Qt::AlignRight;
  return Qt::AlignLeft;
}

// Only "M" and "T" are recognised; every other code, including the default "H" from Aufloesen,
// aligns to the top.
Qt::Alignment Vertikal(const QString& a) {
  if (a == QLatin1String("M")) return Qt::AlignVCenter;
  if (a == QLatin1String("T")) return Qt::AlignBottom;
  return Qt::AlignTop;
}

// The one-character marker text that HoeheVon and Hoehe count as a fixed 10 high instead of laying
// it out; it is static, so every call returns the same object.
const QString& EigenerText() {
  static const QString t(QChar(0x00FF));
  return t;
}

}  // namespace

// Starts with the standard font so that measuring works before the first Anwenden.
CQZTextBlock::CQZTextBlock() {
  FLabel.Einstellungen.font = EU_StdSchrift();
  FLabel.Einstellungen.hat_font = true;
}

// Each property is filled from the style only while it is empty, false or zero, so a set can turn
// bold, italic or underline on but never off against a style that sets them. The bool passed on is
// Stilwert's "record a missing key" flag; only colour, bold and horizontal alignment ask for it.
CQZCtrl_Text_Props CQZTextBlock::Aufloesen(const CQZCtrl_Text_Props& set, const Stilwert& wert) {
  auto flag = [&](const QString& e, bool aufzeichnen) { return QZStyle_IstJa(wert(e, QString(), aufzeichnen)); };
  auto zahl = [&](const QString& e, int standard, bool aufzeichnen) {
    bool ok = false;
    // A non-integer or empty style value falls back to the given default.
    const int z = wert(e, QString(), aufzeichnen).trimmed().toInt(&ok);
    return ok ? z : standard;
  };
  CQZCtrl_Text_Props k;
  k.Assign(set);
  if (k.Text().isEmpty()) k.SetText(wert(QStringLiteral("Text"), QString(), false));
  if (k.Schriftart().isEmpty()) k.SetSchriftart(wert(QStringLiteral("Text_Schriftart"), QString(), false));
  // Size defaults to "1", a factor of one on the standard size.
  if (k.Groesse().isEmpty()) k.SetGroesse(wert(QStringLiteral("Text_Groesse"), QStringLiteral("1"), false));
  if (k.Farbe().isEmpty()) k.SetFarbe(wert(QStringLiteral("Text_Farbe"), QString(), true));
  if (!k.Fett()) k.SetFett(flag(QStringLiteral("Text_Fett"), true));
  if (!k.Kursiv()) k.SetKursiv(flag(QStringLiteral("Text_Kursiv"), false));
  if (!k.Unterstrichen()) k.SetUnterstrichen(flag(QStringLiteral("Text_Unterstrichen"), false));
  if (k.Ausrichtung().isEmpty()) k.SetAusrichtung(wert(QStringLiteral("Text_Ausrichtung"), QStringLiteral("L"), true));
  if (k.VertAusrichtung().isEmpty())
    k.SetVertAusrichtung(wert(QStringLiteral("Text_VertAusrichtung"), QStringLiteral("H"), false));
  if (k.ZeilenBegrenzung() == 0) k.SetZeilenBegrenzung(zahl(QStringLiteral("Text_ZeilenBegrenzung"), 0, false));
  return k;
}

bool CQZTextBlock::Anwenden(const CQZCtrl_Text_Props& k, double zoom, bool hoehe_neu) {
  // The previous label and max height are copied first so that the return value can compare every
  // shown field after the update.
  const CQZLabel vorher = FLabel;
  const float max_vorher = FMaxTextHoehe;
  const int grenze = k.ZeilenBegrenzung();
  RQZTextEinstellungen& e = FLabel.Einstellungen;
  // Limit 1 shows a single unwrapped line, any positive limit turns on trimming to the lines that
  // fit, and 0 or a negative limit wraps freely without trimming.
  e.word_wrap = grenze != 1;
  e.trimming = grenze >= 1;
  FLabel.ZeilenBegrenzung = grenze;
  FLabel.Text = k.Text();

  QFont font(EU_Schriftart(k.Schriftart()));
  const double g = GroesseLesen(k.Groesse());
  // Positive sizes are factors, negative ones absolute pixels, and 0 means the standard size:
  // "-14" at zoom 2 gives 28 px, while "1.5" gives 1.5 times the standard size times the zoom.
  const double px = g > 0 ? g * kQZStdSchriftPx : (g < 0 ? -g : kQZStdSchriftPx);
  EU_Schrift_SetPx(font, px * zoom);
  font.setBold(k.Fett());
  font.setItalic(k.Kursiv());
  font.setUnderline(k.Unterstrichen());
  e.font = font;
  e.hat_font = true;
  // An empty colour paints black.
  FLabel.Farbe = k.Farbe().isEmpty() ? QColor(Qt::black) : QColor::fromRgba(Farbe_Lesen(k.Farbe()));
  e.horz = Horizontal(k.Ausrichtung());
  e.vert = Vertikal(k.VertAusrichtung());
  // Resetting the unwrapped measure (breite -1) makes the next Hoehe measure the new text and font
  // again.
  FUngebrochen = RUngebrochen();

  if (hoehe_neu) {
    if (grenze <= 0) {
      FMaxTextHoehe = 0;
    } else {
      QStringList zeilen;
      // Measures the limit as that many lines of a sample text joined by CR LF, capped at 1000
      // lines; limit 3 at a 17 px line height gives 51.
      for (int i = 0; i < std::min(grenze, 1000); ++i) zeilen << QStringLiteral("Ajgh");
      double h = 0, w = 100, l = 0;
      EU_Text_Masse(h, w, l, zeilen.join(QStringLiteral("\r\n")), e);
      // Ceil with a small slack rounds up without turning a float just above a whole number into
      // the next one.
      FMaxTextHoehe = static_cast<float>(std::ceil(h - 0.001));
    }
  }
  const RQZTextEinstellungen& v = vorher.Einstellungen;
  // Name is not compared, so a change of name alone reports no change.
  return vorher.Text != FLabel.Text || vorher.Farbe != FLabel.Farbe ||
         vorher.ZeilenBegrenzung != FLabel.ZeilenBegrenzung || v.font != e.font || v.horz != e.horz ||
         v.vert != e.vert || v.word_wrap != e.word_wrap || v.trimming != e.trimming || max_vorher != FMaxTextHoehe;
}

double CQZTextBlock::HoeheVon(const QString& text, double breite) const {
  if (text == EigenerText()) return 10;
  double h = 0, l = 0;
  // h = 0 with a given width asks EU_Text_Masse for the height at that width; an empty display
  // text leaves h at 0, which is reported as 5.
  EU_Text_Masse(h, breite, l, text, FLabel.Einstellungen);
  return h == 0 ? 5 : h;
}

double CQZTextBlock::Hoehe(double breite, double zoom) {
  // The unwrapped size is measured once per Anwenden, with h and w both 0, so EU_Text_Masse lays
  // out without a width.
  if (FUngebrochen.breite < 0) {
    double uh = 0, uw = 0, l = 0;
    EU_Text_Masse(uh, uw, l, FLabel.Text, FLabel.Einstellungen);
    FUngebrochen.breite = uw;
    FUngebrochen.hoehe = FLabel.Text == EigenerText() ? 10 : (uh == 0 ? 5 : uh);
  }
  // A text that fits unwrapped keeps that height at any wider width: a
  // column drag does not lay out every text of the column again (one point
  // of room against rounding).
  double h = !FLabel.Einstellungen.word_wrap || breite >= FUngebrochen.breite + 1 ? FUngebrochen.hoehe
                                                                                  : HoeheVon(FLabel.Text, breite);
  // A positive line-limit height caps the result, and the floor of 10 * zoom is applied after the
  // cap, so it wins over a smaller cap.
  if (FMaxTextHoehe != 0) h = std::min(h, double(FMaxTextHoehe));
  return std::max(h, 10 * zoom);
}

void CQZTextBlock::Malen(QPainter& p, const QRectF& r) const {
  // Nothing is painted for an empty text or an empty rectangle.
  if (FLabel.Text.isEmpty() || r.width() <= 0 || r.height() <= 0) return;
  const RQZTextEinstellungen& e = FLabel.Einstellungen;
  QTextLayout layout;
  double l = 0;
  const int n = EU_Text_Layout(layout, FLabel.Text, e.font, r.width(), e.word_wrap, l);
  int sichtbar = n;
  if (e.trimming) {
    // With trimming, only lines whose full height fits are shown, with half a pixel of slack and
    // at least one: a height of 49.6 and a line height of 17 give floor(50.1 / 17) = 2 lines.
    const int passen = FLabel.ZeilenBegrenzung == 1 ? 1 : std::max(1, int(std::floor((r.height() + 0.5) / l)));
    sichtbar = std::min(n, passen);
  }
  const double block = sichtbar * l;
  double y0 = r.top();
  // Vertical centring and bottom alignment offset the visible block, not the whole text.
  if (e.vert & Qt::AlignVCenter)
    y0 += (r.height() - block) / 2;
  else if (e.vert & Qt::AlignBottom)
    y0 += r.height() - block;

  // Save and restore keep the clip, pen and font from leaking into the caller's painter.
  p.save();
  p.setClipRect(r);
  p.setPen(FLabel.Farbe);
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
      // The line separators set by EU_Text_Layout become spaces so that the rest elides as a
      // single line.
      rest.replace(QChar::LineSeparator, u' ');
      const QString kurz = fm.elidedText(rest, Qt::ElideRight, r.width());
      // The elided line is drawn at its baseline, one ascent below the line's top.
      p.drawText(QPointF(r.left() + versatz(fm.horizontalAdvance(kurz)), y + fm.ascent()), kurz);
      break;
    }
    zeile.draw(&p, QPointF(r.left() + versatz(zeile.naturalTextWidth()), y0));  // the line sits at i * l
  }
  p.restore();
}
