// Home choice, work folders, path ids, folder id and the resource check.
#include "file_test_fixture.h"

#include "base/error.h"
#include "services/file_paths.h"
#include "services/home_dir.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The seven folders a fresh start must leave under the home; the first test checks that each one
// exists as a folder.
const QStringList kArbeitsordner = {"errorlog", "Daten", "BIN", "Resources", "Debug", "tmp", "Downloads"};

TEST_F(FileCtrlTest, FreshStartCreatesTheSevenWorkFoldersAndPublishesTheHome) {
  Starten();
  ASSERT_TRUE(ctrl_->Bereit()) << ctrl_->Fehler().toStdString();
  for (const QString& o : kArbeitsordner) EXPECT_TRUE(QFileInfo(home_ + o).isDir()) << o.toStdString();
  EXPECT_EQ(QZWorkDirs::Home(), home_);
  // The start also makes the home the working directory; both sides are canonicalised and given a
  // slash because home_ ends in one and currentPath does not.
  EXPECT_EQ(QDir::currentPath() + u'/', QFileInfo(home_).canonicalFilePath() + u'/');
  // No test file of the write checks is left behind.
  EXPECT_FALSE(QFileInfo::exists(home_ + "Daten/qz_permission_write_test"));

  // Each bare path id with nothing after it resolves to its folder, ending in a slash, and *Home*
  // gives the home itself.
  const std::pair<const char*, QString> ids[] = {
      {"*Home*", home_},           {"*Error*", home_ + "errorlog/"}, {"*Daten*", home_ + "Daten/"},
      {"*Bin*", home_ + "BIN/"},   {"*Resources*", home_ + "Resources/"},
      {"*Debug*", home_ + "Debug/"}, {"*Temp*", home_ + "tmp/"},   {"*Download*", home_ + "Downloads/"},
  };
  for (const auto& [id, ordner] : ids) EXPECT_EQ(ctrl_->HoleUndBereinigePfad(id), ordner) << id;
}

// The start keeps the newest crash reports (their names carry the time) and
// leaves every other file of errorlog alone.
TEST_F(FileCtrlTest, StartKeepsTheNewestCrashReports) {
  // Three reports more than are kept; their names sort by time, so indices 0 to 2 are the oldest
  // and the only ones expected to disappear.
  const int n = CFileCtrl::kBerichteBehalten + 3;
  for (int i = 0; i < n; ++i)
    DateiSchreiben(home_ + QStringLiteral("errorlog/appcrash_2026%1.txt").arg(i, 4, 10, QChar('0')), "r");
  // Names outside the timestamped report pattern (other extension, other prefix, no time part)
  // must be neither counted nor deleted.
  for (const char* andere : {"appcrash_x.log", "fehler_0000.txt", "appcrash.txt"})
    DateiSchreiben(home_ + "errorlog/" + andere, "a");
  Starten();
  ASSERT_TRUE(ctrl_->Bereit()) << ctrl_->Fehler().toStdString();
  const QStringList da = QDir(home_ + "errorlog").entryList(QDir::Files, QDir::Name);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(da.contains(QStringLiteral("appcrash_2026%1.txt").arg(i, 4, 10, QChar('0'))), i >= 3) << i;
  for (const char* andere : {"appcrash_x.log", "fehler_0000.txt", "appcrash.txt"})
    EXPECT_TRUE(da.contains(andere)) << andere;
}

TEST_F(FileCtrlTest, HomeChoiceTakesTheFirstUsableCandidateAndLogsEachCheck) {
  DateiSchreiben(root_ + "im_weg", "x");  // a file where a folder should be
  // The first candidate lies under a file and cannot be created, the second is empty and skipped,
  // so the third, home_, is chosen.
  Starten({root_ + "im_weg/home", QString(), home_});
  ASSERT_TRUE(ctrl_->Bereit());
  EXPECT_EQ(QZWorkDirs::Home(), home_);
  const QString ablauf = QZDateiPfade().home_ablauf;
  // The log lists candidates numbered from 1 with a trailing slash, keeps an empty one as "2: ",
  // and puts a blank line before the checks.
  EXPECT_TRUE(ablauf.startsWith("--GetPossibleHomeDirs--" + LF() + "1: " + root_ + "im_weg/home/" + LF() +
                                "2: " + LF() + "3: " + home_ + LF() + LF() + "Check (1):"));
  EXPECT_TRUE(ablauf.contains(">> Directory will not be used" + LF() + "<Error:nicht_vorhanden#pfad>"));
  EXPECT_FALSE(ablauf.contains("Check (2):"));  // empty candidates are skipped
  EXPECT_TRUE(ablauf.endsWith(LF() + LF() + "Check (3):>> Directory created and is writable >> use it"));

  // A home that already exists and is writable ends the checks at once.
  Starten({home_});
  EXPECT_TRUE(QZDateiPfade().home_ablauf.endsWith(
      "Check (1):>> Directory exists and is writable >> no further checks >> use it"));
}

