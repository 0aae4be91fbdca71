// End-to-end figures of the session client against the reference server
// over TLS on loopback, each as a ratio to a raw TLS baseline measured in the
// same run (support/net_baseline.h):
//   - a server function call answered by the client (FUNK -> answer), per
//     call, against a raw ping-pong of the same sizes;
//   - a 100 MB FILESEND download and upload, file bytes per second, against
//     a raw one-way TLS stream (also given after Base64's 4/3).
// Each once against a lean peer (the protocol steps only, so the client's own
// cost shows) and once against the reference server (which records every
// byte and decodes uploads on its side); the file figures once more against
// the lean peer through the program's own FILE_DOWNLOAD / FILE_UPLOAD
// commands (path checks, the file moved into place, mode set).
// Usage: bench_session [megabytes=100] [calls=5000]
#include "commands/lokale_befehle.h"
#include "net_baseline.h"
#include "peer/tls_identity.h"
#include "session_setup.h"

#include <QElapsedTimer>

#include <cstdio>
#include <random>
#include <vector>

namespace {

const std::string F = "\x02";

struct Server {
  int calls = 5000;
  std::vector<std::string> download;  // the stream pieces, made before the clock runs
  std::string hochgeladen;

  void operator()(std::shared_ptr<vsrv::CPeerConnection> c) {
    vsrv::CChannel ch(std::move(c));
    if (!SessionBench_ClusterBleiben(ch)) return;
    vsrv::CExchange ex(ch, 120000);
    std::string m;
    while (ch.ReadMessage(m, -1) == vsrv::ReadStatus::Ok) {
      if (m == "OC" + F + "calls" + F) {
        for (int i = 0; i < calls; ++i)
          if (!ex.Call("SET_SETTINGS", {"BENCH", "1"}).ok) return;
      } else if (m == "OC" + F + "down" + F) {
        for (const std::string& p : download)
          if (!ch.Send(p)) return;
        if (!ex.Call("FILE_DOWNLOAD", {"ziel.bin", "FILESTREAM"}).ok) return;
      } else if (m == "OC" + F + "up" + F) {
        hochgeladen = ex.Upload("quelle.bin").upload;
      } else if (m == "RELEASE") {
        return;
      }
      ex.End();
    }
  }
};

// A lean peer on the raw TLS test server: the same protocol steps without
// the reference server's recording and decoding, so that the figures show
// the client's own cost.
struct LeanPeer {
  int calls = 5000;
  std::string download;  // the whole stream, message ends included
  std::atomic<qint64> upload_bytes{0};
  std::string ziel = "ziel.bin", quelle = "quelle.bin";  // FILE_DOWNLOAD target, FILE_UPLOAD source

  static bool Nachricht(CTestTlsServer::Verbindung& v, std::string& buf, std::size_t& pos, std::size_t& scan,
                        std::string& m) {
    static thread_local char tmp[65536];
    for (;;) {
      const std::size_t e = buf.find('\x01', std::max(pos, scan));
      if (e != std::string::npos) {
        m.assign(buf, pos, e - pos);
        pos = scan = e + 1;
        if (pos > (1u << 20)) {
          buf.erase(0, pos);
          pos = scan = 0;
        }
        return true;
      }
      scan = buf.size();
      const long n = v.Lesen(tmp, sizeof tmp);
      if (n <= 0) return false;
      buf.append(tmp, static_cast<std::size_t>(n));
    }
  }

