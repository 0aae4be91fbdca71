// What a hostile server or a broken home does to the real client program
// (offscreen): reports stay small, memory stays bounded, a download cannot
// outgrow what it announced, a start that cannot go on says so and fails.
// Memory figures are read from /proc while the client runs. Big messages use
// 40 MB: large enough to show a copy too many, small enough for a shared CI.
#include "peer/channel.h"
#include "peer/server.h"
#include "peer/tls_identity.h"
#include "peer/transforms.h"
#include "peer/wire.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <functional>
#include <thread>
#include <csignal>
#include <memory>
#include <string>

namespace {

const std::string F = "\x02";
constexpr qint64 kMB = 1024 * 1024;

// kB of a line ("VmRSS:", "VmHWM:") of /proc/<pid>/status; -1 when gone.
qint64 ProcKb(qint64 pid, const char* feld) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& zeile : f.readAll().split('\n'))
    if (zeile.startsWith(feld)) return zeile.mid(int(qstrlen(feld))).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// One run of the client in a home of its own; optionally a reference server
// whose installation values the home's INI carries.
class Lauf {
 public:
  Lauf() {
    EXPECT_TRUE(tmp_.isValid());
    QDir().mkpath(Home());
    QDir().mkpath(tmp_.filePath("home"));
  }
  ~Lauf() {
    Stop();
    if (server_) server_->Stop();
  }
  QString Home() const { return tmp_.filePath("xdg/vindra"); }
  QString Pfad(const QString& rel) const { return Home() + "/" + rel; }

  void Server(vsrv::CServer::Handler handler) {
    vsrv::CServerConfig config;
    config.session_ports.assign(vsrv::kPortCount, 0);
    config.notif_ports.clear();
    server_ = std::make_unique<vsrv::CServer>(config, vsrv::CTlsIdentity::Generate());
    server_->SetHandler(std::move(handler));
    std::string fehler;
    ASSERT_TRUE(server_->Start(&fehler)) << fehler;
    QStringList ports;
    for (uint16_t p : server_->SessionPorts()) ports << QString::number(p);
    QFile ini(Pfad("vindra.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Installation]\nSessionPorts=" + ports.join(';') +
               "\nCertPins=" + QString::fromStdString(server_->Fingerprint()) + "\n")
                  .toUtf8());
  }

