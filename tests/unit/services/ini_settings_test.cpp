/*
 * Tests IniFileRead and IniFileWrite over two files: the local one in the home directory and the
 * central one in the program folder, which Lokal() and Zentral() name. The mode picks the file:
 * local, central, or standard, where a switch section in the local file decides per section and a
 * missing switch is written as "1". A read writes its default when the key is missing and returns
 * the value cut before a "**" hint and trimmed. The lookup functions throw EQZFile_IniExc or
 * EQZFehler, but the public calls turn every failure into the default or false.
 */
#include "services/ini_settings.h"

#include "services/ini_file.h"
#include "ini_test_util.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <thread>
#include <vector>

namespace {

using IniSettings = IniOrdner;

// A default that opens with "**" is a hint: it is written to the file but reads back as empty.
const QString kHinweis =
    QStringLiteral("** Auslagerungsverzeichnis mit vollen Zugriffsrechten angeben");

// Reads the file directly, without IniFileRead, so tests see what is stored; an absent key gives
// an empty optional.
std::optional<QString> WertIn(const QString& pfad, const QString& sektion, const QString& schluessel) {
  CQZIniDatei ini;
  ini.Laden(pfad);
  return ini.Wert(sektion, schluessel);
}

TEST_F(IniSettings, FirstReadWritesTheDefaultAndAHintReadsBackEmpty) {
  EXPECT_EQ(IniFileRead("vindra", "AutoLogin", "User", kHinweis, kIniModusLokal), QString());
  EXPECT_EQ(WertIn(Lokal(), "AutoLogin", "User"), kHinweis);
  const QByteArray nach_erstem = LiesDatei(Lokal());

  // The stored value wins over another default, and nothing is rewritten.
  EXPECT_EQ(IniFileRead("vindra", "AutoLogin", "User", "anders", kIniModusLokal), QString());
  EXPECT_EQ(LiesDatei(Lokal()), nach_erstem);
  EXPECT_FALSE(WertIn(Lokal(), kIniSchalterSektion, "AutoLogin"));  // mode 1 has no switch
}

TEST_F(IniSettings, ValuesAreCutBeforeTheHintAndTrimmed) {
  const struct {
    const char* gespeichert;
    const char* gelesen;
  } faelle[] = {
      {"Wort ** Notiz", "Wort"}, {"  Wort  ", "Wort"},         {"** nur Hinweis", ""},
      {"a**b", "a**b"},          {"x ** y ** z", "x"},         {"3128 **", "3128 **"},
  };
  for (const auto& f : faelle) {
    ASSERT_TRUE(IniFileWrite("vindra", "Proxy", "Port", f.gespeichert, kIniModusLokal));
    EXPECT_EQ(IniFileRead("vindra", "Proxy", "Port", "", kIniModusLokal), f.gelesen)
        << f.gespeichert;
  }
}

TEST_F(IniSettings, ModeZeroWritesTheSwitchAndFallsBackToTheLocalValue) {
  // No central file: the local value is returned, writes fail.
  EXPECT_EQ(IniFileRead("vindra", "Proxy", "IP", "", kIniModusStandard), QString());
  EXPECT_EQ(WertIn(Lokal(), kIniSchalterSektion, "Proxy"), QStringLiteral("1"));
  EXPECT_EQ(WertIn(Lokal(), "Proxy", "IP"), QString());
  ASSERT_TRUE(IniFileWrite("vindra", "Proxy", "IP", "lokal", kIniModusLokal));
  EXPECT_EQ(IniFileRead("vindra", "Proxy", "IP", "", kIniModusStandard), QStringLiteral("lokal"));
  EXPECT_FALSE(IniFileWrite("vindra", "Proxy", "IP", "neu", kIniModusStandard));
  EXPECT_FALSE(QFileInfo::exists(Zentral()));  // never created

  // With a central file the section is read and written there.
  SchreibeDatei(Zentral(), "; zentral\n[Proxy]\nIP=zentral\n");
  EXPECT_EQ(IniFileRead("vindra", "Proxy", "IP", "", kIniModusStandard), QStringLiteral("zentral"));
  EXPECT_EQ(IniFileRead("vindra", "Proxy", "User", "", kIniModusStandard), QString());
  EXPECT_TRUE(IniFileWrite("vindra", "Proxy", "IP", "neu", kIniModusStandard));
  EXPECT_EQ(LiesDatei(Zentral()), QByteArray("; zentral\n[Proxy]\nIP=neu\nUser=\n"));
  EXPECT_EQ(WertIn(Lokal(), "Proxy", "IP"), QStringLiteral("lokal"));
  EXPECT_EQ(IniFileRead("vindra", "Proxy", "IP", "", kIniModusZentral), QStringLiteral("neu"));

  // Switch "0" keeps the section at home, for reading and writing.
  ASSERT_TRUE(IniFileWrite("vindra", kIniSchalterSektion, "Proxy", "0", kIniModusLokal));
  EXPECT_EQ(IniFileRead("vindra", "Proxy", "IP", "", kIniModusStandard), QStringLiteral("lokal"));
  EXPECT_TRUE(IniFileWrite("vindra", "Proxy", "IP", "wieder lokal", kIniModusStandard));
  EXPECT_EQ(WertIn(Lokal(), "Proxy", "IP"), QStringLiteral("wieder lokal"));
  EXPECT_EQ(WertIn(Zentral(), "Proxy", "IP"), QStringLiteral("neu"));
}

TEST_F(IniSettings, CentralModeNeedsTheCentralFile) {
  // Central mode with no central file returns the hint as empty, creates neither file and refuses
  // the write.
  EXPECT_EQ(IniFileRead("vindra", "StartUpParameters", "WorkDir", kHinweis, kIniModusZentral),
            QString());
  EXPECT_FALSE(QFileInfo::exists(Zentral()));
  EXPECT_FALSE(QFileInfo::exists(Lokal()));
  EXPECT_FALSE(IniFileWrite("vindra", "StartUpParameters", "WorkDir", "/x", kIniModusZentral));

  // An empty central file is enough: the read then writes its default there.
  SchreibeDatei(Zentral(), "");
  EXPECT_EQ(IniFileRead("vindra", "StartUpParameters", "WorkDir", kHinweis, kIniModusZentral),
            QString());
  EXPECT_EQ(WertIn(Zentral(), "StartUpParameters", "WorkDir"), kHinweis);
  EXPECT_TRUE(IniFileWrite("vindra", "StartUpParameters", "WorkDir", "/x", kIniModusZentral));
  EXPECT_EQ(IniFileRead("vindra", "StartUpParameters", "WorkDir", "", kIniModusZentral),
            QStringLiteral("/x"));

  // While the home directory is not known, every mode is central.
  QZWorkDirs::SetHome(QString());
  EXPECT_EQ(IniFileRead("vindra", "StartUpParameters", "WorkDir", "", kIniModusLokal),
            QStringLiteral("/x"));
  EXPECT_FALSE(QFileInfo::exists(Lokal()));
}

TEST_F(IniSettings, NamesGetIniAndAFolderInTheNameMeansThatFolder) {
  // A name without an extension gets ".ini"; a name already ending in ".INI" keeps it; a name with
  // a folder part puts the file in that folder, even in central mode.
  EXPECT_EQ(IniFileRead("TCPClient", "vindra", "LastCluster", "3", kIniModusLokal),
            QStringLiteral("3"));
  EXPECT_TRUE(QFileInfo::exists(Lokal("TCPClient.ini")));
  EXPECT_EQ(IniFileRead("eigen.INI", "S", "K", "v", kIniModusLokal), QStringLiteral("v"));
  EXPECT_TRUE(QFileInfo::exists(Lokal("eigen.INI")));

  const QString anderswo = tmp_.filePath("anderswo");
  ASSERT_TRUE(QDir().mkpath(anderswo));
  EXPECT_EQ(IniFileRead(anderswo + "/x", "S", "K", "v", kIniModusZentral), QStringLiteral("v"));
  EXPECT_EQ(WertIn(anderswo + "/x.ini", "S", "K"), QStringLiteral("v"));
}

TEST_F(IniSettings, ErrorsHaveTheirTextsAndNeverReachTheCaller) {
  auto ort_fehler = [](const QString& datei, const QString& sektion, const QString& schluessel) {
    try {
      // The lambda catches the more specific type first, so each answer shows which type was
      // thrown and its message.
      QZIni_Ort(datei, sektion, schluessel, kIniModusStandard);
    } catch (const EQZFile_IniExc& e) {
      return "EQZFile_IniExc:" + e.Meldung();
    } catch (const EQZFehler& e) {
      return "EQZFehler:" + e.Meldung();
    }
    return QStringLiteral("kein Fehler");
  };
  EXPECT_EQ(ort_fehler("", "S", "K"), "EQZFile_IniExc:NoIniFile");
  EXPECT_EQ(ort_fehler("vindra", "", "K"), "EQZFile_IniExc:NoIniSector");
  EXPECT_EQ(ort_fehler("vindra", "S", ""), "EQZFile_IniExc:NoIniKey");

  try {
    QZIni_ZentralePfad("vindra.ini");
    ADD_FAILURE();
  } catch (const EQZFile_IniExc_ZentralOK& e) {
    EXPECT_EQ(e.Meldung(), "ZentralIniNotExist>NoAutoCreate");
  }

  // With the program folder cleared, the central path throws the plain type, not the ZentralOK
  // subtype, which is why a separate catch for the subtype fails the test.
  QZWorkDirs::SetProgramDir(QString());
  try {
    QZIni_ZentralePfad("vindra.ini");
    ADD_FAILURE();
  } catch (const EQZFile_IniExc_ZentralOK&) {
    ADD_FAILURE();
  } catch (const EQZFile_IniExc& e) {
    EXPECT_EQ(e.Meldung(), "NoExeDirForZentralIni");
  }
  // With home cleared as well, the lookup throws a plain EQZFehler with NoIniPath.
  QZWorkDirs::SetHome(QString());
  EXPECT_EQ(ort_fehler("vindra", "S", "K"), "EQZFehler:NoIniPath");

  // Failures never reach the caller: reads return the default cut before its hint, and writes
  // answer false.
  EXPECT_EQ(IniFileRead("", "S", "K", "std", kIniModusStandard), QStringLiteral("std"));
  EXPECT_EQ(IniFileRead("vindra", "S", "K", "std ** h", kIniModusStandard), QStringLiteral("std"));
  EXPECT_FALSE(IniFileWrite("vindra", "S", "K", "w", kIniModusLokal));
}

TEST_F(IniSettings, UnusableFilesGiveTheDefault) {
  // A folder where the local file should be makes reads give the default and writes fail.
  ASSERT_TRUE(QDir().mkpath(Lokal()));  // a folder where the file should be
  EXPECT_EQ(IniFileRead("vindra", "S", "K", "std", kIniModusLokal), QStringLiteral("std"));
  EXPECT_FALSE(IniFileWrite("vindra", "S", "K", "w", kIniModusLokal));

  SchreibeDatei(Lokal("kaputt.ini"), QByteArray("\x00\xFF\n[S]\r\rK=alt\n\x01", 15));
  // The malformed file still yields K from section S despite NUL bytes and CR CR line ends.
  EXPECT_EQ(IniFileRead("kaputt", "S", "K", "std", kIniModusLokal), QStringLiteral("alt"));
  // An invalid key gives the default, and an invalid value makes the write fail, leaving the
  // file's bytes unchanged.
  EXPECT_EQ(IniFileRead("kaputt", "T", "L\nM", "std", kIniModusLokal), QStringLiteral("std"));
  EXPECT_FALSE(IniFileWrite("kaputt", "S", "K", "a\nb", kIniModusLokal));
  EXPECT_EQ(LiesDatei(Lokal("kaputt.ini")), QByteArray("\x00\xFF\n[S]\r\rK=alt\n\x01", 15));
}

// Six threads each read 15 distinct missing keys, so each read writes a default into the same
// file; all 6 * 15 = 90 keys must be present afterwards, showing that no concurrent write lost
// another's line.
TEST_F(IniSettings, TasksWritingDefaultsIntoOneFileLoseNone) {
  std::vector<std::thread> tasks;
  for (int t = 0; t < 6; ++t) {
    tasks.emplace_back([t] {
      for (int k = 0; k < 15; ++k) {
        const QString schluessel = QStringLiteral("K%1_%2").arg(t).arg(k);
        IniFileRead("vindra", "Viele", schluessel, schluessel, kIniModusLokal);
      }
    });
  }
  for (auto& t : tasks) t.join();
  CQZIniDatei ini;
  ini.Laden(Lokal());
  EXPECT_EQ(ini.Schluessel("Viele").size(), 6 * 15);
}

}  // namespace
