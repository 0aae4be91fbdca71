// Paths from outside stay inside the home directory.
#include "file_test_fixture.h"

#include "base/error.h"
#include "services/file_paths.h"
#include "services/file_system.h"

#include <QFileInfo>

#include <unistd.h>

namespace {

// Fixture with a Daten folder in home holding links that point outside home (folder, file,
// dangling target, relative path), a two-link loop and one ordinary file.
class PathGuardTest : public FileCtrlTest {
 protected:
  void SetUp() override {
    FileCtrlTest::SetUp();
    Starten();
    ASSERT_TRUE(ctrl_->Bereit());
    const QString daten = home_ + "Daten/";
    Link(root_ + "outside", daten + "link_out");
    Link(root_ + "outside/sentinel.txt", daten + "file_link");
    Link(root_ + "outside/neu.txt", daten + "dangling");
    // The relative target is resolved from the link's own folder, Daten, and climbs two levels out
    // of it.
    Link("../../outside", daten + "relativ_out");
    // loop_a and loop_b point at each other, so resolving either never ends in a real file.
    Link(daten + "loop_b", daten + "loop_a");
    Link(daten + "loop_a", daten + "loop_b");
    DateiSchreiben(daten + "innen.txt", "innen");
  }
  static void Link(const QString& ziel, const QString& name) {
    ASSERT_EQ(::symlink(QFile::encodeName(ziel).constData(), QFile::encodeName(name).constData()), 0);
  }
};

TEST_F(PathGuardTest, TraversalAttemptsAreRefusedByEveryOperation) {
  // Every attempt aims into this test's own temporary folder, so that a broken
  // guard cannot harm anything else on the machine.
  const QString aussen = root_ + "outside/";
  const QStringList versuche = {
      aussen + "sentinel.txt",                       // absolute path outside
      aussen + "neu.txt",
      "*Daten*../../outside/sentinel.txt",           // ".." after a path id
      "*Temp*..\\..\\outside\\sentinel.txt",         // the same with backslashes
      "*Home*../outside/neu.txt",
      home_ + "Daten/../../outside/sentinel.txt",
      "*Daten*link_out/sentinel.txt",                // a folder link pointing out
      "*Daten*link_out/neu.txt",
      "*Daten*relativ_out/sentinel.txt",
      "*Daten*file_link",                            // a file link pointing out
      "*Daten*dangling",                             // a dangling link pointing out
      "*Daten*loop_a/x",                             // a link loop
      "/" + aussen.mid(1).replace("/", "//") + "sentinel.txt",  // doubled separators
      QString("*Daten*innen.txt") + QChar(0) + "/../../x",
  };
  // Every attempt goes through each public file operation. Any answer other than "OK" counts as a
  // refusal; for the size query the refusal is -1, and the path and resource checks refuse by
  // throwing EQZFehler.
  for (const QString& v : versuche) {
    SCOPED_TRACE(v.toStdString());
    EXPECT_THROW(HoleUndBereinigePfad(v), EQZFehler);
    QString pfad = v;
    EXPECT_NE(Datei_Pruefen(pfad, false, true), "OK");
    pfad = v;
    EXPECT_NE(Datei_Vorbereiten(pfad, true), "OK");
    pfad = v;
    EXPECT_NE(Ordner_Pruefen(pfad, true, true), "OK");
    EXPECT_NE(Datei_Speichern(v, "AAAA"), "OK");
    EXPECT_NE(Datei_Loeschen(v, false, 0, false), "OK");
    // Copying and moving are tried in both directions, so neither the source nor the target may
    // escape.
    EXPECT_NE(Datei_Kopieren("*Daten*innen.txt", v, 0), "OK");
    EXPECT_NE(Datei_Kopieren(v, "*Daten*kopie.txt", 0), "OK");
    EXPECT_NE(Datei_Verschieben(v, "*Daten*kopie.txt", 0), "OK");
    EXPECT_NE(Datei_Verschieben("*Daten*innen.txt", v, 0), "OK");
    EXPECT_NE(Ordner_Loeschen(v, true, true, 0), "OK");
    QStringList liste;
    EXPECT_NE(Ordner_Inhalt(liste, v, true, true, 0), "OK");
    EXPECT_EQ(Datei_Groesse(v), -1);
    EXPECT_THROW(ctrl_->Pruefe_Resources({v}), EQZFehler);
    // Checked after each attempt, so a failure points at the path that did harm.
    SentinelUnberuehrt();
  }
  // The inside file is intact and no copy exists, since each operation naming an outside path was
  // refused as a whole.
  EXPECT_EQ(DateiLesen(home_ + "Daten/innen.txt"), "innen");
  EXPECT_FALSE(QFileInfo::exists(home_ + "Daten/kopie.txt"));
  // The refusal names the path.
  try {
    HoleUndBereinigePfad(aussen + "sentinel.txt");
  } catch (const EQZFehler& e) {
    // The message is an error tag with the permission key, followed by an info tag with the path
    // exactly as given.
    EXPECT_EQ(e.Meldung(), "<Error:no_permission#pfad><Info:pfad#" + aussen + "sentinel.txt>");
  }
}

TEST_F(PathGuardTest, ListingAndDeletingNeverFollowALinkOut) {
  QStringList liste;
  // Only innen.txt is listed, so the links are not reported as entries. Its line starts with the
  // name, a line feed and the type letter F.
  ASSERT_EQ(Ordner_Inhalt(liste, "*Daten*", true, true, 0), "OK");
  ASSERT_EQ(liste.size(), 1);
  EXPECT_TRUE(liste[0].startsWith("innen.txt" + LF() + "F"));

  // Emptying the folder removes the links themselves but not what they point to, as the sentinel
  // check shows.
  EXPECT_EQ(Ordner_Loeschen("*Daten*", false, true, 0), "OK");
  EXPECT_TRUE(QDir(home_ + "Daten").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden));
  SentinelUnberuehrt();
}

TEST_F(PathGuardTest, FolderIdMustBeOnePlainName) {
  DateiSchreiben(home_ + "tmp/keep.txt", "k");
  // Each rejected id contains dot names, separators of either kind, a path id, an absolute path, a
  // space or an embedded NUL.
  const QStringList ungueltig = {"..", ".", "a/b", "a\\b", "../x", "*Home*", "/abs", "a b", QString("a") + QChar(0)};
  for (const QString& fid : ungueltig) {
    SCOPED_TRACE(fid.toStdString());
    try {
      ctrl_->SetFID(fid);
      ADD_FAILURE() << "accepted";
    } catch (const EQZFehler& e) {
      EXPECT_EQ(e.Meldung(), "<Error:angabe_ungueltig#pfad><Info:pfad#" + fid + ">");
    }
    // A refused id leaves no id set.
    EXPECT_EQ(QZDateiPfade().fid, "");
  }
  EXPECT_EQ(DateiLesen(home_ + "tmp/keep.txt"), "k");
  EXPECT_TRUE(QFileInfo(home_ + "Downloads").isDir());
  SentinelUnberuehrt();
  ctrl_->SetFID("Sitzung_1-a.b");
  // An accepted id becomes a subfolder of tmp; letters, digits, underscore, hyphen and dot pass.
  EXPECT_TRUE(QFileInfo(home_ + "tmp/Sitzung_1-a.b").isDir());
}

}  // namespace
