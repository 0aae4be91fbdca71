// The file and folder operations with their answers.
#include "file_test_fixture.h"

#include "services/file_paths.h"
#include "services/file_system.h"

#include <QDateTime>
#include <QFileInfo>

#include <unistd.h>

namespace {

// Fixture that starts the file controller with the default home candidate after the base setup,
// which must run first because it sets home_ and the program folder. The ASSERT ends the test when
// the controller is not ready, so no operation runs against a half-started controller.
class FileOpsTest : public FileCtrlTest {
 protected:
  void SetUp() override {
    FileCtrlTest::SetUp();
    Starten();
    ASSERT_TRUE(ctrl_->Bereit());
    // home_ ends with a slash, so daten_ does too; the expected answers show "*Daten*" resolving
    // to this folder, e.g. "*Daten*fehlt.txt" reported as daten_ + "fehlt.txt".
    daten_ = home_ + "Daten/";
  }
  QString daten_;
};

TEST_F(FileOpsTest, DeletingAMissingFileDependsOnMustExist) {
  // With the must-exist flag false a missing file counts as deleted and answers "OK"; with it true
  // the answer is the nicht_vorhanden tag plus the resolved path and a line mark.
  EXPECT_EQ(Datei_Loeschen("*Daten*fehlt.txt", false, 0, false), "OK");
  EXPECT_EQ(Datei_Loeschen("*Daten*fehlt.txt", true, 0, false),
            "<Error:nicht_vorhanden#datei><Wert:datei#" + daten_ + "fehlt.txt>" + LF());

  DateiSchreiben(daten_ + "weg.txt", "x");
  EXPECT_EQ(Datei_Loeschen("*Daten*weg.txt", true, 3000, true), "OK");
  EXPECT_FALSE(QFileInfo::exists(daten_ + "weg.txt"));
  // The trace keeps the caller's placeholder spelling rather than the resolved path, uses CR LF
  // line ends and records the first attempt, the check that the file is gone and the final result.
  const QString trace = Datei_LoeschTrace();
  EXPECT_TRUE(trace.startsWith("Loesche Datei: *Daten*weg.txt\r\n--- Versuch-Time: "));
  EXPECT_TRUE(trace.contains("::: Loesch-Versuch (1) > True\r\n::: Datei existiert nicht mehr\r\n>> OK\r\n"));
  EXPECT_TRUE(trace.endsWith("---- ENDE: OK\r\n"));
}

TEST_F(FileOpsTest, ChecksAnswerWithTheirTags) {
  // A folder that cannot be written (procfs refuses new files even to root).
  QString proc = "/proc";
  // /proc yields two tag lines and then a TCode error whose rest varies, so only a prefix is
  // compared: both tag lines, their two line marks and the 13 characters of "<Error:TCode#".
  EXPECT_EQ(Ordner_Pruefen(proc, false, true, QZPfadZugriff::Frei)
                .left(QStringLiteral("<Error:no_permission#pfad><Wert:pfad#/proc/>").size() + 1 +
                      QStringLiteral("<Error:no_permission#datei><Wert:datei#/proc/qz_permission_write_test>").size() +
                      1 + 13),
            "<Error:no_permission#pfad><Wert:pfad#/proc/>" + LF() +
                "<Error:no_permission#datei><Wert:datei#/proc/qz_permission_write_test>" + LF() +
                "<Error:TCode#");
  // The path is taken by reference and normalized in place, so the caller sees the trailing slash
  // added.
  EXPECT_EQ(proc, "/proc/");

  QString ordner = "*Daten*neu\\tief";
  EXPECT_EQ(Ordner_Pruefen(ordner, false, false), "<Error:nicht_vorhanden#pfad><Wert:pfad#" + daten_ + "neu/tief/>" + LF());
  // With the second argument true the same check answers "OK" and the folder exists afterwards, so
  // both missing levels, "neu" and "tief", were created.
  EXPECT_EQ(Ordner_Pruefen(ordner, true, true), "OK");
  EXPECT_EQ(ordner, daten_ + "neu/tief/");
  EXPECT_TRUE(QFileInfo(ordner).isDir());

  QString datei = "*Daten*";
  // A placeholder with no file name after it is refused as an invalid file, and the answer names
  // the bare folder path.
  EXPECT_EQ(Datei_Pruefen(datei, false, false), "<Error:angabe_ungueltig#datei><Wert:datei#" + daten_ + ">" + LF());

  // Preparing a target creates its folder.
  datei = "*Daten*a/b/c.txt";
  EXPECT_EQ(Datei_Vorbereiten(datei, true), "OK");
  EXPECT_TRUE(QFileInfo(daten_ + "a/b").isDir());
  // -1 marks a file that does not exist; once four bytes are written the size is 4.
  EXPECT_EQ(Datei_Groesse("*Daten*a/b/c.txt"), -1);
  DateiSchreiben(daten_ + "a/b/c.txt", "1234");
  EXPECT_EQ(Datei_Groesse("*Daten*a/b/c.txt"), 4);
}

TEST_F(FileOpsTest, CopyAndMove) {
  DateiSchreiben(daten_ + "q.txt", "inhalt");
  DateiSchreiben(daten_ + "ziel.txt", "alt");
  // Copying overwrites an existing target, and the next copy creates the missing "neu" folder for
  // its target.
  EXPECT_EQ(Datei_Kopieren("*Daten*q.txt", "*Daten*ziel.txt", 0), "OK");
  EXPECT_EQ(DateiLesen(daten_ + "ziel.txt"), "inhalt");
  EXPECT_EQ(Datei_Kopieren("*Daten*q.txt", "*Daten*neu/ziel.txt", 0), "OK");
  EXPECT_EQ(DateiLesen(daten_ + "neu/ziel.txt"), "inhalt");

  EXPECT_EQ(Datei_Verschieben("*Daten*q.txt", "*Daten*ziel.txt", 0), "OK");
  EXPECT_FALSE(QFileInfo::exists(daten_ + "q.txt"));
  EXPECT_EQ(DateiLesen(daten_ + "ziel.txt"), "inhalt");

  // A missing source gives two error tags on one line, then an empty line, then the values; the
  // source value is resolved while the target keeps its placeholder spelling.
  EXPECT_EQ(Datei_Kopieren("*Daten*q.txt", "*Daten*x.txt", 0),
            "<Error:angabe_ungueltig#sourcefile><Error:nicht_vorhanden#sourcefile>" + LF() + LF() +
                "<Wert:sourcefile#" + daten_ + "q.txt><Wert:targetfile#*Daten*x.txt>" + LF());
  EXPECT_EQ(Datei_Kopieren("*Daten*ziel.txt", "*Daten*ziel.txt", 0),
            "<Error:samevalue>" + LF() + "<Wert:sourcefile#*Daten*ziel.txt><Wert:targetfile#*Daten*ziel.txt>" + LF());
}

// A target that names the source through a symlink, a hard link or its plain resolved path must be
// recognized as the same file. Copy answers samevalue and move answers angabe_ungueltig#samevalue,
// and after each pair all three names still read the original content.
TEST_F(FileOpsTest, CopyOrMoveOntoItselfUnderAnotherSpellingKeepsTheFile) {
  DateiSchreiben(daten_ + "f.txt", "bleibt");
  ASSERT_EQ(::symlink(QFile::encodeName(daten_ + "f.txt").constData(),
                      QFile::encodeName(daten_ + "link.txt").constData()), 0);
  ASSERT_EQ(::link(QFile::encodeName(daten_ + "f.txt").constData(),
                   QFile::encodeName(daten_ + "hart.txt").constData()), 0);
  QDir().mkpath(daten_ + "sub");
  const char* ziele[] = {"", "link.txt", "hart.txt", "sub/../f.txt"};
  for (const char* z : ziele) {
    // The empty entry stands for the plain resolved path of f.txt itself.
    const QString ziel = *z ? daten_ + z : daten_ + "f.txt";
    const QString quelle = "*Daten*f.txt";
    const QString kopie = Datei_Kopieren(quelle, ziel, 0);
    // The move runs even after the copy was refused, so that the loop checks that neither call
    // touched the file.
    const QString versch = Datei_Verschieben(quelle, ziel, 0);
    if (QString(z).contains("..")) {
      // refused earlier by the path guard
      EXPECT_TRUE(kopie.startsWith("<Error:angabe_ungueltig#targetfile>")) << kopie.toStdString();
    } else {
      EXPECT_TRUE(kopie.startsWith("<Error:samevalue>" + LF())) << z << kopie.toStdString();
      EXPECT_TRUE(versch.startsWith("<Error:angabe_ungueltig#samevalue>" + LF())) << z;
    }
    EXPECT_EQ(DateiLesen(daten_ + "f.txt"), "bleibt") << z;
    EXPECT_EQ(DateiLesen(daten_ + "link.txt"), "bleibt") << z;
    EXPECT_EQ(DateiLesen(daten_ + "hart.txt"), "bleibt") << z;
  }
}

TEST_F(FileOpsTest, SaveWritesBase64AndBadContentKeepsTheOldFile) {
  // The Base64 text holds a CR LF break, which the save accepts: the answer is "OK" and the
  // read-back shows the decoded text.
  EXPECT_EQ(Datei_Speichern("*Daten*neu/s.txt", "SGFsbG8g\r\nV2VsdA=="), "OK");
  EXPECT_EQ(DateiLesen(daten_ + "neu/s.txt"), "Hallo Welt");

  const QString antwort = Datei_Speichern("*Daten*neu/s.txt", "SGFsbG8*!");
  EXPECT_TRUE(antwort.startsWith("<Error:no_success#save><Wert:targetfile#" + daten_ + "neu/s.txt>" + LF() +
                                 "<Error:TCode#"))
      << antwort.toStdString();
  EXPECT_EQ(DateiLesen(daten_ + "neu/s.txt"), "Hallo Welt");
  // Only s.txt is listed, hidden entries included, so the failed save left no temporary file
  // behind.
  EXPECT_EQ(QDir(daten_ + "neu").entryList(QDir::Files | QDir::Hidden), QStringList{"s.txt"});

  EXPECT_TRUE(Datei_Speichern("*Daten*", "AAAA").startsWith("<Error:angabe_ungueltig#targetfile><Wert:targetfile#"));
}

// Backdates the modification time by tage days of 86400 seconds each; 3.5 gives -302400 seconds. A
// failed ASSERT only returns from this helper, and the test goes on.
void AlterSetzen(const QString& pfad, double tage) {
  QFile f(pfad);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(qint64(-tage * 86400)),
                            QFileDevice::FileModificationTime));
}

