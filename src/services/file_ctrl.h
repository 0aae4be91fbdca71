#pragma once
// The file controller: chooses the home directory, creates the work folders,
// keeps the folder id of the session's temporary and download folders,
// checks resource files for the server, and maintains the installation.
//
// The constructor never raises. When the home directory or a work folder
// cannot be set up it reports the error under "CFileCtrl.Create" through the
// error handler, which ends the session; Bereit() is then false.
//
// Maintenance in the constructor, guarded by the instance lock
// "appprocess.lock" (held shared for the life of the object by every
// instance; exclusive steps only while no other instance runs):
//   - uninstall: the marker "vindra_deinstall", or a program file named
//     "x_..."; waits for the other instances, removes the home directory
//     and the push service's autostart entry and ends the program;
//   - update: the program running as "vindra_update" with the argument
//     "UPDATE:<program>" or "AUTOUPDATE:<program>" waits for the other
//     instances, replaces that program file by its own in one step and
//     starts it (not after AUTOUPDATE); any other start deletes a leftover
//     updater and its signature;
//   - cleanup: the marker "vindra_bereinigung", or a program file named
//     "r_..."; empties BIN and Resources;
//   - start-up cleanup, only while no other instance runs: Downloads and
//     tmp emptied, Debug files older than 3 days, old crash reports, and
//     once per version BIN and Resources;
//   - a check of the linked OpenSSL.
// A step that ends the program (QZMain_BeendeSession with its message) sets
// Gestoppt(); the start-up must then stop without an error of its own.
#include "services/file_lock.h"
#include "services/file_paths.h"
#include "services/file_system.h"

#include <QString>
#include <QStringList>

enum CFileCtrl_ChooseFileType { fcft_undefined = 0, fcft_Read = 1, fcft_write = 2, fcft_dir = 3 };

struct CFileCtrl_Optionen {
  // Home candidates in their order; empty: the platform's list
  // (GetPossibleHomeDirs). For tests and special installations.
  QStringList home_kandidaten;
  // The program file and its arguments as the maintenance sees them; empty:
  // the running program's. For tests of the updater and the "x_"/"r_" copies.
  QString programm_datei{};
  QStringList argumente{};
  bool argumente_gesetzt = false;
};

class CFileCtrl {
 public:
  CFileCtrl();
  explicit CFileCtrl(const CFileCtrl_Optionen& optionen);
  virtual ~CFileCtrl();
  CFileCtrl(const CFileCtrl&) = delete;
  CFileCtrl& operator=(const CFileCtrl&) = delete;

  // A file was opened with its program and not yet reported closed.
  bool IsFileOpened = false;

  // Home directory chosen and every work folder in place.
  bool Bereit() const { return bereit_; }
  // A maintenance step ended the program (with or without a message).
  bool Gestoppt() const { return gestoppt_; }
  // The error that stopped the set-up (empty when ready).
  const QString& Fehler() const { return fehler_; }
  // Time the set-up spent in its maintenance steps (instance lock, markers,
  // start-up cleanup, OpenSSL check) and in all, in microseconds.
  qint64 WartungUs() const { return wartung_us_; }
  qint64 StartUs() const { return start_us_; }

  // Path ids resolved and checked (file_paths.h); raises EQZFehler.
  QString HoleUndBereinigePfad(const QString& pfad,
                               QZPfadZugriff zugriff = QZPfadZugriff::Home) const;

  // Sets the folder id: the folders of the previous id in tmp and Downloads
  // are deleted, those of the new id created empty. An empty id only clears.
  // The id must be one plain folder name (letters, digits, "_", "-", ".";
  // not "." or ".."); anything else raises EQZFehler
  // "<Error:angabe_ungueltig#pfad><Info:pfad#...>" and changes nothing.
  // A creation failure raises EQZFehler with the folder check's answer.
  void SetFID(const QString& fid_set);
  // Clears the folder id at the session's end (SetFID with an empty id).
  void FID_Leeren();

  // For each entry (path ids allowed): entry LF time LF size LF "\x03";
  // time and size empty for a missing file. "!FEHLER" for an empty list.
  // A bad path raises EQZFehler.
  QString Pruefe_Resources(const QStringList& res_list);

  // Server order "BEREINIGEN", "DEINSTALL", "UPDATE" or "AUTOUPDATE": "OK"
  // or an error text. Cleanup and uninstall leave their marker and start the
  // program again, which does the work once it runs alone. An update starts
  // the updater only when its signature is valid (update_signatur.h) and no
  // other instance runs (the push service is given a moment to end).
  QString SET_DEINSTALL_BEREINIGEN(const QString& aktion);

  // The crash reports errorlog keeps at the start-up cleanup.
  static constexpr int kBerichteBehalten = 50;
  // Debug files younger than this many days stay at the start-up cleanup.
  static constexpr int kDebugTage = 3;

  // Lets a file the user picked in a file dialog be read during this run.
  static void ErlaubeGewaehlteDatei(const QString& pfad);

  // File dialogs for the server (file_dialog.h). typ 1: choose files to
  // read; ext_def is a list of upper-case extensions each with its dot and a
  // ";" (".PDF;.JPG;"), may hold "MULTI;" (several files), is "NUR_BILDER"
  // (images only) or empty (any file); files with another extension are
  // refused with a message box and the dialog opens again. typ 2: choose a
  // file name to write; ext_def is the suggested name. Answers the chosen
  // path (several: each followed by the line mark), "!ABBRUCH!" when
  // cancelled, or an error text ("FEHLER:..." for other types and when no
  // dialog is available). Chosen files are allowed for reading (typ 1) or
  // writing (typ 2) during this run. From a task, never the main thread.
  QString Datei_Auswahl(CFileCtrl_ChooseFileType typ, const QString& Titel, const QString& ext_def);

  // Opens a file (home or a picked file) or a link (IstLink) with the
  // desktop's program: "OK" or an error text. A text with U+009B (a file
  // followed by program parameters) is refused: nothing but the file itself
  // is handed over. A file in the home directory is opened with mode 0644 at
  // most (never executable). Refused paths answer their error tags.
  QString Datei_Oeffnen(const QString& datei);
  void OpenFileClosed() { IsFileOpened = false; }

  // The first `size` bytes of a readable file (0: all), as Base64 or one
  // character per byte; "FEHLER:Datei konnte nicht geöffnet werden!" + LF +
  // the cause when it cannot be read. Never raises.
  QString Datei_Inhalt(const QString& datei, quint32 size, bool kz_b64);

 private:
  void Erstellen(const CFileCtrl_Optionen& optionen);
  void ArbeitsordnerAnlegen();

  // The maintenance steps (file_ctrl_wartung.cpp). The first runs between
  // the home choice and the work folders, the second after the work folders;
  // each returns false when the start-up must stop.
  bool Wartung_NachHomeWahl();
  bool Wartung_NachArbeitsordnern();
  void Wartung_Beenden();
  bool Deinstallation_Pruefen();
  bool Update_Pruefen();
  bool Bereinigung_Pruefen();
  void Start_Bereinigung(bool beim_start);
  void Ressourcen_Bereinigen(bool erzwungen);
  bool Exklusiv_Warten(const QString& meldung);
  bool Stoppen(const QString& titel, const QString& text);
  QString ProgrammName() const;
  bool AndereInstanzen(int warten_ms);

  bool bereit_ = false;
  bool gestoppt_ = false;
  qint64 wartung_us_ = 0;
  qint64 start_us_ = 0;
  QString fehler_;
  QString programm_datei_;
  QStringList argumente_;
  CQZFileLock instanz_;
};
