#include "comm/compression.h"
#include "comm/crypt.h"
#include "comm/qztcp_protokoll.h"

#include "base/bytes_hash.h"
#include "base/error.h"
#include "bombe.h"

#include <gtest/gtest.h>

namespace {

const QString kPasswort = QStringLiteral("4i8flt5lO@upf-NVdyQ");

QString Hex(const QString& text) { return Bytes_Hex(Text_Bytes(text)).toLower(); }
QString AusHex(const char* hex) { return Bytes_Text(QByteArray::fromHex(hex)); }

TEST(Kompression, Windows1252BeforeZlibAndBytesBack) {
  // U+0080..U+00FF keep their code (euro in transfer form, line mark);
  // the code page's own characters map to their byte, the rest to "?".
  EXPECT_EQ(QZText_Windows1252(QString::fromUtf16(u"a\u0080\u008a\u00ff\u20ac\u2014\u0160\u4e00")),
            QByteArray("a\x80\x8a\xff\x80\x97\x8a?"));
  // Expected stream from Python's zlib.compress (default level).
  EXPECT_EQ(Hex(KomprimiereText("xyz")), QStringLiteral("789caba8ac020002d7016c"));
  EXPECT_EQ(Hex(KomprimiereText(QString::fromUtf16(u"\u20ac\u008a\u0080\u4e00"))),
            QStringLiteral("789c6be86ab0070004e101ca"));
  EXPECT_EQ(DekomprimiereText(AusHex("789c6be86ab0070004e101ca")),
            QString::fromUtf16(u"\u0080\u008a\u0080?"));
  const QString lang = QString(100000, u'a') + QString::fromLatin1("\xe4\xf6\xfc");
  EXPECT_EQ(DekomprimiereText(KomprimiereText(lang)), lang);
}

TEST(Kompression, DamagedOrOversizedStreamsAreErrors) {
  const QString gut = KomprimiereText(QString(5000, u'q'));
  const QString faelle[] = {
      QString(),                                 // nothing
      gut.left(gut.size() - 5),                  // cut short
      QStringLiteral("kein zlib"),               // no header
      gut.left(2) + QString(gut.size() - 2, QChar(0x55)),  // body replaced
  };
  for (const QString& f : faelle) EXPECT_THROW((void)DekomprimiereText(f), EQZFehler) << Hex(f).toStdString();

  // A bomb stops at the limit instead of filling the memory.
  const QByteArray bombe = ZipBombe(16);
  ASSERT_LT(bombe.size(), 64 * 1024);
  try {
    (void)QZDekomprimiereBytes(bombe, 1024 * 1024);
    ADD_FAILURE() << "no error";
  } catch (const EQZFehler& e) {
    EXPECT_EQ(e.Meldung(), QStringLiteral("Dekomprimieren fehlgeschlagen: Ergebnis zu groß"));
  }
  // Exactly at the limit is fine, one byte beyond is not.
  const QByteArray genau = QZKomprimiereBytes(QByteArray(4096, 'z'));
  EXPECT_EQ(QZDekomprimiereBytes(genau, 4096).size(), 4096);
  EXPECT_THROW((void)QZDekomprimiereBytes(genau, 4095), EQZFehler);
}

TEST(Frame, BuildExamples) {
  QZTcpProt_Datensatz d(kPasswort);
  d.Verschluesseln = false;
  EXPECT_EQ(d.DatensatzErstellen("AB", "xyz"), QStringLiteral("#QZT00001702ABxyz"));
  EXPECT_EQ(d.Datensatz, QStringLiteral("#QZT00001702ABxyz"));
  EXPECT_TRUE(d.Fehler.isEmpty());

  // Empty data is never transformed, even with both flags on.
  d.Init();
  d.Komprimieren = true;
  EXPECT_EQ(d.DatensatzErstellen("AB", ""), QStringLiteral("#QZT00001402AB"));

  // Expected bytes: openssl enc -aes-256-cbc with the zero-filled password and
  // zero IV, over "xyz" (V) and over its zlib stream (W).
  d.Init();
  EXPECT_EQ(Hex(d.DatensatzErstellen("AB", "xyz")),
            Hex("#QZV00003002AB" + AusHex("4cbf428c55aefac1b4b8357e8463f64c")));
  d.Komprimieren = true;
  EXPECT_EQ(Hex(d.DatensatzErstellen("AB", "xyz")),
            Hex("#QZW00003002AB" + AusHex("7338b59720cb23b2a001d456b49ddbbe")));
  d.Verschluesseln = false;
  EXPECT_EQ(Hex(d.DatensatzErstellen("AB", "xyz")), Hex("#QZK00002502AB" + AusHex("789caba8ac020002d7016c")));

  // Compression by length alone starts above 1024 characters.
  d.Init();
  d.Verschluesseln = false;
  EXPECT_EQ(d.DatensatzErstellen("C", QString(1024, u'a')).at(3), u'T');
  EXPECT_EQ(d.DatensatzErstellen("C", QString(1025, u'a')).at(3), u'K');
}

TEST(Frame, BuildLimits) {
  QZTcpProt_Datensatz d(kPasswort);
  d.Verschluesseln = false;
  EXPECT_EQ(d.DatensatzErstellen("", "x"), QString());
  EXPECT_EQ(d.Fehler, QStringLiteral("Kein Befehl angegeben!"));
  EXPECT_EQ(d.DatensatzErstellen(QString(99, u'c'), "").size(), 12 + 99);
  EXPECT_THROW((void)d.DatensatzErstellen(QString(100, u'c'), ""), EQZFehler);
  d.KomprimierenAb = 2000000;
  EXPECT_EQ(d.DatensatzErstellen("C", QString(999999 - 13, u'a')).size(), 999999);
  EXPECT_THROW((void)d.DatensatzErstellen("C", QString(999999 - 12, u'a')), EQZFehler);
}

TEST(Frame, ParseExamplesAndErrors) {
  QZTcpProt_Datensatz d(kPasswort);
  EXPECT_EQ(d.DatensatzAufloesen("#QZT00001702ABxyz"), 17);
  EXPECT_EQ(d.Befehl, QStringLiteral("AB"));
  EXPECT_EQ(d.Daten, QStringLiteral("xyz"));
  EXPECT_TRUE(d.Fehler.isEmpty());

  // Trailer form: the four closing bytes belong to the frame, not the data.
  EXPECT_EQ(d.DatensatzAufloesen("#QZT00000002ABxyz*QZ#"), 21);
  EXPECT_EQ(d.Befehl, QStringLiteral("AB"));
  EXPECT_EQ(d.Daten, QStringLiteral("xyz"));

  // Back to back: the first frame's length; its successor stays for the next call.
  const QString zwei = QStringLiteral("#QZT00001702ABxyz#QZT00001701Cdata");
  EXPECT_EQ(d.DatensatzAufloesen(zwei), 17);
  EXPECT_EQ(d.Daten, QStringLiteral("xyz"));
  EXPECT_EQ(d.DatensatzAufloesen(zwei.mid(17)), 17);
  EXPECT_EQ(d.Befehl, QStringLiteral("C"));
  EXPECT_EQ(d.Daten, QStringLiteral("data"));
  EXPECT_EQ(d.DatensatzAufloesen("#QZT00000002ABxyz*QZ##QZT00001701Cdata"), 21);

  const QString p = QStringLiteral("Unzulässiges QZ-TCP-Protokoll");
  const struct {
    QString text;
    QString fehler;
  } faelle[] = {
      {"QZT00001702ABxyz", ":Kennung fehlerhaft"},
      {"#QZT0000170", ":Framelänge ungültig"},
      {"#QZT00001702ABxyzX", ":Angabe Framelänge '17' ungültig"},  // not followed by "#QZ"
      {"#QZT00001802ABxyz", ":Angabe Framelänge '18' ungültig"},   // longer than the text
      {"#QZT00001102ABxyz", ":Angabe Framelänge '11' ungültig"},
      {"#QZTabcdef02ABxyz", ":Angabe Framelänge '3' ungültig"},    // trailer form without trailer
      {"#QZK00000002ABxyz*QZ#", ":Angabe Framelänge '0' ungültig"},  // trailer only for "T"
      {"#QZT00001700ABxyz", ":Angabe Befehlslänge '0' ungültig"},
      {"#QZT000017xxABxyz", ":Angabe Befehlslänge '-1' ungültig"},
      {"#QZT00001706ABxyz", ":Angabe Befehlslänge '6' ungültig"},   // command beyond the frame
      {"#QZT00000006ABxyz*QZ#", ":Angabe Befehlslänge '6' ungültig"},  // command into the trailer
      {"#QZV00001702ABxyz", ":Fehler beim Entschlüsseln der Daten"},
      {"#QZK00001702ABxyz", ":Fehler beim Dekomprimieren der Daten"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.text.toStdString());
    EXPECT_EQ(d.DatensatzAufloesen(f.text), 0);
    EXPECT_EQ(d.Fehler, p + f.fehler);
    EXPECT_TRUE(d.Befehl.isEmpty() || f.text[3] != u'T');
    EXPECT_TRUE(d.Daten.isEmpty());
  }
  // A failed read leaves the answer form plain.
  d.Verschluesseln = d.Komprimieren = true;
  EXPECT_EQ(d.DatensatzAufloesen("#QZW00001700ABxyz"), 0);
  EXPECT_FALSE(d.Verschluesseln);
  EXPECT_FALSE(d.Komprimieren);
  // Any other kind letter is data in clear.
  EXPECT_EQ(d.DatensatzAufloesen("#QZX00001702ABxyz"), 17);
  EXPECT_EQ(d.Daten, QStringLiteral("xyz"));
  // Only the command: the data is left alone.
  EXPECT_EQ(d.DatensatzAufloesen("#QZV00001702ABxyz", true), 17);
  EXPECT_EQ(d.Befehl, QStringLiteral("AB"));
  EXPECT_TRUE(d.Daten.isEmpty());
}

TEST(Frame, ReadingSetsTheAnswerFormOfThisObjectOnly) {
  QZTcpProt_Datensatz sender(kPasswort), leser(kPasswort), anderer(kPasswort);
  for (bool komp : {false, true}) {
    for (bool versch : {false, true}) {
      sender.Init();
      sender.Komprimieren = komp;
      sender.Verschluesseln = versch;
      const QString text = QString::fromUtf16(u"Zeile 1\u008aZeile 2 \u0080 \u00e4\u00f6\u00fc");
      const QString frame = sender.DatensatzErstellen("QZNotif", text);
      leser.Init();
      ASSERT_EQ(leser.DatensatzAufloesen(frame), frame.size());
      EXPECT_EQ(leser.Daten, text);
      EXPECT_EQ(leser.Komprimieren, komp);
      EXPECT_EQ(leser.Verschluesseln, versch);
      // Answering with the same object uses the same form.
      EXPECT_EQ(leser.DatensatzErstellen("R", "x").at(3),
                QChar(versch ? (komp ? u'W' : u'V') : (komp ? u'K' : u'T')));
    }
  }
  // Another object keeps its own settings.
  leser.DatensatzAufloesen("#QZT00001702ABxyz");
  EXPECT_EQ(anderer.DatensatzErstellen("R", "x").at(3), u'V');
  EXPECT_EQ(leser.DatensatzErstellen("R", "x").at(3), u'T');
  // A wrong frame password is a decryption error, not garbage data.
  QZTcpProt_Datensatz fremd(QStringLiteral("anderes Passwort"));
  sender.Init();
  EXPECT_EQ(fremd.DatensatzAufloesen(sender.DatensatzErstellen("A", QString(64, u'x'))), 0);
  EXPECT_TRUE(fremd.Daten.isEmpty());
}

TEST(Frame, WireBytes) {
  EXPECT_EQ(QZTcp_Bytes(QString::fromUtf16(u"a\u00ff\u0100\u20ac")), QByteArray("a\xff??"));
  EXPECT_EQ(QZTcp_Text(QByteArray("a\xff\x01", 3)), QString::fromUtf16(u"a\u00ff\u0001"));
}

}  // namespace
