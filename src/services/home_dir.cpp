/*
 * Chooses and installs the program's home (work) directory. GetPossibleHomeDirs builds an ordered
 * candidate list from an INI setting, the XDG data and state folders, the program folder and a
 * per-user folder in the shared temporary folder. InitHomeDir checks them in that order and takes
 * the first that exists and is writable or can be created, then publishes it through
 * QZDateiPfade_Setzen, QZWorkDirs::SetHome and the current directory. An existing candidate passed
 * over before the chosen one is kept under a mutex for QZHome_Uebergangen, and the login name is
 * read once and cached for every thread.
 */
#include "services/home_dir.h"

#include "base/error.h"
#include "base/os_error.h"
#include "diag/debug.h"
#include "services/error_tags.h"
#include "services/file_paths.h"
#include "services/file_system.h"
#include "services/file_system_intern.h"
#include "services/ini_settings.h"
#include "services/work_dirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

using namespace qzdatei;

namespace {

// Absolute value of an environment variable, or the default.
QString XdgOrdner(const char* variable, const QString& standard) {
  const QString wert = qEnvironmentVariable(variable);
  // Only absolute values count: an unset, empty or relative value such as "data" yields the
  // default.
  return wert.startsWith(u'/') ? wert : standard;
}

QString MitSchraegstrich(QString pfad) {
  if (!pfad.endsWith(u'/')) pfad += u'/';
  return pfad;
}

// With TMPDIR unset this is "/tmp/".
QString SharedTemp() { return MitSchraegstrich(XdgOrdner("TMPDIR", QStringLiteral("/tmp"))); }

// The nearest existing folder of a path lies on a network file system.
bool AufNetzwerk(const QString& pfad) {
  QString p = QZPfad_Kanonisch(pfad);
  // Walks upward until statfs succeeds, so a candidate not yet created is judged by the file
  // system of its nearest existing parent. The first folder that answers decides the result.
  while (!p.isEmpty()) {
    struct statfs fs {};
    if (::statfs(QFile::encodeName(p).constData(), &fs) == 0) {
      switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x5346414FUL:  // AFS
        case 0x73757245UL:  // Coda
        case 0x564CUL:      // NCP
        case 0x00C36400UL:  // Ceph
          return true;
        default:
          return false;
      }
    }
    if (p == u"/") return false;
    // Cuts off the last component but keeps at least "/". For example, "/home/u1/x" becomes
    // "/home/u1", and "/home" becomes "/" because lastIndexOf gives 0.
    p = p.left(qMax<qsizetype>(1, p.lastIndexOf(u'/')));
  }
  return false;
}

// The candidate in the shared temporary folder.
QString TempKandidat(const QString& app_ordner) {
  // Example: with TMPDIR unset, app folder "vindra" and user "u1", the candidate is
  // "/tmp/vindra-u1/".
  return SharedTemp() + app_ordner + u'-' + QZBenutzername() + u'/';
}

// The candidate in the shared temporary folder is used only when it is the
// user's own, not a link, and closed to everyone else; a missing one is
// created that way. Empty when usable, otherwise the reason.
QString PrivaterTempOrdner(const QString& kandidat) {
  QString pfad = kandidat;
  while (pfad.size() > 1 && pfad.endsWith(u'/')) pfad.chop(1);
  const QByteArray name = QFile::encodeName(pfad);
  ::mkdir(name.constData(), 0700);  // fails harmlessly when it exists
  struct stat st {};
  // lstat rejects a link, st_uid must be the effective user, and no group or other permission bits
  // may be set. Mode 0755 gives 0755 & 077 = 055 and is refused, while 0700 passes.
  if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return QZTag_Wert(QStringLiteral("pfad"), kandidat) +
           QStringLiteral("No private Temp-Target (owner, mode 0700) acceptable");
  return {};
}

// Guards g_uebergangen, which InitHomeDir writes and QZHome_Uebergangen reads, possibly from other
// threads.
std::mutex g_uebergangen_lock;
QString g_uebergangen;

