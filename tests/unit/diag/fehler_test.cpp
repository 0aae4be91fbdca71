/*
 * Tests fatal-error handling: QZFehlerbehandlung shows a text through the session-end hook and
 * writes an appcrash report, and QZLogException logs exceptions with their nested chain.
 * QZAbsturzProtokoll chooses the folder for reports. The fixture loads German texts, points the
 * error and debug folders at temporary directories, and installs hooks. These hooks report that
 * the program is not ending, supply the test-environment name from a member, record the
 * session-end call, and fill fixed device fields for reports. TearDown removes every hook, so
 * later tests see no stale callbacks into a destroyed fixture.
 */
#include "base/texts.h"
#include "diag/debug.h"
#include "diag/debug_ctrl.h"
#include "diag/sprache.h"
#include "diag_test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString LM = QString(QChar(kZeilenMarke));

// Records how often the session-end hook ran and the last title, text and critical flag it got.
struct Ende {
  int aufrufe = 0;
  QString titel, text;
  bool critical = false;
};

class FehlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fehler_dir.isValid() && debug_dir.isValid());
    QZSprache_Laden("de");
    QZDiag_SetErrorDir(fehler_dir.path());
    QZDiag_SetDebugDir(debug_dir.path());
    // Returning false is needed because without this hook the program counts as ending, and then
    // nothing is shown or written.
    QZDiag_SetEndingTest([] { return false; });
    // An empty name means production with general texts; any other value selects the technical
    // texts.
    QZDiag_SetTestUmgebung([this] { return testumgebung; });
    QZDiag_SetSessionEnd([this](const QString& t, const QString& x, bool c) {
      ++ende.aufrufe;
      ende.titel = t;
      ende.text = x;
      ende.critical = c;
    });
    // The "test" key is what TearDown passes to remove exactly this provider.
    QZDiag_SetAbsturzInfo("test", [](RQZAbsturzInfo& i) {
      i.Verteiler = "VERT01";
      i.OS = "Linux Test";
      i.UserLoggedIn = "anna";
      i.DeviceID = "DEV-1";
      i.SessionID = "SID-9";
      i.NID = "rechner";
      i.Who = "anna_os";
      i.FensterAktiv = "FENSTER_A";
      i.FensterZuvor = "FENSTER_B";
    });
  }
  void TearDown() override {
    QZDiag_SetErrorDir(QString());
    QZDiag_SetDebugDir(QString());
    QZDiag_SetProgramDir(QString());
    QZDiag_SetEndingTest(nullptr);
    QZDiag_SetTestUmgebung(nullptr);
    QZDiag_SetSessionEnd(nullptr);
    QZDiag_SetAbsturzInfo("test", nullptr);
  }
  QString Bericht() {
    const QStringList dateien = DateienIn(fehler_dir.path(), "appcrash_*.txt");
    // Each test that calls this expects exactly one report.
    EXPECT_EQ(dateien.size(), 1);
    return dateien.isEmpty() ? QString() : Utf16leText(DateiBytes(fehler_dir.filePath(dateien.first())));
  }
  QTemporaryDir fehler_dir, debug_dir;
  QString testumgebung;
  Ende ende;
};

