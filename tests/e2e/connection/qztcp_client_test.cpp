// The one-shot request client against the reference server's notification
// ports (plain TCP): what it writes, how it reads the answer frames and how
// each way an answer can go wrong comes back as its result.
#include "comm/tcp_qztcp_client.h"
#include "peer/frame.h"
#include "peer/scenario.h"
#include "peer/server.h"
#include "runtime/main_callbacks.h"
#include "services/ini_settings.h"
#include "services/installation.h"
#include "services/work_dirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Declared inside Qt's namespace so googletest finds it by argument-dependent lookup and prints a
// failing QString as quoted text rather than as raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Converts byte for byte as Latin-1 with an explicit length, so no UTF-8 decoding takes place and
// embedded zero bytes are kept.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Builds a complete wire frame with the reference server's codec; encryption is on by default, and
// the count answer below passes false to get a plain frame.
std::string Frame(const std::string& cmd, const std::string& data, bool encrypt = true) {
  return vsrv::CFrameCodec().Build(cmd, data, encrypt, false).frame;
}

class QZTcpClient : public ::testing::Test {
 protected:
  // Order matters: the work dirs are set first so the local ini writes land in the temporary home,
  // and Neu_Laden runs last so the installation picks up the freshly written host and ports.
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    const QString home = tmp_.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(tmp_.filePath(QStringLiteral("prog"))));
    QZWorkDirs::SetHome(home);
    QZWorkDirs::SetProgramDir(tmp_.filePath(QStringLiteral("prog")));
    // Installs an end-of-program check that always answers false; TearDown clears it again.
    QZMain_Callbacks::SetBeenden([] { return false; });

    vsrv::CServerConfig config;
    // No session ports, and kPortCount notification ports at port 0 so the system picks free ones;
    // PortListText then writes the ports actually bound into the ini.
    config.session_ports.clear();
    config.notif_ports.assign(vsrv::kPortCount, 0);
    server_ = std::make_unique<vsrv::CServer>(config, vsrv::CTlsIdentity::Generate());
    std::string fehler;
    ASSERT_TRUE(server_->Start(&fehler)) << fehler;
    ASSERT_TRUE(IniFileWrite("vindra", "Installation", "NotifPorts",
                             Q(vsrv::PortListText(server_->NotifPorts())), kIniModusLokal));
    ASSERT_TRUE(IniFileWrite("vindra", "Installation", "Host", "localhost", kIniModusLokal));
    CQZInstallation::Instance().Neu_Laden();
  }

  // Undoes every global that SetUp changed and reloads the installation, so a later test does not
  // see this server's ports.
  void TearDown() override {
    if (server_) server_->Stop();
    QZMain_Callbacks::SetBeenden({});
    QZWorkDirs::SetHome(QString());
    QZWorkDirs::SetProgramDir(QString());
    CQZInstallation::Instance().Neu_Laden();
  }

  // Shortens every wait so a case that runs into a limit ends quickly. With a handler, each answer
  // frame is recorded as "command=data" in erhalten_, which the tests compare joined by '|'.
  std::unique_ptr<CTCP_qztcp_Client> NeuerClient(bool mit_handler = true) {
    auto c = std::make_unique<CTCP_qztcp_Client>();
    c->TCPClient().Zeiten.wartezeit_nach_fehlversuch_ms = 0;
    c->TCPClient().Zeiten.cluster_stille_ms = 200;
    c->Zeiten.erste_antwort_ms = 1500;
    c->Zeiten.stille_ms = 300;
    if (mit_handler)
      c->SetRueckmeld_Verarbeitung([this](const QString& b, const QString& d) { erhalten_ << b + "=" + d; });
    return c;
  }

  // Waits up to 20 s for the script to finish, and on failure shows the scenario's error and
  // trace.
  static void Bestanden(vsrv::CServerScenario& s) {
    ASSERT_TRUE(s.Wait(20000));
    EXPECT_TRUE(s.Result().passed) << s.Result().error << "\n" << s.Trace();
  }

  QTemporaryDir tmp_;
  std::unique_ptr<vsrv::CServer> server_;
  QStringList erhalten_;
};