TEST_F(FileOpsTest, DeleteFolderKeepsFilesWrittenWithinTheDayLimit) {
  // Ages are in days. With a limit of 3 the expected list keeps the 3.5-day file but drops the
  // 5-day one, and sub goes with its 10-day file.
  const std::pair<const char*, double> dateien[] = {{"neu.txt", 0}, {"zwei.txt", 2}, {"dreieinhalb.txt", 3.5},
                                                    {"fuenf.txt", 5}, {"sub/alt.txt", 10}};
  for (const auto& [name, alter] : dateien) {
    DateiSchreiben(daten_ + "log/" + name, "x");
    AlterSetzen(daten_ + "log/" + name, alter);
  }
  EXPECT_EQ(Ordner_Loeschen("*Daten*log", false, true, 3), "OK");
  QStringList bleiben = QDir(daten_ + "log").entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(bleiben, (QStringList{"dreieinhalb.txt", "neu.txt", "zwei.txt"}));
  EXPECT_FALSE(QFileInfo::exists(daten_ + "log/sub"));

  // Young files stay, so the folder cannot go: reported, nothing else lost.
  const QString antwort = Ordner_Loeschen("*Daten*log", true, true, 3);
  EXPECT_TRUE(antwort.startsWith("<Error:no_success#delete><Wert:pfad#" + daten_ + "log/><Error:TCode#"));
  EXPECT_EQ(QDir(daten_ + "log").entryList(QDir::Files).size(), 3);

  // Limit 0 keeps nothing, so the folder itself goes as well.
  EXPECT_EQ(Ordner_Loeschen("*Daten*log", true, true, 0), "OK");
  EXPECT_FALSE(QFileInfo::exists(daten_ + "log"));
}

