// Large file streams in both directions: a download arrives byte for byte in
// the Temp work folder, an upload byte for byte at the server.
#include "session_umgebung.h"

#include <QCryptographicHash>

#include <random>
#include <thread>

namespace {

using Typ = CTCP_vindra_Send_Typ;

// Fills whole 8-byte words from one 64-bit draw each, then draws once per tail byte and keeps its
// low byte; for n = 10 that is one draw for bytes 0 to 7 and one each for bytes 8 and 9. The same
// seed always gives the same bytes.
std::string Zufall(std::size_t n, unsigned seed) {
  std::mt19937_64 g(seed);
  std::string s(n, '\0');
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    const uint64_t v = g();
    std::memcpy(&s[i], &v, 8);
  }
  // n / 8 * 8 is where the tail begins, e.g. 8 for n = 10, so the first loop never writes past the
  // end of the string.
  for (std::size_t i = n / 8 * 8; i < n; ++i) s[i] = static_cast<char>(g());
  return s;
}

// The server side: cluster selection (stay), INIT, then one exchange per
// event: "OC\x02down\x02" downloads `inhalt` into the client's Temp folder
// as `ziel`, "OC\x02up\x02" has the client upload `quelle`.
struct TransferServer : SkriptServer {
  // Bytes the server sends for the download; the test compares the client's ziel.bin with them.
  std::string inhalt;
  // Bytes the server received from the upload; the test compares them with what it wrote to
  // quelle.bin.
  std::string hochgeladen;

  void operator()(std::shared_ptr<vsrv::CPeerConnection> c) {
    Sitzung(std::move(c), 120000, [this](vsrv::CChannel&, vsrv::CExchange& ex, const std::string& m) {
      if (m == "OC" + F + "down" + F) {
        const auto a = ex.Download("ziel.bin", inhalt);
        // "OK" is the answer of the test's FILE_DOWNLOAD handler after it has moved the stream
        // file; anything else is recorded through Fehler and checked at the end of the test.
        if (!a.ok || a.text != "OK") Fehler("download answer: " + a.text + " " + a.error);
        ex.End();
      } else if (m == "OC" + F + "up" + F) {
        const auto a = ex.Upload("quelle.bin");
        // "FILESTREAM" is what the FILE_UPLOAD handler returns once it has handed its open file to
        // the operation.
        if (!a.ok || a.text != "FILESTREAM" || !a.uploaded) Fehler("upload answer: " + a.text + " " + a.error);
        hochgeladen = a.upload;
        ex.End();
      }
      return true;
    });
  }
};

TEST(Transfer, FiftyMegabytesDownAndUpArriveByteForByte) {
  SessionUmgebung u;
  auto server = std::make_shared<TransferServer>();
  // 50u << 20 is 52,428,800 bytes.
  server->inhalt = Zufall(50u << 20, 7);
  // The handler holds the shared_ptr, so the TransferServer lives as long as the handler does.
  u.Server().SetHandler([server](std::shared_ptr<vsrv::CPeerConnection> c) { (*server)(std::move(c)); });

  const QString temp = u.Temp();
  CQZDispatcher::Instance().Registriere(QStringLiteral("FILE_DOWNLOAD"), [temp](const QStringList& a,
                                                                                IQZSendeVorgang* v) {
    auto* op = dynamic_cast<CTCP_vindra_SendeVorgang*>(v);
    if (!op || a.value(1) != QLatin1String("FILESTREAM")) return QStringLiteral("!FEHLER!");
    // The received file must lie in Temp and carry the TCP_TMP_ prefix before it is renamed to the
    // name in the first item; otherwise the server gets !FEHLER!.
    const QString datei = op->StreamDateiUebernehmen();
    if (!datei.startsWith(temp) || !QFileInfo(datei).fileName().startsWith(QLatin1String("TCP_TMP_")))
      return QStringLiteral("!FEHLER!");
    return QFile::rename(datei, temp + a.value(0)) ? QStringLiteral("OK") : QStringLiteral("!FEHLER!");
  });
  CQZDispatcher::Instance().Registriere(QStringLiteral("FILE_UPLOAD"), [temp](const QStringList& a,
                                                                              IQZSendeVorgang* v) {
    auto* op = dynamic_cast<CTCP_vindra_SendeVorgang*>(v);
    // The file is opened read-only and its ownership moves to the operation, which streams it to
    // the server.
    auto f = std::make_unique<QFile>(temp + a.value(0));
    if (!op || !f->open(QIODevice::ReadOnly)) return QStringLiteral("!FEHLER!");
    op->SetStreamData(CTCP_vindra_FileStream_Typ::tfstUpload, std::move(f), QString());
    return QStringLiteral("FILESTREAM");
  });

  ASSERT_TRUE(u.Starten());
  u.Client().PingTimer().Stop();

  ASSERT_TRUE(u.Senden(QStringLiteral("OC\x02" "down\x02")));
  QFile ziel(u.Temp() + "ziel.bin");
  ASSERT_TRUE(ziel.open(QIODevice::ReadOnly));
  const QByteArray erhalten = ziel.readAll();
  ziel.close();
  EXPECT_EQ(erhalten.size(), qsizetype(server->inhalt.size()));
  EXPECT_TRUE(erhalten == QByteArray::fromRawData(server->inhalt.data(), qsizetype(server->inhalt.size())));
  // Nothing but the moved file is left in Temp.
  EXPECT_EQ(QDir(u.Temp()).entryList(QDir::Files), QStringList{QStringLiteral("ziel.bin")});

  // Seed 11 gives content that differs from the download's seed-7 bytes.
  const std::string hoch = Zufall(50u << 20, 11);
  {
    QFile quelle(u.Temp() + "quelle.bin");
    ASSERT_TRUE(quelle.open(QIODevice::WriteOnly));
    // The block closes QFile before the upload starts, so every byte is on disk.
    quelle.write(hoch.data(), qsizetype(hoch.size()));
  }
  ASSERT_TRUE(u.Senden(QStringLiteral("OC\x02" "up\x02")));
  // On a mismatch the received size is printed.
  EXPECT_TRUE(server->hochgeladen == hoch) << server->hochgeladen.size();
  EXPECT_TRUE(QFile::exists(u.Temp() + "quelle.bin"));  // the user's file stays
  EXPECT_FALSE(server->fehler.load()) << server->fehlertext;
  EXPECT_TRUE(u.Enden().empty());
}

}  // namespace
