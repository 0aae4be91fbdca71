#pragma once
// A session client against the reference server on loopback: a temporary
// home and program folder whose installation values point at the server's
// free ports and pin its certificate, the main-form slots captured (a
// session end sets "program ending", as the main form does), and simple
// settings handlers in the dispatcher.
#include "comm/dispatcher.h"
#include "comm/tcp_client.h"
#include "comm/tcp_nachricht.h"
#include "comm/tcp_vindra_client.h"
#include "comm/tcp_vindra_pingtimer.h"
#include "comm/tcp_vindra_sendevorgang.h"
#include "peer/channel.h"
#include "peer/scenario.h"
#include "peer/server.h"
#include "peer/wire.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/file_paths.h"
#include "services/installation.h"
#include "services/work_dirs.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One byte per character, both ways.
inline std::string B(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (QChar c : text) out += static_cast<char>(c.unicode() & 0xFF);
  return out;
}
inline QString Q(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }

struct RSessionEnde {
  QString titel, text;
  bool restart = false;
};

class SessionUmgebung {
 public:
  SessionUmgebung() {
    EXPECT_TRUE(tmp_.isValid());
    home_ = tmp_.filePath(QStringLiteral("home"));
    prog_ = tmp_.filePath(QStringLiteral("prog"));
    temp_ = home_ + "/tmp/";
    QDir().mkpath(temp_);
    QDir().mkpath(prog_);
    alte_home_ = QZWorkDirs::Home();
    alter_prog_ = QZWorkDirs::ProgramDir();
    QZWorkDirs::SetHome(home_);
    QZWorkDirs::SetProgramDir(prog_);
    RQZDateiPfade p = QZDateiPfade();
    alte_pfade_ = p;
    p.home = home_ + "/";
    p.tmp = temp_;
    QZDateiPfade_Setzen(p);

    vsrv::CServerConfig config;
    config.session_ports.assign(vsrv::kPortCount, 0);
    config.notif_ports.clear();
    server_ = std::make_unique<vsrv::CServer>(config, vsrv::CTlsIdentity::Generate());
    std::string fehler;
    EXPECT_TRUE(server_->Start(&fehler)) << fehler;

    QStringList ports;
    for (uint16_t port : server_->SessionPorts()) ports << QString::number(port);
    QFile ini(prog_ + "/vindra.ini");
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Installation]\n"
               "Host=127.0.0.1\n"
               "HostIPv4=127.0.0.1\n"
               "EntryIPs=127.0.0.1;127.0.0.1\n"
               "NodeIPs=127.0.0.1;127.0.0.1;127.0.0.1;127.0.0.1\n"
               "SessionPorts=" +
               ports.join(u';') +
               "\n"
               "CertPins=" +
               QString::fromStdString(server_->Fingerprint()) + "\n")
                  .toUtf8());
    ini.close();
    CQZInstallation::Instance().Neu_Laden();

    QZMain_Callbacks::SetBeenden([this] { return beenden_.load(); });
    QZMain_Callbacks::SetBeendeSession([this](const QString& t, const QString& x, bool r) {
      std::lock_guard g(lock_);
      enden_.push_back({t, x, r});
      beenden_ = true;
    });
    QZMain_Callbacks::SetStatus([this](const QString& s, const QString&) {
      std::lock_guard g(lock_);
      status_ << s;
    });
    CQZDispatcher::Instance().SetEndeWartezeit(0);
    RegistriereHandler();
    SetSessionID(QString());
  }

  ~SessionUmgebung() {
    beenden_ = true;
    client_.reset();
    for (const char* n : {"SET_SETTINGS", "GET_SETTINGS", "FILE_DOWNLOAD", "FILE_UPLOAD"})
      CQZDispatcher::Instance().Entferne(QLatin1String(n));
    CQZDispatcher::Instance().SetEndeWartezeit(100);
    server_->Stop();
    QZMain_Callbacks::Clear();
    QZWorkDirs::SetHome(alte_home_);
    QZWorkDirs::SetProgramDir(alter_prog_);
    QZDateiPfade_Setzen(alte_pfade_);
    CQZInstallation::Instance().Neu_Laden();
  }

  // SET_SETTINGS / GET_SETTINGS as far as the session needs them.
  void RegistriereHandler() {
    CQZDispatcher::Instance().Registriere(QStringLiteral("SET_SETTINGS"), [this](const QStringList& a,
                                                                                IQZSendeVorgang*) {
      const QString name = a.value(0);
      if (name == QLatin1String("QZ_SESSION_ID")) SetSessionID(a.value(1));
      if (name == QLatin1String("TCP_RECONNECT")) {
        if (a.value(1) == QLatin1String("AKTIV")) client_->SetReconnect(a.value(3));
        if (a.value(1) == QLatin1String("INAKTIV")) client_->SetReconnect(QString());
      }
      if (name == QLatin1String("QZ_SESSION_TIMEOUT")) client_->PingTimer().SetTimeout(a.value(1).toInt());
      if (name == QLatin1String("SERVER_WAIT_TIMEOUT"))
        client_->PingTimer().SetServerTimeout(a.value(1).toInt());
      std::lock_guard g(lock_);
      settings_ << a.join(u'|');
      return QStringLiteral("OK");
    });
    CQZDispatcher::Instance().Registriere(QStringLiteral("GET_SETTINGS"), [this](const QStringList& a,
                                                                                IQZSendeVorgang*) {
      if (a.value(0) == QLatin1String("RESIZE_INFOS")) {
        client_->PingTimer().SendResize(false);
        return QStringLiteral("Obj_Pro_Zeile=3") + QChar(0x8A);
      }
      if (a.value(0) == QLatin1String("SESSION_ID")) return SessionID();
      return QStringLiteral("?");
    });
  }

  // The client, created as the main form does.
  CTCP_vindra_Client& Client() {
    if (!client_) client_ = std::make_unique<CTCP_vindra_Client>();
    return *client_;
  }

  // Start and the INIT exchange; true when the start task ended without a
  // session end.
  bool Starten(int limit_ms = 20000) {
    Client().Start();
    const IQZTask t = Client().StartTask();
    if (!WaitUntil([&] { return !QZTask_IstAktiv(t); }, limit_ms)) return false;
    return Enden().empty();
  }

  // Runs `f` in a pool task (operations never run on the main thread, which
  // serves their hand-overs) and waits for it.
  bool ImTask(std::function<void()> f, int limit_ms = 60000) {
    IQZTask t;
    QZTask_NeuerTask(t, QStringLiteral("Test.ImTask"), std::move(f));
    return WaitUntil([&] { return !QZTask_IstAktiv(t); }, limit_ms);
  }

  // One operation in a task; its result.
  bool Senden(const QString& daten, CTCP_vindra_Send_Typ typ = CTCP_vindra_Send_Typ::tstOCDaten,
              int limit_ms = 60000, QString* meldung = nullptr) {
    std::atomic<int> r{-1};
    const bool fertig = ImTask(
        [&] {
          CTCP_vindra_SendeVorgang op(Client(), daten, typ, true);
          r = op.Ergebnis() ? 1 : 0;
          if (meldung) *meldung = op.FehlerMeldung();
        },
        limit_ms);
    return fertig && r == 1;
  }

  // The same, without waiting: `r` becomes 1 or 0.
  IQZTask SendenAsync(const QString& daten, std::atomic<int>& r, CTCP_vindra_Send_Typ typ = CTCP_vindra_Send_Typ::tstOCDaten) {
    IQZTask t;
    QZTask_NeuerTask(t, QStringLiteral("Test.SendenAsync"), [this, daten, typ, &r] {
      CTCP_vindra_SendeVorgang op(Client(), daten, typ, true);
      r = op.Ergebnis() ? 1 : 0;
    });
    return t;
  }

  std::vector<RSessionEnde> Enden() {
    std::lock_guard g(lock_);
    return enden_;
  }
  QStringList Settings() {
    std::lock_guard g(lock_);
    return settings_;
  }
  QStringList Status() {
    std::lock_guard g(lock_);
    return status_;
  }

  // A download folder in home, set as the work folder "*Download*" names.
  QString DownloadOrdner() {
    RQZDateiPfade p = QZDateiPfade();
    p.downloads = home_ + "/Downloads/";
    QDir().mkpath(p.downloads);
    QZDateiPfade_Setzen(p);
    return p.downloads;
  }

  vsrv::CServer& Server() { return *server_; }
  const QString& Temp() const { return temp_; }
  const QString& Home() const { return home_; }

  std::atomic<bool> beenden_{false};
  std::unique_ptr<CTCP_vindra_Client> client_;

 private:
  QTemporaryDir tmp_;
  QString home_, prog_, temp_;
  QString alte_home_, alter_prog_;
  RQZDateiPfade alte_pfade_;
  std::unique_ptr<vsrv::CServer> server_;
  std::mutex lock_;
  std::vector<RSessionEnde> enden_;
  QStringList settings_;
  QStringList status_;
};

