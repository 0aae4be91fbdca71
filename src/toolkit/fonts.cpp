/*
 * Maps font family names to the Liberation families and converts between device-independent pixel
 * sizes and Qt point sizes. One lower-case table, built on first use, serves both the name lookup
 * in EU_Schriftart and the one-time registration of Qt family substitutions. Every size conversion
 * goes through the primary screen's logical DPI, so EU_Schrift_SetPx and EU_Schrift_Px undo each
 * other for a font that has no pixel size set.
 */
#include "toolkit/fonts.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include <mutex>

namespace {

const QString kSans = QStringLiteral("Liberation Sans");
const QString kMono = QStringLiteral("Liberation Mono");
const QString kSerif = QStringLiteral("Liberation Serif");

// Keys are lower case because EU_Schriftart lowers the requested name before looking it up.
const QHash<QString, QString>& Abbildung() {
  static const QHash<QString, QString> tabelle = {
      {QStringLiteral("segoe ui"), kSans},         {QStringLiteral("arial"), kSans},
      {QStringLiteral("tahoma"), kSans},           {QStringLiteral("helvetica"), kSans},
      {QStringLiteral("verdana"), kSans},          {QStringLiteral("calibri"), kSans},
      {QStringLiteral("ms sans serif"), kSans},    {QStringLiteral("microsoft sans serif"), kSans},
      {QStringLiteral("sans-serif"), kSans},       {QStringLiteral("courier new"), kMono},
      {QStringLiteral("courier"), kMono},          {QStringLiteral("consolas"), kMono},
      {QStringLiteral("lucida console"), kMono},   {QStringLiteral("monospace"), kMono},
      {QStringLiteral("times new roman"), kSerif}, {QStringLiteral("times"), kSerif},
      {QStringLiteral("serif"), kSerif},
  };
  return tabelle;
}

// Points per device-independent pixel. Qt sizes fonts in points against the
// screen's logical DPI; 96 DPI is the reference the controls are drawn for.
double PunkteProPx() {
  double dpi = 96.0;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = app->primaryScreen()) dpi = s->logicalDotsPerInchY();
  // A screen reporting a zero or negative DPI would otherwise cause a division by zero.
  if (dpi <= 0) dpi = 96.0;
  // At 96 DPI, 12 px becomes 12 * 0.75 = 9 points; at 144 DPI the same 12 px becomes 6 points.
  return 72.0 / dpi;
}

}  // namespace

QString EU_Schriftart(const QString& familie) {
  const QString f = familie.trimmed();
  if (f.isEmpty()) return kSans;
  // The name is trimmed and lowered for the lookup, so " Arial " gives Liberation Sans; an unknown
  // family comes back trimmed, in its original casing.
  return Abbildung().value(f.toLower(), f);
}

void EU_Schrift_SetPx(QFont& font, double px) {
  // Written as !(px > 0) so that NaN also falls back to the default size.
  if (!(px > 0)) px = kQZStdSchriftPx;
  if (px > 2000) px = 2000;
  font.setPointSizeF(px * PunkteProPx());
}

double EU_Schrift_Px(const QFont& font) {
  // A font sized in pixels reports that size directly; otherwise the points are converted back, so
  // 9 points at 96 DPI gives 12 px.
  if (font.pixelSize() > 0) return font.pixelSize();
  return font.pointSizeF() / PunkteProPx();
}

QFont EU_StdSchrift(double px) {
  // Registering first means the substitutions are in place before any font built here is resolved.
  EU_Schriften_Registrieren();
  QFont f(kSans);
  EU_Schrift_SetPx(f, px);
  return f;
}

void EU_Schriften_Registrieren() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (auto it = Abbildung().begin(); it != Abbildung().end(); ++it) {
      // Keep the casing Qt sees in requests; substitution lookups ignore case.
      QFont::insertSubstitution(it.key(), it.value());
    }
  });
}
