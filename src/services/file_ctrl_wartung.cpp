// The file controller's maintenance steps: instance lock, uninstall, update,
// cleanup, start-up and shutdown cleanup, OpenSSL check, and the server's
// maintenance orders.
#include "services/file_ctrl.h"

#include "base/error.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "platform/sys/autostart.h"
#include "runtime/main_callbacks.h"
#include "services/error_tags.h"
#include "services/update_signatur.h"
#include "services/wartung.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

// Name under which every maintenance log line is written; Log passes it with the category
// "WARTUNG".
const QString kRoutine = QStringLiteral("CFileCtrl.Wartung");
const QString kOK = QStringLiteral("OK");
const QString kUpdateFehlgeschlagen = QStringLiteral("Automatisches Update fehlgeschlagen!");
const QString kDauert = QStringLiteral("Dieser Vorgang kann einen Moment in Anspruch nehmen.");
// A file in Resources that asks for the resource cleanup at every start.
const QString kRessourcenImmer = QStringLiteral("IP_32_318D54FCCD692B0EE57B498BC2C7AB77");
// How long an update order waits for a push service to end by itself.
constexpr int kUpdateWarteMs = 3000;

// One-character string of the line mark; messages join their lines with it, and Stoppen turns it
// into spaces before logging.
QString Zm() { return QString(QChar(kZeilenMarke)); }

bool Existiert(const QString& pfad) { return QFileInfo::exists(pfad); }

void Log(const QString& text) { QZDebug_Immer(QStringLiteral("WARTUNG"), kRoutine, text); }

// The title slot is optional: with none registered the call does nothing.
void Titel(const QString& titel) {
  if (auto f = QZWartung_Rueckrufe().Titel) f(titel);
}

// The callback, when one is registered, is asked to stop the push service first; a failure to
// remove the autostart entry is only logged, so the maintenance step still goes on.
void DienstAus() {
  if (auto f = QZWartung_Rueckrufe().DienstAus) f();
  if (!QZWartung_AutostartEntfernen())
    Log("Autostart-Eintrag " + QZAutostart_Datei() + " ließ sich nicht entfernen");
}

// The name carries the client version, so each new version finds no marker and cleans once; the
// resources path is joined as is, e.g. "/r/" and version "5.1" give "/r/res_5.1.cleanup".
QString RessourcenMarker(const QString& resources) {
  return resources + "res_" + RQZAbsturzInfo().ClientVersion + ".cleanup";
}

// The updater's argument, as the server's order built it; a start through a
// shell may have left the double quotes around it.
QString UpdateArgument(const QStringList& argumente) {
  // None or several arguments give an empty string, which Update_Pruefen rejects as an invalid
  // parameter.
  if (argumente.size() != 1) return QString();
  QString a = argumente.first();
  // Only a surrounding pair is cut: "\"UPDATE:/a/p\"" becomes UPDATE:/a/p; the size check keeps a
  // lone quote from being treated as a pair.
  if (a.size() >= 2 && a.startsWith(u'"') && a.endsWith(u'"')) a = a.mid(1, a.size() - 2);
  return a;
}

}  // namespace

// The bare file name of the running program; its prefixes "x_" and "r_" and the updater's name
// choose the maintenance modes below.
QString CFileCtrl::ProgrammName() const { return QFileInfo(programm_datei_).fileName(); }

// Always returns false, so a check can end with return Stoppen(...); with an empty title nothing
// is logged and the session ends quietly.
bool CFileCtrl::Stoppen(const QString& titel, const QString& text) {
  gestoppt_ = true;
  if (!titel.isEmpty()) Log("Start beendet: " + titel + " " + QString(text).replace(QChar(kZeilenMarke), u' '));
  QZMain_BeendeSession(titel, text, false);
  return false;
}

// Waits as long as it takes for the exclusive instance lock, showing the message; false only when
// the program ends or the home directory disappears meanwhile.
bool CFileCtrl::Exklusiv_Warten(const QString& meldung) {
  return CheckFileLock(instanz_, QString::fromLatin1(kQZLock_Instanz), kQZLock_Exklusiv, meldung, true);
}