// g_name and g_name_fehler are written only inside call_once, so later reads need no lock.
std::once_flag g_name_einmal;
QString g_name;
QString g_name_fehler;

}  // namespace

QString QZHome_Uebergangen() {
  std::lock_guard g(g_uebergangen_lock);
  return g_uebergangen;
}

QString QZBenutzername() {
  bool erster = false;
  // Only the call that runs the lookup raises the error. Every later call returns the cached name,
  // "-unknown-" included, without raising.
  std::call_once(g_name_einmal, [&] {
    erster = true;
    long groesse = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may report no limit as -1; in that case a 16384-byte buffer is used.
    QByteArray puffer(groesse > 0 ? int(groesse) : 16384, '\0');
    struct passwd pw {};
    struct passwd* ergebnis = nullptr;
    const int rc = ::getpwuid_r(::geteuid(), &pw, puffer.data(), size_t(puffer.size()), &ergebnis);
    if (rc == 0 && ergebnis && ergebnis->pw_name && *ergebnis->pw_name) {
      g_name = QFile::decodeName(ergebnis->pw_name);
    } else {
      g_name = QStringLiteral("-unknown-");
      // getpwuid_r returns 0 with a null result when the user has no entry, so ENOENT is reported
      // whenever rc is zero.
      g_name_fehler = QZTag_TCode(OS_Fehlertext(QStringLiteral("getpwuid_r"), rc ? rc : ENOENT));
    }
  });
  if (erster && !g_name_fehler.isEmpty()) throw EQZFehler(g_name_fehler);
  return g_name;
}

void GetPossibleHomeDirs(QStringList& liste, const QString& app_ordner) {
  // The user name is added only when the path does not already contain it. For example, base
  // "/srv/u1" with user "u1" gives "/srv/u1/vindra/" and no second "u1/".
  auto hinzu = [&](const QString& basis, bool mit_benutzer) {
    if (basis.isEmpty()) return;
    QString pfad = MitSchraegstrich(basis) + app_ordner + u'/';
    if (mit_benutzer) {
      const QString name = QZBenutzername();
      if (!pfad.contains(name)) pfad += name + u'/';
    }
    liste << pfad;
  };
  // The default is a hint beginning with "** ", which IniFileRead cuts away. An unset key or a
  // failed read therefore gives an empty basis, which hinzu skips, and a missing key gets the hint
  // written into the file.
  const QString work_dir =
      IniFileRead(QString::fromLatin1(kAppOrdnerName), QStringLiteral("StartUpParameters"),
                  QStringLiteral("WorkDir"),
                  QStringLiteral("** Auslagerungsverzeichnis mit vollen Zugriffsrechten angeben"),
                  kIniModusZentral);
  hinzu(work_dir, true);
  const QString home = QDir::homePath();
  hinzu(XdgOrdner("XDG_DATA_HOME", home + QStringLiteral("/.local/share")), false);
  hinzu(XdgOrdner("XDG_STATE_HOME", home + QStringLiteral("/.local/state")), false);
  const RQZDateiPfade pfade = QZDateiPfade();
  if (pfade.programm_ordner_pruefung == kErgebnisOK) hinzu(pfade.programm_ordner, true);
  // The shared temporary folder holds one private folder per user.
  liste << TempKandidat(app_ordner);
}

