// The connection against the reference server on loopback, each against a
// raw baseline measured in the same run:
//   BM_RawConnect                 TCP connect + TLS handshake (pinned) + close, CNetSocket
//   BM_ClientConnectDirect        ClientVerbinden to the assigned node + ClientTrennen
//   BM_ClientConnectClusterStay   first connect with cluster selection ("stay"); the answer
//                                 ends after the protocol's second of silence
//   BM_RawPingPong/64, BM_ClientPingPong/64   one round trip of 64 bytes
// Ratios to report: Direct / RawConnect, ClientPingPong / RawPingPong.
#include <benchmark/benchmark.h>

#include "comm/tcp_client.h"
#include "peer/server.h"
#include "platform/net/socket.h"
#include "runtime/main_callbacks.h"
#include "services/ini_settings.h"
#include "services/installation.h"
#include "services/work_dirs.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// Answers a cluster selection with "stay", echoes everything else.
void Bedienen(std::shared_ptr<vsrv::CPeerConnection> c) {
  // The loop serves requests until ReadSome returns anything other than Data, and the handler then
  // returns. Any other data is echoed back unchanged, which both ping-pong benchmarks depend on.
  std::string buf;
  while (c->ReadSome(buf, 60000) == vsrv::CPeerConnection::ReadResult::Data) {
    // rfind with position 0 is a prefix test: it matches only when buf starts with "CL_SEL".
    if (buf.rfind("CL_SEL", 0) == 0) {
      // A selection that does not yet end in '\x01' skips the buf.clear() below, so the partial
      // request stays in buf for the next read.
      if (buf.back() != '\x01') continue;
      std::vector<std::string> f;
      std::size_t start = 0;
      // Only text that ends in '\x02' becomes a field; the trailing '\x01' is dropped. For
      // example, "CL_SEL\x02a\x02b\x02c\x02\x01" gives f = {"CL_SEL","a","b","c"}, and the answer
      // is "CL_CONN\x02b\x02c\x02".
      for (std::size_t i = 0; i < buf.size(); ++i)
        if (buf[i] == '\x02') {
          f.push_back(buf.substr(start, i - start));
          start = i + 1;
        }
      // Fewer than four fields, or a failed write, ends the handler.
      if (f.size() < 4 || !c->WriteAll("CL_CONN\x02" + f[2] + "\x02" + f[3] + "\x02")) return;
    } else if (!c->WriteAll(buf)) {
      return;
    }
    // buf is cleared only after a complete request has been answered or echoed.
    buf.clear();
  }
}

// Holds one loopback server, plus the ini entries that point the client at that server's ports and
// certificate.
struct Umgebung {
  QTemporaryDir tmp;
  std::unique_ptr<vsrv::CServer> server;

  Umgebung() {
    // Home and program directory both point at the temporary directory, so the ini writes below
    // land there.
    QZWorkDirs::SetHome(tmp.path());
    QZWorkDirs::SetProgramDir(tmp.path());
    QZMain_Callbacks::SetBeenden([] { return false; });
    vsrv::CServerConfig config;
    // Every one of the kPortCount session ports is requested as 0, and the real numbers are read
    // back from SessionPorts() after Start.
    config.session_ports.assign(vsrv::kPortCount, 0);
    config.notif_ports.clear();
    server = std::make_unique<vsrv::CServer>(config, vsrv::CTlsIdentity::Generate());
    std::string fehler;
    // If Start fails, the exception leaves the first benchmark that calls U().
    if (!server->Start(&fehler)) throw std::runtime_error(fehler);
    server->SetHandler(Bedienen);
    QStringList ports;
    // The ports are joined with ';' in the order SessionPorts() returns them.
    for (uint16_t p : server->SessionPorts()) ports << QString::number(p);
    const QString datei = QStringLiteral("vindra");
    const QString sektion = QStringLiteral("Installation");
    // The generated identity's fingerprint is stored as CertPins, so the client's pinned TLS check
    // matches this server.
    IniFileWrite(datei, sektion, QStringLiteral("CertPins"),
                 QString::fromStdString(server->Fingerprint()), kIniModusLokal);
    IniFileWrite(datei, sektion, QStringLiteral("SessionPorts"), ports.join(u';'), kIniModusLokal);
    // Reloads the installation so that the values written just above are the ones in use.
    CQZInstallation::Instance().Neu_Laden();
  }