TEST_F(FileOpsTest, ListingAFolder) {
  QStringList liste;
  QDir().mkpath(daten_ + "leer");
  EXPECT_EQ(Ordner_Inhalt(liste, "*Daten*leer", true, true, 0), "OK");
  EXPECT_TRUE(liste.isEmpty());

  DateiSchreiben(daten_ + "l/b.txt", "12345");
  DateiSchreiben(daten_ + "l/a.txt", "");
  DateiSchreiben(daten_ + "l/u/c.txt", "x");
  QDir().mkpath(daten_ + "l/u/v");
  EXPECT_EQ(Ordner_Inhalt(liste, "*Daten*l", false, false, 0), "OK");
  // Each entry is the name, a line mark, F or D for file or folder, then three more line-marked
  // fields that stay empty with 0. Without the second flag only direct files are listed, in name
  // order.
  EXPECT_EQ(liste, (QStringList{"a.txt" + LF() + "F" + LF() + LF() + LF(), "b.txt" + LF() + "F" + LF() + LF() + LF()}));

  liste.clear();
  // The second flag adds folders (names ending in "/") and their contents as relative paths.
  EXPECT_EQ(Ordner_Inhalt(liste, "*Daten*l", true, false, 0), "OK");
  EXPECT_EQ(liste, (QStringList{"a.txt" + LF() + "F" + LF() + LF() + LF(), "b.txt" + LF() + "F" + LF() + LF() + LF(),
                                "u/" + LF() + "D" + LF() + LF() + LF(), "u/c.txt" + LF() + "F" + LF() + LF() + LF(),
                                "u/v/" + LF() + "D" + LF() + LF() + LF()}));

  liste.clear();
  // -1 fills the size and time fields; index 1 is b.txt because of the name order, and its time
  // field has the fixed length of the sample literal. The scan also sets the main status text.
  EXPECT_EQ(Ordner_Inhalt(liste, "*Daten*l", true, true, -1), "OK");
  ASSERT_EQ(liste.size(), 5);
  const QStringList b = liste[1].split(kLF);
  EXPECT_EQ(b[2], "5 B");
  EXPECT_EQ(b[3].size(), QStringLiteral("20240131_0905_07123").size());
  EXPECT_TRUE(QZMain_GetStatus().text.startsWith("- Ordner wird gescannt -"));

  EXPECT_TRUE(Ordner_Inhalt(liste, "*Daten*fehlt", false, false, 0).startsWith("<Error:nicht_vorhanden#pfad>"));
}

