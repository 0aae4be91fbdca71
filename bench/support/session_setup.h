#pragma once
// A session client against the reference server on loopback for the session
// drivers: temporary home and program folder whose installation values name
// the server's free ports and pin its certificate, main-form slots that
// record session ends, and the settings handlers the exchanges need. The
// server side is a handler the driver gives (one call per connection).
#include "comm/dispatcher.h"
#include "comm/tcp_vindra_client.h"
#include "comm/tcp_vindra_pingtimer.h"
#include "comm/tcp_vindra_sendevorgang.h"
#include "peer/channel.h"
#include "peer/server.h"
#include "peer/wire.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/file_paths.h"
#include "services/installation.h"
#include "services/work_dirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

class CSessionBench {
 public:
  // A reference server on free ports whose connections go to `server_seite`.
  explicit CSessionBench(vsrv::CServer::Handler server_seite) {
    vsrv::CServerConfig config;
    config.session_ports.assign(vsrv::kPortCount, 0);
    config.notif_ports.clear();
    server_ = std::make_unique<vsrv::CServer>(config, vsrv::CTlsIdentity::Generate());
    std::string fehler;
    if (!server_->Start(&fehler)) throw std::runtime_error(fehler);
    server_->SetHandler(std::move(server_seite));
    Einrichten(server_->SessionPorts(), server_->Fingerprint());
  }
  // Another peer: every entry of the server table on `port`.
  CSessionBench(uint16_t port, const std::string& fingerprint) {
    Einrichten(std::vector<uint16_t>(vsrv::kPortCount, port), fingerprint);
  }

 private:
  void Einrichten(const std::vector<uint16_t>& session_ports, const std::string& fingerprint) {
    if (!tmp_.isValid()) throw std::runtime_error("no temporary folder");
    const QString home = tmp_.filePath(QStringLiteral("home"));
    const QString prog = tmp_.filePath(QStringLiteral("prog"));
    temp_ = home + "/tmp/";
    QDir().mkpath(temp_);
    QDir().mkpath(prog);
    QZWorkDirs::SetHome(home);
    QZWorkDirs::SetProgramDir(prog);
    RQZDateiPfade p = QZDateiPfade();
    p.home = home + "/";
    p.tmp = temp_;
    QZDateiPfade_Setzen(p);

    QStringList ports;
    for (uint16_t port : session_ports) ports << QString::number(port);
    QFile ini(prog + "/vindra.ini");
    if (!ini.open(QIODevice::WriteOnly)) throw std::runtime_error("ini");
    ini.write(("[Installation]\nHost=127.0.0.1\nHostIPv4=127.0.0.1\nEntryIPs=127.0.0.1;127.0.0.1\n"
               "NodeIPs=127.0.0.1;127.0.0.1;127.0.0.1;127.0.0.1\nSessionPorts=" +
               ports.join(u';') + "\nCertPins=" + QString::fromStdString(fingerprint) + "\n")
                  .toUtf8());
    ini.close();
    CQZInstallation::Instance().Neu_Laden();

    QZMain_Callbacks::SetBeenden([this] { return beenden.load(); });
    QZMain_Callbacks::SetBeendeSession([this](const QString& t, const QString& x, bool) {
      std::lock_guard g(lock_);
      enden += t + " / " + x + "\n";
      ++session_enden;
    });
    CQZDispatcher::Instance().SetEndeWartezeit(0);
    CQZDispatcher::Instance().Registriere(QStringLiteral("SET_SETTINGS"), [this](const QStringList& a,
                                                                                IQZSendeVorgang*) {
      if (a.value(0) == QLatin1String("QZ_SESSION_ID")) SetSessionID(a.value(1));
      if (a.value(0) == QLatin1String("TCP_RECONNECT") && a.value(1) == QLatin1String("AKTIV"))
        client->SetReconnect(a.value(3));
      return QStringLiteral("OK");
    });
    client = std::make_unique<CTCP_vindra_Client>();
  }

 public:
  ~CSessionBench() {
    beenden = true;
    client.reset();
    if (server_) server_->Stop();
    CQZDispatcher::Instance().Entferne(QStringLiteral("SET_SETTINGS"));
    QZMain_Callbacks::Clear();
  }

  // Serves the main thread's hand-overs until `fertig` or the limit.
  static bool Warten(const std::function<bool()>& fertig, int limit_ms) {
    QElapsedTimer t;
    t.start();
    while (!fertig()) {
      if (t.elapsed() > limit_ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::usleep(200);
    }
    return true;
  }

  bool Starten() {
    client->Start();
    const IQZTask t = client->StartTask();
    if (!Warten([&] { return !QZTask_IstAktiv(t); }, 30000)) return false;
    client->PingTimer().Stop();
    return session_enden == 0;
  }

  // One operation in a pool task; its result, or -1 when it did not end in time.
  int Senden(const QString& daten, int limit_ms = 600000,
             CTCP_vindra_Send_Typ typ = CTCP_vindra_Send_Typ::tstOCDaten) {
    auto r = std::make_shared<std::atomic<int>>(-1);
    IQZTask t;
    QZTask_NeuerTask(t, QStringLiteral("Bench.Senden"), [this, daten, typ, r] {
      CTCP_vindra_SendeVorgang op(*client, daten, typ, true);
      *r = op.Ergebnis() ? 1 : 0;
    });
    if (!Warten([&] { return !QZTask_IstAktiv(t); }, limit_ms)) return -1;
    return r->load();
  }

  const QString& Temp() const { return temp_; }
  QString Enden() {
    std::lock_guard g(lock_);
    return enden;
  }

  std::unique_ptr<CTCP_vindra_Client> client;
  std::atomic<bool> beenden{false};
  std::atomic<int> session_enden{0};

 private:
  QTemporaryDir tmp_;
  QString temp_;
  std::unique_ptr<vsrv::CServer> server_;
  std::mutex lock_;
  QString enden;
};

// The server's first steps on a connection: the cluster selection answered
// "stay". False when the client sent something else.
inline bool SessionBench_ClusterBleiben(vsrv::CChannel& ch) {
  std::string m;
  if (ch.ReadMessage(m, 10000) != vsrv::ReadStatus::Ok) return false;
  const auto f = vsrv::SplitList(m);
  if (f.size() < 4 || f[0] != "CL_SEL") return false;
  return ch.SendRaw(vsrv::ClusterAnswer(f[2], std::stol(f[3])));
}
