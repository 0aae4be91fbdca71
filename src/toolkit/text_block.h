#pragma once
// CQZTextBlock: a styled text as a text control shows it, without a widget
// of its own: settings from a resolved text set, its height at a width within
// the line limit, and painting into a rectangle. The text control and the
// button (which paints its caption itself) share it.
#include "toolkit/ctrl_props.h"
#include "toolkit/ui_utils.h"

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

// What the text shows: its text with the resolved settings.
struct CQZLabel {
  QString Name;
  QString Text;
  RQZTextEinstellungen Einstellungen;
  QColor Farbe = Qt::black;
  int ZeilenBegrenzung = 0;
};

class CQZTextBlock {
 public:
  // A style value: (property, default, record a missing key).
  using Stilwert = std::function<QString(const QString&, const QString&, bool)>;

  CQZTextBlock();

  // A copy of the set with each empty property filled from the style.
  static CQZCtrl_Text_Props Aufloesen(const CQZCtrl_Text_Props& set, const Stilwert& wert);

  // Takes the settings of a resolved set at a zoom. hoehe_neu: the height of
  // the line limit is measured again (not under a hover or focus look).
  // Returns whether what is shown or its size changed.
  bool Anwenden(const CQZCtrl_Text_Props& k, double zoom, bool hoehe_neu);

  // Height at an inner width, capped by the line limit, at least 10 * zoom.
  double Hoehe(double breite, double zoom);
  // Height of another text in these settings at a width (5 when empty).
  double HoeheVon(const QString& text, double breite) const;

  // Paints into r (clipped to it).
  void Malen(QPainter& p, const QRectF& r) const;

  const CQZLabel& Label() const { return FLabel; }
  CQZLabel& Label() { return FLabel; }
  float MaxTextHoehe() const { return FMaxTextHoehe; }

 private:
  CQZLabel FLabel;
  float FMaxTextHoehe = 0;
  // The text laid out without wrapping: at any width from `breite` on (or at
  // any width without word wrap) it is `hoehe` high. breite < 0: not known.
  struct RUngebrochen {
    double breite = -1;
    double hoehe = 0;
  };
  RUngebrochen FUngebrochen;
};