// The shared hold tells other instances that this one runs; the uninstall check may then trade it
// for an exclusive hold, since CheckFileLock releases before it takes.
bool CFileCtrl::Wartung_NachHomeWahl() {
  if (!CheckFileLock(instanz_, QString::fromLatin1(kQZLock_Instanz), kQZLock_Geteilt, QString(), false)) {
    gestoppt_ = true;  // CheckFileLock ended the program
    return false;
  }
  return Deinstallation_Pruefen();
}

bool CFileCtrl::Wartung_NachArbeitsordnern() {
  // Update first, then cleanup: each returns false after Stoppen when the program was started for
  // that step, so the start goes no further.
  if (!Update_Pruefen() || !Bereinigung_Pruefen()) return false;
  Start_Bereinigung(true);
  // The system's OpenSSL 3 is linked: nothing is unpacked, it is only checked.
  const QString ssl = QZWartung_OpenSSLPruefen();
  // Any answer other than "OK" is the error text and ends the start with an exception.
  if (ssl != kOK) throw EQZFehler("OpenSSL-Komponente konnte nicht ausgelagert werden!" + Zm() + ssl);
  QZDebug_Log(QStringLiteral("DATEI"), QStringLiteral("CFileCtrl.OpenSSL"),
              "System-OpenSSL " + QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)) +
                  " wird verwendet, nichts auszulagern");
  // Start_Bereinigung ends by releasing the hold, so the shared hold is taken again here; when
  // that fails CheckFileLock has already ended the program or reported the error.
  if (!CheckFileLock(instanz_, QString::fromLatin1(kQZLock_Instanz), kQZLock_Geteilt, QString(), false)) {
    gestoppt_ = true;
    return false;
  }
  return true;
}

void CFileCtrl::Wartung_Beenden() {
  // At shutdown only the part without the start-only steps runs, and only when bereit_ is set; the
  // hold is released in any case.
  if (bereit_) Start_Bereinigung(false);
  instanz_.Freigeben();
}

bool CFileCtrl::Deinstallation_Pruefen() {
  const QString home = QZDateiPfade().home;
  // Runs for a program named "x_…" or when the uninstall marker is in home; otherwise the start
  // goes on.
  if (!ProgrammName().startsWith(QLatin1String("x_")) &&
      !Existiert(home + QLatin1String(kQZMarker_Deinstallation)))
    return true;
  Titel(QZMain_TestUmgebung().isEmpty()
            ? QStringLiteral("vindra (Deinstallation)")
            : "vindra (Deinstallation - " + ProgrammName() + " - " + home + ")");
  if (!Exklusiv_Warten(QStringLiteral("Für die Deinstallation beenden Sie bitte alle anderen vindra-Anwendungen.")))
    return Stoppen(QString(), QString());
  QZMain_SetStatus(QStringLiteral("Anwendung wird deinstalliert..."));
  Log("Deinstallation von " + home);
  DienstAus();
  QString fehler;
  // The lock file is in home, so the instance hold is released before the second pass, and that
  // pass runs only when the first answered "OK"; both answers' texts are collected.
  if (const QString r = Ordner_Loeschen(home, false, true, 0, QZPfadZugriff::Frei); r != kOK) fehler += r;
  instanz_.Freigeben();
  if (fehler.isEmpty())
    if (const QString r = Ordner_Loeschen(home, true, true, 0, QZPfadZugriff::Frei); r != kOK) fehler += r;
  if (!fehler.isEmpty()) {
    // What is left is said, not reported as a complete uninstall.
    Log("Deinstallation unvollständig: " + fehler);
    return Stoppen(QStringLiteral("Deinstallation fehlgeschlagen"),
                   "Die Daten zur Anwendung konnten nicht vollständig gelöscht werden:" + Zm() + fehler);
  }
  return Stoppen(QStringLiteral("Deinstallation abgeschlossen"),
                 "Die Daten zur Anwendung wurden vollständig gelöscht." + Zm() +
                     "Die Anwendung wird nun automatisch beendet." + Zm() + Zm() +
                     "Sie können im Anschluss die Anwendung in den Papierkorb legen.");
}

