#pragma once
// Raw network baselines on loopback that other benchmarks compare against:
// a TLS (or plain) server in this process that echoes or swallows, and the
// client-side loops for a ping-pong round trip and a one-way stream, all on
// our own CNetSocket. Usage:
//   CNetBaseline base;                       // server with a fresh certificate
//   auto s = base.Verbinden(CNetBaseline::kEcho);
//   CNetBaseline::PingPong(*s, nachricht);   // one round trip
//   auto t = base.Verbinden(CNetBaseline::kSenke);
//   CNetBaseline::Strom(*t, 100 << 20, 64 << 10);  // bytes until acknowledged
#include <QByteArray>
#include <QString>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "../../tests/support/tls_test_server.h"
#include "peer/tls_identity.h"
#include "platform/net/socket.h"

class CNetBaseline {
 public:
  static constexpr char kEcho = 'E';   // sends back whatever arrives
  static constexpr char kSenke = 'S';  // reads an 8-byte length, that many bytes, answers 1 byte

  explicit CNetBaseline(bool tls = true)
      : id_(vsrv::CTlsIdentity::Generate()),
        server_(id_.Cert(), id_.Key(), Optionen(tls),
                [](CTestTlsServer::Verbindung& v) { Bedienen(v); }),
        tls_(tls) {
    if (!server_.Ok()) throw std::runtime_error("baseline server did not start");
  }

  // A connected client (TLS with the server's pin) in the given mode.
  std::unique_ptr<CNetSocket> Verbinden(char modus) {
    auto s = std::make_unique<CNetSocket>();
    s->Connect(QStringLiteral("127.0.0.1"), server_.Port(), CNetIpVersion::ipv4, 5000);
    if (tls_) {
      RNetTlsOptions o;
      o.host = QStringLiteral("localhost");
      o.pins = {QString::fromStdString(id_.Fingerprint())};
      s->StartTls(o, 5000);
    }
    s->Write(QByteArray(1, modus), 5000);
    return s;
  }

  // Writes the message and reads the same number of bytes back.
  static void PingPong(CNetSocket& s, const QByteArray& nachricht) {
    s.Write(nachricht, 5000);
    s.ReadExact(static_cast<int>(nachricht.size()), 5000);
  }

  // Sends `gesamt` bytes in blocks of `block` and waits for the server's
  // acknowledgement that it read them all.
  static void Strom(CNetSocket& s, qint64 gesamt, int block) {
    QByteArray laenge(8, '\0');
    std::memcpy(laenge.data(), &gesamt, 8);
    s.Write(laenge, 5000);
    const QByteArray daten(block, 'x');
    for (qint64 rest = gesamt; rest > 0; rest -= block)
      s.Write(rest >= block ? daten : daten.left(static_cast<int>(rest)), 30000);
    s.ReadExact(1, 30000);
  }

 private:
  static CTestTlsServer::Optionen Optionen(bool tls) {
    CTestTlsServer::Optionen o;
    o.tls = tls;
    o.recv_timeout_ms = 60000;
    return o;
  }

  static void Bedienen(CTestTlsServer::Verbindung& v) {
    char modus;
    if (v.Lesen(&modus, 1) != 1) return;
    static thread_local char buf[65536];
    if (modus == kEcho) {
      long n;
      while ((n = v.Lesen(buf, sizeof buf)) > 0)
        if (!v.Schreiben(buf, static_cast<size_t>(n))) return;
      return;
    }
    for (;;) {
      qint64 gesamt = 0;
      char* p = reinterpret_cast<char*>(&gesamt);
      for (size_t got = 0; got < 8;) {
        const long n = v.Lesen(p + got, 8 - got);
        if (n <= 0) return;
        got += static_cast<size_t>(n);
      }
      while (gesamt > 0) {
        const long n = v.Lesen(buf, static_cast<size_t>(std::min<qint64>(gesamt, sizeof buf)));
        if (n <= 0) return;
        gesamt -= n;
      }
      if (!v.Schreiben("!", 1)) return;
    }
  }

  vsrv::CTlsIdentity id_;
  CTestTlsServer server_;
  bool tls_;
};
