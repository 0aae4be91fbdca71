// The client's codec and the reference server's own codec, written apart,
// must agree byte for byte on frames, message lists, compressed arguments
// and Base64, in both directions.
#include "base/error.h"
#include "base/text_utils.h"
#include "comm/base64.h"
#include "comm/dispatcher.h"
#include "comm/qztcp_protokoll.h"
#include "comm/tcp_nachricht.h"
#include "peer/frame.h"
#include "peer/transforms.h"
#include "peer/wire.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Test-side conversions, one byte per character (no project code).
std::string B(const QString& text) {
  // One UTF-16 unit becomes one byte, and any unit above 0xFF becomes '?'. For example, "5 €"
  // becomes "5 ?". Q below is the inverse, so B(Q(s)) == s for every byte string.
  std::string out;
  for (QChar c : text) out += static_cast<char>(c.unicode() <= 0xFF ? c.unicode() : '?');
  return out;
}
QString Q(const std::string& bytes) {
  QString out;
  for (char c : bytes) out += QChar(static_cast<unsigned char>(c));
  return out;
}

// All 256 byte values, in order, so every byte passes through each codec at least once.
std::string AlleBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// Both codecs are built from this same password; otherwise encrypted frames could not agree.
const QString kPasswort = QString::fromLatin1(vsrv::kDemoFramePassword);

struct Daten {
  const char* name;
  std::string bytes;
};
// Built once on first use. The 1024-byte and 1025-byte entries put the same filler on either side
// of that size.
const std::vector<Daten>& Tabelle() {
  static const std::vector<Daten> t = {
      {"empty", ""},
      {"short", "xyz"},
      {"all bytes", AlleBytes()},
      {"exactly 1024", std::string(1024, 'q')},
      {"1025", std::string(1025, 'q')},
      {"long mixed", AlleBytes() + std::string(4000, '\x8A') + "\x80 Gr\xFC\xDF" "e"},
  };
  return t;
}

TEST(CodecInterop, FramesAreBuiltIdenticallyAndReadByTheOtherSide) {
  const vsrv::CFrameCodec server(vsrv::kDemoFramePassword);
  for (const Daten& d : Tabelle()) {
    // Every payload is tried with all four combinations of encryption and compression.
    for (bool enc : {false, true}) {
      for (bool comp : {false, true}) {
        SCOPED_TRACE(std::string(d.name) + (enc ? " encrypted" : "") + (comp ? " compressed" : ""));
        QZTcpProt_Datensatz client(kPasswort);
        client.Init();
        client.Verschluesseln = enc;
        client.Komprimieren = comp;
        const QString c_frame = client.DatensatzErstellen("QZNotif", Q(d.bytes));
        ASSERT_EQ(client.Fehler, "");
        const vsrv::CFrameBuild s_frame = server.Build("QZNotif", d.bytes, enc, comp);
        ASSERT_EQ(s_frame.error, "");
        // The frame built by the client must equal the server's frame byte for byte, not just
        // decode to the same thing.
        EXPECT_EQ(B(c_frame), s_frame.frame);

        // Client to server.
        const vsrv::CFrameParse p = server.Parse(B(c_frame));
        // The parsed length equals the whole frame, so exactly one frame was consumed and nothing
        // was left over.
        EXPECT_EQ(p.length, static_cast<std::size_t>(c_frame.size())) << p.error;
        EXPECT_EQ(p.frame.command, "QZNotif");
        EXPECT_EQ(p.frame.data, d.bytes);

        // Server to client; reading switches the client's settings.
        QZTcpProt_Datensatz leser(kPasswort);
        leser.Init();
        EXPECT_EQ(leser.DatensatzAufloesen(Q(s_frame.frame)), static_cast<int>(s_frame.frame.size()));
        EXPECT_EQ(leser.Fehler, "");
        EXPECT_EQ(leser.Befehl, "QZNotif");
        EXPECT_EQ(B(leser.Daten), d.bytes);
        // leser's flags were never set here, so they can only come from parsing the server's
        // frame, and must match what the server's parser reported.
        EXPECT_EQ(leser.Verschluesseln, p.encrypted);
        EXPECT_EQ(leser.Komprimieren, p.compressed);
      }
    }
  }
}

