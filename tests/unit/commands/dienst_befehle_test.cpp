// DEBUG, TESTFUNC and the unknown actions of CLIPBOARD through the dispatcher:
// exact answers, and error reports where the server asked for something the
// client does not know.
#include "comm/dispatcher.h"
#include "comm/tcp_nachricht.h"
#include "commands/lokale_befehle.h"
#include "diag/debug.h"
#include "diag/debug_ctrl.h"
#include "runtime/main_callbacks.h"
#include "services/file_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Field separator that Aufruf puts around the function name and around the block of items.
const QChar F(kTcpFeld);
// Start of every answer that carries an error mark; whole answers are compared against it plus the
// message.
const QString kFehler = QStringLiteral("!FEHLER!\x03");

// Each test gets a temporary folder as home and debug folder, a new debug controller and the local
// commands registered on a dispatcher of its own.
class DienstBefehle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    QZMain_Callbacks::SetBeenden([] { return false; });
    // Set after SetBeenden so that this getter is the one in force when reports are written.
    QZDiag_SetTestUmgebung([] { return QStringLiteral("TEST"); });
    QZDiag_SetErrorDir(tmp_.path());
    QZDiag_SetDebugDir(tmp_.path() + "/Debug/");
    QDir().mkpath(tmp_.path() + "/Debug");
    // Every session-end report is recorded as "title|text", so tests can count reports and search
    // their text.
    QZDiag_SetSessionEnd([this](const QString& t, const QString& x, bool) { berichte << t + "|" + x; });
    // The global paths are saved here and put back in TearDown.
    alte_pfade_ = QZDateiPfade();
    RQZDateiPfade p = alte_pfade_;
    p.home = tmp_.path() + "/";
    p.debug = tmp_.path() + "/Debug/";
    QZDateiPfade_Setzen(p);
    debug_ = std::make_unique<CQZDebug>();
    RQZLokaleZiele z;
    // The targets read fixture members only when called, so setting prot later changes what
    // GetConnProt answers.
    z.Debug = [this] { return debug_.get(); };
    z.ConnProtokoll = [this] { return prot; };
    z.ReconnectAktiv = [] { return false; };
    befehle_ = std::make_unique<CQZLokaleBefehle>(std::move(z), &d_);
    befehle_->Registrieren();
  }
  void TearDown() override {
    // The commands go first, before the debug controller that their Debug target hands out.
    befehle_.reset();
    debug_.reset();
    QZDateiPfade_Setzen(alte_pfade_);
    QZDiag_SetSessionEnd({});
    QZDiag_SetTestUmgebung({});
    QZDiag_SetErrorDir(QString());
    QZDiag_SetDebugDir(QString());
    QZMain_Callbacks::Clear();
  }
  // Builds "FUNK", F, name, F, each item followed by the item separator, then F, and returns only
  // the function's answer; Aufruf("DEBUG", {"ENDE"}) sends FUNK F DEBUG F ENDE+item F.
  QString Aufruf(const QString& name, const QStringList& items) {
    QString args;
    for (const QString& i : items) args += i + QChar(kTcpItem);
    return d_.tcp_process("FUNK" + QString(F) + name + F + args + F).Funktion_Antwort;
  }

  QTemporaryDir tmp_;
  RQZDateiPfade alte_pfade_;
  CQZDispatcher d_;
  std::unique_ptr<CQZDebug> debug_;
  std::unique_ptr<CQZLokaleBefehle> befehle_;
  QStringList berichte;
  QString prot;
};

// DEBUG end to end: ENDE before any START gets a plain "FEHLER:" text without the error mark and
// without a report; after START, ENDE answers the path of the finished log and switches debugging
// off.
TEST_F(DienstBefehle, DebugLogStartsEndsAndIsCleared) {
  EXPECT_EQ(Aufruf("DEBUG", {"ENDE"}), "FEHLER:Debug-Modus ist nicht aktiv.");
  EXPECT_EQ(Aufruf("DEBUG", {"START", "Sitzung.qzlog", "TCP|OC|"}), "OK");
  EXPECT_TRUE(debug_->Aktiv());
  EXPECT_TRUE(debug_->Option_Get("TCP"));
  EXPECT_TRUE(debug_->Option_Get("OC"));
  const QString datei = Aufruf("DEBUG", {"ENDE"});
  EXPECT_EQ(QFileInfo(datei).fileName(), "Sitzung.qzlog");
  EXPECT_TRUE(QFileInfo(datei).isFile());
  EXPECT_FALSE(debug_->Aktiv());
  // A file in a subfolder shows that LOESCHEN empties nested folders as well.
  QDir().mkpath(tmp_.path() + "/Debug/alt");
  QFile(tmp_.path() + "/Debug/alt/x.qzlog").open(QIODevice::WriteOnly);
  EXPECT_EQ(Aufruf("DEBUG", {"LOESCHEN"}), "OK");
  EXPECT_FALSE(QFileInfo::exists(datei));
  EXPECT_FALSE(QFileInfo::exists(tmp_.path() + "/Debug/alt/x.qzlog"));
  EXPECT_TRUE(QFileInfo(tmp_.path() + "/Debug").isDir());  // the folder itself stays
  EXPECT_TRUE(berichte.isEmpty());
  // Action names are compared with their letter case, so "Start" is unknown; this is the first
  // answer in the test that produces a report.
  EXPECT_EQ(Aufruf("DEBUG", {"Start"}), kFehler + "Debug-Aktion 'Start' unbekannt.");
  ASSERT_EQ(berichte.size(), 1);
  EXPECT_TRUE(berichte[0].contains("Debug-Aktion 'Start' unbekannt.")) << berichte[0].toStdString();
  // A name that is no plain file name starts nothing (the raised error is reported).
  EXPECT_EQ(Aufruf("DEBUG", {"START", "../weg.qzlog", ""}), "!FEHLER!");
  EXPECT_FALSE(debug_->Aktiv());
  EXPECT_FALSE(QFileInfo::exists(tmp_.path() + "/weg.qzlog"));
}

TEST_F(DienstBefehle, TestFunctionsAndUnknownActions) {
  // With no protocol text GetConnProt answers "<EMPTY>".
  EXPECT_EQ(Aufruf("TESTFUNC", {"GetConnProt"}), "<EMPTY>");
  prot = "verbunden mit 127.0.0.1";
  EXPECT_EQ(Aufruf("TESTFUNC", {"GetConnProt"}), prot);
  EXPECT_EQ(Aufruf("TESTFUNC", {"RECONNECT"}), "Reconnect wurde nicht aktiviert!");
  EXPECT_EQ(Aufruf("TESTFUNC", {"NIX"}), kFehler + "Testfunktion 'NIX' unbekannt.");
  EXPECT_TRUE(berichte.isEmpty());
  // ABSTURZ gets the unknown-function answer, yet the report it leaves carries the text of the
  // requested test crash.
  EXPECT_EQ(Aufruf("TESTFUNC", {"ABSTURZ"}), kFehler + "Testfunktion 'ABSTURZ' unbekannt.");
  ASSERT_EQ(berichte.size(), 1);
  EXPECT_TRUE(berichte[0].contains("Dies ist ein gewünschter manueller Test-Absturz auf dem Client."));
  // Letter case counts; the clipboard's unknown text carries no error mark.
  EXPECT_EQ(Aufruf("CLIPBOARD", {"read"}), "ClipBoard-Funktion 'read' unbekannt.");
}

}  // namespace
