#include "comm/base64.h"
#include "comm/crypt.h"

#include "base/bytes_hash.h"
#include "base/error.h"

#include <gtest/gtest.h>

namespace {

QString Hex(const QString& text) { return Bytes_Hex(Text_Bytes(text)).toLower(); }

// Expected values from the openssl command line:
//   printf '%s' PLAIN | openssl enc -aes-256-cbc -K <key hex, zero-filled to 32 bytes> -iv 0...0
struct Vektor {
  const char* cipher;
  QString key;
  QString plain;
  const char* hex;
};

TEST(Aes, KnownAnswersAndRoundTrip) {
  const Vektor vektoren[] = {
      {"aes-256-cbc", "abc", "", "cc9fdf9d978be26122af77080e2aa6cb"},
      {"aes-256-cbc", "schluessel", "Hallo Welt", "c7c4f86b1b62f9bcdbc3f77177c77816"},
      // A whole block of input gets a whole block of padding.
      {"aes-256-cbc", "schluessel", "0123456789abcdef",
       "b3a589dc14bbb5ac30438890638c4e1c23884bb58a4b501226cc1e8666db9d27"},
      // Keys longer than 32 bytes are cut.
      {"aes-256-cbc", "0123456789ABCDEF0123456789ABCDEFxyz", "Text mit Umlaut",
       "592bfa3140487b27b67968bf898bc65a"},
      // Characters count by their low byte (Latin-1 here).
      {"aes-256-cbc", "schluessel", QString::fromLatin1("Gr\xfc\xdf" "e \x80"),
       "4ba2325d3f395ee2e1c97b48f3c01429"},
      {"aes-256-ecb", "schluessel", "Hallo Welt", "c7c4f86b1b62f9bcdbc3f77177c77816"},
  };
  for (const Vektor& v : vektoren) {
    SCOPED_TRACE(v.plain.toStdString());
    const QString c = QZCrypt_Text(true, v.cipher, v.plain, v.key);
    EXPECT_EQ(Hex(c), QLatin1String(v.hex));
    EXPECT_EQ(QZCrypt_Text(false, v.cipher, c, v.key), v.plain);
  }
  EXPECT_EQ(QZAES_Verschluesseln("Hallo Welt", "schluessel"),
            QZCrypt_Text(true, "aes-256-cbc", "Hallo Welt", "schluessel"));
  // The encrypted empty text decrypts to the empty text, not to an error.
  EXPECT_EQ(QZAES_Entschluesseln(QZAES_Verschluesseln("", "k"), "k"), QString());
  EXPECT_EQ(QZAES_Entschluesseln("", "k"), QString());
}

TEST(Aes, RefusedInputRaisesInsteadOfGivingGarbage) {
  const QString fehl = QStringLiteral("Ver-/Entschlüsselung fehlgeschlagen");
  const QString lang = QZAES_Verschluesseln(QString(100, u'x'), "richtig");
  const struct {
    QString daten;
    QString key;
  } faelle[] = {
      {lang, "falsch"},  // wrong key: the last block's padding is wrong
      {lang.left(lang.size() - 16) + QString(16, u'\0'), "richtig"},  // last block replaced
      {lang.left(20), "richtig"},         // no multiple of the block size
      {QString(16, u'\0'), "richtig"},    // one block of noise
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.daten.size());
    try {
      (void)QZAES_Entschluesseln(f.daten, f.key);
      ADD_FAILURE() << "no error";
    } catch (const EQZFehler& e) {
      EXPECT_EQ(e.Meldung(), fehl);
    }
  }
  try {
    (void)QZCrypt_Text(true, "aes-128-cbc", "x", "k");
    ADD_FAILURE();
  } catch (const EQZFehler& e) {
    EXPECT_EQ(e.Meldung(), QStringLiteral("CipherArt 'aes-128-cbc' unzulässig"));
  }
}

TEST(Aes, StoredPasswordRule) {
  const QString key = QStringLiteral("UEJu7jSrh1FvdfxWslsfBv_oSy62ARZ4");
  // Typed in plain: used as it is, stored in its encrypted Base64 form
  // (expected value from openssl enc ... | base64).
  const RQZPasswort plain = QZAES_PasswortLesen(key, "geheim", true);
  EXPECT_EQ(plain.Klartext, QStringLiteral("geheim"));
  EXPECT_EQ(plain.Gespeichert, QStringLiteral("8VJ2l5Vo/nc3xCqWD2yIXQ=="));
  // The stored form gives the same password and the same stored form again.
  const RQZPasswort stored = QZAES_PasswortLesen(key, plain.Gespeichert, true);
  EXPECT_EQ(stored.Klartext, QStringLiteral("geheim"));
  EXPECT_EQ(stored.Gespeichert, plain.Gespeichert);
  // Valid Base64 that does not decrypt under the key counts as plain text;
  // it never turns into half-decrypted bytes.
  const QString fremd = QZBase64_Encode(QZAES_Verschluesseln(QString(40, u'p'), "anderer"));
  EXPECT_EQ(QZAES_PasswortLesen(key, fremd, true).Klartext, fremd);
  // Without Base64 the stored form is the raw cipher text.
  const RQZPasswort roh = QZAES_PasswortLesen(key, "geheim", false);
  EXPECT_EQ(roh.Gespeichert, QZAES_Verschluesseln("geheim", key));
  EXPECT_EQ(QZAES_PasswortLesen(key, roh.Gespeichert, false).Klartext, QStringLiteral("geheim"));
}

TEST(Base64, EncodeDecode) {
  const struct {
    QString text;
    const char* b64;
  } faelle[] = {
      {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foobar", "Zm9vYmFy"},
      {QString::fromLatin1("\xff\xfe\x00\x01", 4), "//4AAQ=="},
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(QZBase64_Encode(f.text), QLatin1String(f.b64));
    EXPECT_EQ(QZBase64_Decode(QLatin1String(f.b64)), f.text);
  }
  // Only the low byte of a character counts; decoding never goes above U+00FF.
  EXPECT_EQ(QZBase64_Encode(QString(QChar(0x20AC))), QStringLiteral("rA=="));
  EXPECT_EQ(QZBase64_Decode("rA=="), QString(QChar(0xAC)));
  EXPECT_EQ(QZBase64_Umwandeln(true, "foo"), QStringLiteral("Zm9v"));
  EXPECT_EQ(QZBase64_Umwandeln(false, "Zm9v"), QStringLiteral("foo"));
}

TEST(Base64, InvalidInputIsAnError) {
  const QString falsch[] = {"Zg=",  "Zg",   "Z===", "====", "Zm9v\r\n", "Zm 9v", "Zg==Zg==",
                            "Zm=v", "Zm9*", QString(QChar(0x100)) + "AAA", "\x01\x02\x03\x04"};
  for (const QString& f : falsch) {
    SCOPED_TRACE(f.toStdString());
    try {
      (void)QZBase64_Decode(f);
      ADD_FAILURE() << "accepted";
    } catch (const EQZFehler& e) {
      EXPECT_EQ(e.Meldung(), QStringLiteral("Übergabe ist kein Base64-Code"));
    }
  }
}

}  // namespace