// In production the user gets ERROR_MSG and ERROR_MSG_CRIT joined by two line marks, under the
// title "Systemfehler", marked critical.
TEST_F(FehlerTest, ProductionShowsGeneralTextsAndWritesTheCrashReport) {
  // The mark enters this routine for its scope, and the note attaches to it; both appear in the
  // report's thread stack.
  QZJumpMark mark("CTest.Ablauf");
  QZJump_Info("Setting:QZ_SPRACHE");
  QZFehlerbehandlung("TMain.AppException", QString(), "kaputt" + LM + "zeile2");

  ASSERT_EQ(ende.aufrufe, 1);
  EXPECT_EQ(ende.titel, "Systemfehler");
  EXPECT_TRUE(ende.critical);
  EXPECT_EQ(ende.text, QZSprache_Text("ERROR_MSG") + LM + LM +
                           QZSprache_Text("ERROR_MSG_CRIT", {"TMain.AppException", "kaputt" + LM + "zeile2"}));
  EXPECT_TRUE(ende.text.contains("Aufruf: TMain.AppException"));

  const QString b = Bericht();
  const QString erwartet_anfang =
      "----- Unerwarteter Systemfehler -----\r\n"
      "Server-User/-Verteileraktion: VERT01\r\n"
      "Aufruf/Funktion: TMain.AppException\r\n"
      "Fehler:\r\nkaputt\r\nzeile2\r\n\r\n"
      "----- Device-Infos -----\r\n"
      "Software: vindra_app\r\nOS: Linux Test\r\nClient-Version: 1.5.20.18281\r\n"
      "UserLoggedIn: anna\r\nDeviceID: DEV-1\r\nSessionID: SID-9\r\nNID: rechner\r\nWho: anna_os\r\n"
      "Testumg.: \r\n\r\n"
      "----- Object-Controller -----\r\n"
      "Verteilerprogramm: VERT01\r\n"
      "Aktives Fenster/Programm(?): FENSTER_A\r\n"
      "Zuvor aktives Fenster: FENSTER_B\r\n\r\n"
      "----- Programmstack / Threads -----\r\n"
      "****** DUMP ALL ******\r\n";
  // In the report, line marks in the error text become CR LF, and "Testumg." stays empty in
  // production.
  EXPECT_TRUE(b.startsWith(erwartet_anfang)) << b.left(900).toStdString();
  // The stack of the failing thread with its notes.
  EXPECT_TRUE(b.contains(": CTest.Ablauf | Setting:QZ_SPRACHE\r\n")) << b.toStdString();
  EXPECT_TRUE(b.contains(": QZFehlerbehandlung | fehler_text=kaputt")) << b.toStdString();
}

// In a test environment, the title depends on the routine and always ends with "(@routine)". For
// the initialisation routine, the given title "x" is replaced, and a caller's own title is kept
// only in the non-critical case. The text starts with the technical message, and the restart hint
// appears only when critical.
TEST_F(FehlerTest, TestEnvironmentShowsTheTechnicalTexts) {
  testumgebung = "TEST-MANDANT";
  struct Fall {
    QString routine, titel;
    bool critical;
    QString erwarteter_titel;
  } faelle[] = {
      {"TMain.AppException", "", true, "Unerwarteter Systemfehler (@TMain.AppException)"},
      {"CFileCtrl.Create", "", true, "Systemfehler (@CFileCtrl.Create)"},
      {"*QT*TMain.Main_Activate|DelayedStart", "x", true,
       "Fehler bei der App-Initialisierung (@*QT*TMain.Main_Activate|DelayedStart)"},
      {"CQZBox.Zeigen", "Eigener Titel", false, "Eigener Titel (@CQZBox.Zeigen)"},
  };
  for (const Fall& f : faelle) {
    // Each case starts from a fresh record.
    ende = {};
    QZFehlerbehandlung(f.routine, f.titel, "technisch" + LM + "weiter");
    EXPECT_EQ(ende.titel, f.erwarteter_titel);
    EXPECT_EQ(ende.critical, f.critical) << f.routine.toStdString();
    EXPECT_TRUE(ende.text.startsWith("technisch\r\nweiter")) << ende.text.toStdString();
    EXPECT_EQ(ende.text.contains("Hinweis: Die App sollte zwingend neugestartet werden."), f.critical);
  }
}

// While the program ends, neither function shows a dialog or writes a report.
TEST_F(FehlerTest, NothingHappensWhileTheProgramEnds) {
  QZDiag_SetEndingTest([] { return true; });
  QZFehlerbehandlung("X.Y", QString(), "spaet");
  QZLogException(QString(), "X.Y", {"std::runtime_error", "spaet"}, true);
  QZDiag_SetEndingTest(nullptr);  // no main form registered counts as ending
  QZFehlerbehandlung("X.Y", QString(), "frueh");
  EXPECT_EQ(ende.aufrufe, 0);
  EXPECT_TRUE(DateienIn(fehler_dir.path(), "*").isEmpty());
}