// A file outside home is refused until ErlaubeGewaehlteDatei registers it; after that it may be
// checked, sized and copied into "*Temp*" (home tmp), but every call that would change it fails
// and the sentinel folder stays as it was.
TEST_F(FileOpsTest, PickedFilesMayBeReadButNotChanged) {
  const QString gewaehlt = root_ + "outside/sentinel.txt";
  QString d = gewaehlt;
  EXPECT_NE(Datei_Pruefen(d, true, false), "OK");
  CFileCtrl::ErlaubeGewaehlteDatei(gewaehlt);
  // Datei_Pruefen rewrites its argument, so d is reset before the second check.
  d = gewaehlt;
  EXPECT_EQ(Datei_Pruefen(d, true, false), "OK");
  EXPECT_EQ(Datei_Groesse(gewaehlt), 8);
  EXPECT_EQ(Datei_Kopieren(gewaehlt, "*Temp*kopie.txt", 0), "OK");
  EXPECT_EQ(DateiLesen(home_ + "tmp/kopie.txt"), "sentinel");

  EXPECT_NE(Datei_Verschieben(gewaehlt, "*Temp*weg.txt", 0), "OK");
  EXPECT_NE(Datei_Loeschen(gewaehlt, true, 0, false), "OK");
  EXPECT_NE(Datei_Speichern(gewaehlt, "AAAA"), "OK");
  EXPECT_NE(Datei_Kopieren("*Temp*kopie.txt", gewaehlt, 0), "OK");
  SentinelUnberuehrt();
}

}  // namespace