// Field and item separators and the line mark for test texts.
inline const std::string F = "\x02";
inline const std::string I = "\x03";
inline const std::string LM = "\x8A";
inline QString QF(const char* text) { return QString::fromLatin1(text); }

// The server's half of a scripted session test: failures gathered for the
// test to report, and the cluster selection answered so that the client
// stays on this connection.
struct SkriptServer {
  std::atomic<bool> fehler{false};
  std::string fehlertext;
  std::mutex lock;

  void Fehler(const std::string& t) {
    std::lock_guard g(lock);
    fehlertext += t + "\n";
    fehler = true;
  }
  std::string Fehlertext() {
    std::lock_guard g(lock);
    return fehlertext;
  }
  bool ClusterBleiben(vsrv::CChannel& ch) {
    std::string m;
    if (ch.ReadMessage(m, 10000) != vsrv::ReadStatus::Ok) {
      Fehler("no cluster selection");
      return false;
    }
    const auto felder = vsrv::SplitList(m);
    if (felder.size() < 4) {
      Fehler("bad cluster selection: " + vsrv::Printable(m));
      return false;
    }
    return ch.SendRaw(vsrv::ClusterAnswer(felder[2], std::strtol(felder[3].c_str(), nullptr, 10)));
  }

  // One session: the cluster selection, INIT ended at once, then every other
  // message to `nachricht` (false ends the session) until "RELEASE" or the
  // line closes; any other failed read is a fault. `limit_ms` bounds each
  // read and each answer to a call.
  using Nachricht = std::function<bool(vsrv::CChannel&, vsrv::CExchange&, const std::string&)>;
  void Sitzung(std::shared_ptr<vsrv::CPeerConnection> c, int limit_ms, const Nachricht& nachricht) {
    vsrv::CChannel ch(std::move(c));
    if (!ClusterBleiben(ch)) return;
    vsrv::CExchange ex(ch, limit_ms);
    std::string m;
    for (;;) {
      const vsrv::ReadStatus st = ch.ReadMessage(m, limit_ms);
      if (st == vsrv::ReadStatus::Closed) return;
      if (st != vsrv::ReadStatus::Ok) return Fehler(std::string("read: ") + vsrv::ReadStatusText(st));
      if (m == "RELEASE") return;
      if (m == "INIT" + F + "vindra_app" + F) {
        ex.End();
      } else if (!nachricht(ch, ex, m)) {
        return;
      }
    }
  }
};


