/*
 * Tests the debug log, where a CQZDebug controller opens a file in the folder set by
 * QZDiag_SetDebugDir and free functions such as QZDebug_Log add entries to it. With a true fourth
 * argument, an entry also goes to the screen-writer hook. The fixture points that folder at a
 * temporary directory and collects every screen line under a mutex. Each test reads the file back
 * as UTF-16LE and splits it into entries at their time stamps. The tests cover entry format,
 * length limits, switching files, checks on file names, category switches and masking of
 * registered secrets.
 */
#include "base/error.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "diag/debug_ctrl.h"
#include "diag_test_util.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

// Screen lines captured as (category, text) pairs; the lock guards the list between the writer
// callback and the test code that reads or clears it.
struct Bildschirm {
  std::mutex lock;
  QList<QPair<QString, QString>> zeilen;
};

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QZDiag_SetDebugDir(dir.path());
    // The lambda captures this, so TearDown must remove it before the fixture is destroyed.
    QZDiag_SetScreenWriter([this](const QString& kat, const QString& text) {
      std::lock_guard g(schirm.lock);
      schirm.zeilen.append({kat, text});
    });
  }
  void TearDown() override {
    // The controller is destroyed first, while the hooks it may still call point at this live
    // fixture.
    ctrl.reset();
    QZDiag_SetScreenWriter(nullptr);
    QZDiag_SetOptionChanged(nullptr);
    QZDiag_SetPushServiceTest(nullptr);
    QZDiag_SetDebugDir(QString());
  }
  // The log file's entries (each ends with CR LF; line marks inside an
  // entry are CR LF too, so entries are split at the time stamp).
  QStringList Eintraege(const QString& name) {
    const QString text = Utf16leText(DateiBytes(dir.filePath(name)));
    // The lookahead splits before each "date_time - " stamp without consuming it, so every entry
    // keeps its head. Splitting at CR LF would cut multi-line entries apart.
    static const QRegularExpression start("(?=\\d{8}_\\d{4}_\\d{5} - )");
    QStringList e = text.split(start, Qt::SkipEmptyParts);
    return e;
  }
  QTemporaryDir dir;
  Bildschirm schirm;
  std::unique_ptr<CQZDebug> ctrl;
};

// Nothing is written here: there is no controller, or there is one that was never started. This
// holds for the EXCEPTION category, which is on by default, and for the screen flag.
TEST_F(DebugLogTest, NothingIsWrittenWhileTheLogIsOff) {
  QZDebug_Log(QString(), "R", "ohne Controller", true);
  ctrl = std::make_unique<CQZDebug>();
  QZDebug_Log(QString(), "R", "aus", true);
  QZDebug_Log("EXCEPTION", "R", "aus", true);
  EXPECT_FALSE(QZDebug_Aktiv(QString()));
  EXPECT_TRUE(DateienIn(dir.path(), "*").isEmpty());
  EXPECT_TRUE(schirm.zeilen.isEmpty());
  EXPECT_TRUE(ctrl->AktuelleDebugDatei().isEmpty());
}

