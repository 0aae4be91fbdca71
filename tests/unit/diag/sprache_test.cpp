/*
 * Tests the language tables. QZSprache_Laden picks a table for a code, either the built-in
 * resource or a file in the resources folder. QZSprache_Text looks ids up and fills %n parameters,
 * and ids it cannot find are answered with a bracketed placeholder and recorded to the file.
 * QZFehlertext_Aufloesen expands <Error:…> and <Wert:…> tags in place. The fixture returns to the
 * built-in German table before and after each test, so neither a language nor a folder leaks into
 * the next test. A stress test checks that readers never see a half-loaded table.
 */
#include "base/error.h"
#include "base/texts.h"
#include "diag/sprache.h"
#include "diag/sprache_tabelle.h"
#include "diag_test_util.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString LM = QString(QChar(kZeilenMarke));

class SpracheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QZSprache_SetResourcesDir(QString());
    QZSprache_Laden("de");
  }
  void TearDown() override {
    QZSprache_SetResourcesDir(QString());
    QZSprache_Laden("de");
  }
  // Writes qzsprache_<code>.lang into the temporary folder, where the loader looks once that
  // folder is set.
  void Datei(const QString& code, const QByteArray& inhalt) {
    QFile f(dir.filePath("qzsprache_" + code + ".lang"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
  }
  QTemporaryDir dir;
};

// Parses a built-in resource table for direct inspection.
CQZSprachTabelle Eingebaut(const QString& code) {
  QFile f(":/lang/qzsprache_" + code);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << code.toStdString();
  return CQZSprachTabelle::Lesen(f.readAll(), code);
}

// Each built-in file has 79 CR LF lines: a "*STAND=" header and 78 entries. The id is space-padded
// so that '=' sits at index 15. Both languages define the same ids.
TEST_F(SpracheTest, BuiltInTablesHoldTheSameIdsInTheFileFormat) {
  QSet<QString> ids[2];
  int i = 0;
  for (const QString code : {"de", "en"}) {
    QFile f(":/lang/qzsprache_" + code);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList zeilen = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(zeilen.size(), 79);
    EXPECT_EQ(zeilen.first(), code == "de" ? "*STAND=DE20180719_091100_000" : "*STAND=EN20180619_140800_000");
    for (int z = 1; z < zeilen.size(); ++z) {
      ASSERT_EQ(zeilen[z].indexOf('='), 15) << zeilen[z].toStdString();
      ids[i].insert(zeilen[z].left(15).trimmed());
    }
    ++i;
  }
  EXPECT_EQ(ids[0].size(), 78);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_TRUE(Eingebaut("de").Freigegeben());
}

TEST_F(SpracheTest, LookupOfIdsAndTexts) {
  struct Fall {
    QString id;
    QStringList params;
    QString erwartet;
  } faelle[] = {
      {"Ok", {}, "Ok"},                                  // not upper case: a finished text
      {"OK", {}, "Ok"},
      {"404", {}, "404"},                                // no letter
      {"ABCDEFGHIJKLMNOP", {}, "ABCDEFGHIJKLMNOP"},      // 16 characters
      {"WELCOME_TO", {"App"}, "Willkommen bei App"},
      {"E_WERT", {"DATEI", "x"}, "Wert von 'Datei': x"},  // an id as parameter is translated
      {"E_WERT", {"datei", "x"}, "Wert von 'datei': x"},
      {"E_WERT", {"%2", "<Error:a#b>"}, "Wert von '%2': <Error:a#b>"},  // parameters are not rewritten
      {"E_WERT", {"UNBEKANNT_P"}, "Wert von 'UNBEKANNT_P': "},           // a parameter without value: itself
      {"FOO_FEHLT", {"x"}, "[de*FOO_FEHLT*x*]"},
      {"FOO_FEHLT", {}, "[de*FOO_FEHLT*]"},
      {"FOO_FEHLT", {"a**]"}, "[de*FOO_FEHLT*a**]*]"},
  };
  // Ids that contain lower case, have no letter, or are longer than 15 characters come back
  // unchanged. Unknown ids come back as "[code*ID*params*]".
  for (const Fall& f : faelle)
    EXPECT_EQ(QZSprache_Text(f.id, f.params), f.erwartet) << f.id.toStdString();

  // ERROR_MSG spans three lines, joined by CR LF.
  EXPECT_EQ(QZSprache_Text("ERROR_MSG").split("\r\n").size(), 3);
  QZSprache_Laden("en");
  EXPECT_EQ(QZSprache_Aktuell(), "en");
  EXPECT_EQ(QZSprache_Text("WELCOME_TO", {"App"}), "Welcome to App");
  EXPECT_EQ(QZSprache_Text("E_WERT", {"DATEI", "x"}), "Value of 'File': x");
}

TEST_F(SpracheTest, CodesFallBackToGerman) {
  // Any code without a table, malformed or in upper case, leaves German active.
  for (const QString code : {"fr", "--", "", "  ", "../x", "EN", "e", "engl", "e1"}) {
    QZSprache_Laden("en");
    QZSprache_Laden(code);
    EXPECT_EQ(QZSprache_Aktuell(), "de") << code.toStdString();
    EXPECT_EQ(QZSprache_Text("YES"), "Ja") << code.toStdString();
  }
}

TEST_F(SpracheTest, ResourcesFileReplacesTheBuiltInTable) {
  QZSprache_SetResourcesDir(dir.path());
  // UTF-8 with byte-order mark, LF endings, a line mark and "|" as breaks.
  Datei("de", "\xEF\xBB\xBF*STAND=DE20240101_000000_000\nYES            =Jawohl|ganz\xC2\x8A" "sicher\n");
  QZSprache_Laden("de");
  EXPECT_EQ(QZSprache_Text("YES"), "Jawohl\r\nganz\r\nsicher");

  // Not released yet: the built-in texts are used.
  Datei("de", "*STAND=DE20240101_000000_000*NEW_ID*\r\nYES            =Jawohl\r\n");
  QZSprache_Laden("de");
  EXPECT_EQ(QZSprache_Text("YES"), "Ja");

  // A language without a built-in table, from its file.
  Datei("fr", "*STAND=FR20240101_000000_000\r\nYES            =Oui\r\n");
  QZSprache_Laden("fr");
  EXPECT_EQ(QZSprache_Aktuell(), "fr");
  EXPECT_EQ(QZSprache_Text("YES"), "Oui");
}

TEST_F(SpracheTest, MissingIdsAreRecordedInTheResourcesFolder) {
  QZSprache_SetResourcesDir(dir.path());
  QZSprache_Laden("en");
  // A missing id is answered at once and recorded in qzsprache_en.lang.
  EXPECT_EQ(QZSprache_Text("NEU_ID", {"p"}), "[en*NEU_ID*p*]");
  // An id that would break the file's lines is answered but not written.
  EXPECT_EQ(QZSprache_Text("X\nOK=BOESE"), "[en*X\nOK=BOESE*]");

  const CQZSprachTabelle datei =
      CQZSprachTabelle::Lesen(DateiBytes(dir.filePath("qzsprache_en.lang")), "en");
  // The recorded file's header gains "*NEED_UPDATE*". The new entry holds the placeholder with %1
  // to %9, so any later parameters fit.
  EXPECT_EQ(datei.Stand(), "EN20180619_140800_000*NEED_UPDATE*");
  QString wert;
  ASSERT_TRUE(datei.Wert(QZSprache_IdName("NEU_ID"), &wert));
  EXPECT_EQ(wert, "[en*NEU_ID*%1*%2*%3*%4*%5*%6*%7*%8*%9*]");
  EXPECT_TRUE(datei.Wert(QZSprache_IdName("YES"), &wert));
  EXPECT_EQ(wert, "Yes");
  EXPECT_FALSE(datei.Wert("X", nullptr));
  EXPECT_EQ(datei.Anzahl(), 80);

  // The recorded file is released and is what the next load reads.
  QZSprache_Laden("en");
  // On the next load the recorded file counts as released; with no parameters its %n slots drop
  // away.
  EXPECT_EQ(QZSprache_Text("NEU_ID"), "[en*NEU_ID*]");
  EXPECT_EQ(QZSprache_Text("OK"), "Ok");
}

// Each tag is rendered once and followed by a line mark, and an id used as its value is
// translated. Text inside a value that starts another tag is left as it is, and a tag without its
// closing ">" stays untouched.
TEST_F(SpracheTest, ErrorTagsAreRenderedOnce) {
  struct Fall {
    QString ein, aus;
  } faelle[] = {
      {"<Error:no_success#delete>", "Vorgang 'delete' ist fehlgeschlagen." + LM},
      {"A <Error:nicht_vorhanden#DATEI> B", "A Angabe von 'Datei' existiert nicht. " + LM + " B"},
      {"<Error:no_permission#pfad><Error:angabe_ungueltig#x>",
       "Fehlende Berechtigungen für 'pfad'." + LM + "Angabe von 'x' ist ungültig oder führt zu einem Fehler" + LM},
      {"<Error:TCode#abc>", "Technische Fehlermeldung:\r\nABC" + LM},
      {"<Wert:datei#a.txt>", "Wert von 'Datei': a.txt" + LM},
      {"<Error:samevalue#x><Wert:pfad#/tmp>",
       "Identische Angaben sind ungültig." + LM + "Wert von 'Ordner': /tmp" + LM},
      // The name holds the start of another tag: it is not rendered again.
      {"<Error:no_success#<Error:x> rest>", "Vorgang '<Error:x' ist fehlgeschlagen." + LM + " rest>"},
      {"<Wert:a#<Wert:b> c>", "Wert von 'A': <Wert:b" + LM + " c>"},
      {"ohne Ende <Error:x#y", "ohne Ende <Error:x#y"},
      {"kein Tag", "kein Tag"},
  };
  for (const Fall& f : faelle) {
    QString text = f.ein;
    // Rendering works on the string in place.
    QZFehlertext_Aufloesen(text);
    EXPECT_EQ(text, f.aus) << f.ein.toStdString();
  }
}

// Three reader threads look texts up while the main thread reloads 200 times, alternating English
// and German. Each result must come wholly from one table, never from a mix.
TEST_F(SpracheTest, ReadersSeeWholeTablesWhileLanguagesLoad) {
  std::atomic<bool> ende{false};
  std::atomic<int> falsch{0};
  std::vector<std::thread> leser;
  for (int t = 0; t < 3; ++t)
    leser.emplace_back([&] {
      while (!ende) {
        const QString ja = QZSprache_Text("YES");
        const QString wer = QZSprache_Text("WELCOME_TO", {"X"});
        if ((ja != "Ja" && ja != "Yes") || (wer != "Willkommen bei X" && wer != "Welcome to X")) ++falsch;
      }
    });
  for (int i = 0; i < 200; ++i) QZSprache_Laden(i % 2 ? "de" : "en");
  ende = true;
  for (auto& t : leser) t.join();
  EXPECT_EQ(falsch.load(), 0);
}

}  // namespace