  void Bedienen(CTestTlsServer::Verbindung& v) {
    std::string buf, m;
    std::size_t pos = 0, scan = 0;
    if (!Nachricht(v, buf, pos, scan, m)) return;
    const auto f = vsrv::SplitList(m);
    if (f.size() < 4 || !v.Schreiben(vsrv::ClusterAnswer(f[2], std::stol(f[3])))) return;
    const std::string ende = vsrv::EndExchange() + "\x01";
    while (Nachricht(v, buf, pos, scan, m)) {
      if (m == "OC" + F + "calls" + F) {
        const std::string call = vsrv::FunkCall("SET_SETTINGS", "BENCH\x03" "1\x03") + "\x01";
        for (int i = 0; i < calls; ++i)
          if (!v.Schreiben(call) || !Nachricht(v, buf, pos, scan, m)) return;
      } else if (m == "OC" + F + "down" + F) {
        for (std::size_t p = 0; p < download.size(); p += 65536)
          if (!v.Schreiben(download.data() + p, std::min<std::size_t>(65536, download.size() - p))) return;
        if (!v.Schreiben(vsrv::FunkCall("FILE_DOWNLOAD", ziel + "\x03" "FILESTREAM\x03") + "\x01") ||
            !Nachricht(v, buf, pos, scan, m))
          return;
      } else if (m == "OC" + F + "up" + F) {
        if (!v.Schreiben(vsrv::FunkCall("FILE_UPLOAD", quelle + "\x03") + "\x01")) return;
        qint64 n = 0;
        while (Nachricht(v, buf, pos, scan, m) && m.rfind("FUNK", 0) != 0)
          if (m.rfind("FILESEND_DATEN:", 0) == 0) {
            qint64 k = static_cast<qint64>(m.size() - 15) / 4 * 3;
            if (m.size() > 15 && m.back() == '=') --k;
            if (m.size() > 16 && m[m.size() - 2] == '=') --k;
            n += k;
          }
        upload_bytes = n;
      } else if (m == "RELEASE") {
        return;
      }
      if (!v.Schreiben(ende)) return;
    }
  }
};

double Sekunden(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

struct Basis {
  double s_pingpong = 0;
  double rate = 0;
};

Basis BasisMessen(CNetBaseline& base, int calls, qint64 bytes) {
  Basis b;
  QElapsedTimer t;
  {
    // The call "FUNK\x02SET_SETTINGS\x02BENCH\x031\x03\x02" + end is 29
    // bytes, the answer "FUNK\x02SET_SETTINGS\x02OK\x02" + end 22.
    auto s = base.Verbinden(CNetBaseline::kEcho);
    const QByteArray nachricht(29, 'p');
    for (int i = 0; i < 200; ++i) CNetBaseline::PingPong(*s, nachricht);
    t.start();
    for (int i = 0; i < calls; ++i) CNetBaseline::PingPong(*s, nachricht);
    b.s_pingpong = Sekunden(t) / calls;
  }
  {
    auto s = base.Verbinden(CNetBaseline::kSenke);
    CNetBaseline::Strom(*s, 10 * 1000 * 1000, 64 * 1024);
    t.restart();
    CNetBaseline::Strom(*s, bytes, 64 * 1024);
    b.rate = bytes / Sekunden(t);
  }
  std::printf("raw TLS: ping-pong %.1f us, stream %.1f MB/s\n", b.s_pingpong * 1e6, b.rate / 1e6);
  return b;
}

void HandlerRegistrieren(const QString& temp) {
  CQZDispatcher::Instance().Registriere(QStringLiteral("FILE_DOWNLOAD"), [](const QStringList&,
                                                                            IQZSendeVorgang* v) {
    auto* op = dynamic_cast<CTCP_vindra_SendeVorgang*>(v);
    return op && !op->StreamDatei().isEmpty() ? QStringLiteral("OK") : QStringLiteral("!FEHLER!");
  });
  CQZDispatcher::Instance().Registriere(QStringLiteral("FILE_UPLOAD"), [temp](const QStringList& a,
                                                                              IQZSendeVorgang* v) {
    auto* op = dynamic_cast<CTCP_vindra_SendeVorgang*>(v);
    auto f = std::make_unique<QFile>(temp + a.value(0));
    if (!op || !f->open(QIODevice::ReadOnly)) return QStringLiteral("!FEHLER!");
    op->SetStreamData(CTCP_vindra_FileStream_Typ::tfstUpload, std::move(f), QString());
    return QStringLiteral("FILESTREAM");
  });
}

// Calls, one download and one upload over the session; `download` prepares
// the peer's stream in blocks of the given size. With `befehle` the
// program's own file commands answer instead of the bare handlers above.
// Returns whether all passed.
bool SessionMessen(const char* name, CSessionBench& b, const Basis& basis, int calls, qint64 bytes,
                   const std::string& inhalt, const std::function<void(std::size_t)>& download,
                   const std::function<bool()>& upload_gleich, bool befehle = false) {
  std::unique_ptr<CQZLokaleBefehle> lokale;
  if (befehle) {
    lokale = std::make_unique<CQZLokaleBefehle>(RQZLokaleZiele{});
    lokale->Registrieren();
  } else {
    HandlerRegistrieren(b.Temp());
  }
  if (!b.Starten()) {
    std::fprintf(stderr, "%s: session start failed: %s\n", name, qPrintable(b.Enden()));
    return false;
  }
  const QString oc_calls = QStringLiteral("OC\x02" "calls\x02");
  b.Senden(oc_calls);  // warm-up
  QElapsedTimer t;
  t.start();
  bool ok = b.Senden(oc_calls) == 1;
  const double s_call = Sekunden(t) / calls;
  std::printf("%s: call round trip %.1f us  ratio to raw ping-pong %.2f (goal <= 4)%s\n", name, s_call * 1e6,
              s_call / basis.s_pingpong, ok ? "" : " FAILED");

  for (std::size_t block : {std::size_t(8192), std::size_t(65536)}) {
    download(block);
    t.restart();
    const int r = b.Senden(QStringLiteral("OC\x02" "down\x02"));
    const double rate = bytes / Sekunden(t);
    // The commands put the file in place; the bare handler leaves it.
    const bool da = !befehle || QFileInfo(b.Temp() + "ziel.bin").size() == bytes;
    ok = ok && r == 1 && da;
    QDir(b.Temp()).removeRecursively();
    QDir().mkpath(b.Temp());
    std::printf("%s: download %lld MB in %zu-byte blocks %.1f MB/s  ratio %.2f, with Base64's 4/3 %.2f (goal >= 0.5)%s\n",
                name, static_cast<long long>(bytes / 1000000), block, rate / 1e6, rate / basis.rate,
                rate * 4 / 3 / basis.rate, r == 1 && da ? "" : " FAILED");
  }
  download(0);
  {
    QFile q(b.Temp() + "quelle.bin");
    q.open(QIODevice::WriteOnly);
    q.write(inhalt.data(), qsizetype(inhalt.size()));
  }
  t.restart();
  const int r = b.Senden(QStringLiteral("OC\x02" "up\x02"));
  const double rate = bytes / Sekunden(t);
  const bool gleich = upload_gleich();
  ok = ok && r == 1 && gleich;
  std::printf("%s: upload %lld MB %.1f MB/s  ratio %.2f, with Base64's 4/3 %.2f (goal >= 0.5)%s\n", name,
              static_cast<long long>(bytes / 1000000), rate / 1e6, rate / basis.rate, rate * 4 / 3 / basis.rate,
              r == 1 && gleich ? "" : " FAILED");
  if (!befehle) {
    CQZDispatcher::Instance().Entferne(QStringLiteral("FILE_DOWNLOAD"));
    CQZDispatcher::Instance().Entferne(QStringLiteral("FILE_UPLOAD"));
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qint64 mb = argc > 1 ? std::atoll(argv[1]) : 100;
  const int calls = argc > 2 ? std::atoi(argv[2]) : 5000;
  const qint64 bytes = mb * 1000 * 1000;

  std::string inhalt(static_cast<std::size_t>(bytes), '\0');
  std::mt19937_64 g(5);
  for (std::size_t i = 0; i + 8 <= inhalt.size(); i += 8) {
    const uint64_t v = g();
    std::memcpy(&inhalt[i], &v, 8);
  }

  CNetBaseline base(true);
  const Basis basis = BasisMessen(base, calls, bytes);
  bool ok = true;

  {
    // The lean peer on the baseline's kind of server.
    vsrv::CTlsIdentity id = vsrv::CTlsIdentity::Generate();
    auto peer = std::make_shared<LeanPeer>();
    peer->calls = calls;
    CTestTlsServer::Optionen o;
    o.recv_timeout_ms = 120000;
    CTestTlsServer server(id.Cert(), id.Key(), o, [peer](CTestTlsServer::Verbindung& v) { peer->Bedienen(v); });
    CSessionBench b(server.Port(), id.Fingerprint());
    ok = SessionMessen(
             "lean peer", b, basis, calls, bytes, inhalt,
             [&](std::size_t block) {
               peer->download.clear();
               if (block == 0) return;
               for (const std::string& p : vsrv::DownloadStream(inhalt, block)) peer->download += p + "\x01";
             },
             [&] { return peer->upload_bytes == bytes; }) &&
         ok;
  }
  {
    // The same peer, answered by the program's file commands.
    vsrv::CTlsIdentity id = vsrv::CTlsIdentity::Generate();
    auto peer = std::make_shared<LeanPeer>();
    peer->calls = calls;
    peer->ziel = "*Temp*/ziel.bin";
    peer->quelle = "*Temp*/quelle.bin";
    CTestTlsServer::Optionen o;
    o.recv_timeout_ms = 120000;
    CTestTlsServer server(id.Cert(), id.Key(), o, [peer](CTestTlsServer::Verbindung& v) { peer->Bedienen(v); });
    CSessionBench b(server.Port(), id.Fingerprint());
    ok = SessionMessen(
             "lean peer, file commands", b, basis, calls, bytes, inhalt,
             [&](std::size_t block) {
               peer->download.clear();
               if (block == 0) return;
               for (const std::string& p : vsrv::DownloadStream(inhalt, block)) peer->download += p + "\x01";
             },
             [&] { return peer->upload_bytes == bytes; }, true) &&
         ok;
  }
  {
    auto server = std::make_shared<Server>();
    server->calls = calls;
    CSessionBench b([server](std::shared_ptr<vsrv::CPeerConnection> c) { (*server)(std::move(c)); });
    ok = SessionMessen(
             "reference server", b, basis, calls, bytes, inhalt,
             [&](std::size_t block) {
               server->download.clear();
               if (block != 0) server->download = vsrv::DownloadStream(inhalt, block);
             },
             [&] { return server->hochgeladen == inhalt; }) &&
         ok;
  }
  return ok ? 0 : 1;
}