TEST_F(DebugLogTest, LinesAreWrittenInTheirFormatAsUtf16) {
  ctrl = std::make_unique<CQZDebug>();
  ctrl->Debug_Start("format.qzlog");
  EXPECT_EQ(ctrl->AktuelleDebugDatei(), dir.filePath("format.qzlog"));
  // TCP is off at this point, so this entry is dropped.
  QZDebug_Log("TCP", "aus", "nicht geschrieben");
  ctrl->Option_Set("TCP", true);
  // kZeilenMarke becomes CR LF in the file, while \x02 is stored unchanged.
  QZDebug_Log("TCP", "CTCP_Client.Lesen", "Größe" + QString(QChar(kZeilenMarke)) + "zweite\x02" "Zeile");
  QZDebug_Log(QString(), "EinSehrLangerRoutinenNameDerDenKopfSprengt", "lang");
  ctrl->Debug_Ende();
  EXPECT_TRUE(ctrl->AktuelleDebugDatei().isEmpty());
  QZDebug_Log(QString(), "R", "danach");

  const QByteArray bytes = DateiBytes(dir.filePath("format.qzlog"));
  ASSERT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE", 2)));
  const QStringList e = Eintraege("format.qzlog");
  // The four entries are the start line, the TCP line, the long-name line and the end line; "nicht
  // geschrieben" and "danach" are absent.
  ASSERT_EQ(e.size(), 4) << e.join("|").toStdString();
  // An entry is an 8-digit date and the short stamp, then " - ", the same short stamp again, ">",
  // the head, the message and CR LF.
  const QRegularExpression zeile("^(\\d{8})_(\\d{4}_\\d{5}) - (\\d{4}_\\d{5})>(.*)\r\n$",
                                 QRegularExpression::DotMatchesEverythingOption);
  for (const QString& eintrag : e) {
    const auto m = zeile.match(eintrag);
    ASSERT_TRUE(m.hasMatch()) << eintrag.toStdString();
    EXPECT_EQ(m.captured(2), m.captured(3));  // one moment for both stamps
  }
  // The head is padded with '*' to 40 characters: "*()" is 3 characters plus 37 stars.
  // "*TCP(CTCP_Client.Lesen)" is 23 characters plus 17 stars.
  EXPECT_EQ(zeile.match(e[0]).captured(4),
            "*()" + QString(37, '*') + "Debug wurde gestartet - Ablage = '" +
                dir.filePath("format.qzlog") + "'");
  EXPECT_EQ(zeile.match(e[1]).captured(4),
            "*TCP(CTCP_Client.Lesen)*****************Größe\r\nzweite\x02Zeile");
  // A head longer than 40 (here 45 characters) is kept whole, with no padding and no cut.
  EXPECT_EQ(zeile.match(e[2]).captured(4), "*(EinSehrLangerRoutinenNameDerDenKopfSprengt)lang");
  EXPECT_EQ(zeile.match(e[3]).captured(4), "*()" + QString(37, '*') + "Debug-Modus wird beendet");

  // The panel got the same lines, with \x02 shown as "|".
  ASSERT_EQ(schirm.zeilen.size(), 2);  // start and end; the others were not for the screen
  EXPECT_TRUE(schirm.zeilen[0].second.endsWith("Ablage = '" + dir.filePath("format.qzlog") + "'"));
}

TEST_F(DebugLogTest, LongLinesAreCutForFileAndScreen) {
  ctrl = std::make_unique<CQZDebug>();
  ctrl->Debug_Start("lang.qzlog");
  const QString riesig(102401, 'x');
  QZDebug_Log(QString(), "R", riesig);
  const QString gross = QString(1300, 'y') + "\x02";
  QZDebug_Log(QString(), "R", gross, true);
  ctrl->Debug_Ende();

  const QStringList e = Eintraege("lang.qzlog");
  ASSERT_EQ(e.size(), 4);
  const QString kopf = e[1].left(e[1].indexOf(" - ") + 3);
  const QString zeile = e[1].mid(kopf.size());
  // Worked number: 11 + 40 + 102401 = 102452 characters, which is over the 102400 limit.
  const int laenge = 11 + 40 + 102401;  // short stamp, ">", head, message
  // The file keeps the first 102400 characters and appends " ...(102452)" with the uncut length.
  EXPECT_EQ(zeile, zeile.left(102400) + " ...(" + QString::number(laenge) + ")\r\n");
  EXPECT_EQ(zeile.left(102400).count('x'), 102400 - 11 - 40);
  // 1301 characters is below the file limit, so the whole message, \x02 included, is stored.
  EXPECT_TRUE(e[2].endsWith(QString(1300, 'y') + "\x02\r\n"));  // whole in the file

  // There are three screen lines: start, the flagged 1301-character message, and end. The huge
  // message was not flagged for the screen.
  ASSERT_EQ(schirm.zeilen.size(), 3);
  const QStringList stuecke = schirm.zeilen[1].second.split("\r\n");
  // On screen, the long message is broken into a 250-character first piece, four continuation
  // pieces starting "> ", and a closing "... -> More Data".
  ASSERT_EQ(stuecke.size(), 6) << schirm.zeilen[1].second.toStdString();
  EXPECT_EQ(stuecke[0].size(), 250);
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(stuecke[i].startsWith("> ")) << i;
  EXPECT_EQ(stuecke[5], "... -> More Data");
  const QString klein = QString("a\x02") + "b";
  {
    // The lock is taken as the writer callback does, so the list is never cleared while it is
    // being appended to.
    std::lock_guard g(schirm.lock);
    schirm.zeilen.clear();
  }
  ctrl->Debug_Start("lang2.qzlog");
  QZDebug_Log(QString(), "R", klein, true);
  // On screen, \x02 is shown as "|".
  EXPECT_TRUE(schirm.zeilen.last().second.endsWith("a|b"));
}