  std::unique_ptr<CTCP_Client> Client() {
    auto c = std::make_unique<CTCP_Client>(QStringLiteral("vindra"));
    c->ConnectSSL = true;
    return c;
  }

  std::unique_ptr<CNetSocket> Raw() {
    auto s = std::make_unique<CNetSocket>();
    // Raw sockets always use SessionPort(3), with 5000 as the timeout for both the connect and the
    // handshake.
    s->Connect(QStringLiteral("localhost"), server->SessionPort(3), CNetIpVersion::ipv4, 5000);
    RNetTlsOptions o;
    o.host = QStringLiteral("localhost");
    o.pins = {QString::fromStdString(server->Fingerprint())};
    s->StartTls(o, 5000);
    return s;
  }
};

// The function-local static is built on the first call, so the server starts inside whichever
// benchmark runs first and lives until the program exits.
Umgebung& U() {
  static Umgebung u;
  return u;
}

void BM_RawConnect(benchmark::State& state) {
  // The temporary socket is closed and destroyed within each iteration, so every iteration pays
  // for a full connect and handshake.
  for (auto _ : state) U().Raw()->Close();
}
BENCHMARK(BM_RawConnect)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ClientConnectDirect(benchmark::State& state) {
  // One client object is reused across all iterations.
  auto c = U().Client();
  c->SetClusterSelect(false);  // the node is known: no selection
  for (auto _ : state) {
    // SkipWithError does not leave the iteration: ClientTrennen still runs, and the loop stops at
    // its next check.
    if (c->ClientVerbinden(false, 5) != QLatin1String("OK")) state.SkipWithError("connect failed");
    c->ClientTrennen();
  }
}
BENCHMARK(BM_ClientConnectDirect)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ClientConnectClusterStay(benchmark::State& state) {
  auto c = U().Client();
  for (auto _ : state) {
    // The reset comes before every connect, and cluster selection is left at the client's default
    // here.
    c->ClientReset();
    if (c->ClientVerbinden(false, 5) != QLatin1String("OK")) state.SkipWithError("connect failed");
    c->ClientTrennen();
  }
}
BENCHMARK(BM_ClientConnectClusterStay)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RawPingPong(benchmark::State& state) {
  // One connection is opened before timing starts and reused for every round trip.
  auto s = U().Raw();
  const QByteArray nachricht(int(state.range(0)), 'p');
  for (auto _ : state) {
    s->Write(nachricht, 5000);
    // ReadExact waits until all 64 echoed bytes have arrived.
    s->ReadExact(int(nachricht.size()), 5000);
  }
}
BENCHMARK(BM_RawPingPong)->Arg(64)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ClientPingPong(benchmark::State& state) {
  auto c = U().Client();
  c->SetClusterSelect(false);
  // The connect happens once, outside the timed loop.
  if (c->ClientVerbinden(false, 5) != QLatin1String("OK")) state.SkipWithError("connect failed");
  const QByteArray nachricht(int(state.range(0)), 'p');
  for (auto _ : state) {
    c->WriteBytes(nachricht);
    // ReadSome may return fewer bytes than asked, so the loop asks only for the remainder, for
    // example 40 bytes and then 24.
    for (int n = 0; n < nachricht.size();) n += int(c->ReadSome(int(nachricht.size()) - n, 5000).size());
  }
  c->ClientTrennen();
}
BENCHMARK(BM_ClientPingPong)->Arg(64)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
