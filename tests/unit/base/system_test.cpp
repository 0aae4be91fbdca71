// Program clock, OS error texts, byte conversions and digests.
#include "base/bytes_hash.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/os_error.h"
#include "base/texts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Sekundenzaehler is read 1000 times in a row; each reading must be no smaller than the one
// before, and times 1000 it must be a whole number, so readings carry at most millisecond
// resolution.
TEST(Sekundenzaehler, WholeMillisecondsNeverBackwards) {
  double vorher = Sekundenzaehler();
  EXPECT_GE(vorher, 0.0);
  for (int i = 0; i < 1000; ++i) {
    const double jetzt = Sekundenzaehler();
    ASSERT_GE(jetzt, vorher);
    EXPECT_DOUBLE_EQ(jetzt * 1000, std::round(jetzt * 1000));
    vorher = jetzt;
  }
}

TEST(OS_Fehlertext, CodeApiAndSystemMessage) {
  const QString M{QChar(kZeilenMarke)};
  // The expected text ends with the C library's message for the code, taken from the local 8-bit
  // encoding, after a kZeilenMarke line mark.
  const QString systemtext = QString::fromLocal8Bit(std::strerror(ENOENT));
  EXPECT_EQ(OS_Fehlertext("GetUserName@advapi32.dll", ENOENT),
            "Technischer OS-Fehlercode = " + QString::number(ENOENT) +
                " (GetUserName@advapi32.dll):" + M + systemtext);
  // The names System.SysUtils.DeleteFile and System.SysUtils.CreateDir are not shown as given but
  // replaced by the API and DLL names in the parenthesis, whatever the code.
  EXPECT_TRUE(OS_Fehlertext("System.SysUtils.DeleteFile", 1).contains("(DeleteFile@kernel32.dll):"));
  EXPECT_TRUE(
      OS_Fehlertext("System.SysUtils.CreateDir", 1).contains("(CreateDirectory@kernel32.dll):"));
  // The one-argument form takes its code from errno, so errno is set just before the call and the
  // result is compared with the explicit EACCES form.
  errno = EACCES;
  EXPECT_EQ(OS_Fehlertext("x"), OS_Fehlertext("x", EACCES));
}

TEST(Bytes, EightBitTransfer) {
  QString alle;
  QByteArray bytes;
  // All 256 code points U+0000 to U+00FF map one to one onto the bytes 0x00 to 0xFF, in both
  // directions.
  for (int i = 0; i < 256; ++i) {
    alle += QChar(i);
    bytes += char(i);
  }
  EXPECT_EQ(Text_Bytes(alle), bytes);
  EXPECT_EQ(Bytes_Text(bytes), alle);
  EXPECT_EQ(Text_Bytes(QString(QChar(0x20AC))), QByteArray("\xAC"));  // low 8 bits
  EXPECT_EQ(Bytes_Hex(QByteArray("\x00\x0F\xA0\xff", 4)), "000FA0FF");
  // The expected 80 shows that the kEuroTransfer character has low byte 0x80; "A" adds 41.
  EXPECT_EQ(Text_Hex(QString(QChar(kEuroTransfer)) + "A"), "8041");
  EXPECT_EQ(Bytes_Hex({}), "");
}

const QString kAbc = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
const QString kLeer = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";

TEST(Hash, Sha256OfBytesTextAndFile) {
  // Hash_Bytes returns raw digest bytes; Bytes_Hex turns them into the uppercase hex form of kAbc
  // and kLeer.
  EXPECT_EQ(Bytes_Hex(Hash_Bytes("SHA256", "abc")), kAbc);
  EXPECT_EQ(Bytes_Hex(Hash_Bytes("SHA256", {})), kLeer);
  const QString digest = Hash_Text("SHA256", "abc");
  // Hash_Text returns the 32 digest bytes as 32 characters, one byte per character.
  EXPECT_EQ(digest.size(), 32);
  EXPECT_EQ(Text_Hex(digest), kAbc);
  // Characters above U+00FF count with their low byte, as on the wire.
  EXPECT_EQ(Hash_Text("SHA256", QString(QChar(0x20AC))), Hash_Text("SHA256", QString(QChar(0xAC))));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray gross;  // spans several read chunks, last one partial
  for (int i = 0; i < 300000; ++i) gross += char(i * 7 + i / 251);
  struct Fall {
    QString name;
    QByteArray inhalt;
  } faelle[] = {{"leer", {}}, {"abc", "abc"}, {"gross", gross}};
  // Each file is written and closed before Hash_Datei reads it; the empty, three-byte and
  // 300000-byte contents must each hash as Hash_Bytes does.
  for (const Fall& f : faelle) {
    QFile datei(dir.filePath(f.name));
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
    datei.write(f.inhalt);
    datei.close();
    EXPECT_EQ(Hash_Datei("SHA256", datei.fileName()), Hash_Bytes("SHA256", f.inhalt)) << f.name.toStdString();
  }
  EXPECT_EQ(Bytes_Hex(Hash_Datei("SHA256", dir.filePath("abc"))), kAbc);
  EXPECT_THROW(Hash_Datei("SHA256", dir.filePath("fehlt")), EQZFehler);
}

// Names match case-sensitively and, of those tried, only SHA256 is accepted; other names starting
// with SHA are reported as 'SHA0', not as given.
TEST(Hash, UnknownAlgorithmsRaiseExactTexts) {
  struct Fall {
    QString name, meldung;
  } faelle[] = {
      {"MD5", "Hash-Art 'MD5' nicht definiert!"},
      {"sha256", "Hash-Art 'sha256' nicht definiert!"},
      {"SHA512", "Hash-Art 'SHA512' nicht definiert!"},
      {"SHA1", "Hash-Art 'SHA1' nicht definiert!"},
      {"SHA", "Hash-Art 'SHA0' nicht definiert!"},
      {"SHAxyz", "Hash-Art 'SHA0' nicht definiert!"},
  };
  for (const Fall& f : faelle) {
    // art 0 checks Hash_Bytes, art 1 Hash_Datei; ADD_FAILURE runs only when no EQZFehler was
    // thrown.
    for (int art = 0; art < 2; ++art) {
      try {
        if (art == 0) Hash_Bytes(f.name, "x");
        else Hash_Datei(f.name, "/nonexistent");  // the name is checked before the file
        ADD_FAILURE() << f.name.toStdString();
      } catch (const EQZFehler& e) {
        EXPECT_EQ(e.Meldung(), f.meldung);
      }
    }
  }
}

}  // namespace