TEST_F(DebugLogTest, StartWithAnotherNameSwitchesFiles) {
  ctrl = std::make_unique<CQZDebug>();
  ctrl->Debug_Start("eins.qzlog");
  ctrl->Debug_Start("eins.qzlog");
  // Repeating the open name, or passing an empty one while a file is open, creates no new file.
  ctrl->Debug_Start(QString());
  EXPECT_EQ(DateienIn(dir.path(), "*").size(), 1);  // unchanged
  // A different name ends eins.qzlog with its closing line and starts zwei.qzlog. eins therefore
  // holds 2 entries and zwei holds 3.
  ctrl->Debug_Start("zwei.qzlog");
  QZDebug_Log(QString(), "R", "in zwei");
  ctrl->Debug_Ende();
  const QStringList eins = Eintraege("eins.qzlog");
  ASSERT_EQ(eins.size(), 2);
  EXPECT_TRUE(eins[1].endsWith("Debug-Modus wird beendet\r\n"));
  const QStringList zwei = Eintraege("zwei.qzlog");
  ASSERT_EQ(zwei.size(), 3);
  EXPECT_TRUE(zwei[0].contains("Debug wurde gestartet"));

  // With no file open, an empty name produces a generated DEBUG_Client_<stamp>.qzlog.
  ctrl->Debug_Start(QString());
  const QString datei = ctrl->AktuelleDebugDatei();
  EXPECT_TRUE(QRegularExpression("/DEBUG_Client_\\d{8}_\\d{4}_\\d{5}\\.qzlog$").match(datei).hasMatch())
      << datei.toStdString();
}

// Names with either path separator, any "..", or an absolute path are refused with EQZFehler
// mentioning "Debug-Datei". The controller stays inactive and nothing is created inside or outside
// the folder.
TEST_F(DebugLogTest, DebugFileNamesMustStayInTheDebugFolder) {
  ctrl = std::make_unique<CQZDebug>();
  QTemporaryDir aussen;
  for (const QString& name : QStringList{"../x.qzlog", "a/b.qzlog", aussen.filePath("abs.qzlog"), "..", "a\\b.qzlog",
                             "x..y.qzlog"}) {
    try {
      ctrl->Debug_Start(name);
      ADD_FAILURE() << "accepted " << name.toStdString();
    } catch (const EQZFehler& e) {
      EXPECT_TRUE(e.Meldung().contains("Debug-Datei")) << e.Meldung().toStdString();
    }
    EXPECT_FALSE(ctrl->Aktiv());
  }
  EXPECT_TRUE(DateienIn(dir.path(), "*").isEmpty());
  EXPECT_TRUE(DateienIn(aussen.path(), "*").isEmpty());

  QZDiag_SetDebugDir(dir.filePath("fehlt/nicht/da"));
  // A debug folder that does not exist also makes the start throw.
  EXPECT_THROW(ctrl->Debug_Start("ok.qzlog"), EQZFehler);
  EXPECT_FALSE(ctrl->Aktiv());
}