// std::throw_with_nested chains the inner exception. QZException_Aktuell reads the current
// exception together with that chain: the outer message and one inner entry with its class name.
TEST_F(FehlerTest, LoggedExceptionsWithTheirInnerChain) {
  CQZDebug ctrl;
  ctrl.Debug_Start("ex.qzlog");
  QZExceptionInfo info;
  try {
    try {
      throw std::runtime_error("innen");
    } catch (...) {
      std::throw_with_nested(std::logic_error("aussen"));
    }
  } catch (...) {
    info = QZException_Aktuell();
  }
  EXPECT_EQ(info.meldung, "aussen");
  ASSERT_EQ(info.innere.size(), 1);
  EXPECT_EQ(info.innere[0].klasse, "std::runtime_error");

  QZLogException("TCP", "CTCP.Lesen", info, false);  // category off: not logged
  // An empty category logs under EXCEPTION, which is on by default. The true flag also runs the
  // error handling, which gives one session end and one report.
  QZLogException(QString(), "CTCP.Lesen", info, true);
  ctrl.Debug_Ende();
  const QString log = Utf16leText(DateiBytes(debug_dir.filePath("ex.qzlog")));
  // A count of 1 shows that the call with the category switched off wrote nothing.
  EXPECT_EQ(log.count("*EXCEPTION(CTCP.Lesen)"), 1) << log.toStdString();
  EXPECT_TRUE(log.contains(" | aussen"));

  ASSERT_EQ(ende.aufrufe, 1);
  const QString b = Bericht();
  // The report lists inner exceptions, numbered from 1, each with its class and message.
  EXPECT_TRUE(b.contains("): aussen\r\n\r\nInnerException 1 (Class: std::runtime_error): innen\r\n"))
      << b.left(600).toStdString();
}

// A registered secret is masked in the report's message, in jump notes on its stack, and in the
// text shown to the user.
TEST_F(FehlerTest, SecretsNeverReachACrashReport) {
  const QString geheim = "Sec-ID-0815-geheim";
  QZDebug_RegisterSecret(geheim);
  QZJumpMark mark("CTest.Geheim");
  QZJump_Info("secure=" + geheim);
  testumgebung = "T";
  QZFehlerbehandlung("CTest.Geheim", QString(), "Antwort " + geheim);
  const QString b = Bericht();
  EXPECT_FALSE(b.isEmpty());
  EXPECT_FALSE(b.contains(geheim));
  EXPECT_TRUE(b.contains("Antwort *****"));
  EXPECT_TRUE(b.contains("secure=*****"));
  EXPECT_FALSE(ende.text.contains(geheim));
}

TEST_F(FehlerTest, CrashReportFolders) {
  // Any other kind goes to the Debug folder; without folders nothing is written.
  const QString datei = QZAbsturzProtokoll(QString(), "R", "T", "x");
  EXPECT_TRUE(datei.startsWith(debug_dir.path() + "/appdump_")) << datei.toStdString();
  // A kind containing path parts does not leave the folder; the file is still named appdump_.
  EXPECT_EQ(QZAbsturzProtokoll("../boese", "R", "T", "x").section('/', -1).left(8), "appdump_");
  QZDiag_SetErrorDir(QString());
  QZDiag_SetDebugDir(QString());
  // With neither folder set, no report is written and the returned name is empty.
  EXPECT_TRUE(QZAbsturzProtokoll("appcrash", "R", "T", "x").isEmpty());
  QTemporaryDir programm;
  QZDiag_SetProgramDir(programm.path());
  // The program folder is the place used when both the error and debug folders are unset.
  EXPECT_TRUE(QZAbsturzProtokoll("appcrash", "R", "T", "x").startsWith(programm.path() + "/appcrash_"));
}

}  // namespace