void InitHomeDir(const QStringList& kandidaten) {
  QZJumpMark mark(QStringLiteral("InitHomeDir"));
  RQZDateiPfade pfade;
  // The program file stays empty when no QCoreApplication exists.
  pfade.programm_datei =
      QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  const QString programm_ordner = QZWorkDirs::ProgramDir();
  if (!programm_ordner.isEmpty()) {
    pfade.programm_ordner = MitSchraegstrich(programm_ordner);
    // The paths are published before the program folder is checked, and then again after the
    // check, carrying its result.
    QZDateiPfade_Setzen(pfade);
    QString ordner = pfade.programm_ordner;
    pfade.programm_ordner_pruefung = Ordner_Pruefen(ordner, true, true, QZPfadZugriff::Frei);
  } else {
    pfade.programm_ordner_pruefung =
        QZTag_Error(QStringLiteral("nicht_vorhanden"), QStringLiteral("pfad")) +
        QZTag_Wert(QStringLiteral("pfad"), QString()) + kLF;
  }
  QZDateiPfade_Setzen(pfade);
  // QZIni_Ort sends bare INI names to the program folder whenever QZWorkDirs::Home() is empty.
  // Clearing the home here makes the WorkDir lookup in GetPossibleHomeDirs go there.
  QZWorkDirs::SetHome(QString());

  const QString app = QString::fromLatin1(kAppOrdnerName);
  QStringList liste;
  if (kandidaten.isEmpty()) {
    GetPossibleHomeDirs(liste, app);
  } else {
    // Candidates given by the caller also get the trailing "/", except empty ones, which the loop
    // below skips.
    for (const QString& k : kandidaten) liste << (k.isEmpty() ? k : MitSchraegstrich(k));
  }
  QString ablauf = QStringLiteral("--GetPossibleHomeDirs--");
  for (int i = 0; i < liste.size(); ++i)
    ablauf += kLF + QString::number(i + 1) + QStringLiteral(": ") + liste[i];

  const QString temp_kandidat = TempKandidat(app);
  QString gewaehlt;
  QString uebergangen;
  for (int i = 0; i < liste.size() && gewaehlt.isEmpty(); ++i) {
    const QString& kandidat = liste[i];
    if (kandidat.isEmpty()) continue;
    ablauf += QString(kLF) + kLF + QStringLiteral("Check (") + QString::number(i + 1) + QStringLiteral("):");
    // While a candidate is checked the root is the home directory, so that a
    // missing candidate is created level by level.
    pfade.home = QStringLiteral("/");
    QZDateiPfade_Setzen(pfade);
    // Only the exact temporary candidate string gets the ownership check. A nonempty status skips
    // both the existence and the creation checks, and the candidate is rejected.
    QString status = kandidat == temp_kandidat ? PrivaterTempOrdner(kandidat) : QString();
    if (status.isEmpty()) {
      QString ordner = kandidat;
      // Only a candidate that fails this first check is tested for a network file system, so an
      // existing writable network folder is still taken.
      if (Ordner_Pruefen(ordner, false, true, QZPfadZugriff::Frei) == kErgebnisOK) {
        ablauf += QStringLiteral(">> Directory exists and is writable >> no further checks >> use it");
        gewaehlt = ordner;
        break;
      }
      if (AufNetzwerk(kandidat)) {
        status = QZTag_Wert(QStringLiteral("pfad"), kandidat) +
                 QStringLiteral("No Network- / UNC- Target acceptable");
      } else {
        ordner = kandidat;
        status = Ordner_Pruefen(ordner, true, true, QZPfadZugriff::Frei);
        if (status == kErgebnisOK) {
          ablauf += QStringLiteral(">> Directory created and is writable >> use it");
          gewaehlt = ordner;
          break;
        }
      }
    }
    ablauf += QStringLiteral(">> Directory will not be used") + kLF + status;
    // Only the first candidate that exists as a folder but was rejected is remembered, with its
    // reason in parentheses.
    if (uebergangen.isEmpty() && QFileInfo(kandidat).isDir()) uebergangen = kandidat + " (" + status + ")";
  }
  {
    std::lock_guard g(g_uebergangen_lock);
    // The remembered candidate is published only when a home was chosen; on failure it is cleared,
    // and the exception carries the whole log instead.
    g_uebergangen = gewaehlt.isEmpty() ? QString() : uebergangen;
  }

  pfade.home = gewaehlt;
  pfade.home_ablauf = ablauf;
  QZDateiPfade_Setzen(pfade);
  // The paths, including the empty home and the log, are published before the exception, so
  // home_ablauf can still be read after a failure.
  if (gewaehlt.isEmpty())
    throw EQZFehler(QStringLiteral("No acceptable Workdirectory found!") + kLF + ablauf);
  QZWorkDirs::SetHome(gewaehlt);
  QDir::setCurrent(gewaehlt);
}
