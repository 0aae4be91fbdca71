#pragma once
// Fonts of the toolkit. Sizes are device-independent pixels, like every other
// measure of the controls, so text is measured alike on every screen. The
// families that server texts and style sheets name (Windows fonts) map to the
// metric-compatible Liberation fonts, so heights do not depend on what the
// machine happens to have installed.
#include <QFont>
#include <QString>

// The default size of a control's text, before zoom and style factors.
inline constexpr double kQZStdSchriftPx = 12.0;

// The family to use for a family name; empty gives the default family.
QString EU_Schriftart(const QString& familie);

// The default font at `px` pixels (default size when px <= 0).
QFont EU_StdSchrift(double px = 0);

// Sets the font's size in device-independent pixels (fractions kept).
void EU_Schrift_SetPx(QFont& font, double px);
// The font's size in device-independent pixels.
double EU_Schrift_Px(const QFont& font);

// Registers the family substitutions with Qt once (idempotent).
void EU_Schriften_Registrieren();