bool CFileCtrl::Update_Pruefen() {
  const QString home = QZDateiPfade().home;
  const QString updater = home + QLatin1String(kQZUpdater_Name);
  if (ProgrammName() != QLatin1String(kQZUpdater_Name)) {
    // A leftover updater of the last update goes, with its signature.
    for (const QString& datei : {updater, updater + QLatin1String(kQZUpdate_SignaturEndung)})
      if (Datei_Loeschen(datei, false, 1000, false, QZPfadZugriff::Frei) != kOK) return Stoppen(QString(), QString());
    return true;
  }

  const QString arg = UpdateArgument(argumente_);
  // The prefixes are 7 and 11 characters long: "AUTOUPDATE:/opt/v/app" gives /opt/v/app; any other
  // argument leaves the target empty and it is rejected below.
  const bool automatisch = arg.startsWith(QLatin1String("AUTOUPDATE:"));
  QString ziel;
  if (arg.startsWith(QLatin1String("UPDATE:")))
    ziel = arg.mid(7);
  else if (automatisch)
    ziel = arg.mid(11);
  // A program path: absolute, naming a file, and not the updater itself.
  const QFileInfo ziel_info(ziel);
  if (ziel.isEmpty() || !ziel.startsWith(u'/') || ziel.endsWith(u'/') ||
      ziel_info.fileName() == QLatin1String(kQZUpdater_Name))
    return Stoppen(kUpdateFehlgeschlagen, "Ungültigen Updateparameter " + ziel + " erhalten!");
  // The target must exist as a regular file, since it is the one to be replaced.
  if (!ziel_info.isFile())
    return Stoppen(kUpdateFehlgeschlagen, "Original-Anwendung " + ziel + " nicht vorhanden???");

  Titel(QStringLiteral("vindra (Update)"));
  if (!Exklusiv_Warten(
          QStringLiteral("Für das automatische Update beenden Sie bitte alle anderen vindra-Anwendungen.")))
    return Stoppen(QString(), QString());
  QZMain_SetStatus("Update wird eingespielt..." + Zm() + kDauert);
  // Our own running image: the file in home may be gone meanwhile.
  const QString quelle =
      programm_datei_ == QZDateiPfade().programm_datei ? QStringLiteral("/proc/self/exe") : programm_datei_;
  // Copies the running image over the target; the answer is "OK" or the error text.
  const QString antwort = QZWartung_ProgrammErsetzen(quelle, ziel);
  // Released before the restart, so the new instance can take its own holds.
  instanz_.Freigeben();
  if (antwort != kOK) {
    Log("Update von " + ziel + " fehlgeschlagen: " + antwort);
    return Stoppen(kUpdateFehlgeschlagen, "Anwendung konnte nicht aktualisiert werden!" + Zm() + antwort);
  }
  Log("Update von " + ziel + " eingespielt");
  QZMain_SetStatus("Update erfolgreich - Anwendung wird neugestartet..." + Zm() + kDauert);
  // Only a manual update restarts the target; after an automatic one nothing is started here.
  if (!automatisch) QZWartung_Starten(ziel);
  return Stoppen(QString(), QString());
}

