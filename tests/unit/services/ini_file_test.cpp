/*
 * Tests the ini model, which takes raw bytes through Parsen or Laden, answers lookups that ignore
 * letter case, gives the bytes back through Daten and reports through Geaendert whether SetzeWert
 * changed anything. Setting a value edits only its own line or inserts one line, so hand-made
 * comments, spacing and line ends survive. Unsafe names or values throw EQZFehler and leave the
 * bytes as they were. Malformed input is kept byte for byte and stays writable. Saving goes
 * through a replacement that keeps the file's permission bits, and loads that could not be
 * rewritten as bytes are refused.
 */
#include "services/ini_file.h"

#include "base/error.h"
#include "ini_test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Hand-edited file: BOM, comments, odd spacing, a line without "=", an empty
// key, duplicate keys and sections in other letter case, CR LF / LF / CR line
// ends and no line end at the end.
const QByteArray kDatei =
    "\xEF\xBB\xBF; Kopf-Kommentar\r\n"
    "[Proxy]\r\n"
    "  Type =  0  \r\n"
    "# Raute-Kommentar\n"
    "Port=** Standardports: 3128=HTTP **\n"
    "Zeile ohne Gleichheitszeichen\n"
    "=ohne Schluessel\n"
    "\n"
    "[Unbekannt]\r"
    "A=1\r"
    "a=2\n"
    "; zum naechsten Abschnitt\n"
    "[proxy]\n"
    "IP=x";

// Replaces the first occurrence of alt; the expectation fails the test, naming the piece, when alt
// is not in the data.
QByteArray Ersetzt(QByteArray daten, const QByteArray& alt, const QByteArray& neu) {
  const qsizetype pos = daten.indexOf(alt);
  EXPECT_GE(pos, 0) << alt.constData();
  return daten.replace(pos, alt.size(), neu);
}

TEST(CQZIniDatei, ReadsHandEditedFileAndWritesItBackUnchanged) {
  CQZIniDatei ini;
  ini.Parsen(kDatei);
  // The parsed model gives back exactly the input bytes, BOM and mixed line ends included.
  EXPECT_EQ(ini.Daten(), kDatei);
  EXPECT_EQ(ini.Wert("PROXY", "type"), QStringLiteral("0"));
  EXPECT_EQ(ini.Wert("Proxy", "Port"), QStringLiteral("** Standardports: 3128=HTTP **"));
  EXPECT_EQ(ini.Wert("Proxy", "IP"), QStringLiteral("x"));  // second block of the section
  EXPECT_EQ(ini.Wert("Unbekannt", "A"), QStringLiteral("1"));  // first of two
  EXPECT_FALSE(ini.HatWert("Proxy", "Zeile ohne Gleichheitszeichen"));
  // The later "[proxy]" block joins "[Proxy]", and names are listed in the spelling seen first.
  EXPECT_EQ(ini.Sektionen(), QStringList({"Proxy", "Unbekannt"}));
  EXPECT_EQ(ini.Schluessel("proxy"), QStringList({"Type", "Port", "IP"}));

  // Setting the stored value again, even under other letter case, is no change: Geaendert stays
  // false and the bytes stay identical.
  ini.SetzeWert("proxy", "TYPE", "0");  // same value: nothing to write
  EXPECT_FALSE(ini.Geaendert());
  EXPECT_EQ(ini.Daten(), kDatei);
}

TEST(CQZIniDatei, SettingOneValueChangesOnlyItsLine) {
  struct Fall {
    const char* sektion;
    const char* schluessel;
    const char* wert;
    QByteArray erwartet;
  };
  // The changed line keeps its leading spacing and its own line end (CR for "A=1") but loses
  // trailing spaces. A new key follows the last key line of the section's first block, and a new
  // section is appended after a line end plus an empty line, because kDatei has no final line end.
  const Fall faelle[] = {
      {"Proxy", "Type", "5", Ersetzt(kDatei, "  Type =  0  \r\n", "  Type =  5\r\n")},
      {"Proxy", "IP", "y", Ersetzt(kDatei, "IP=x", "IP=y")},
      {"Unbekannt", "A", "3", Ersetzt(kDatei, "A=1\r", "A=3\r")},
      {"Proxy", "Port", "", Ersetzt(kDatei, "Port=** Standardports: 3128=HTTP **\n", "Port=\n")},
      {"Proxy", "Wert", "ä € ü", Ersetzt(kDatei, "=ohne Schluessel\n",
                                         "=ohne Schluessel\nWert=\xC3\xA4 \xE2\x82\xAC \xC3\xBC\n")},
      {"Unbekannt", "B", "b", Ersetzt(kDatei, "a=2\n", "a=2\nB=b\n")},
      {"Neu", "K", "v", kDatei + "\n\n[Neu]\nK=v\n"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::string(f.sektion) + "/" + f.schluessel);
    CQZIniDatei ini;
    ini.Parsen(kDatei);
    ini.SetzeWert(f.sektion, f.schluessel, QString::fromUtf8(f.wert));
    EXPECT_TRUE(ini.Geaendert());
    EXPECT_EQ(ini.Daten(), f.erwartet);
    CQZIniDatei wieder;
    // Parsing the written bytes again must return the same value, UTF-8 text included.
    wieder.Parsen(ini.Daten());
    EXPECT_EQ(wieder.Wert(f.sektion, f.schluessel), QString::fromUtf8(f.wert));
  }
}

