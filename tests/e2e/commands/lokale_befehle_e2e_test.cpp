// The local-service commands through the real session against the reference
// server over TLS: the answers the server reads on the wire, a 5 MB file down
// and up again byte for byte, and a file outside home that never leaves.
#include "session_umgebung.h"

#include "commands/befehl_notification.h"
#include "commands/lokale_befehle.h"
#include "services/file_ctrl.h"

#include <random>

namespace {

// A scripted server that, on the event "dateien", makes nine calls in one exchange. It stores
// their answers under the lock, and the test reads them after Senden returns.
struct Server : SkriptServer {
  std::string inhalt;
  std::map<std::string, vsrv::CExchange::Answer> antworten;

  void operator()(std::shared_ptr<vsrv::CPeerConnection> c) {
    // Any other message is accepted without action, so the session goes on.
    Sitzung(std::move(c), 60000, [this](vsrv::CChannel&, vsrv::CExchange& ex, const std::string& m) {
      if (m == "OC" + F + "dateien" + F) {
        std::map<std::string, vsrv::CExchange::Answer> a;
        // The order matters. The download creates bericht.bin, the listing sees it, the upload
        // reads the same bytes back, and the first delete removes the file. The second delete,
        // with NV_OK;, still answers OK, and the final listing is empty.
        a["download"] = ex.Download("*Download*/bericht.bin", inhalt);
        a["inhalt"] = ex.Call("ORDNER_INHALT", {"*Download*", ""});
        // The backslash form of the path names the same file as the download's slash form. The
        // check that the upload equals inhalt proves this.
        a["upload"] = ex.Upload("*Download*\\bericht.bin");
        // A path outside the home must be refused, with nothing uploaded.
        a["passwd"] = ex.Upload("/etc/passwd");
        a["delete"] = ex.Call("FILE_DELETE", {"*Download*/bericht.bin", ""});
        a["delete_nv"] = ex.Call("FILE_DELETE", {"*Download*/bericht.bin", "NV_OK;"});
        a["leer"] = ex.Call("ORDNER_INHALT", {"*Download*", "REKURSIV;FILEINFO;"});
        a["push"] = ex.Call("NOTIFICATION", {"PUSH", "2"});
        a["debug"] = ex.Call("DEBUG", {"ENDE"});
        ex.End();
        // The lock is needed because the test thread reads antworten once Senden returns.
        std::lock_guard g(lock);
        antworten = std::move(a);
      }
      return true;
    });
  }
};

TEST(LokaleBefehleE2E, FilesDownUpListedAndRefusedOnTheWire) {
  SessionUmgebung u;
  u.DownloadOrdner();
  auto server = std::make_shared<Server>();
  std::mt19937 zufall(5);
  // 5u << 20 gives 5,242,880 random bytes from a fixed seed.
  server->inhalt.resize(5u << 20);
  for (char& c : server->inhalt) c = static_cast<char>(zufall());
  u.Server().SetHandler([server](std::shared_ptr<vsrv::CPeerConnection> c) { (*server)(std::move(c)); });
  CQZLokaleBefehle befehle(RQZLokaleZiele{});
  befehle.Registrieren();

  ASSERT_TRUE(u.Starten());
  u.Client().PingTimer().Stop();
  ASSERT_TRUE(u.Senden(QStringLiteral("OC\x02" "dateien\x02")));
  EXPECT_FALSE(server->fehler.load()) << server->fehlertext;
  std::lock_guard g(server->lock);
  auto& a = server->antworten;
  // Nine entries mean every call in the exchange returned, including the ones after the refused
  // upload.
  ASSERT_EQ(a.size(), 9u);
  EXPECT_EQ(a["download"].text, "OK");
  EXPECT_EQ(a["inhalt"].text, "bericht.bin" + LM + "F" + LM + LM + LM + "\x9B");
  EXPECT_EQ(a["upload"].text, "FILESTREAM");
  EXPECT_TRUE(a["upload"].uploaded);
  EXPECT_TRUE(a["upload"].upload == server->inhalt) << a["upload"].upload.size();
  EXPECT_EQ(a["passwd"].text.rfind("FEHLER:Datei konnte nicht hochgeladen werden!" + LM + "<Error:no_permission#pfad>", 0),
            0u)
      << a["passwd"].text;
  EXPECT_FALSE(a["passwd"].uploaded);
  EXPECT_EQ(a["delete"].text, "OK");
  EXPECT_EQ(a["delete_nv"].text, "OK");
  EXPECT_EQ(a["leer"].text, "*EMPTY*");
  EXPECT_EQ(a["push"].text, B(QString::fromUtf8("!FEHLER!\x03" "Benachrichtigungsdienst ist nicht verfügbar.")));
  EXPECT_EQ(a["debug"].text, "!FEHLER!");  // no debug log in this program
  EXPECT_TRUE(u.Enden().empty());
  // Nothing of the stream is left in the temporary folder.
  EXPECT_TRUE(QDir(u.Temp()).entryList(QDir::Files).isEmpty());
}

}  // namespace