// A controller starts with 24 built-in categories, and only EXCEPTION is on. The option-changed
// hook fires once per added option and once more for each switch.
TEST_F(DebugLogTest, CategoriesAndTheirSwitches) {
  QList<CQZDebug_Option> gemeldet;
  QZDiag_SetOptionChanged([&](const CQZDebug_Option& o) { gemeldet.append(o); });
  ctrl = std::make_unique<CQZDebug>();
  const QList<CQZDebug_Option> opts = ctrl->Options();
  ASSERT_EQ(opts.size(), 24);
  EXPECT_EQ(opts.first().Kennung, "EXCEPTION");
  EXPECT_EQ(opts.first().Beschreibung, "Ausnahmefehler/Abstürze");
  EXPECT_EQ(opts[17].Kennung, "FOC_VP");
  EXPECT_EQ(opts[17].Beschreibung, "Fokus: Scrollverhalten\\-manipulation");
  EXPECT_EQ(opts.last().Kennung, "TASK");
  for (const auto& o : opts) EXPECT_EQ(o.Aktiv, o.Kennung == "EXCEPTION") << o.Kennung.toStdString();
  EXPECT_EQ(gemeldet.size(), 25);  // 24 added, then EXCEPTION switched on

  ctrl->Option_Set("tcp", true);  // letter case counts
  EXPECT_FALSE(ctrl->Option_Get("tcp"));
  EXPECT_FALSE(ctrl->Option_Get("TCP"));
  ctrl->Option_Set("TCP", true);
  ctrl->Option_Set("DB", true);
  EXPECT_TRUE(ctrl->Option_Get("TCP"));
  // An empty category counts as switched on.
  EXPECT_TRUE(ctrl->Option_Get(QString()));
  EXPECT_FALSE(ctrl->Option_Get("SVCTASK"));
  // A reset switches every category back to its default, so EXCEPTION stays on.
  ctrl->OptionsReset();
  EXPECT_FALSE(ctrl->Option_Get("TCP"));
  EXPECT_FALSE(ctrl->Option_Get("DB"));
  EXPECT_TRUE(ctrl->Option_Get("EXCEPTION"));
  // Added categories count toward Options_Anz and are reported through the hook.
  ctrl->Option_Add("EXTRA", "Zusatz");
  EXPECT_EQ(ctrl->Options_Anz(), 25);
  EXPECT_EQ(gemeldet.last().Kennung, "EXTRA");
  // The controller is rebuilt so that the push-service hook set below takes effect at
  // construction.
  ctrl.reset();

  // Push-service mode: a fixed set of categories, whatever the switches say.
  QZDiag_SetPushServiceTest([] { return true; });
  ctrl = std::make_unique<CQZDebug>();
  EXPECT_EQ(ctrl->Options().last().Kennung, "SVCTASK");
  // In push-service mode, these names answer true even though "ServiceLoop" is not a listed
  // category.
  for (const QString an : {"", "EXCEPTION", "SVCTASK", "TCP", "ServiceLoop"}) EXPECT_TRUE(ctrl->Option_Get(an));
  ctrl->Option_Set("DB", true);
  // Option_Set has no effect here, and "service" differs in letter case from "ServiceLoop".
  for (const QString aus : {"DB", "TASK", "service"}) EXPECT_FALSE(ctrl->Option_Get(aus));
}

// A registered secret is replaced by "*****" wherever it appears. QZDebug_Maskiert also registers
// its argument, so the later plain "pw-antwort" is masked as well.
TEST_F(DebugLogTest, RegisteredSecretsNeverReachTheLogFile) {
  ctrl = std::make_unique<CQZDebug>();
  ctrl->Debug_Start("geheim.qzlog");
  const QString geheim = "S3cr3t-Sitzung-4711";
  QZDebug_RegisterSecret(geheim);
  QZDebug_Log(QString(), "R", "id=" + geheim + ";", true);
  QZDebug_Log(QString(), "R", "Passwort: " + QZDebug_Maskiert("pw-antwort"));
  QZDebug_Log(QString(), "R", "nochmal pw-antwort");
  ctrl->Debug_Ende();
  const QString text = Utf16leText(DateiBytes(dir.filePath("geheim.qzlog")));
  EXPECT_FALSE(text.contains(geheim));
  EXPECT_FALSE(text.contains("pw-antwort"));
  EXPECT_TRUE(text.contains("id=*****;"));
  EXPECT_TRUE(text.contains("Passwort: *****"));
  EXPECT_TRUE(text.contains("nochmal *****"));
  // Screen lines are masked as well as file lines.
  for (const auto& z : schirm.zeilen) EXPECT_FALSE(z.second.contains(geheim));
}

}  // namespace