TEST_F(QZTcpClient, AnswersAndTheirFaultsGiveTheHandlerTheWholeFramesAndTheRightResult) {
  const std::string a = Frame("QZNotif", "NEW_NOTIF");
  const std::string b = Frame("QZNotifAnzahl", "3", false);
  struct Fall {
    const char* name;
    std::function<void(vsrv::CServerScenario&)> antwort;
    QString ergebnis;
    QStringList frames;
  };
  // The answers span whole frames, split headers, damage and cuts. After less than a header,
  // silence ends in a timeout while a cut line ends in kQZTcp_Getrennt. A frame cut three bytes
  // short reports its full declared length a.size(). A damaged second frame still leaves the first
  // one delivered.
  const std::vector<Fall> faelle = {
      {"two frames, then silence", [&](auto& s) { s.SendRaw(a + b).Stall(-1); }, "OK",
       {"QZNotif=NEW_NOTIF", "QZNotifAnzahl=3"}},
      {"frames, then the server closes", [&](auto& s) { s.SendRaw(a).CloseConnection(); }, "OK",
       {"QZNotif=NEW_NOTIF"}},
      {"header split across writes", [&](auto& s) { s.SendRaw(a.substr(0, 5)).Delay(200).SendRaw(a.substr(5)).Stall(-1); }, "OK",
       {"QZNotif=NEW_NOTIF"}},
      {"second frame damaged", [&](auto& s) { s.SendRaw(a + "#QZT000099xx").Stall(-1); },
       "Unzulässiges QZ-TCP-Protokoll:Angabe Framelänge '99' ungültig", {"QZNotif=NEW_NOTIF"}},
      {"no answer at all", [&](auto& s) { s.Stall(-1); }, kQZTcp_Timeout, {}},
      {"less than a header, then silence", [&](auto& s) { s.SendRaw("#QZT00").Stall(-1); },
       kQZTcp_Timeout, {}},
      {"less than a header, then a cut line", [&](auto& s) { s.SendCut(a, 6); }, kQZTcp_Getrennt, {}},
      {"cut in the middle of a frame", [&](auto& s) { s.SendCut(a, a.size() - 3); },
       "Unzulässiges QZ-TCP-Protokoll:Angabe Framelänge '" + QString::number(a.size()) + "' ungültig",
       {}},
      {"no frame at all", [&](auto& s) { s.SendRaw("HTTP/1.1 400 Bad Request\r\n\r\n"); },
       "Unzulässiges QZ-TCP-Protokoll:Kennung fehlerhaft", {}},
      {"wrong frame password",
       [&](auto& s) { s.SendRaw(vsrv::CFrameCodec("anderes-Passwort").Build("QZNotif", "RESET", true, false).frame); },
       "Unzulässiges QZ-TCP-Protokoll:Fehler beim Entschlüsseln der Daten", {}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    erhalten_.clear();
    vsrv::CServerScenario s;
    // Every case starts with the same script, which accepts, selects the cluster and checks the
    // request by regex on command and data; the case's answer is appended after it.
    s.AcceptConnection(vsrv::CPortFilter::Notif(3)).ClusterSelect().ExpectFrame("^QZNotifRequest$", "^DEV1234567$");
    f.antwort(s);
    s.Start(*server_);
    auto c = NeuerClient();
    // Compared as std::string so that a mismatch prints as readable text.
    EXPECT_EQ(c->MeldeDaten("QZNotifRequest", "DEV1234567", false).toStdString(), f.ergebnis.toStdString());
    EXPECT_EQ(erhalten_.join('|').toStdString(), f.frames.join('|').toStdString());
    // Whatever the result, the one-shot client has closed its connection afterwards.
    EXPECT_FALSE(c->TCPClient().Status().connected);
    // Cancel ends a Stall(-1) that would otherwise keep the script waiting, so the wait can
    // succeed.
    s.Cancel();
    ASSERT_TRUE(s.Wait(5000));
  }
}

TEST_F(QZTcpClient, WithoutHandlerTheFramesAreWrittenAndTheLineClosedAtOnce) {
  vsrv::CServerScenario s;
  // ExpectClosed checks that the client hangs up right after writing and does not wait for an
  // answer.
  s.AcceptConnection(vsrv::CPortFilter::Notif(3)).ClusterSelect().ExpectFrame("^QZNotifRequest$", "^x$").ExpectClosed();
  s.Start(*server_);
  auto c = NeuerClient(false);
  EXPECT_EQ(c->MeldeDaten("QZNotifRequest", "x", false), "OK");
  Bestanden(s);
  // Frames are encrypted unless the data is empty.
  const std::string gesendet = s.Connections().at(0).received;
  // The data "x" is not empty, so the frame sent must carry the "#QZV" mark.
  EXPECT_NE(gesendet.find("#QZV"), std::string::npos);
}

TEST_F(QZTcpClient, CollectedFramesGoOutInOneWriteAndALongBatchIsWrappedCompressed) {
  vsrv::CServerScenario s;
  const std::string lang(600, 'z');
  s.AcceptConnection(vsrv::CPortFilter::Notif(3))
      .ClusterSelect()
      .ExpectFrame("^eins$", "^z{600}$")
      .ExpectFrame("^zwei$", "^z{600}$")
      .SendFrame("QZNotif", "NO_CHANGE");
  s.Start(*server_);
  auto c = NeuerClient();
  // With the third argument true, each call only queues its frame and answers "OK"; the network is
  // used only by Senden.
  EXPECT_EQ(c->MeldeDaten("eins", Q(lang), true), "OK");
  EXPECT_EQ(c->MeldeDaten("zwei", Q(lang), true), "OK");
  EXPECT_EQ(c->Senden(), "OK");
  Bestanden(s);
  EXPECT_EQ(erhalten_, QStringList{"QZNotif=NO_CHANGE"});
  // The outer frame: compressed, not encrypted.
  const std::string gesendet = s.Connections().at(0).received;
  const auto p = gesendet.find("#QZK");
  ASSERT_NE(p, std::string::npos) << gesendet.substr(0, 200);
  // The six characters twelve places past the mark read "*SEND*".
  EXPECT_EQ(gesendet.substr(p + 12, 6), "*SEND*");
}

TEST_F(QZTcpClient, AnswerBeyondTheLimitIsCutAndTheFramesBeforeStillCount) {
  const std::string a = Frame("QZNotif", "NEW_NOTIF");
  vsrv::CServerScenario s;
  s.AcceptConnection(vsrv::CPortFilter::Notif(3)).ClusterSelect().ExpectFrame("^QZNotifRequest$");
  for (int i = 0; i < 50; ++i) s.SendRaw(a).Delay(20);
  s.Stall(-1);
  s.Start(*server_);
  auto c = NeuerClient();
  // The limit is two whole frames plus 5 bytes, so the third frame crosses it. With a frame of N
  // bytes, two frames give 2N, under 2N+5, and three give 3N, over it. The test accepts two or
  // three delivered frames.
  c->Zeiten.antwort_max_bytes = int(a.size()) * 2 + 5;
  const QString r = c->MeldeDaten("QZNotifRequest", "x", false);
  EXPECT_TRUE(r.startsWith("Unzulässiges QZ-TCP-Protokoll")) << r.toStdString();
  EXPECT_GE(erhalten_.size(), 2);
  EXPECT_LE(erhalten_.size(), 3);

  // A peer that keeps trickling is stopped by the answer's time limit.
  s.Cancel();
  ASSERT_TRUE(s.Wait(5000));
  vsrv::CServerScenario t;
  t.AcceptConnection(vsrv::CPortFilter::Notif(3)).ClusterSelect().ExpectFrame("^QZNotifRequest$");
  // The first frame arrives in two parts, 100 ms apart. Then 40 bytes of b follow one per 100 ms,
  // about 4 s in all. Each gap stays under stille_ms of 300, so only antwort_gesamt_ms of 1500 can
  // stop it, and only the first frame is ever complete.
  t.SendRaw(a.substr(0, 1)).Delay(100).SendRaw(a.substr(1));
  const std::string b = Frame("QZNotif", std::string(100, 'b'));
  for (int i = 0; i < 40; ++i) t.SendRaw(b.substr(i, 1)).Delay(100);
  t.Start(*server_);
  erhalten_.clear();
  auto d = NeuerClient();
  d->Zeiten.antwort_gesamt_ms = 1500;
  const QString r2 = d->MeldeDaten("QZNotifRequest", "x", false);
  EXPECT_TRUE(r2.startsWith("Unzulässiges QZ-TCP-Protokoll")) << r2.toStdString() << t.Trace();
  EXPECT_EQ(erhalten_, QStringList{"QZNotif=NEW_NOTIF"});
  t.Cancel();
  ASSERT_TRUE(t.Wait(5000));
}

TEST_F(QZTcpClient, NoServerAndAnEndingProgramGiveTheirResults) {
  // With the server stopped, the result is the last connection error text.
  server_->Stop();
  auto c = NeuerClient();
  // The last connection error.
  EXPECT_TRUE(c->MeldeDaten("QZNotifRequest", "x", false).contains("Connection refused"));
  // Nothing to send: nothing happens.
  CTCP_qztcp_Client leer;
  // A client with nothing queued returns an empty string from Senden.
  EXPECT_EQ(leer.Senden(), QString());
}

}  // namespace
