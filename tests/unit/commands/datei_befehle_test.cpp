// The file and folder commands through the dispatcher, on a real home
// directory: every hostile path is refused in the command's own error form
// and touches nothing outside home; the main paths answer exactly.
#include "../services/file_test_fixture.h"

#include "comm/base64.h"
#include "comm/dispatcher.h"
#include "comm/tcp_nachricht.h"
#include "commands/lokale_befehle.h"
#include "services/file_dialog.h"
#include "services/file_opener.h"
#include "services/file_paths.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// F separates FUNK, the name and the argument block. kFehler is the \x03-terminated start of the
// error answers of several commands.
const QChar F(kTcpFeld);
const QString kFehler = QStringLiteral("!FEHLER!\x03");

// Records what a command hands to the send operation: resets counts stream_reset calls, each of
// which drops the upload.
struct Vorgang : IQZSendeVorgang {
  CTCP_vindra_Send_Typ SendeTyp() const override { return CTCP_vindra_Send_Typ::tstFunkAntwort; }
  void stream_reset() override {
    ++resets;
    upload.reset();
  }
  // std::exchange hands the stream file over once and leaves it empty, so a second FILESTREAM
  // download finds no source.
  QString StreamDateiUebernehmen() override { return std::exchange(stream_datei, QString()); }
  bool SetUploadStream(std::unique_ptr<QIODevice> d) override {
    upload = std::move(d);
    return true;
  }
  QString stream_datei;
  std::unique_ptr<QIODevice> upload;
  int resets = 0;
};

// Records each URL passed in and returns ergebnis, so a test can make opening fail.
struct Oeffner : IQZDateiOeffner {
  bool Oeffnen(const QUrl& url) override {
    urls << url;
    return ergebnis;
  }
  QList<QUrl> urls;
  bool ergebnis = true;
};