// An existing home that cannot be written holds the person's settings: the
// next candidate is used, but the skipped one is named (always-on log line in
// the new home's errorlog, and for the main form's status).
TEST_F(FileCtrlTest, AnExistingHomeThatCannotBeWrittenIsNamedNotSilentlyReplaced) {
  // procfs: a folder that exists and that nobody, not even root, can write.
  Starten({"/proc/self/fdinfo", home_});
  ASSERT_TRUE(ctrl_->Bereit()) << ctrl_->Fehler().toStdString();
  EXPECT_EQ(QZWorkDirs::Home(), home_);
  // The skipped path is named with its trailing slash, followed by a reason in parentheses.
  EXPECT_TRUE(QZHome_Uebergangen().startsWith("/proc/self/fdinfo/ (")) << QZHome_Uebergangen().toStdString();
  QFile log(home_ + "errorlog/client.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString zeile = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(zeile.contains("Vorhandenes Arbeitsverzeichnis ist nicht verwendbar: /proc/self/fdinfo/"))
      << zeile.toStdString();
  // A missing candidate is no person's home: nothing to say.
  DateiSchreiben(root_ + "im_weg", "x");
  // The candidate's parent does not exist, so it is not an existing home and nothing is reported
  // as skipped.
  Starten({root_ + "nie_da/home", home_});
  EXPECT_TRUE(QZHome_Uebergangen().isEmpty()) << QZHome_Uebergangen().toStdString();
}

TEST_F(FileCtrlTest, NoUsableCandidateEndsTheSessionAsCriticalStartError) {
  DateiSchreiben(root_ + "im_weg", "x");
  // The only candidate cannot be used: the fixture's session-end callback must see a critical end
  // with text, and no home is published.
  Starten({root_ + "im_weg/a"});
  EXPECT_FALSE(ctrl_->Bereit());
  EXPECT_TRUE(ctrl_->Fehler().startsWith("No acceptable Workdirectory found!" + LF() + "--GetPossibleHomeDirs--"));
  EXPECT_TRUE(ende_kritisch_);
  EXPECT_FALSE(ende_text_.isEmpty());
  EXPECT_TRUE(QZWorkDirs::Home().isEmpty());
}

TEST_F(FileCtrlTest, AWorkFolderThatCannotBeCreatedStopsTheStart) {
  QDir().mkpath(home_);
  // A file named Debug inside the home blocks that work folder, and the error names the path with
  // a trailing slash.
  DateiSchreiben(home_ + "Debug", "a file in the way");
  Starten();
  EXPECT_FALSE(ctrl_->Bereit());
  EXPECT_TRUE(ctrl_->Fehler().startsWith("<Error:nicht_vorhanden#pfad><Wert:pfad#" + home_ + "Debug/>"))
      << ctrl_->Fehler().toStdString();
  EXPECT_TRUE(ende_kritisch_);
}

// Restores an environment variable when the test ends.
class EnvVar {
 public:
  // Both the old value and whether the variable was set are kept, because an unset variable and an
  // empty one differ and each is restored as it was.
  EnvVar(const char* name, const QByteArray& wert) : name_(name), alt_(qgetenv(name)), war_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, wert);
  }
  ~EnvVar() {
    if (war_)
      qputenv(name_, alt_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  QByteArray alt_;
  bool war_;
};

TEST_F(FileCtrlTest, PlatformCandidatesFollowTheIniAndTheXdgFolders) {
  const QString user = QZBenutzername();
  // The ini beside the program names a WorkDir, which comes first in the candidate order.
  DateiSchreiben(root_ + "prog/vindra.ini", ("[StartUpParameters]\nWorkDir=" + root_ + "work\n").toUtf8());
  EnvVar data("XDG_DATA_HOME", (root_ + "data").toUtf8());
  // A relative XDG_STATE_HOME is ignored, so the state candidate falls back to HOME/.local/state.
  EnvVar state("XDG_STATE_HOME", "relative/is/ignored");
  EnvVar home("HOME", (root_ + "userhome").toUtf8());
  EnvVar temp("TMPDIR", (root_ + "shared").toUtf8());
  QDir().mkpath(root_ + "shared");
  Starten({home_});  // sets the program folder check
  ASSERT_TRUE(ctrl_->Bereit());

  QStringList liste;
  GetPossibleHomeDirs(liste, "vindra");
  // Order: ini WorkDir, XDG data, state under HOME, program folder, shared temp. The WorkDir and
  // program folder get a user folder below the app folder, and the shared temp gets vindra-<user>.
  EXPECT_EQ(liste, (QStringList{root_ + "work/vindra/" + user + "/", root_ + "data/vindra/",
                                root_ + "userhome/.local/state/vindra/", root_ + "prog/vindra/" + user + "/",
                                root_ + "shared/vindra-" + user + "/"}));

  // A WorkDir that already names the user gets no second user folder.
  DateiSchreiben(root_ + "prog/vindra.ini", ("[StartUpParameters]\nWorkDir=" + root_ + user + "\n").toUtf8());
  liste.clear();
  GetPossibleHomeDirs(liste, "vindra");
  // When the WorkDir ends in the user name, the app folder goes directly below it, e.g.
  // root_/<user>/vindra/.
  EXPECT_EQ(liste.first(), root_ + user + "/vindra/");
}

TEST_F(FileCtrlTest, TheSharedTempCandidateMustBeThePrivateFolderOfTheUser) {
  EnvVar temp("TMPDIR", (root_ + "shared").toUtf8());
  QDir().mkpath(root_ + "shared");
  const QString kandidat = root_ + "shared/vindra-" + QZBenutzername() + "/";
  // The candidate without its trailing slash, encoded for system calls; lstat then examines a link
  // itself rather than its target.
  const QByteArray name = QFile::encodeName(kandidat.chopped(1));

  // Missing: created with mode 0700 and used.
  Starten({kandidat});
  ASSERT_TRUE(ctrl_->Bereit());
  struct stat st {};
  ASSERT_EQ(::lstat(name.constData(), &st), 0);
  // Only the permission bits are compared, not the file type.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Open to others, or a link: refused.
  ::chmod(name.constData(), 0755);
  // The same folder, now readable by others, is refused as shared temp.
  Starten({kandidat});
  EXPECT_FALSE(ctrl_->Bereit());
  EXPECT_TRUE(ctrl_->Fehler().contains("No private Temp-Target"));

  QDir(kandidat).removeRecursively();
  QDir().mkpath(root_ + "elsewhere");
  ::chmod(QFile::encodeName(root_ + "elsewhere").constData(), 0700);
  // The link's target is itself 0700, so being a link is the only reason left for the refusal.
  ASSERT_EQ(::symlink(QFile::encodeName(root_ + "elsewhere").constData(), name.constData()), 0);
  Starten({kandidat});
  EXPECT_FALSE(ctrl_->Bereit());
}

TEST_F(FileCtrlTest, PathResolution) {
  Starten();
  ASSERT_TRUE(ctrl_->Bereit());
  const QString daten = home_ + "Daten/";
  // *Daten* also works after an [APP] prefix, and backslashes become slashes.
  EXPECT_EQ(ctrl_->HoleUndBereinigePfad("*Daten*a.txt"), daten + "a.txt");
  EXPECT_EQ(ctrl_->HoleUndBereinigePfad("[APP]*Daten*a.txt"), daten + "a.txt");
  EXPECT_EQ(ctrl_->HoleUndBereinigePfad("*Daten*sub\\b.txt"), daten + "sub/b.txt");
  // A backslash right after the id is dropped rather than doubling the separator.
  EXPECT_EQ(ctrl_->HoleUndBereinigePfad("*Daten*\\c.txt"), daten + "c.txt");
  // URLs with a mailto or http(s) scheme, in any case, pass through untouched, even with ..
  // segments.
  EXPECT_EQ(ctrl_->HoleUndBereinigePfad("mailto:someone@example.org"), "mailto:someone@example.org");
  EXPECT_EQ(ctrl_->HoleUndBereinigePfad("HTTPS://x/../y"), "HTTPS://x/../y");

  // Ids are matched case-sensitively, so *daten* fails like an unknown id; relative and
  // drive-letter paths count as not absolute.
  const std::pair<const char*, QString> fehler[] = {
      {"*daten*a.txt", "<Error:angabe_ungueltig#pfadkennung><Info:pfadkennung#*daten*a.txt>"},
      {"*Nope*a.txt", "<Error:angabe_ungueltig#pfadkennung><Info:pfadkennung#*Nope*a.txt>"},
      {"a.txt", "<Error:angabe_ungueltig#pfad_nicht_absolut><Info:pfad#a.txt>"},
      {"C:\\a.txt", "<Error:angabe_ungueltig#pfad_nicht_absolut><Info:pfad#C:\\a.txt>"},
  };
  for (const auto& [pfad, text] : fehler) {
    try {
      ctrl_->HoleUndBereinigePfad(pfad);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << pfad;
    } catch (const EQZFehler& e) {
      EXPECT_EQ(e.Meldung(), text);
    }
  }
}

TEST_F(FileCtrlTest, SetFidWipesTheFoldersOfTheIdEachTime) {
  Starten();
  ASSERT_TRUE(ctrl_->Bereit());
  // With an id set, Temp and Download paths gain a subfolder of that id.
  ctrl_->SetFID("s1");
  EXPECT_EQ(ctrl_->HoleUndBereinigePfad("*Temp*x"), home_ + "tmp/s1/x");
  EXPECT_EQ(ctrl_->HoleUndBereinigePfad("*Download*x"), home_ + "Downloads/s1/x");
  DateiSchreiben(home_ + "tmp/s1/alt.txt", "a");
  DateiSchreiben(home_ + "Downloads/s1/sub/alt.txt", "a");

  // Setting the same id again empties its folders, nested ones included.
  ctrl_->SetFID("s1");
  EXPECT_TRUE(QDir(home_ + "tmp/s1").isEmpty());
  EXPECT_TRUE(QDir(home_ + "Downloads/s1").isEmpty());

  // Switching ids removes the old id's temp folder and creates the new id's folders.
  ctrl_->SetFID("s2");
  EXPECT_FALSE(QFileInfo::exists(home_ + "tmp/s1"));
  EXPECT_TRUE(QFileInfo(home_ + "Downloads/s2").isDir());

  // Clearing removes both folders of the id, and Temp resolves to the plain tmp folder again.
  ctrl_->FID_Leeren();
  EXPECT_FALSE(QFileInfo::exists(home_ + "tmp/s2"));
  EXPECT_FALSE(QFileInfo::exists(home_ + "Downloads/s2"));
  EXPECT_EQ(ctrl_->HoleUndBereinigePfad("*Temp*x"), home_ + "tmp/x");
}

TEST_F(FileCtrlTest, PruefeResourcesListsTimeAndSizeOfExistingFiles) {
  Starten();
  ASSERT_TRUE(ctrl_->Bereit());
  DateiSchreiben(home_ + "Resources/a.png", "12345");
  const QString antwort = ctrl_->Pruefe_Resources({"*Resources*a.png", "*Resources*b.png"});
  // Each file's part ends with 0x03, so two files split into three parts with an empty last one.
  const QStringList teile = antwort.split(QChar(0x03));
  ASSERT_EQ(teile.size(), 3);
  // A part holds id, a timestamp as wide as the sample, the size in bytes, and an empty line; a
  // missing file keeps only its id.
  const QStringList a = teile[0].split(kLF);
  ASSERT_EQ(a.size(), 4);
  EXPECT_EQ(a[0], "*Resources*a.png");
  EXPECT_EQ(a[1].size(), QStringLiteral("20240131_0905_07123").size());
  EXPECT_EQ(a[2], "5");
  EXPECT_EQ(teile[1], "*Resources*b.png" + LF() + LF() + LF());
  EXPECT_EQ(teile[2], "");
  // An empty list answers !FEHLER, and a list with an id that is not valid, here the lowercase
  // one, throws.
  EXPECT_EQ(ctrl_->Pruefe_Resources({}), "!FEHLER");
  EXPECT_THROW(ctrl_->Pruefe_Resources({"*Resources*a.png", "*resources*a.png"}), EQZFehler);
}

}  // namespace