TEST(CodecInterop, BackToBackTrailerAndBadFramesReadAlike) {
  const vsrv::CFrameCodec server(vsrv::kDemoFramePassword);
  std::string strom;
  for (const char* cmd : {"QZNotif", "A", "*SEND*"})
    strom += server.Build(cmd, std::string(cmd) + " data", true, false).frame;
  strom += "#QZT00000002ABxyz*QZ#";
  std::vector<std::string> gelesen;
  QZTcpProt_Datensatz client(kPasswort);
  QString rest = Q(strom);
  while (!rest.isEmpty()) {
    client.Init();
    // Each round parses what is left with both codecs. They must consume the same number of
    // characters and yield the same command and data before rest advances by that count.
    const int n = client.DatensatzAufloesen(rest);
    ASSERT_GT(n, 0) << client.Fehler.toStdString();
    const vsrv::CFrameParse p = server.Parse(B(rest));
    EXPECT_EQ(static_cast<int>(p.length), n);
    EXPECT_EQ(Q(p.frame.command), client.Befehl);
    EXPECT_EQ(Q(p.frame.data), client.Daten);
    gelesen.push_back(B(client.Befehl));
    rest = rest.mid(n);
  }
  EXPECT_EQ(gelesen, (std::vector<std::string>{"QZNotif", "A", "*SEND*", "AB"}));

  // For every malformed input, both sides must consume nothing and report an identical error text.
  for (const char* bad : {"#QZT00001702ABxyzXYZ", "#QZT00000002ABxyz", "#QZT00001700ABxyz",
                          "#QZT000017xxABxyz", "QZT00001702ABxyz", "#QZT0000170", "#QZV00003002ABxyzxyzxyzxyzxyzx"}) {
    client.Init();
    EXPECT_EQ(client.DatensatzAufloesen(QString::fromLatin1(bad)), 0) << bad;
    const vsrv::CFrameParse p = server.Parse(bad);
    EXPECT_EQ(p.length, 0u) << bad;
    EXPECT_EQ(client.Fehler, QString::fromUtf8(p.error.c_str())) << bad;
  }
}

TEST(CodecInterop, ListsMessagesAndCompressedArguments) {
  const std::vector<std::string> listen = {
      "a\x03\x03" "b\x03", "a\x03" "b", "a", "", "\x03\x03", "FUNK\x02X\x02\x02",
      "TALMORAPP_RECONNECT\x8AS1\x8A" "0.1\x8A", AlleBytes() + "\x03"};
  for (const std::string& l : listen) {
    // The lists include empty items, doubled and trailing separators, and every byte value, and
    // the client's split must match the server's item for item.
    QStringList client = ListeAufteilen(Q(l));
    std::vector<std::string> c;
    for (const QString& s : client) c.push_back(B(s));
    EXPECT_EQ(c, vsrv::SplitList(l)) << vsrv::Printable(l);
  }

  // Server messages cut anywhere arrive whole at the client.
  std::vector<std::string> nachrichten = {
      vsrv::FunkCallItems("SET_SETTINGS", {"QZ_SESSION_ID", "S1"}), "*",
      vsrv::PacketAnnouncement(70000), vsrv::FunkCall("MELDUNG", vsrv::CompressedArgs(AlleBytes())),
      vsrv::EndExchange()};
  for (const std::string& piece : vsrv::DownloadStream(AlleBytes(), 100)) nachrichten.push_back(piece);
  std::string strom;
  for (const auto& m : nachrichten) strom += m + '\x01';
  // The fixed seed makes the cut points the same on every run. Pieces are 1 to 40 bytes long, and
  // the last is clipped to what remains.
  std::mt19937 gen(3);
  CQZTcpEmpfang empfang;
  std::vector<std::string> angekommen;
  for (std::size_t p = 0; p < strom.size();) {
    const std::size_t n = std::min<std::size_t>(1 + gen() % 40, strom.size() - p);
    ASSERT_TRUE(empfang.Anhaengen(strom.data() + p, static_cast<qsizetype>(n)));
    p += n;
    QString m;
    while (empfang.Naechste(m)) angekommen.push_back(B(m));
  }
  EXPECT_EQ(angekommen, nachrichten);

  // Compressed argument lists both ways, and identical output.
  for (const std::string& args : {std::string("T\x03Text\x03"), AlleBytes(), std::string(50000, 'x')}) {
    // Each side must expand what the other compressed, and both must produce identical compressed
    // bytes.
    EXPECT_EQ(B(QZTcp_Entpacken(Q(vsrv::CompressedArgs(args)))), args);
    EXPECT_EQ(vsrv::ExpandArgs(B(QZTcp_Komprimieren(Q(args)))), args);
    EXPECT_EQ(B(QZTcp_Komprimieren(Q(args))), vsrv::CompressedArgs(args));
  }
  // The *QZCOMP* prefix with Base64 of data that is not zlib must raise EQZFehler, not return
  // text.
  EXPECT_THROW(QZTcp_Entpacken("*QZCOMP*" + Q(vsrv::Base64Encode("no zlib"))), EQZFehler);

  // Compression takes Windows-1252 bytes: the euro sign arrives as 0x80;
  // uncompressed, a character beyond one byte travels as "?".
  const QString euro = QString::fromUtf8("5 \u20AC");
  EXPECT_EQ(vsrv::ExpandArgs(B(QZTcp_Komprimieren(euro))), "5 \x80");
  const vsrv::CFrameCodec server(vsrv::kDemoFramePassword);
  QZTcpProt_Datensatz client(kPasswort);
  client.Init();
  client.Komprimieren = true;
  // With compression on, the euro sign reaches the server as the single byte 0x80.
  EXPECT_EQ(server.Parse(B(client.DatensatzErstellen("E", euro))).frame.data, "5 \x80");
  client.Init();
  client.Verschluesseln = false;
  // After Init with encryption off and no compression set, the same text arrives with '?' in place
  // of the euro sign.
  EXPECT_EQ(server.Parse(B(client.DatensatzErstellen("E", euro))).frame.data, "5 ?");

  // Base64 is checked on the empty string, one byte and all 256 bytes, in both directions.
  for (const std::string& b : {std::string(), std::string("f"), AlleBytes()}) {
    EXPECT_EQ(B(QZBase64_EncodeBytes(QByteArray(b.data(), static_cast<qsizetype>(b.size())))),
              vsrv::Base64Encode(b));
    EXPECT_EQ(B(QZBase64_Decode(Q(vsrv::Base64Encode(b)))), b);
  }
}