// Gives the permission bits, including setuid, setgid and sticky, or 0 when stat fails.
mode_t Modus(const QString& pfad) {
  struct stat st {};
  return ::stat(QFile::encodeName(pfad).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class DateiBefehle : public FileCtrlTest {
 protected:
  // The links are made inside downloads once the base fixture has started the file control: "link"
  // points to the folder outside home and "linkf" to the sentinel file. The opener is installed
  // globally here and removed in TearDown.
  void SetUp() override {
    FileCtrlTest::SetUp();
    Starten();
    ASSERT_TRUE(ctrl_->Bereit());
    QZDiag_SetErrorDir(root_);
    dl_ = QZDateiPfade().downloads;
    ASSERT_TRUE(QFile::link(root_ + "outside", dl_ + "link"));
    ASSERT_TRUE(QFile::link(root_ + "outside/sentinel.txt", dl_ + "linkf"));
    DateiSchreiben(dl_ + "da.txt", "abcdef");
    RQZLokaleZiele z;
    z.FileCtrl = [this] { return ctrl_.get(); };
    z.Meldung = [this](const QString& t, const QString& x) { meldungen << t + "|" + x; };
    befehle_ = std::make_unique<CQZLokaleBefehle>(std::move(z), &d_);
    befehle_->Registrieren();
    d_.SetEndeWartezeit(0);
    oeffner_ = std::make_shared<Oeffner>();
    QZDateiOeffner_Setzen(oeffner_);
  }
  // The global opener and dialog hooks are cleared before the commands are destroyed, and the base
  // fixture is torn down last.
  void TearDown() override {
    QZDateiOeffner_Setzen(nullptr);
    QZDateiDialog_Setzen({}, {});
    befehle_.reset();
    FileCtrlTest::TearDown();
  }

  QString Aufruf(const QString& name, const QStringList& items, IQZSendeVorgang* v = nullptr) {
    QString args;
    for (const QString& i : items) args += i + QChar(kTcpItem);
    return d_.tcp_process("FUNK" + QString(F) + name + F + args + F, v).Funktion_Antwort;
  }

  CQZDispatcher d_;
  std::unique_ptr<CQZLokaleBefehle> befehle_;
  std::shared_ptr<Oeffner> oeffner_;
  QStringList meldungen;
  QString dl_;
};

// The paths try parent steps, absolute paths outside home, both links, an unknown placeholder, an
// embedded NUL, a path without any placeholder, and a 300-character name.
TEST_F(DateiBefehle, HostilePathsAreRefusedAndTouchNothing) {
  const QString lang = "*Home*/" + QString(300, u'a');
  const QStringList dateien = {"*Home*/../outside/sentinel.txt", root_ + "outside/sentinel.txt",
                               "*Download*/link/sentinel.txt",  "*Download*/linkf",
                               "*Nix*/sentinel.txt",            "*Home*/x" + QString(QChar(0)) + "y",
                               "outside/sentinel.txt",          lang};
  const QStringList ordner = {"*Home*/../outside", root_ + "outside", "*Download*/link",
                              "*Nix*/x",           "outside",         "*Home*/a" + QString(QChar(0)) + "b"};
  const QString b64 = QZBase64_EncodeBytes("boese");
  struct Fall {
    QString name;
    std::function<QStringList(const QString&)> items;
    QString form;  // how the error answer begins
    bool ordner;
  };
  // FILE_COPY appears twice so that each hostile path is tried as the source and as the target.
  const std::vector<Fall> faelle = {
      {"FILE_DOWNLOAD", [&](const QString& p) { return QStringList{p, b64}; }, kFehler, false},
      {"FILE_UPLOAD", [](const QString& p) { return QStringList{p}; },
       "FEHLER:Datei konnte nicht hochgeladen werden!" + LF(), false},
      {"FILE_DELETE", [](const QString& p) { return QStringList{p, ""}; }, "FEHLER:<Error:", false},
      {"FILE_COPY", [](const QString& p) { return QStringList{p, "*Home*/kopie.txt", "0"}; }, "<Error:", false},
      {"FILE_COPY", [](const QString& p) { return QStringList{"*Download*/da.txt", p, "0"}; }, "<Error:", false},
      {"FILE_CHECK", [](const QString& p) { return QStringList{p, "PRUEFE_WRITE_PERM;"}; }, "<Error:", false},
      {"FILE_OPEN", [](const QString& p) { return QStringList{p}; }, kFehler, false},
      {"ORDNER_PRUEFEN", [](const QString& p) { return QStringList{p + "/neu", "AUTOANLAGE;PRUEFE_WRITE_PERM;"}; },
       "<Error:", true},
      {"ORDNER_LOESCHEN", [](const QString& p) { return QStringList{p, "REKURSIV;"}; }, "<Error:", true},
      {"ORDNER_INHALT", [](const QString& p) { return QStringList{p, "REKURSIV;FILEINFO;"}; }, "FEHLER:" + LF(), true},
  };
  // A new Vorgang for each path keeps an upload from one case out of the next. After every call
  // the test checks that there is no upload and that the sentinel is unchanged.
  for (const Fall& f : faelle) {
    for (const QString& pfad : f.ordner ? ordner : dateien) {
      Vorgang v;
      const QString antwort = Aufruf(f.name, f.items(pfad), &v);
      EXPECT_TRUE(antwort.startsWith(f.form)) << f.name.toStdString() << " " << pfad.toStdString() << " -> "
                                              << antwort.toStdString();
      EXPECT_FALSE(v.upload) << pfad.toStdString();
      SentinelUnberuehrt();
    }
  }
  // After every refusal, nothing has been opened and no copy exists in home.
  EXPECT_TRUE(oeffner_->urls.isEmpty());
  EXPECT_FALSE(QFile::exists(home_ + "kopie.txt"));
  // The refusal names itself.
  EXPECT_EQ(Aufruf("FILE_DELETE", {root_ + "outside/sentinel.txt"}).section(LF(), 0, 0),
            "FEHLER:<Error:angabe_ungueltig#datei><Wert:datei#" + root_ + "outside/sentinel.txt>");
  EXPECT_TRUE(Aufruf("FILE_OPEN", {"/etc/passwd"}).contains("<Error:no_permission#pfad>"));
  // Resource checks raise on a bad path: the plain error mark.
  EXPECT_EQ(Aufruf("PRUEF_RESOURCES", {"*Home*/../outside/sentinel.txt"}), "!FEHLER!");
}

// With umask 0 the mode comes from the code alone. Masking with ~0644 checks that no execute or
// group and other write bits are set; fewer bits would still pass.
TEST_F(DateiBefehle, DownloadWritesWholeFilesWithoutExecuteBits) {
  const mode_t alt = ::umask(0);  // what the server writes must not become world-writable either
  EXPECT_EQ(Aufruf("FILE_DOWNLOAD", {"*Download*/neu/a.sh", QZBase64_EncodeBytes("#!/bin/sh\n")}), "OK");
  ::umask(alt);
  EXPECT_EQ(DateiLesen(dl_ + "neu/a.sh"), QByteArray("#!/bin/sh\n"));
  EXPECT_EQ(Modus(dl_ + "neu/a.sh") & ~mode_t(0644), 0u);

  // Bad Base64 keeps the old file as it was, and the person is told.
  EXPECT_TRUE(Aufruf("FILE_DOWNLOAD", {"*Download*/da.txt", "no base64!"}).startsWith(kFehler + "<Error:no_success#save>"));
  // The failed decode leaves the old contents in place and adds exactly one message.
  EXPECT_EQ(DateiLesen(dl_ + "da.txt"), QByteArray("abcdef"));
  ASSERT_EQ(meldungen.size(), 1);
  EXPECT_TRUE(meldungen[0].startsWith("Download / Speicherung der Datei 'da.txt' fehlgeschlagen!|<Error:"));

  // The stream the operation received is moved into place; without one the
  // source is named as the fault.
  Vorgang v;
  // The stream file gets mode 0777 first, so a result of 0644 shows that the move sets the mode
  // itself.
  v.stream_datei = QZDateiPfade().tmp + "TCP_TMP_1";
  DateiSchreiben(v.stream_datei, "gestreamt");
  ::chmod(QFile::encodeName(v.stream_datei).constData(), 0777);
  EXPECT_EQ(Aufruf("FILE_DOWNLOAD", {"*Download*/s.pdf", "FILESTREAM"}, &v), "OK");
  EXPECT_EQ(DateiLesen(dl_ + "s.pdf"), QByteArray("gestreamt"));
  EXPECT_EQ(Modus(dl_ + "s.pdf"), 0644u);
  // The source is gone after the download, so it was moved and not copied.
  EXPECT_FALSE(QFile::exists(QZDateiPfade().tmp + "TCP_TMP_1"));
  // The stream was already taken, so this call has no source; no file appears and a second message
  // is added.
  EXPECT_TRUE(Aufruf("FILE_DOWNLOAD", {"*Download*/t.pdf", "FILESTREAM"}, &v)
                  .startsWith(kFehler + "<Error:angabe_ungueltig#sourcefile>"));
  EXPECT_FALSE(QFile::exists(dl_ + "t.pdf"));
  EXPECT_EQ(meldungen.size(), 2);
}

TEST_F(DateiBefehle, UploadHandsTheOpenFileToTheOperation) {
  Vorgang v;
  // v.resets is 1 because stream_reset runs before the new upload device is set, and that device
  // reads the whole file.
  EXPECT_EQ(Aufruf("FILE_UPLOAD", {"*Download*/da.txt"}, &v), "FILESTREAM");
  ASSERT_TRUE(v.upload);
  EXPECT_EQ(v.upload->readAll(), QByteArray("abcdef"));
  EXPECT_EQ(v.resets, 1);  // a stream of an earlier answer goes first

  // A file the person picked outside home may go; a folder or nothing may not.
  CFileCtrl::ErlaubeGewaehlteDatei(root_ + "outside/sentinel.txt");
  Vorgang p;
  EXPECT_EQ(Aufruf("FILE_UPLOAD", {root_ + "outside/sentinel.txt"}, &p), "FILESTREAM");
  EXPECT_TRUE(p.upload);
  EXPECT_EQ(Aufruf("FILE_UPLOAD", {""}, &p), "FEHLER:Datei konnte nicht hochgeladen werden!" + LF() +
                                                 "Keine Datei angegeben.");
  EXPECT_FALSE(p.upload);
  EXPECT_TRUE(Aufruf("FILE_UPLOAD", {"*Download*"}, &p).startsWith("FEHLER:Datei konnte nicht hochgeladen werden!"));
}

TEST_F(DateiBefehle, DeleteCopyAndChecks) {
  // NV_OK makes a missing file count as success for delete and check; it is found anywhere in the
  // flag string, as in "x NV_OK; y".
  EXPECT_EQ(Aufruf("FILE_DELETE", {"*Download*/fehlt.txt", "NV_OK;"}), "OK");
  EXPECT_TRUE(Aufruf("FILE_DELETE", {"*Download*/fehlt.txt"}).startsWith("FEHLER:<Error:nicht_vorhanden#datei>"));
  EXPECT_EQ(Aufruf("FILE_COPY", {"*Download*/da.txt", "*Daten*/b.txt"}), "OK");
  EXPECT_EQ(DateiLesen(QZDateiPfade().daten + "b.txt"), QByteArray("abcdef"));
  EXPECT_EQ(Aufruf("FILE_DELETE", {"*Daten*/b.txt", "x NV_OK; y"}), "OK");
  EXPECT_FALSE(QFile::exists(QZDateiPfade().daten + "b.txt"));
  EXPECT_EQ(Aufruf("FILE_CHECK", {"*Download*/da.txt", "PRUEFE_WRITE_PERM;"}), "OK");
  EXPECT_EQ(Aufruf("FILE_CHECK", {"*Download*/fehlt.txt", "NV_OK;"}), "OK");
  EXPECT_TRUE(Aufruf("FILE_CHECK", {"*Download*/fehlt.txt", ""}).startsWith("<Error:nicht_vorhanden#datei>"));
  // Without AUTOANLAGE a missing folder is reported; with it, both levels a/b are created.
  EXPECT_TRUE(Aufruf("ORDNER_PRUEFEN", {"*Download*/a/b", ""}).startsWith("<Error:nicht_vorhanden#pfad>"));
  EXPECT_EQ(Aufruf("ORDNER_PRUEFEN", {"*Download*/a/b", "PRUEFE_WRITE_PERM;AUTOANLAGE;"}), "OK");
  EXPECT_TRUE(QFileInfo(dl_ + "a/b").isDir());
  // Missing items fail the call as a whole.
  EXPECT_EQ(Aufruf("FILE_COPY", {"*Download*/da.txt"}), "!FEHLER!");
}

// Even the recursive delete of *Download* keeps the folder itself. Listing with System also shows
// broken links, so an empty list means the links are gone too.
TEST_F(DateiBefehle, FolderDeleteKeepsTheWorkFolders) {
  DateiSchreiben(dl_ + "sub/x.txt", "x");
  EXPECT_EQ(Aufruf("ORDNER_LOESCHEN", {"*Download*/sub", ""}), "OK");
  EXPECT_FALSE(QFileInfo::exists(dl_ + "sub"));
  DateiSchreiben(dl_ + "sub/x.txt", "x");
  EXPECT_EQ(Aufruf("ORDNER_LOESCHEN", {"*Download*", "REKURSIV;"}), "OK");
  EXPECT_TRUE(QFileInfo(dl_).isDir());
  EXPECT_TRUE(QDir(dl_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
  SentinelUnberuehrt();  // the links went, never what they lead to
}

// With links and da.txt removed the folder is empty, which gives "*EMPTY*". Each entry is its
// name, LF, F or D, then two more LF-ended fields, closed by the end mark.
TEST_F(DateiBefehle, FolderListingOnTheWire) {
  const QChar e(kListenEnde);
  QFile::remove(dl_ + "link");
  QFile::remove(dl_ + "linkf");
  QFile::remove(dl_ + "da.txt");
  EXPECT_EQ(Aufruf("ORDNER_INHALT", {"*Download*", "FILEINFO;"}), "*EMPTY*");
  DateiSchreiben(dl_ + "b.txt", "12345");
  DateiSchreiben(dl_ + "sub/c.txt", "c");
  // A name holding separators cannot break the answer.
  DateiSchreiben(dl_ + "x" + QChar(kListenEnde) + "y" + QChar(kTcpItem) + "z", "");
  // Without REKURSIV only files appear. Separator characters in a name become "_", so the entry
  // reads "x_y_z".
  EXPECT_EQ(Aufruf("ORDNER_INHALT", {"*Download*", ""}),
            "b.txt" + LF() + "F" + LF() + LF() + LF() + e + "x_y_z" + LF() + "F" + LF() + LF() + LF() + e);
  const QString flach = Aufruf("ORDNER_INHALT", {"*Download*", "FILEINFO;"});
  EXPECT_EQ(flach.count(e), 2);
  EXPECT_FALSE(flach.contains("sub"));
  // FILEINFO fills the third field with the size, 5 for "12345".
  EXPECT_TRUE(flach.startsWith("b.txt" + LF() + "F" + LF() + "5"));
  // SkipEmptyParts drops the empty piece after the last end mark. In recursive listings, names
  // below the folder use a backslash.
  const QStringList tief = Aufruf("ORDNER_INHALT", {"*Download*", "REKURSIV;STATUS;"}).split(e, Qt::SkipEmptyParts);
  ASSERT_EQ(tief.size(), 4);
  EXPECT_EQ(tief[2], "sub\\" + LF() + "D" + LF() + LF() + LF());
  EXPECT_EQ(tief[3], "sub\\c.txt" + LF() + "F" + LF() + LF() + LF());
  EXPECT_TRUE(Aufruf("ORDNER_INHALT", {"*Download*/fehlt", ""}).startsWith("FEHLER:" + LF() + "<Error:nicht_vorhanden#pfad>"));
}

TEST_F(DateiBefehle, OpenHandsOnlyTheFileToTheDesktop) {
  DateiSchreiben(dl_ + "r.pdf", "%PDF");
  ::chmod(QFile::encodeName(dl_ + "r.pdf").constData(), 0775);
  // The file was set to 0775 before opening and is 0644 afterwards, so opening removes the execute
  // bits.
  EXPECT_EQ(Aufruf("FILE_OPEN", {"*Download*/r.pdf"}), "OK");
  ASSERT_EQ(oeffner_->urls.size(), 1);
  EXPECT_EQ(oeffner_->urls[0], QUrl::fromLocalFile(dl_ + "r.pdf"));
  EXPECT_EQ(Modus(dl_ + "r.pdf"), 0644u);
  EXPECT_TRUE(ctrl_->IsFileOpened);

  // A URL is handed on unchanged, query included.
  EXPECT_EQ(Aufruf("FILE_OPEN", {"https://example.org/a?b=1"}), "OK");
  EXPECT_EQ(oeffner_->urls.value(1), QUrl("https://example.org/a?b=1"));

  // Parameters after U+009B would reach a program's command line: refused,
  // nothing opened, the person told.
  const QString mit_param = "*Download*/r.pdf" + QString(QChar(kListenEnde)) + "--evil";
  EXPECT_EQ(Aufruf("FILE_OPEN", {mit_param}), kFehler + "Parameter zum Öffnen einer Datei werden nicht unterstützt.");
  EXPECT_EQ(meldungen.value(0), "Öffnen der Datei 'r.pdf' fehlgeschlagen!|Parameter zum Öffnen einer Datei werden nicht unterstützt.");
  // The refused call leaves the opener at two URLs and clears IsFileOpened.
  EXPECT_EQ(oeffner_->urls.size(), 2);
  EXPECT_FALSE(ctrl_->IsFileOpened);

  EXPECT_EQ(Aufruf("FILE_OPEN", {"*Download*/"}), kFehler + "Es wurde kein Dateiname angegeben");
  EXPECT_TRUE(Aufruf("FILE_OPEN", {"*Download*/fehlt.pdf"}).startsWith(kFehler + "ShellExecute(Fehlercode2)" + LF() + LF() +
                                                                       "Die angegebene Datei wurde nicht gefunden."));
  // A missing file is reported as code 2 without calling the opener; when the opener itself fails,
  // the answer is code 31 and the opener count rises to 3.
  oeffner_->ergebnis = false;
  EXPECT_TRUE(Aufruf("FILE_OPEN", {"*Download*/r.pdf"}).startsWith(kFehler + "ShellExecute(Fehlercode31)"));
  EXPECT_FALSE(ctrl_->IsFileOpened);
  EXPECT_EQ(oeffner_->urls.size(), 3);
}

TEST_F(DateiBefehle, ChooseRefusesWrongExtensionsAndAllowsThePick) {
  const QChar lf(kZeilenMarke);
  // The DIRECTORY type is refused, and before any dialog hook is installed the choice is not
  // available.
  EXPECT_EQ(Aufruf("FILE_CHOOSE", {"DIRECTORY", "T", ""}),
            "FEHLER:Die Funktion der Datei-Auswahl(Typ:3) ist noch nicht vollständig umgesetzt.");
  EXPECT_EQ(Aufruf("FILE_CHOOSE", {"READ", "T", ""}), "FEHLER:Die Datei-Auswahl ist nicht verfügbar.");

  DateiSchreiben(root_ + "pick/a.pdf", "a");
  DateiSchreiben(root_ + "pick/b.PDF", "b");
  DateiSchreiben(root_ + "pick/c.txt", "c");
  QList<QStringList> antworten;  // what the person picks, dialog after dialog
  QList<RQZDateiDialog> gezeigt;
  QStringList hinweise;
  // Each dialog takes the next queued pick; an empty queue returns nothing, which ends the loop as
  // a cancel.
  QZDateiDialog_Setzen(
      [&](const RQZDateiDialog& d) {
        gezeigt << d;
        return antworten.isEmpty() ? QStringList() : antworten.takeFirst();
      },
      [&](const QString& t, const QString& x) { hinweise << t + "|" + x; });

  antworten = {{root_ + "pick/a.pdf", root_ + "pick/b.PDF"}};
  // The extension check ignores case on the file's side, so a.pdf passes ".PDF". The dialog gets
  // no filter, and each picked path is followed by the line mark.
  EXPECT_EQ(Aufruf("FILE_CHOOSE", {"READ", "Titel", "MULTI;.PDF;.JPG;"}),
            root_ + "pick/a.pdf" + lf + root_ + "pick/b.PDF" + lf);
  ASSERT_EQ(gezeigt.size(), 1);
  EXPECT_TRUE(gezeigt[0].mehrere);
  EXPECT_EQ(gezeigt[0].titel, "Titel");
  EXPECT_TRUE(gezeigt[0].filter.isEmpty());
  // A picked file still needs a send operation; with one, the upload is allowed.
  EXPECT_EQ(Aufruf("FILE_UPLOAD", {root_ + "pick/b.PDF"}, nullptr).left(8), "FEHLER:D");  // no operation
  Vorgang v;
  EXPECT_EQ(Aufruf("FILE_UPLOAD", {root_ + "pick/b.PDF"}, &v), "FILESTREAM");

  // A wrong extension keeps the dialog coming until the person cancels; the
  // rejected file is not allowed.
  antworten = {{root_ + "pick/c.txt"}, {}};
  // The rejected c.txt brings one hint with its extension in upper case; the next, empty pick
  // cancels.
  EXPECT_EQ(Aufruf("FILE_CHOOSE", {"READ", "T", ".PDF;"}), "!ABBRUCH!");
  EXPECT_EQ(hinweise, QStringList{"Ungültige Datei-Erweitungen|Vorgabe: .PDF;" + QString(lf) +
                                  "Folgende Datei(en) enthalten ungültige Erweiterungen:" + lf + "c.txt(Erw.:.TXT)" + lf});
  EXPECT_FALSE(QZPfad_IstGewaehlteDatei(root_ + "pick/c.txt"));
  // Lower-case entries take nothing; a single pick has no trailing mark.
  antworten = {{root_ + "pick/a.pdf"}, {root_ + "pick/b.PDF"}};
  EXPECT_EQ(Aufruf("FILE_CHOOSE", {"READ", "T", ".pdf;"}), "!ABBRUCH!");
  EXPECT_EQ(hinweise.size(), 3);
  // NUR_BILDER gives the dialog an image filter; with the queue empty, the dialog cancels.
  EXPECT_EQ(Aufruf("FILE_CHOOSE", {"x", "T", "NUR_BILDER"}), "!ABBRUCH!");
  EXPECT_TRUE(gezeigt.last().filter.value(0).contains("*.png"));

  // A name chosen to save may be written by the download, and nothing else there.
  antworten = {{root_ + "pick/bericht.pdf"}};
  // A save dialog gets the name without its extension and a filter for the given type.
  EXPECT_EQ(Aufruf("FILE_CHOOSE", {"WRITE", "Speichern", "Bericht.pdf"}), root_ + "pick/bericht.pdf");
  EXPECT_EQ(gezeigt.last().art, QZDateiDialogArt::Speichern);
  EXPECT_EQ(gezeigt.last().dateiname, "Bericht");
  EXPECT_EQ(gezeigt.last().filter, QStringList{"Dateityp vorgegeben (.pdf) (*.pdf)"});
  const QString b64 = QZBase64_EncodeBytes("%PDF-1.4");
  // Only the path returned by the save dialog may be written. Another name in the same folder, or
  // a file picked earlier for reading, is refused and left unchanged.
  EXPECT_EQ(Aufruf("FILE_DOWNLOAD", {root_ + "pick/bericht.pdf", b64}), "OK");
  EXPECT_EQ(DateiLesen(root_ + "pick/bericht.pdf"), QByteArray("%PDF-1.4"));
  EXPECT_TRUE(Aufruf("FILE_DOWNLOAD", {root_ + "pick/anderes.pdf", b64}).startsWith(kFehler));
  EXPECT_TRUE(Aufruf("FILE_DOWNLOAD", {root_ + "pick/a.pdf", b64}).startsWith(kFehler));
  EXPECT_EQ(DateiLesen(root_ + "pick/a.pdf"), QByteArray("a"));
  EXPECT_FALSE(QFile::exists(root_ + "pick/anderes.pdf"));
}

TEST_F(DateiBefehle, ContentReadsTheStartOfAFile) {
  // With length 3 and the Base64 flag the result is "YWJj", the Base64 of "abc"; length 0 with the
  // flag off gives the whole file as plain text.
  EXPECT_EQ(ctrl_->Datei_Inhalt("*Download*/da.txt", 3, true), "YWJj");
  EXPECT_EQ(ctrl_->Datei_Inhalt("*Download*/da.txt", 0, false), "abcdef");
  EXPECT_TRUE(ctrl_->Datei_Inhalt(root_ + "outside/sentinel.txt", 0, false)
                  .startsWith("FEHLER:Datei konnte nicht geöffnet werden!" + LF() + "<Error:no_permission#pfad>"));
}

}  // namespace
