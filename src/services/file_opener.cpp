// Opening files and links with the desktop's program.
#include "services/file_opener.h"

#include "base/error.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "runtime/task.h"
#include "services/file_ctrl.h"
#include "services/file_paths.h"

#include <QDesktopServices>
#include <QFile>

#include <mutex>
#include <sys/stat.h>

namespace {

// Default opener, created by QZDateiOeffner when none is set; the bool from
// QDesktopServices::openUrl decides between "OK" and the code-31 answer in Datei_Oeffnen.
class CDesktopOeffner final : public IQZDateiOeffner {
 public:
  bool Oeffnen(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

// Guards g_oeffner. Callers get their own shared_ptr copy, so replacing the opener during an open
// does not destroy the one still in use.
std::mutex g_lock;
std::shared_ptr<IQZDateiOeffner> g_oeffner;

// Serves as the jump-mark name and the log routine, and with "|Oeffnen" appended as the name of
// the main-thread task.
const QString kRoutine = QStringLiteral("CFileCtrl.Datei_Oeffnen");

// The answer for a failure the desktop reports; the codes keep the meaning the
// server knows.
QString Fehlerantwort(int code, const QString& datei) {
  // The answer is "ShellExecute(Fehlercode<n>)", two line marks, the text, a line mark, then
  // "Auszuführende Datei:" and the path. Any code other than 2 or 31 gets the unknown-code text.
  const QChar lf(kZeilenMarke);
  QString text;
  switch (code) {
    case 2: text = QStringLiteral("Die angegebene Datei wurde nicht gefunden."); break;
    case 31: text = QStringLiteral("Es konnte kein zugehöriges Standard-Programm zum Öffnen gefunden werden."); break;
    default: text = QStringLiteral("Fehlercode unbekannt o. kein Fehlertext definiert."); break;
  }
  return "ShellExecute(Fehlercode" + QString::number(code) + ")" + lf + lf + text + lf + "Auszuführende Datei:" +
         datei;
}

// A file the server wrote into the home directory is never opened as a
// program: execute bits and group/other write go.
void ModusBegrenzen(const QString& pfad) {
  // lstat does not follow a link, so a symlink or a missing or non-regular entry is left
  // untouched.
  const QByteArray name = QFile::encodeName(pfad);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Masking with 07777 keeps the setuid, setgid and sticky bits, so they are stripped as well. For
  // example, 0755 leaves 0111 outside 0644 and becomes 0644; 04644 leaves 04000 and becomes 0644;
  // 0600 leaves nothing and is not touched.
  const mode_t modus = st.st_mode & 07777;
  if ((modus & ~mode_t(0644)) == 0) return;
  if (::chmod(name.constData(), modus & 0644) != 0)
    throw EQZFehler("Dateirechte lassen sich nicht setzen: " + pfad);
}

// stat follows links, so a dangling link counts as missing and gets the code-2 answer.
bool DateiVorhanden(const QString& pfad) {
  struct stat st {};
  return ::stat(QFile::encodeName(pfad).constData(), &st) == 0;
}

}  // namespace

// The desktop opener is created lazily under the lock. After a null replacement, the next call
// creates a fresh one.
std::shared_ptr<IQZDateiOeffner> QZDateiOeffner() {
  std::lock_guard g(g_lock);
  if (!g_oeffner) g_oeffner = std::make_shared<CDesktopOeffner>();
  return g_oeffner;
}

void QZDateiOeffner_Setzen(std::shared_ptr<IQZDateiOeffner> oeffner) {
  std::lock_guard g(g_lock);
  g_oeffner = std::move(oeffner);
}

// IsFileOpened is cleared first, so every early return leaves it false. Only the final line sets
// it, to the opener's result.
QString CFileCtrl::Datei_Oeffnen(const QString& datei) {
  QZJumpMark mark(kRoutine);
  QZJump_Info("Datei: " + datei);
  IsFileOpened = false;
  // Program parameters after U+009B would reach the program's command line;
  // only the file itself is ever handed over.
  if (datei.contains(QChar(kListenEnde)))
    return QStringLiteral("Parameter zum Öffnen einer Datei werden nicht unterstützt.");
  QUrl url;
  QString anzeige;
  if (IstLink(datei)) {
    url = QUrl(datei, QUrl::StrictMode);
    // After strict parsing, the URL must be valid and have a scheme, and its string form must
    // still begin with a link prefix. Parsing therefore cannot turn the text into another scheme.
    if (!url.isValid() || url.scheme().isEmpty() || !IstLink(url.toString()))
      return "Ungültiger Link: " + datei;
    anzeige = datei;
  } else {
    QString pfad;
    try {
      // Local paths are resolved with read access. A refusal from the path resolution is passed
      // back as its tag text.
      pfad = HoleUndBereinigePfad(datei, QZPfadZugriff::Lesen);
    } catch (const EQZFehler& e) {
      return e.Meldung();  // the guard's tags
    }
    // An empty result or a folder path is refused before any file system access.
    if (pfad.endsWith(u'/') || pfad.isEmpty()) return QStringLiteral("Es wurde kein Dateiname angegeben");
    anzeige = pfad;
    if (!DateiVorhanden(pfad)) return Fehlerantwort(2, pfad);
    try {
      const QString home = QZDateiPfade().home;
      // Only files below the home directory have their mode limited. A chmod failure stops the
      // open with that message.
      if (!home.isEmpty() && pfad.startsWith(home)) ModusBegrenzen(pfad);
    } catch (const EQZFehler& e) {
      return e.Meldung();
    }
    url = QUrl::fromLocalFile(pfad);
  }
  const std::shared_ptr<IQZDateiOeffner> oeffner = QZDateiOeffner();
  bool ok = false;
  // The lambda writes ok by reference, and the next lines read it as the opener's result.
  QZTask_SyncToMain(kRoutine + "|Oeffnen", [&] { ok = oeffner->Oeffnen(url); });
  QZDebug_Log(QStringLiteral("DATEI"), kRoutine, url.toString() + (ok ? " geöffnet" : " nicht geöffnet"));
  // The failure answer names the display text: the link as given, or the resolved path.
  const QString antwort = ok ? QStringLiteral("OK") : Fehlerantwort(31, anzeige);
  IsFileOpened = ok;
  return antwort;
}