// The server's half of a session test that answers every client event
// ("OC") with one call: INIT ends at once; `aufruf` makes the call from the
// event's fields, and the answer is kept before the exchange ends (the
// client's operation returns then).
struct AufrufServer : SkriptServer {
  using Aufruf = std::function<vsrv::CExchange::Answer(vsrv::CExchange&, const std::vector<std::string>& ereignis)>;

  explicit AufrufServer(Aufruf a) : aufruf(std::move(a)) {}

  // A new one serving the sessions of `server`.
  static std::shared_ptr<AufrufServer> Bei(vsrv::CServer& server, Aufruf a) {
    auto s = std::make_shared<AufrufServer>(std::move(a));
    server.SetHandler([s](std::shared_ptr<vsrv::CPeerConnection> c) { (*s)(std::move(c)); });
    return s;
  }

  void operator()(std::shared_ptr<vsrv::CPeerConnection> c) {
    Sitzung(std::move(c), 20000, [this](vsrv::CChannel&, vsrv::CExchange& ex, const std::string& m) {
      if (m.rfind("OC" + F, 0) != 0) return true;
      const vsrv::CExchange::Answer a = aufruf(ex, vsrv::SplitList(m));
      {
        std::lock_guard g(lock);
        antworten.push_back(a.ok ? a.text : "<no answer>");
      }
      ex.End();
      return true;
    });
  }

  // The answer to the latest call.
  std::string Letzte() {
    std::lock_guard g(lock);
    return antworten.empty() ? std::string() : antworten.back();
  }

  const Aufruf aufruf;
  std::vector<std::string> antworten;  // under `lock`
};
