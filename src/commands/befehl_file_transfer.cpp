/*
 * Moves files between server and home directory. Download either takes over the temporary file
 * that the send operation already received (FILESTREAM) or saves inline content, using
 * write-access path checks. It then narrows the new file's mode; failures raise a message box.
 * Upload resolves a readable path, opens it and hands the open file to the send operation. That
 * operation streams the bytes after the FILESTREAM answer.
 */
#include "commands/befehl_file_transfer.h"

#include "base/error.h"
#include "commands/lokale_hilfen.h"
#include "diag/debug.h"
#include "services/error_tags.h"
#include "services/file_paths.h"
#include "services/file_system.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <sys/stat.h>

using namespace qzbefehl;

namespace {

// What the server wrote may be opened later: never executable, never
// writable for others.
void ModusBegrenzen(const QString& ziel) {
  try {
    // The path is resolved again with write access, the same way the write did, so the chmod hits
    // the file just written.
    const QByteArray name = QFile::encodeName(HoleUndBereinigePfad(ziel, QZPfadZugriff::Schreiben));
    struct stat st {};
    // lstat does not follow a symlink, so only a regular file is changed, and any bit beyond 0644
    // is dropped. Example: 0775 has bits outside 0644 and becomes 0644; 0600 has none and stays
    // untouched.
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777 & ~mode_t(0644)))
      ::chmod(name.constData(), st.st_mode & 0644);
  } catch (const EQZFehler&) {
    // the path was checked by the write that just succeeded
  }
}

}  // namespace

QString Befehl_File_Download(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang, const QStringList& file_data) {
  const QString routine = QStringLiteral("CTCP_vindra_Client.Befehl_File_Download");
  QZJumpMark mark(routine);
  OnChangeReset();
  const QString& ziel = Arg(file_data, 0);
  const QString& inhalt = Arg(file_data, 1);
  QZJump_Info("Datei: " + ziel);
  QString antwort;
  if (inhalt == QLatin1String("FILESTREAM")) {
    // Without an operation the source stays empty, and nothing is removed after a failed move.
    const QString quelle = vorgang ? vorgang->StreamDateiUebernehmen() : QString();
    antwort = Datei_Verschieben(quelle, ziel, 3000, QZPfadZugriff::Schreiben);
    // Taken over from the operation: it does not stay when it was not moved.
    if (antwort != kErgebnisOK && !quelle.isEmpty()) QFile::remove(quelle);
  } else {
    antwort = Datei_Speichern(ziel, inhalt, QZPfadZugriff::Schreiben);
  }
  if (antwort == kErgebnisOK) {
    // Mode narrowing runs only after a successful write; its own failures are ignored and never
    // change the OK answer.
    ModusBegrenzen(ziel);
    return antwort;
  }
  Meldung(ziele, routine, "Download / Speicherung der Datei " + InApostrophen(NamensTeil(ziel)) + " fehlgeschlagen!",
          antwort);
  return FehlerItem() + antwort;
}

QString Befehl_File_Upload(const RQZLokaleZiele&, IQZSendeVorgang* vorgang, const QStringList& file_data) {
  const QString routine = QStringLiteral("CTCP_vindra_Client.Befehl_File_Upload");
  QZJumpMark mark(routine);
  const QString datei = file_data.value(0);
  QZJump_Info("Datei: " + datei);
  OnChangeReset();
  // The reset happens before any check, so it also runs when the request is refused below.
  if (vorgang) vorgang->stream_reset();
  try {
    if (datei.isEmpty()) throw EQZFehler(QStringLiteral("Keine Datei angegeben."));
    if (!vorgang) throw EQZFehler(QStringLiteral("Kein Sendevorgang für den Upload vorhanden."));
    const QString pfad = HoleUndBereinigePfad(datei, QZPfadZugriff::Lesen);
    // Only an absolute path to an existing regular file passes; a folder or missing file throws a
    // tagged not-found error that names the resolved path.
    if (!pfad.startsWith(u'/') || !QFileInfo(pfad).isFile())
      throw EQZFehler(QZTag_Error(QStringLiteral("nicht_vorhanden"), QStringLiteral("datei")) +
                      QZTag_Wert(QStringLiteral("datei"), pfad));
    auto f = std::make_unique<QFile>(pfad);
    if (!f->open(QIODevice::ReadOnly)) throw EQZFehler(f->errorString() + ": " + pfad);
    // The file is handed over only after it opened; the FILESTREAM answer tells the server that
    // the bytes follow.
    if (!vorgang->SetUploadStream(std::move(f)))
      throw EQZFehler(QStringLiteral("Der Sendevorgang nimmt keine Datei an."));
    return QStringLiteral("FILESTREAM");
  } catch (...) {
    // Every exception lands here, including path-resolution errors, so each is logged and sent as
    // the FEHLER text with its message after a line feed.
    const QZExceptionInfo info = QZException_Aktuell();
    QZLogException(QStringLiteral("EXCEPTION"), QStringLiteral("CFileCtrl.Datei_Inhalt"), info, false);
    return "FEHLER:Datei konnte nicht hochgeladen werden!" + QString(kLF) + info.meldung;
  }
}