bool CFileCtrl::Bereinigung_Pruefen() {
  const QString home = QZDateiPfade().home;
  const QString marker = home + QLatin1String(kQZMarker_Bereinigung);
  // Runs for a program named "r_…" or when the cleanup marker is in home.
  if (!ProgrammName().startsWith(QLatin1String("r_")) && !Existiert(marker)) return true;
  Titel(QStringLiteral("vindra (Bereinigung)"));
  // A pending uninstall wins: this start stops without cleaning.
  if (Existiert(home + QLatin1String(kQZMarker_Deinstallation))) return Stoppen(QString(), QString());
  if (!Exklusiv_Warten(QStringLiteral("Für die Bereinigung beenden Sie bitte alle anderen vindra-Anwendungen.")))
    return Stoppen(QString(), QString());
  QZMain_SetStatus(QStringLiteral("Anwendung wird bereinigt..."));
  DienstAus();
  // Forced: runs regardless of the version marker and writes none.
  Ressourcen_Bereinigen(true);
  const QString geloescht = Datei_Loeschen(marker, false, 1000, false, QZPfadZugriff::Frei);
  instanz_.Freigeben();
  // The success text, or Datei_Loeschen's error text when the marker could not be removed; either
  // way it is logged and shown.
  const QString text = geloescht == kOK ? QStringLiteral("Bereinigung abgeschlossen\r\n"
                                                         "Die Daten zur Anwendung wurden vollständig bereinigt.")
                                        : geloescht;
  Log(text);
  if (auto meldung = QZWartung_Rueckrufe().Meldung) meldung(text);
  // Unlike the uninstall, a cleanup lets the start go on, unless home itself is gone.
  if (!QFileInfo(home).isDir()) return Stoppen(QString(), QString());
  return true;
}

void CFileCtrl::Ressourcen_Bereinigen(bool erzwungen) {
  const RQZDateiPfade pfade = QZDateiPfade();
  if (pfade.resources.isEmpty()) return;
  const QString marker = RessourcenMarker(pfade.resources);
  // Unforced runs happen once per version: skipped when the version marker exists, unless the file
  // kRessourcenImmer also exists; with no marker both folders are cleaned and the marker is
  // written.
  if (!erzwungen && Existiert(marker) && !Existiert(pfade.resources + kRessourcenImmer)) return;
  for (const QString& ordner : {pfade.bin, pfade.resources}) {
    if (ordner.isEmpty()) continue;
    if (const QString r = Ordner_Loeschen(ordner, false, true, 0); r != kOK) Log("Bereinigung: " + r);
  }
  if (!erzwungen) {
    // Written after the deletions; when it cannot be created this is only logged, and the next
    // start cleans again.
    QFile f(marker);
    if (!f.open(QIODevice::WriteOnly)) Log("Ressourcen-Marker " + marker + ": " + f.errorString());
  }
}

void CFileCtrl::Start_Bereinigung(bool beim_start) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.Start_Bereinigung"));
  try {
    // A throw here is caught and logged, so the cleanup goes on.
    SetFID(QString());
  } catch (...) {
    Log("Ordnerkennung ließ sich nicht leeren: " + QZException_Aktuell().meldung);
  }
  // Only while no other instance runs: its files are in use.
  if (!CheckFileLock(instanz_, QString::fromLatin1(kQZLock_Instanz), kQZLock_Exklusiv, QString(), false)) {
    QZDebug_Log(QStringLiteral("DATEI"), QStringLiteral("CFileCtrl.Start_Bereinigung"),
                QStringLiteral("Andere Instanz läuft: keine Bereinigung"));
    return;
  }
  const RQZDateiPfade pfade = QZDateiPfade();
  QString fehler;
  for (const QString& ordner : {pfade.downloads, pfade.tmp}) {
    if (ordner.isEmpty()) continue;
    if (const QString r = Ordner_Loeschen(ordner, false, true, 0); r != kOK) fehler += r + kLF;
  }
  // The result of removing old debug files is appended to the error text as it is.
  if (!pfade.debug.isEmpty()) fehler += QZWartung_AlteDateienLoeschen(pfade.debug, kDebugTage);
  if (beim_start) {
    // Report names carry their time stamp, so the name order is the time order.
    // Matched by hand: a name filter would load the regular expression
    // library into every start, the push service's too.
    const QDir berichte_ordner(pfade.error);
    QStringList berichte;
    for (const QString& name : berichte_ordner.entryList(QDir::Files, QDir::Name))
      if (name.startsWith(QLatin1String("appcrash_"), Qt::CaseInsensitive) &&
          name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        berichte << name;
    // Keeps the last kBerichteBehalten names: with 7 reports and 5 kept, i = 0 and 1 are removed;
    // failed removals are not reported.
    for (qsizetype i = 0; i + kBerichteBehalten < berichte.size(); ++i)
      QFile::remove(berichte_ordner.filePath(berichte[i]));
    Ressourcen_Bereinigen(false);
  }
  // The exclusive hold goes; the caller has to take the shared hold again.
  instanz_.Freigeben();
  if (!fehler.isEmpty()) Log("Bereinigung unvollständig: " + fehler);
}

