/*
 * Keeps one process-wide set of module paths behind a mutex and turns path text into checked
 * absolute paths. Readers get a copy, so a later QZDateiPfade_Setzen or QZDateiPfade_SetzeFID does
 * not change a resolution already running. HoleUndBereinigePfad strips "[APP]", passes links
 * through unchanged, turns backslashes into slashes, replaces the ids from one snapshot, requires
 * an absolute result, merges double slashes and finally hands the path and the home directory to
 * QZPfad_Pruefen.
 */
#include "services/file_paths.h"

#include "base/error.h"
#include "services/error_tags.h"

#include <mutex>

namespace {

std::mutex g_lock;
// Function-local static, created on first use; every access goes through g_lock.
RQZDateiPfade& Pfade() {
  static RQZDateiPfade p;
  return p;
}

}  // namespace

RQZDateiPfade QZDateiPfade() {
  std::lock_guard g(g_lock);
  return Pfade();
}

void QZDateiPfade_Setzen(const RQZDateiPfade& pfade) {
  std::lock_guard g(g_lock);
  Pfade() = pfade;
}

void QZDateiPfade_SetzeFID(const QString& fid) {
  std::lock_guard g(g_lock);
  Pfade().fid = fid;
}

bool IstLink(const QString& text) {
  static const char* const kAnfaenge[] = {"http://", "https://", "mailto:",
                                          "tel:",    "geo:",     "market://"};
  for (const char* a : kAnfaenge)
    if (text.startsWith(QLatin1String(a), Qt::CaseInsensitive)) return true;
  return false;
}

QString HoleUndBereinigePfad(const QString& pfad, QZPfadZugriff zugriff) {
  QString p = pfad;
  // Only one leading "[APP]" is dropped; 5 is its length.
  if (p.startsWith(QLatin1String("[APP]"))) p.remove(0, 5);
  // Links are recognised after the prefix is dropped and keep their backslashes.
  if (IstLink(p)) return p;
  p.replace(u'\\', u'/');
  const RQZDateiPfade pfade = QZDateiPfade();
  if (p.contains(u'*')) {
    // "*Temp*" and "*Download*" get the folder id appended. With tmp "/h/tmp/" and fid "42/",
    // "*Temp*x.txt" becomes "/h/tmp/42/x.txt"; with an empty fid it becomes "/h/tmp/x.txt".
    const std::pair<const char*, QString> kennungen[] = {
        {"*Home*", pfade.home},
        {"*Bin*", pfade.bin},
        {"*Daten*", pfade.daten},
        {"*Resources*", pfade.resources},
        {"*Debug*", pfade.debug},
        {"*Temp*", pfade.tmp + pfade.fid},
        {"*Error*", pfade.error},
        {"*Download*", pfade.downloads + pfade.fid},
    };
    for (const auto& [kennung, ordner] : kennungen)
      p.replace(QLatin1String(kennung), ordner, Qt::CaseSensitive);
    // Any "*" left over is refused, whether it comes from an unknown id or from a star inside a
    // file name.
    if (p.contains(u'*'))
      throw EQZFehler(QZTag_Error(QStringLiteral("angabe_ungueltig"), QStringLiteral("pfadkennung")) +
                      QZTag_Info(QStringLiteral("pfadkennung"), pfad));
  }
  // An empty path, or one still relative after the ids are replaced, is refused.
  if (!p.startsWith(u'/'))
    throw EQZFehler(
        QZTag_Error(QStringLiteral("angabe_ungueltig"), QStringLiteral("pfad_nicht_absolut")) +
        QZTag_Info(QStringLiteral("pfad"), pfad));
  while (p.contains(QLatin1String("//"))) p.replace(QLatin1String("//"), QLatin1String("/"));
  // The guard sees the path only after the slashes are merged.
  QZPfad_Pruefen(p, zugriff, pfade.home);
  return p;
}
