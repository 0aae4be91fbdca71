// A received file reaches its FILE_DOWNLOAD whatever comes between: the
// session against the reference server over TLS, with the stream as the
// first message of an exchange, after other calls, with a call between the
// stream and its FILE_DOWNLOAD, and across a nested exchange (a box whose
// handler sends an event of its own, answered inside the box's call).
#include "session_umgebung.h"

#include "commands/lokale_befehle.h"

#include <random>

namespace {

// One step of the server's side of an exchange.
struct Schritt {
  enum Art { Strom, Laden, Aufruf, Verschachtelt } art;
  std::string name;             // Strom/Laden: the file; Verschachtelt: the inner event
  std::vector<Schritt> innen;   // Verschachtelt: the inner exchange
};
Schritt Strom(const std::string& n) { return {Schritt::Strom, n, {}}; }
Schritt Laden(const std::string& n) { return {Schritt::Laden, n, {}}; }
Schritt Aufruf() { return {Schritt::Aufruf, "", {}}; }
Schritt Innen(const std::string& ereignis, std::vector<Schritt> s) {
  return {Schritt::Verschachtelt, ereignis, std::move(s)};
}

struct FolgeServer : SkriptServer {
  std::map<std::string, std::vector<Schritt>> ablauf;  // event -> its exchange
  std::map<std::string, std::string> inhalt;           // file -> its bytes
  std::map<std::string, std::string> antworten;        // file -> FILE_DOWNLOAD answer

  bool Austausch(vsrv::CChannel& ch, vsrv::CExchange& ex, const std::vector<Schritt>& schritte) {
    for (const Schritt& s : schritte) {
      switch (s.art) {
        case Schritt::Strom:
          for (const std::string& teil : vsrv::DownloadStream(inhalt.at(s.name), 4096))
            if (!ch.Send(teil)) return false;
          break;
        case Schritt::Laden: {
          const auto a = ex.Call("FILE_DOWNLOAD", {"*Download*/" + s.name, "FILESTREAM"});
          if (!a.ok) return false;
          std::lock_guard g(lock);
          antworten[s.name] = a.text;
          break;
        }
        case Schritt::Aufruf: {
          const auto a = ex.Call("ORDNER_PRUEFEN", {"*Download*", ""});
          if (!a.ok) return false;
          break;
        }
        case Schritt::Verschachtelt: {
          // The handler answers only after its own event's exchange.
          if (!ch.Send(vsrv::FunkCallItems("EINGABE", {s.name}))) return false;
          std::string m;
          if (ch.ReadMessage(m, 60000) != vsrv::ReadStatus::Ok || m != "OC" + F + s.name + F) {
            Fehler("expected the inner event " + s.name + ", got " + vsrv::Printable(m));
            return false;
          }
          if (!Austausch(ch, ex, s.innen) || !ex.End()) return false;
          if (ch.ReadMessage(m, 60000) != vsrv::ReadStatus::Ok || m != "FUNK" + F + "EINGABE" + F + "OK" + F) {
            Fehler("expected the nested call's answer, got " + vsrv::Printable(m));
            return false;
          }
          break;
        }
      }
    }
    return true;
  }

  void operator()(std::shared_ptr<vsrv::CPeerConnection> c) {
    Sitzung(std::move(c), 60000, [this](vsrv::CChannel& ch, vsrv::CExchange& ex, const std::string& m) {
      const auto it = m.rfind("OC" + F, 0) == 0 ? ablauf.find(m.substr(3, m.size() - 4)) : ablauf.end();
      if (it == ablauf.end()) {
        Fehler("unexpected " + vsrv::Printable(m));
        return false;
      }
      if (!Austausch(ch, ex, it->second) || !ex.End()) {
        Fehler("exchange " + it->first + " broke off");
        return false;
      }
      return true;
    });
  }
};

TEST(DateiFolgeE2E, EveryReceivedFileReachesItsDownloadInOneExchangeAndInNestedOnes) {
  SessionUmgebung u;
  const QString downloads = u.DownloadOrdner();

  auto server = std::make_shared<FolgeServer>();
  server->ablauf = {
      // The event's own operation reads the stream.
      {"erst", {Strom("e1"), Laden("e1")}},
      // Answer operations read them; the one that got s1 is gone when s2 comes.
      {"spaeter", {Aufruf(), Strom("s1"), Laden("s1"), Strom("s2"), Laden("s2"), Aufruf()}},
      // A call between the stream and its FILE_DOWNLOAD.
      {"dazwischen", {Strom("d1"), Aufruf(), Aufruf(), Laden("d1")}},
      // Files of the outer exchange before and after a nested one with its own.
      {"aussen_innen", {Strom("a1"), Laden("a1"), Innen("i1", {Strom("a2"), Laden("a2")}), Strom("a3"), Laden("a3")}},
      // The outer file waits across the nested exchange, whose file is another.
      {"ueber_innen", {Strom("u1"), Innen("i2", {Aufruf(), Strom("u2"), Laden("u2")}), Laden("u1")}},
      // A file nobody asks for does not stay behind.
      {"verwaist", {Strom("v1"), Aufruf()}},
  };
  std::mt19937 zufall(23);
  for (const char* n : {"e1", "s1", "s2", "d1", "a1", "a2", "a3", "u1", "u2", "v1"}) {
    std::string& s = server->inhalt[n];
    s.resize(20000 + zufall() % 20000);
    for (char& c : s) c = static_cast<char>(zufall());
  }
  u.Server().SetHandler([server](std::shared_ptr<vsrv::CPeerConnection> c) { (*server)(std::move(c)); });
  CQZLokaleBefehle befehle(RQZLokaleZiele{});
  befehle.Registrieren();
  CQZDispatcher::Instance().Registriere(QStringLiteral("EINGABE"), [&u](const QStringList& a, IQZSendeVorgang*) {
    CTCP_vindra_SendeVorgang op(u.Client(), "OC" + QF(F.c_str()) + a.value(0) + QF(F.c_str()),
                                CTCP_vindra_Send_Typ::tstOCDaten, true);
    return op.Ergebnis() ? QStringLiteral("OK") : QStringLiteral("!FEHLER!");
  });

  ASSERT_TRUE(u.Starten());
  u.Client().PingTimer().Stop();
  for (const auto& [ereignis, schritte] : server->ablauf) {
    SCOPED_TRACE(ereignis);
    EXPECT_TRUE(u.Senden(QStringLiteral("OC\x02") + QString::fromStdString(ereignis) + QStringLiteral("\x02")));
    // Nothing of a stream stays in the temporary folder after its exchange.
    EXPECT_TRUE(QDir(u.Temp()).entryList(QDir::Files).isEmpty()) << QDir(u.Temp()).entryList(QDir::Files).join(' ').toStdString();
  }
  CQZDispatcher::Instance().Entferne(QStringLiteral("EINGABE"));

  std::lock_guard g(server->lock);
  EXPECT_EQ(server->fehlertext, "");
  for (const auto& [datei, bytes] : server->inhalt) {
    SCOPED_TRACE(datei);
    if (datei == "v1") {
      EXPECT_FALSE(QFile::exists(downloads + "v1"));
      continue;
    }
    EXPECT_EQ(server->antworten[datei], "OK");
    QFile f(downloads + QString::fromStdString(datei));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().toStdString() == bytes);
  }
  EXPECT_TRUE(u.Enden().empty());
}

}  // namespace
