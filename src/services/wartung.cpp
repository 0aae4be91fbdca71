/*
 * Carries out maintenance for the installation: process-wide hooks guarded by a mutex, starting a
 * program through a hook or QProcess, replacing a program file in one step, removing the push
 * service's autostart entry, checking OpenSSL and cleaning a folder tree by age. The hooks are
 * handed out as a copy taken under the lock, so a hook runs without holding it and may itself set
 * new hooks.
 */
#include "services/wartung.h"

#include "base/os_error.h"
#include "platform/sys/autostart.h"
#include "services/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

std::mutex g_lock;
RQZWartungRueckrufe g_rueckrufe;

// Loops over short writes and retries calls interrupted by a signal; a write that returns 0 counts
// as failure so the loop cannot spin.
bool AllesSchreiben(int fd, const char* p, qint64 n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, size_t(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= w;
  }
  return true;
}

}  // namespace

void QZWartung_SetRueckrufe(RQZWartungRueckrufe rueckrufe) {
  std::lock_guard g(g_lock);
  g_rueckrufe = std::move(rueckrufe);
}

RQZWartungRueckrufe QZWartung_Rueckrufe() {
  std::lock_guard g(g_lock);
  return g_rueckrufe;
}

QString QZWartung_Starten(const QString& programm, const QStringList& argumente) {
  // The copy of the hooks is tested and called outside the lock.
  if (auto starten = QZWartung_Rueckrufe().Starten) return starten(programm, argumente);
  if (!QProcess::startDetached(programm, argumente))
    return "Programm " + programm + " konnte nicht gestartet werden.";
  return QStringLiteral("OK");
}

QString QZWartung_ProgrammErsetzen(const QString& quelle, const QString& ziel) {
  QFile q(quelle);
  if (!q.open(QIODevice::ReadOnly)) return "Quelle " + quelle + " nicht lesbar: " + q.errorString();
  const QByteArray inhalt = q.readAll();
  // An empty source is refused as well, so the target is never replaced by an empty program.
  if (q.error() != QFileDevice::NoError || inhalt.isEmpty())
    return "Quelle " + quelle + " nicht lesbar: " + q.errorString();
  q.close();

  const QFileInfo info(ziel);
  struct stat alt {};
  mode_t modus = 0755;
  // The new file keeps the target's permission bits plus owner execute (0100); with no target it
  // gets 0755.
  if (::stat(QFile::encodeName(ziel).constData(), &alt) == 0) modus = (alt.st_mode & 07777) | 0100;
  // The temporary file is hidden and sits in the target's own folder, so the rename below stays on
  // one file system and switches the name in one step.
  QByteArray vorlage = QFile::encodeName(info.absolutePath() + "/." + info.fileName() + ".neu-XXXXXX");
  // O_CLOEXEC keeps the descriptor from leaking into programs started meanwhile.
  const int fd = ::mkostemp(vorlage.data(), O_CLOEXEC);
  if (fd < 0) return OS_Fehlertext(QStringLiteral("mkostemp"));
  auto abbruch = [&](const QString& api) {
    const QString f = OS_Fehlertext(api);
    ::close(fd);
    ::unlink(vorlage.constData());
    return f;
  };
  if (!AllesSchreiben(fd, inhalt.constData(), inhalt.size())) return abbruch(QStringLiteral("write"));
  if (::fchmod(fd, modus) != 0) return abbruch(QStringLiteral("fchmod"));
  // Syncing before the rename makes sure the contents are on disk before the name points at them.
  if (::fsync(fd) != 0) return abbruch(QStringLiteral("fsync"));
  if (::close(fd) != 0) {
    const QString f = OS_Fehlertext(QStringLiteral("close"));
    ::unlink(vorlage.constData());
    return f;
  }
  if (::rename(vorlage.constData(), QFile::encodeName(ziel).constData()) != 0) {
    const QString f = OS_Fehlertext(QStringLiteral("rename"));
    ::unlink(vorlage.constData());
    return f;
  }
  return QStringLiteral("OK");
}

bool QZWartung_AutostartEntfernen() {
  const QString datei = QZAutostart_Datei();
  const QFileInfo info(datei);
  if (!info.exists()) return true;
  // An unreadable entry cannot be checked and is reported as not removed.
  if (!info.isReadable()) return false;
  // A file of that name that does not start our service is somebody else's.
  if (!QZAutostart_ExecAufteilen(QZAutostart_Exec()).contains(QStringLiteral("-StartAsPushService"))) return true;
  return QZAutostart_Entfernen();
}

QString QZWartung_OpenSSLPruefen() {
  // 0x30000000 is release 3.0.0 in OpenSSL's version number format.
  if (OpenSSL_version_num() < 0x30000000L)
    return "OpenSSL " + QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)) + " ist älter als Version 3.";
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  // A fetch succeeds only when a loaded provider offers the algorithm.
  const bool ok = md && c;
  EVP_MD_free(md);
  EVP_CIPHER_free(c);
  if (!ok) return QStringLiteral("OpenSSL bietet SHA-256 oder AES-256-CBC nicht an.");
  return QStringLiteral("OK");
}

QString QZWartung_AlteDateienLoeschen(const QString& ordner, int tage) {
  QString fehler;
  const QString dateien = Ordner_Loeschen(ordner, false, false, tage, QZPfadZugriff::Home);
  // Failures are concatenated across the whole tree, so an empty result means no failure anywhere.
  if (dateien != QLatin1String("OK")) fehler += dateien;
  const QDir d(ordner);
  for (const QString& name :
       d.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
    const QString unter = d.filePath(name) + u'/';
    fehler += QZWartung_AlteDateienLoeschen(unter, tage);
    // Only an empty folder goes; one with young files stays as it is.
    ::rmdir(QFile::encodeName(unter).constData());
  }
  return fehler;
}