TEST(CQZIniDatei, RefusesNamesAndValuesThatWouldBreakTheFile) {
  // Each case would put a line break, "=", "[", "]" or ";" where the parser reads structure, or
  // gives an empty or blank name.
  const struct {
    const char* sektion;
    const char* schluessel;
    const char* wert;
  } faelle[] = {
      {"Proxy", "IP", "a\r\n[Installation]\r\nCertPins="},
      {"Proxy", "IP", "a\nb"},
      {"Proxy", "I=P", "a"},
      {"Proxy", "[IP", "a"},
      {"Proxy", ";IP", "a"},
      {"Pro]xy", "IP", "a"},
      {"Pro\nxy", "IP", "a"},
      {" ", "IP", "a"},
      {"Proxy", "", "a"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(std::string(f.sektion) + "/" + f.schluessel + "/" + f.wert);
    CQZIniDatei ini;
    ini.Parsen(kDatei);
    EXPECT_THROW(ini.SetzeWert(f.sektion, f.schluessel, f.wert), EQZFehler);
    EXPECT_EQ(ini.Daten(), kDatei);
  }
}

TEST(CQZIniDatei, GarbageIsKeptAndStaysWritable) {
  // Covers an empty input, a lone BOM, NUL bytes, keys outside any section, unclosed and empty
  // brackets, a 1 MiB key line and malformed bytes.
  const QByteArray faelle[] = {
      QByteArray(),
      QByteArray("\xEF\xBB\xBF"),
      QByteArray("\0\0[\0]=\xFF\xFE\r\r\n\n", 12),
      QByteArray("no sections=at all\nkey=value\n"),
      QByteArray("[Offen\nX=1\n[]\nY=2\n"),
      QByteArray(1 << 20, 'x') + "=" + QByteArray(1000, '\r'),
      QByteArray("\xC3(\xA0\xA1[\xF0\x28\x8C\x28]\nk=\xE2\x82\n"),
  };
  for (const QByteArray& daten : faelle) {
    CQZIniDatei ini;
    ini.Parsen(daten);
    EXPECT_EQ(ini.Daten(), daten);
    ini.SetzeWert("S", "K", "w");
    // A new value is only appended, so the original bytes remain the prefix, and parsing again
    // finds it.
    EXPECT_TRUE(ini.Daten().startsWith(daten));
    CQZIniDatei wieder;
    wieder.Parsen(ini.Daten());
    EXPECT_EQ(wieder.Wert("S", "K"), QStringLiteral("w"));
  }
}

TEST(CQZIniDatei, SavesAtomicallyAndKeepsPermissions) {
  QTemporaryDir tmp;
  const QString pfad = tmp.filePath("a.ini");

  CQZIniDatei ini;
  ini.Laden(pfad);  // missing: empty
  ini.SetzeWert("S", "K", "1");
  ini.Speichern(pfad);
  // A new file gets LF line ends and owner-only read and write.
  EXPECT_EQ(LiesDatei(pfad), QByteArray("[S]\nK=1\n"));
  // User, group and other bits as the file system holds them.
  auto modus = [&] { return QFile::permissions(pfad) & 0x0777; };
  EXPECT_EQ(modus(), QFileDevice::ReadUser | QFileDevice::WriteUser);

  ASSERT_TRUE(QFile::setPermissions(
      pfad, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
  ini.Laden(pfad);
  ini.SetzeWert("S", "K", "2");
  ini.Speichern(pfad);
  EXPECT_EQ(LiesDatei(pfad), QByteArray("[S]\nK=2\n"));
  EXPECT_EQ(modus(), QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
  // Only a.ini is left, hidden entries included, so saving leaves no temporary file.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.ini"});

  EXPECT_THROW(ini.Speichern(tmp.filePath("fehlt/a.ini")), EQZFehler);
}

TEST(CQZIniDatei, RefusesToLoadWhatItCannotRewriteSafely) {
  QTemporaryDir tmp;
  // The bytes start with the UTF-16 byte order mark; loading such a file throws, as does loading a
  // folder path.
  SchreibeDatei(tmp.filePath("utf16.ini"), QByteArray("\xFF\xFE[\0S\0]\0", 8));
  CQZIniDatei ini;
  EXPECT_THROW(ini.Laden(tmp.filePath("utf16.ini")), EQZFehler);
  EXPECT_THROW(ini.Laden(tmp.path()), EQZFehler);  // a folder
}

}  // namespace
