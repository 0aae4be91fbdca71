// The settings database on a real encrypted file: round trips, the key and
// record forms, the read-before-write rule, the key cursor, unreadable files
// and connection failures.
#include "datenbank_test_util.h"

#include "base/texts.h"
#include "diag/debug.h"
#include "services/sqlcipher_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

using namespace vindra_test;

namespace {

class DatenbankTest : public DatenbankFixture {};

QByteArray DateiInhalt(const QString& pfad) {
  QFile f(pfad);
  // An unreadable file yields an empty array.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void DateiSchreiben(const QString& pfad, const QByteArray& inhalt) {
  QFile f(pfad);
  // On failure this returns only from the helper; the calling test goes on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(inhalt);
}

QString AlleSteuerzeichen() {
  QString s;
  // Every C0 control character, U+0000 (NUL) through U+001F.
  for (char16_t c = 0; c < 0x20; ++c) s += QChar(c);
  return s;
}

TEST_F(DatenbankTest, AwkwardKeysAndRecordsSurviveANewConnection) {
  QString lang;
  // Cycles through U+0020..U+00FF (i % 0xE0 spans 0..223), 5000 characters, so it is longer than
  // the 1000-character pad.
  for (int i = 0; i < 5000; ++i) lang += QChar(char16_t(0x20 + i % 0xE0));
  // Quotes, SQL text, control characters, the line marker, non-ASCII text and an empty record must
  // all come back exactly.
  const QList<std::pair<QString, QString>> faelle = {
      {QStringLiteral("'"), QStringLiteral("'")},
      {QStringLiteral("O'Brien''s \"Wert\""), QStringLiteral("it's ''quoted'' \"too\"")},
      {QStringLiteral("x'); DROP TABLE settings; --"), QStringLiteral("'); DELETE FROM settings; --")},
      {AlleSteuerzeichen() + "ende", "vor" + AlleSteuerzeichen() + "nach"},
      {"Zeile1" + QString(QChar(kZeilenMarke)) + "Zeile2", "a" + QString(QChar(kZeilenMarke)) + "b"},
      {QStringLiteral("ÄÖÜß€ \\ % _ \u00FF\u009B\u009C"), QStringLiteral("\u0080 \u00FF\u00FE")},
      {QStringLiteral("LANG"), lang},
      {QStringLiteral("LEER"), QString()},
  };
  {
    auto db = Neu();
    ASSERT_TRUE(db->Connect()) << db->Y8_ERR_MSG().toStdString();
    for (const auto& [key, wert] : faelle)
      ASSERT_TRUE(Schreibe(*db, key, wert)) << db->Y8_ERR_MSG().toStdString();
  }
  // A fresh instance reads from the file, not from anything the writer kept.
  auto db = Neu();
  ASSERT_TRUE(db->Connect());
  for (const auto& [key, wert] : faelle) {
    SCOPED_TRACE(key.toStdString());
    db->SetKey(key);
    ASSERT_TRUE(db->ReadKey()) << db->Y8_ERR_MSG().toStdString();
    // Records come back padded to 1000 characters; longer ones whole.
    EXPECT_EQ(db->Datensatz(), Gepolstert(wert, 1000));
    // Keys come back padded to 255 characters.
    EXPECT_EQ(db->Key(), Gepolstert(key, 255));
    EXPECT_TRUE(db->Y8_ERR_MSG().isEmpty());
  }
}

TEST_F(DatenbankTest, FileIsEncryptedAndHoldsTheTableAsDeclared) {
  {
    auto db = Neu();
    ASSERT_TRUE(Schreibe(*db, QStringLiteral("DEVICE_ID"), QStringLiteral("KLARTEXT_SOLL_FEHLEN")))
        << db->Y8_ERR_MSG().toStdString();
  }
  // Read after the writer's scope ended, so its connection is closed.
  const QByteArray inhalt = DateiInhalt(DbDatei());
  ASSERT_GE(inhalt.size(), 16);
  // An unencrypted SQLite file would start with this 16-byte header.
  EXPECT_NE(inhalt.left(16), QByteArray("SQLite format 3\0", 16));
  EXPECT_FALSE(inhalt.contains("KLARTEXT_SOLL_FEHLEN"));
  EXPECT_FALSE(inhalt.contains("Hauptschluessel"));

  CQZSqlVerbindung roh;
  roh.Oeffnen(DbDatei(), kDbSchluessel.toUtf8(), 1000);
  CQZSqlAnweisung a(roh, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'settings'"));
  ASSERT_TRUE(a.Schritt());
  EXPECT_EQ(a.Text(0),
            "CREATE TABLE settings (Hauptschluessel CHAR(255) NOT NULL PRIMARY KEY,Datensatz VARCHAR(1000))");
}

TEST_F(DatenbankTest, KeysAreCutTo255AndComparedPadded) {
  auto db = Neu();
  // 255 characters; "AAAA" and "ZZZZ" lie past the cut, so both names map to the same key.
  const QString basis(255, u'K');
  ASSERT_TRUE(Schreibe(*db, basis + "AAAA", QStringLiteral("lang")));
  db->SetKey(basis + "ZZZZ");
  EXPECT_EQ(db->Key(), basis);
  ASSERT_TRUE(db->ReadKey());
  EXPECT_EQ(db->Datensatz(), Gepolstert(QStringLiteral("lang"), 1000));

  ASSERT_TRUE(Schreibe(*db, QStringLiteral("abc"), QStringLiteral("1")));
  // Trailing spaces vanish in the padded comparison, so "abc   " finds "abc".
  db->SetKey(QStringLiteral("abc   "));
  ASSERT_TRUE(db->ReadKey());
  EXPECT_EQ(db->Datensatz(), Gepolstert(QStringLiteral("1"), 1000));
}

TEST_F(DatenbankTest, ReadingAMissingKeyFailsAndLeavesBlanks) {
  auto db = Neu();
  ASSERT_TRUE(Schreibe(*db, QStringLiteral("DA"), QStringLiteral("wert")));
  db->SetKey(QStringLiteral("FEHLT"));
  EXPECT_FALSE(db->ReadKey());
  // A failed read leaves the record as 1000 blanks.
  EXPECT_EQ(db->Datensatz(), QString(1000, u' '));
  EXPECT_EQ(db->Y8_ERR_MSG(), "Schlüssel '" + Gepolstert(QStringLiteral("FEHLT"), 255) + "' nicht vorhanden.");
}

TEST_F(DatenbankTest, ExistingKeyIsOverwrittenOnlyAfterReadingOrWritingIt) {
  auto a = Neu();
  // Without any key assigned, writing is refused. A new key may be inserted without a read, but an
  // existing one only after this instance read or wrote it.
  EXPECT_FALSE(a->WriteKey());
  EXPECT_EQ(a->Y8_ERR_MSG(), QStringLiteral("Keine Angabe vom Schlüssel beim Schreiben!"));

  a->SetKey(QStringLiteral("K"));
  EXPECT_FALSE(a->ReadKey());
  a->SetDatensatz(QStringLiteral("1"));
  ASSERT_TRUE(a->WriteKey()) << a->Y8_ERR_MSG().toStdString();  // new key: insert
  a->SetDatensatz(QStringLiteral("2"));
  ASSERT_TRUE(a->WriteKey()) << a->Y8_ERR_MSG().toStdString();  // just written: update

  auto b = Neu();
  b->SetKey(QStringLiteral("K"));
  b->SetDatensatz(QStringLiteral("fremd"));
  // b never read K, which already exists, so the write is refused.
  EXPECT_FALSE(b->WriteKey());
  EXPECT_TRUE(b->Y8_ERR_MSG().endsWith(QStringLiteral(" wurde zuvor nicht gelesen!")))
      << b->Y8_ERR_MSG().toStdString();
  ASSERT_TRUE(b->ReadKey());
  EXPECT_EQ(b->Datensatz().trimmed(), QStringLiteral("2"));
  b->SetDatensatz(QStringLiteral("3"));
  EXPECT_TRUE(b->WriteKey()) << b->Y8_ERR_MSG().toStdString();

  // The empty key follows the same rule: a fresh instance has not read it.
  auto c = Neu();
  // The empty key is handled as a key, not as missing.
  c->SetKey(QString());
  c->SetDatensatz(QStringLiteral("leer1"));
  ASSERT_TRUE(c->WriteKey()) << c->Y8_ERR_MSG().toStdString();
  auto d = Neu();
  d->SetKey(QString());
  d->SetDatensatz(QStringLiteral("leer2"));
  EXPECT_FALSE(d->WriteKey());
  ASSERT_TRUE(d->ReadKey());
  EXPECT_EQ(d->Datensatz().trimmed(), QStringLiteral("leer1"));
}

TEST_F(DatenbankTest, RemoveKeyDeletesOnlyAnExistingKey) {
  auto db = Neu();
  ASSERT_TRUE(Schreibe(*db, QStringLiteral("K2"), QStringLiteral("zwei")));
  ASSERT_TRUE(Schreibe(*db, QStringLiteral("K1"), QStringLiteral("eins")));

  db->SetKey(QStringLiteral("NIX"));
  EXPECT_FALSE(db->RemoveKey());
  EXPECT_EQ(db->Y8_ERR_MSG(), "Schlüssel '" + Gepolstert(QStringLiteral("NIX"), 255) + "' nicht vorhanden.");
  // The failed delete kept K1 as the last key written: it may be written again.
  db->SetKey(QStringLiteral("K1"));
  db->SetDatensatz(QStringLiteral("eins neu"));
  EXPECT_TRUE(db->WriteKey()) << db->Y8_ERR_MSG().toStdString();

  db->SetKey(QStringLiteral("K2"));
  EXPECT_TRUE(db->RemoveKey());
  EXPECT_TRUE(db->Y8_ERR_MSG().isEmpty());
  EXPECT_FALSE(db->ReadKey());
}

std::vector<QString> AlleSchritte(CDatenbank& db, bool vorwaerts) {
  std::vector<QString> keys;
  // Steps until the cursor reports no more, collecting trimmed keys; each record must be "wert
  // <key>".
  while (vorwaerts ? db.ReadKey_Next() : db.ReadKey_Prev()) {
    keys.push_back(db.Key().trimmed());
    EXPECT_EQ(db.Datensatz().trimmed(), "wert " + keys.back());
  }
  return keys;
}

TEST_F(DatenbankTest, KeyCursorStepsThroughTheKeysAfterTheAssignedOne) {
  auto db = Neu();
  db->SetKey(QString());
  // An empty table reports no records.
  EXPECT_FALSE(db->ReadKey_Next());
  EXPECT_EQ(db->Y8_ERR_MSG(), QStringLiteral("Keine Datensätze gefunden..."));

  for (const char* k : {"C", "A", "ABD", "B", "ABC"})
    ASSERT_TRUE(Schreibe(*db, k, QStringLiteral("wert ") + k));

  db->SetKey(QString());
  // From the empty key, forward runs in key order over every key.
  EXPECT_EQ(AlleSchritte(*db, true), (std::vector<QString>{"A", "ABC", "ABD", "B", "C"}));
  EXPECT_EQ(db->Y8_ERR_MSG(), QStringLiteral("Keine weitere Datensätze gefunden..."));

  db->SetKey(QString());
  // Backward from the empty key starts at the highest key.
  EXPECT_EQ(AlleSchritte(*db, false), (std::vector<QString>{"C", "B", "ABD", "ABC", "A"}));

  // U+0001 cuts the lower bound to "ABC"; the stored "ABC" is padded and so
  // lies above it.
  db->SetKey(QStringLiteral("ABC") + QChar(0x0001));
  EXPECT_EQ(AlleSchritte(*db, true), (std::vector<QString>{"ABC", "ABD", "B", "C"}));

  db->SetKey(QStringLiteral("B"));
  // Steps start strictly after the assigned key: from "B" only "C" follows.
  EXPECT_EQ(AlleSchritte(*db, true), (std::vector<QString>{"C"}));

  auto ohne_key = Neu();
  // An instance without any assigned key has no cursor.
  EXPECT_FALSE(ohne_key->ReadKey_Next());
  EXPECT_EQ(ohne_key->Y8_ERR_MSG(), QStringLiteral("Query nicht aktiv???"));
}

// A file that cannot be read is never deleted: it is moved aside with its
// bytes as they were, reported once, and a new one is made. The newest three
// moved files stay.
TEST_F(DatenbankTest, UnreadableFileIsMovedAsideOnceAndNothingElseInTheFolderIsTouched) {
  // Errors are logged into a temporary folder so the log can be checked; the folder is reset at
  // the end.
  QTemporaryDir fehlerordner;
  QZDiag_SetErrorDir(fehlerordner.path());
  enum Schaden { kAndererSchluessel, kAbgeschnitten, kFremdeDatei };
  for (Schaden schaden : {kAndererSchluessel, kAbgeschnitten, kFremdeDatei}) {
    SCOPED_TRACE(int(schaden));
    // Each damage case starts from an empty folder.
    QDir(Ordner()).removeRecursively();
    QDir().mkpath(Ordner());
    {
      auto db = Neu();
      ASSERT_TRUE(Schreibe(*db, QStringLiteral("DEVICE_ID"), QStringLiteral("geraet-1")));
      for (int i = 0; i < 30; ++i)  // some 30 pages, so that a cut file loses data pages
        ASSERT_TRUE(Schreibe(*db, QString::number(i), QString(4000, u'x')));
    }
    const QByteArray gut = DateiInhalt(DbDatei());
    // Neighbours that must stay byte for byte, including a .bak whose name starts with the
    // database file name.
    const QMap<QString, QByteArray> nachbarn = {
        {QStringLiteral("anderes.sqldb"), gut},
        {QStringLiteral("notiz.txt"), QByteArray("bleibt\n")},
        {QStringLiteral("system.sqldb.bak"), gut.left(100)},
    };
    for (auto it = nachbarn.begin(); it != nachbarn.end(); ++it)
      DateiSchreiben(QDir(Ordner()).filePath(it.key()), it.value());
    // Three older ones from earlier starts: the oldest of them goes.
    for (const char* alt : {"20200101_0000_00001", "20200101_0000_00002", "20200101_0000_00003"})
      DateiSchreiben(DbDatei() + ".damaged-" + alt, alt);

    QString schluessel = kDbSchluessel;
    // With a different key the file is intact but cannot be read.
    if (schaden == kAndererSchluessel) schluessel = QStringLiteral("ein-ganz-anderer-schluessel-1234");
    if (schaden == kAbgeschnitten) DateiSchreiben(DbDatei(), gut.left(gut.size() / 2));
    if (schaden == kFremdeDatei) DateiSchreiben(DbDatei(), QByteArray("kein Datenbankinhalt\n").repeated(500));
    // Snapshot of the damaged bytes, to compare with the moved file.
    const QByteArray vorher = DateiInhalt(DbDatei());

    auto db = Neu(schluessel);
    // Recovery connects without an error message.
    ASSERT_TRUE(db->Connect()) << db->Y8_ERR_MSG().toStdString();
    EXPECT_TRUE(db->Y8_ERR_MSG().isEmpty());
    db->SetKey(QStringLiteral("DEVICE_ID"));
    EXPECT_FALSE(db->ReadKey());  // a new, empty store
    EXPECT_TRUE(Schreibe(*db, QStringLiteral("QZ_TEST"), QStringLiteral("42"))) << db->Y8_ERR_MSG().toStdString();

    const QString beiseite = db->BeiseiteGelegt();
    ASSERT_TRUE(beiseite.startsWith(DbDatei() + ".damaged-")) << beiseite.toStdString();
    EXPECT_EQ(DateiInhalt(beiseite), vorher);
    if (schaden == kAndererSchluessel) {
      // Under its own key the moved file still holds what was stored.
      QFile::copy(beiseite, QDir(Ordner()).filePath("zurueck.sqldb"));
      CDatenbank zurueck(QStringLiteral("zurueck"), QStringLiteral("settings"), Ordner(), kDbSchluessel);
      ASSERT_TRUE(zurueck.Connect()) << zurueck.Y8_ERR_MSG().toStdString();
      zurueck.SetKey(QStringLiteral("DEVICE_ID"));
      ASSERT_TRUE(zurueck.ReadKey());
      EXPECT_EQ(zurueck.Datensatz().trimmed(), "geraet-1");
      QFile::remove(QDir(Ordner()).filePath("zurueck.sqldb"));
    }
    // Reported once in the always-on log of the errorlog folder.
    QFile log(QDir(fehlerordner.path()).filePath("client.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The moved file's name appears exactly once in the log; removing the log lets the next case
    // count afresh.
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QFileInfo(beiseite).fileName()), 1);
    log.close();
    log.remove();

    for (auto it = nachbarn.begin(); it != nachbarn.end(); ++it)
      EXPECT_EQ(DateiInhalt(QDir(Ordner()).filePath(it.key())), it.value()) << it.key().toStdString();
    // The folder holds the neighbours, the new file, the two surviving older moved files and the
    // newly moved one, nothing else.
    QStringList erwartet = nachbarn.keys();
    erwartet << QStringLiteral("system.sqldb") << QStringLiteral("system.sqldb.damaged-20200101_0000_00002")
             << QStringLiteral("system.sqldb.damaged-20200101_0000_00003") << QFileInfo(beiseite).fileName();
    erwartet.sort();
    EXPECT_EQ(QDir(Ordner()).entryList(QDir::Files, QDir::Name), erwartet);
  }
  QZDiag_SetErrorDir(QString());
}

TEST_F(DatenbankTest, ConnectFailuresNameTheirCause) {
  // The line marker joins the message and its cause.
  const QString zeile{QChar(kZeilenMarke)};
  const QString kein_zugang =
      "Es konnte keine Verbindung zur Datenbank 'system' hergestellt werden!" + zeile + "Ursache:";
  struct Fall {
    const char* name;
    QString ordner;
    QString schluessel;
    QString tabelle;
    bool beenden;
    QString fehler;
  };
  const QList<Fall> faelle = {
      {"folder missing", Ordner() + "/fehlt", kDbSchluessel, "settings", false,
       kein_zugang + "[EQZSqlFehler]unable to open database file(FLastFehlerDBCorrupted:False)"},
      // Without a key the engine would write the file in the clear.
      {"no key", Ordner(), QString(), "settings", false,
       kein_zugang + "[EQZSqlFehler]Kein Datenbankschlüssel eingerichtet(FLastFehlerDBCorrupted:False)"},
      {"table name not an identifier", Ordner(), kDbSchluessel, "settings; DROP TABLE x", false,
       "Tabelle 'settings; DROP TABLE x' in 'system' ist nicht vorhanden und konnte auch nicht angelegt werden!" +
           zeile + "Ungültiger Tabellenname"},
      // An end-of-pattern match would let a line end through.
      {"table name with a line end", Ordner(), kDbSchluessel, "settings\n", false,
       "Tabelle 'settings\n' in 'system' ist nicht vorhanden und konnte auch nicht angelegt werden!" + zeile +
           "Ungültiger Tabellenname"},
      {"shutting down", Ordner(), kDbSchluessel, "settings", true, "App wird beendet!"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // The shutting-down case sets beenden_, for which Connect answers "App wird beendet!".
    beenden_ = f.beenden;
    CDatenbank db(QStringLiteral("system"), f.tabelle, f.ordner, f.schluessel);
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(db.Y8_ERR_MSG(), f.fehler);
    // Every operation connects first and fails the same way.
    db.SetKey(QStringLiteral("QZ_TEST"));
    EXPECT_FALSE(db.ReadKey());
    EXPECT_EQ(db.Y8_ERR_MSG(), f.fehler);
    if (f.schluessel.isEmpty()) {
      // Without a key, no file may be created.
      EXPECT_FALSE(QFile::exists(db.DateiPfad()));
    }
  }
}

TEST_F(DatenbankTest, BusyFileIsWaitedForNotFailed) {
  auto db = Neu();
  ASSERT_TRUE(db->Connect());
  CQZSqlVerbindung andere;
  // A second connection holds an exclusive lock for the whole wait.
  andere.Oeffnen(DbDatei(), kDbSchluessel.toUtf8(), 1000);
  andere.Ausfuehren(QStringLiteral("BEGIN EXCLUSIVE"));

  std::atomic<bool> fertig{false};
  bool gelesen = true;
  bool geschrieben = false;
  QString fehler;
  // The thread reads and then writes, and both must wait for the lock.
  std::thread schreiber([&] {
    db->SetKey(QStringLiteral("WARTET"));
    gelesen = db->ReadKey();
    fehler = db->Y8_ERR_MSG();
    db->SetDatensatz(QStringLiteral("ja"));
    geschrieben = db->WriteKey();
    fertig = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // After 300 ms under the lock, the thread must still be blocked.
  const bool fertig_unter_sperre = fertig;
  andere.Ausfuehren(QStringLiteral("COMMIT"));
  schreiber.join();

  EXPECT_FALSE(fertig_unter_sperre);
  // Once the lock is released, the read reports the key as missing and the write of the new key
  // succeeds.
  EXPECT_FALSE(gelesen);
  EXPECT_TRUE(fehler.endsWith(QStringLiteral("nicht vorhanden."))) << fehler.toStdString();
  EXPECT_TRUE(geschrieben) << db->Y8_ERR_MSG().toStdString();
}

}  // namespace