  void Start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", tmp_.filePath("xdg"));
    env.insert("XDG_STATE_HOME", tmp_.filePath("state"));
    env.insert("XDG_CONFIG_HOME", tmp_.filePath("config"));
    env.insert("HOME", tmp_.filePath("home"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    client_.setProcessEnvironment(env);
    // VINDRA_ROBUST_CLIENT measures another build of the program the same way.
    client_.setProgram(qEnvironmentVariable("VINDRA_ROBUST_CLIENT", QStringLiteral(VINDRA_CLIENT_EXE)));
    client_.start();
    ASSERT_TRUE(client_.waitForStarted(10000));
  }
  qint64 Pid() const { return client_.processId(); }
  qint64 RssKb() const { return ProcKb(Pid(), "VmRSS:"); }

  // Waits for `bedingung`, following the client's peak resident memory.
  bool Warten(const std::function<bool()>& bedingung, int ms) {
    return WaitUntil(
        [&] {
          const qint64 hwm = ProcKb(Pid(), "VmHWM:");
          if (hwm > hwm_kb_) hwm_kb_ = hwm;
          return bedingung();
        },
        ms);
  }
  qint64 HwmKb() const { return hwm_kb_; }

  // Exit status, or -1 when it did not end in time.
  int Ende(int ms) {
    if (!client_.waitForFinished(ms)) return -1;
    fehlerausgabe_ += QString::fromUtf8(client_.readAllStandardError());
    return client_.exitStatus() == QProcess::NormalExit ? client_.exitCode() : -2;
  }
  QString Stderr() {
    fehlerausgabe_ += QString::fromUtf8(client_.readAllStandardError());
    return fehlerausgabe_;
  }
  void Stop(bool hart = false) {
    if (client_.state() == QProcess::NotRunning) return;
    if (hart)
      client_.kill();
    else
      client_.terminate();
    if (!client_.waitForFinished(5000)) client_.kill();
    client_.waitForFinished(2000);
  }
  QStringList Dateien(const QString& ordner, const QString& muster = "*") const {
    return QDir(Pfad(ordner)).entryList({muster}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
  }

 private:
  QTemporaryDir tmp_;
  std::unique_ptr<vsrv::CServer> server_;
  QProcess client_;
  QString fehlerausgabe_;
  qint64 hwm_kb_ = 0;
};

// The server's side up to the client's INIT: cluster selection, then INIT.
bool BisInit(vsrv::CChannel& ch) {
  std::string m;
  if (ch.ReadMessage(m, 20000) != vsrv::ReadStatus::Ok) return false;
  const auto felder = vsrv::SplitList(m);
  if (felder.size() < 4) return false;
  ch.SendRaw(vsrv::ClusterAnswer(felder[2], std::stol(felder[3])));
  for (;;) {
    if (ch.ReadMessage(m, 20000) != vsrv::ReadStatus::Ok) return false;
    if (m.rfind("INIT" + F, 0) == 0) return true;
  }
}

// Where the server stands, for the test thread.
struct Stand {
  std::atomic<bool> init{false};
  std::atomic<bool> los{false};
  std::atomic<bool> fertig{false};
  std::string antwort;
};

void WarteAufLos(const Stand& s) {
  for (int i = 0; i < 600 && !s.los; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// ------------------------------------------------------------------ big messages

// A 40 MB message whose first field is no command (here: 40 MB of 0x03):
// the crash report stays under 1 MiB and the client's peak stays within three
// times the message above what it used before.
TEST(Robust, HugeUnknownMessageGivesASmallReportAndBoundedMemory) {
  constexpr std::size_t kGroesse = 40u << 20;
  Lauf lauf;
  auto stand = std::make_shared<Stand>();
  lauf.Server([stand](std::shared_ptr<vsrv::CPeerConnection> c) {
    vsrv::CChannel ch(std::move(c));
    if (!BisInit(ch)) return;
    stand->init = true;
    WarteAufLos(*stand);
    ch.Send("HALLO" + F + std::string(kGroesse, '\x03') + F);
    std::string m;
    while (ch.ReadMessage(m, 60000) == vsrv::ReadStatus::Ok) {
    }
  });
  lauf.Start();
  ASSERT_TRUE(lauf.Warten([&] { return stand->init.load(); }, 60000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const qint64 vorher_kb = lauf.RssKb();
  stand->los = true;
  ASSERT_TRUE(lauf.Warten([&] { return !lauf.Dateien("errorlog", "appcrash_*").isEmpty(); }, 60000));
  lauf.Warten([] { return false; }, 500);  // the report is written; the peak is behind
  const QStringList berichte = lauf.Dateien("errorlog", "appcrash_*");
  ASSERT_EQ(berichte.size(), 1);
  const qint64 groesse = QFileInfo(lauf.Pfad("errorlog/" + berichte[0])).size();
  EXPECT_LT(groesse, kMB) << groesse;
  const qint64 zuwachs = lauf.HwmKb() * 1024 - vorher_kb * 1024;
  std::printf("unknown 40 MB message: before %lld kB, peak %lld kB, report %lld bytes\n", vorher_kb, lauf.HwmKb(),
              groesse);
  EXPECT_LE(zuwachs, 3 * qint64(kGroesse)) << "before " << vorher_kb << " kB, peak " << lauf.HwmKb() << " kB";
}

// A 40 MB call of a function the client does not know is answered, and the
// client's resident memory goes back to within 10 MB of what it was before.
TEST(Robust, HugeCallIsAnsweredAndItsMemoryIsGivenBack) {
  constexpr std::size_t kGroesse = 40u << 20;
  Lauf lauf;
  auto stand = std::make_shared<Stand>();
  lauf.Server([stand](std::shared_ptr<vsrv::CPeerConnection> c) {
    vsrv::CChannel ch(std::move(c));
    if (!BisInit(ch)) return;
    vsrv::CExchange ex(ch, 60000);
    stand->init = true;
    WarteAufLos(*stand);
    const auto a = ex.CallArgs("GIBTSNICHT", std::string(kGroesse, 'x') + "\x03");
    stand->antwort = a.ok ? a.text : "kein: " + a.error;
    ex.End();
    stand->fertig = true;
    std::string m;
    while (ch.ReadMessage(m, 60000) == vsrv::ReadStatus::Ok) {
    }
  });
  lauf.Start();
  ASSERT_TRUE(lauf.Warten([&] { return stand->init.load(); }, 60000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const qint64 vorher_kb = lauf.RssKb();
  stand->los = true;
  ASSERT_TRUE(lauf.Warten([&] { return stand->fertig.load(); }, 60000));
  EXPECT_EQ(stand->antwort, "!FEHLER_NO_RESULT!");
  lauf.Warten([] { return false; }, 1500);
  const qint64 nachher_kb = lauf.RssKb();
  std::printf("40 MB call: before %lld kB, peak %lld kB, after %lld kB\n", vorher_kb, lauf.HwmKb(), nachher_kb);
  EXPECT_LE(lauf.HwmKb() * 1024 - vorher_kb * 1024, 3 * qint64(kGroesse))
      << "before " << vorher_kb << " kB, peak " << lauf.HwmKb() << " kB";
  EXPECT_LE(nachher_kb - vorher_kb, 10 * 1024) << "before " << vorher_kb << " kB, after " << nachher_kb << " kB";
}

// ------------------------------------------------------------------ downloads

// A download that announced 10 bytes and sends 5 MB is refused at the first
// block beyond it; nothing of it stays in tmp.
TEST(Robust, DownloadBeyondItsAnnouncedSizeIsRefused) {
  Lauf lauf;
  auto stand = std::make_shared<Stand>();
  lauf.Server([stand](std::shared_ptr<vsrv::CPeerConnection> c) {
    vsrv::CChannel ch(std::move(c));
    if (!BisInit(ch)) return;
    stand->init = true;
    ch.Send(vsrv::JoinList({"FILESEND_START", "10", "65536"}, '\x02'));
    const std::string block(48 * 1024, 'a');
    std::size_t gesendet = 0;
    for (int i = 0; i < 100 && ch.Send(vsrv::JoinList({"FILESEND_DATEN", vsrv::Base64Encode(block)}, '\x02')); ++i)
      gesendet += block.size();
    stand->fertig = true;
  });
  lauf.Start();
  ASSERT_TRUE(lauf.Warten([&] { return stand->fertig.load(); }, 60000));
  lauf.Warten([] { return false; }, 500);
  EXPECT_TRUE(lauf.Dateien("tmp").isEmpty()) << lauf.Dateien("tmp").join(' ').toStdString();
  EXPECT_TRUE(lauf.Stderr().contains("mehr Daten als angekündigt")) << lauf.Stderr().toStdString();
}

// A client that dies in the middle of a download leaves a partial file; the
// next start empties tmp. Old crash reports beyond the newest 50 go too.
TEST(Robust, NextStartEmptiesTmpAndKeepsTheNewestFiftyReports) {
  Lauf lauf;
  auto stand = std::make_shared<Stand>();
  lauf.Server([stand](std::shared_ptr<vsrv::CPeerConnection> c) {
    vsrv::CChannel ch(std::move(c));
    if (!BisInit(ch)) return;
    if (stand->init.exchange(true)) return;  // the second run only starts
    ch.Send(vsrv::JoinList({"FILESEND_START", std::to_string(50u << 20), "65536"}, '\x02'));
    const std::string block(48 * 1024, 'a');
    for (int i = 0; i < 10; ++i) ch.Send(vsrv::JoinList({"FILESEND_DATEN", vsrv::Base64Encode(block)}, '\x02'));
    stand->fertig = true;
    std::string m;
    while (ch.ReadMessage(m, 60000) == vsrv::ReadStatus::Ok) {
    }
  });
  lauf.Start();
  ASSERT_TRUE(lauf.Warten([&] { return stand->fertig.load() && !lauf.Dateien("tmp").isEmpty(); }, 60000));
  lauf.Stop(true);
  ASSERT_FALSE(lauf.Dateien("tmp").isEmpty());
  QDir().mkpath(lauf.Pfad("tmp/alt"));
  for (int i = 0; i < 60; ++i) {
    QFile f(lauf.Pfad(QStringLiteral("errorlog/appcrash_20200101_0000_%1.txt").arg(i, 5, 10, QChar('0'))));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  lauf.Start();
  const QString aeltester = lauf.Pfad("errorlog/appcrash_20200101_0000_00009.txt");
  ASSERT_TRUE(lauf.Warten(
      [&] { return lauf.Dateien("tmp").isEmpty() && !QDir(lauf.Pfad("tmp/alt")).exists() && !QFile::exists(aeltester); },
      30000))
      << lauf.Dateien("tmp").join(' ').toStdString();
  const QStringList berichte = lauf.Dateien("errorlog", "appcrash_2020*");
  ASSERT_EQ(berichte.size(), 50);
  EXPECT_EQ(berichte.first(), "appcrash_20200101_0000_00010.txt");
}

// ------------------------------------------------------------------ broken homes

// A work folder that is a link out of the home stops the start: the text on
// standard error, a failing exit status, and a report when errorlog itself
// is usable.
TEST(Robust, BrokenWorkFolderEndsTheStartLoudly) {
  for (const char* ordner : {"errorlog", "tmp"}) {
    SCOPED_TRACE(ordner);
    Lauf lauf;
    QTemporaryDir draussen;
    ASSERT_TRUE(QFile::link(draussen.path(), lauf.Pfad(ordner)));
    lauf.Start();
    const int status = lauf.Ende(60000);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "still running";
    EXPECT_TRUE(lauf.Stderr().contains("Fehler bei der App-Initialisierung")) << lauf.Stderr().toStdString();
    if (QLatin1String(ordner) == QLatin1String("tmp")) {
      EXPECT_EQ(lauf.Dateien("errorlog", "appcrash_*").size(), 1);
    }
    EXPECT_TRUE(QDir(draussen.path()).isEmpty());  // nothing written outside the home
  }
}

}  // namespace