// True when another instance still holds the lock after up to warten_ms, or when the program is
// ending; the probe is repeated every 100 ms.
bool CFileCtrl::AndereInstanzen(int warten_ms) {
  const QString name = QString::fromLatin1(kQZLock_Instanz);
  const auto bis = std::chrono::steady_clock::now() + std::chrono::milliseconds(warten_ms);
  for (;;) {
    // Our own shared hold is in the way of the probe: it is handed over and
    // taken back.
    const bool allein = CheckFileLock(instanz_, name, kQZLock_Exklusiv, QString(), false);
    // In both outcomes the shared hold is taken back before the result is judged.
    CheckFileLock(instanz_, name, kQZLock_Geteilt, QString(), false);
    if (allein) return false;
    if (std::chrono::steady_clock::now() >= bis || QZMain_Beenden()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The server's maintenance orders: marking cleanup or uninstall, and starting the signed updater;
// the answer is "OK" or an error text.
QString CFileCtrl::SET_DEINSTALL_BEREINIGEN(const QString& aktion) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.SET_DEINSTALL_BEREINIGEN"));
  const QString home = QZDateiPfade().home;
  if (aktion == QLatin1String("BEREINIGEN") || aktion == QLatin1String("DEINSTALL")) {
    const QString marker =
        home + QLatin1String(aktion == QLatin1String("BEREINIGEN") ? kQZMarker_Bereinigung : kQZMarker_Deinstallation);
    // A repeated order finds its marker and answers "OK" without another restart.
    if (Existiert(marker)) return kOK;
    QFile f(marker);
    if (!f.open(QIODevice::WriteOnly))
      return "Markierung " + marker + " konnte nicht angelegt werden: " + f.errorString();
    f.close();
    Log(aktion + " angefordert; Neustart von " + programm_datei_);
    // The new instance does the work once all others have ended.
    const QString gestartet = QZWartung_Starten(programm_datei_);
    // A failed start is only logged; the marker stays, so the next start does the work.
    if (gestartet != kOK) Log(gestartet);
    return kOK;
  }
  if (aktion == QLatin1String("UPDATE") || aktion == QLatin1String("AUTOUPDATE")) {
    const QString updater = home + QLatin1String(kQZUpdater_Name);
    // Nothing happens before the updater's signature is checked; any answer other than "OK" goes
    // back to the server.
    const QString pruefung = QZUpdate_SignaturPruefen(updater, QZUpdate_Schluessel());
    if (pruefung != kOK) {
      Log(pruefung);
      return pruefung;
    }
    // With the updater in home WartungAnstehend is true, so a push service may end by itself
    // within the 3000 ms.
    if (AndereInstanzen(kUpdateWarteMs)) {
      const QString text = QStringLiteral(
          "Update abgelehnt: Es laufen weitere vindra-Anwendungen. Bitte beenden Sie diese und versuchen Sie es "
          "erneut.");
      Log(text);
      return text;
    }
    // Read, write and execute for the owner only.
    if (::chmod(QFile::encodeName(updater).constData(), 0700) != 0)
      return "Update abgelehnt: " + updater + " ist nicht ausführbar zu machen.";
    Log(aktion + ": Updater mit gültiger Signatur wird gestartet");
    // The argument "UPDATE:" or "AUTOUPDATE:" plus this program's path is what Update_Pruefen in
    // the updater parses.
    return QZWartung_Starten(updater, {aktion + ":" + programm_datei_});
  }
  // Any other action is answered with this error text.
  return "Funktion SET_DEINSTALL_BEREINIGEN: Aktion " + aktion + " unbekannt!";
}