TEST(CodecInterop, AServerCallThroughTheClientsDispatcherAndBack) {
  CQZDispatcher d;
  d.SetEndeWartezeit(0);
  QStringList gesehen;
  d.Registriere("GET_SETTINGS", [&](const QStringList& args, IQZSendeVorgang*) {
    gesehen = args;
    // The explicit length keeps the 0xE4 byte as one Latin-1 character, so the answer the server
    // parses has exactly four bytes.
    return QString::fromLatin1("a\x03\xE4\x03", 4);
  });
  const std::string args = std::string("DB_SYSTEM\x03KEY\x80\xFF\x03") + std::string(3000, 'k') + "\x03";
  // The same arguments are sent plain and compressed, and the handler must see identical items
  // both times.
  for (const std::string& arg_text : {args, vsrv::CompressedArgs(args)}) {
    const RQZTcpProzess r = d.tcp_process(Q(vsrv::FunkCall("GET_SETTINGS", arg_text)));
    ASSERT_EQ(r.art, RQZTcpProzess::Art::Funktion);
    std::vector<std::string> g;
    for (const QString& s : gesehen) g.push_back(B(s));
    EXPECT_EQ(g, vsrv::SplitList(args));
    const vsrv::CClientMessage antwort = vsrv::ParseClientMessage(B(QZTcp_FunkAntwort(r.Funktion, r.Funktion_Antwort)));
    EXPECT_EQ(antwort.kind, vsrv::ClientKind::FunkAnswer);
    EXPECT_EQ(antwort.name, "GET_SETTINGS");
    EXPECT_EQ(antwort.value, "a\x03\xE4\x03");
  }
  // The server's end of an exchange and an unknown call.
  EXPECT_EQ(d.tcp_process(Q(vsrv::EndExchange())).art, RQZTcpProzess::Art::AustauschEnde);
  // A call with no registered handler still gets an answer, whose value is "!FEHLER_NO_RESULT!".
  const RQZTcpProzess x = d.tcp_process(Q(vsrv::FunkCall("NOPE", "")));
  EXPECT_EQ(vsrv::ParseClientMessage(B(QZTcp_FunkAntwort(x.Funktion, x.Funktion_Antwort))).value,
            "!FEHLER_NO_RESULT!");
}

}  // namespace
