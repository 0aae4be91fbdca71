/*
 * Keeps text records under padded text keys in one table through a CQZSqlVerbindung, and connects
 * lazily. Every record operation first passes Verbindungswaechter, which opens the file and checks
 * or creates the table via Connect and PruefeTabelle. SQL that hits a busy file is retried every
 * 10 ms by MitWiederholung until FSperreWartezeit milliseconds pass or the program ends.
 * FAktKey/FAktDatensatz hold what the caller set, and FLastKey/FLastDatensatz hold what was last
 * read or written; WriteKey compares the two to choose UPDATE, INSERT or refusal. SetKey must
 * precede the cursor steps, which load all matching keys at once and call ReadKey for each.
 */
#include "services/datenbank.h"

#include "base/clock.h"
#include "base/date_time.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace {

const QString kKategorie = QStringLiteral("DB");

// Puts single quotes around names and keys in log and error texts.
QString InApostrophen(const QString& s) { return u'\'' + s + u'\''; }

QString FehlerMehrereSaetze(const QString& key) {
  return " !!! Schwerwiegender Fehler! Es existieren mehrere Datensätze zum Key " + InApostrophen(key) +
         ".";
}

}  // namespace

CDatenbank::CDatenbank(const QString& name, const QString& tabelle, const QString& daten_ordner,
                       const QString& schluessel)
    : dbconn(std::make_unique<CQZSqlVerbindung>()),
      dbname(name),
      dbtable(tabelle),
      dbschluessel(schluessel.toUtf8()) {
  QZJumpMark mark(QStringLiteral("CDatenbank.Create"));
  const QDir daten(daten_ordner);
  dbfile = daten.filePath(dbname + QStringLiteral(".sqldb"));
  dbfilesperre = daten.filePath(dbname + QStringLiteral(".dblock"));
  LetzteZuruecksetzen();
}

CDatenbank::~CDatenbank() {
  QZJumpMark mark(QStringLiteral("CDatenbank.Destroy"));
  dbconn->Schliessen();
}

void CDatenbank::Log(const QString& routine, const QString& text) const {
  QZDebug_Log(kKategorie, routine, text);
}

// Pads with blanks but never cuts: "ab" with laenge 5 gives "ab   ", while a 7-character text
// stays 7 long.
QString CDatenbank::Aufgefuellt(const QString& text, int laenge) const {
  if (text.size() >= laenge) return text;
  return text + QString(laenge - text.size(), u' ');
}

// FLastKey becomes dbkeylen blanks, which equals the padded empty key; this is why FLastKeyGueltig
// is kept separately.
void CDatenbank::LetzteZuruecksetzen() {
  FLastFehler.clear();
  FLastKey = Aufgefuellt(QString(), dbkeylen);
  FLastKeyGueltig = false;
  FLastDatensatz = Aufgefuellt(QString(), dbdslen);
  FAktDatensatz = FLastDatensatz;
}

// Checked by hand: the push service would load the regular expression
// library for this check alone.
bool CDatenbank::TabellennameGueltig() const {
  // The table name is joined straight into the SQL text, so only ASCII letters, digits and "_"
  // pass; an empty name fails.
  if (dbtable.isEmpty()) return false;
  for (const QChar c : dbtable) {
    const char16_t u = c.unicode();
    if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'))
      return false;
  }
  return true;
}

bool CDatenbank::Fehlschlag(const QString& routine) {
  // Every caller calls this from a catch block; the message from QZException_Aktuell() becomes
  // FLastFehler, and false is returned for the caller to pass on.
  const QZExceptionInfo e = QZException_Aktuell();
  FLastFehler = e.meldung;
  QZLogException(kKategorie, routine, e, false);
  Log(routine, "FEHLER: " + FLastFehler);
  return false;
}

template <class F>
void CDatenbank::MitWiederholung(double start, F&& ausfuehren) {
  for (;;) {
    try {
      ausfuehren();
      return;
    } catch (const EQZSqlFehler& e) {
      // Example: start 100.0 s, now 160.5 s gives 60500 ms, which is at least the default
      // FSperreWartezeit of 60000, so the busy error is rethrown. Any error that is not a busy
      // error is rethrown at once.
      const double vergangen_ms = (Sekundenzaehler() - start) * 1000.0;
      if (!e.Besetzt() || vergangen_ms >= FSperreWartezeit || QZMain_Beenden()) throw;
    }
    // A short pause before the retry; an attempt that succeeds returns from inside the loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// ------------------------------------------------------------------ key

void CDatenbank::SetKey(const QString& key) {
  // Cut to dbkeylen, then padded: with dbkeylen 5, "abcdefg" becomes "abcde" and "ab" becomes "ab
  // ".
  FAktKey = Aufgefuellt(key.left(dbkeylen), dbkeylen);
  FQueryKey = FAktKey;
  // A key ending in U+0001 or U+00FF asks for the keys after its beginning.
  for (const QChar ende : {QChar(0x0001), QChar(0x00FF)}) {
    const qsizetype i = FQueryKey.indexOf(ende);
    if (i >= 0) FQueryKey.truncate(i);
  }
  // A fresh cursor is built but not open. FQueryNext_Start makes the next step run the query anew,
  // and the cleared FQueryLastReadKey makes it begin at the first match.
  FQueryNext = Cursor{};
  FQueryNext.gebaut = true;
  FQueryNext_Start = true;
  FQueryLastReadKey.clear();
}

// ------------------------------------------------------------------ connection

bool CDatenbank::Verbindungswaechter() {
  // Connect runs only while the connection is closed or the table is still unchecked.
  if (dbconn->Offen() && dbtable_vorh) return true;
  return Connect();
}

bool CDatenbank::DateiBeiseiteLegen() {
  const QString routine = QStringLiteral("CDatenbank.DateiBeiseiteLegen");
  const QFileInfo info(dbfile);
  const QDir ordner = info.dir();
  // If the time-stamped name is taken, "_1", "_2", … is appended until a free name appears.
  QString ziel = dbfile + ".damaged-" + Zeitstempel();
  for (int i = 1; QFile::exists(ziel); ++i) ziel = dbfile + ".damaged-" + Zeitstempel() + "_" + QString::number(i);
  const double start = Sekundenzaehler();
  for (;;) {
    // A file that no longer exists counts as moved. A failed rename is retried every 100 ms for up
    // to 3 s or until shutdown; the false result then keeps Connect from reconnecting.
    if (!QFile::exists(dbfile) || QFile::rename(dbfile, ziel)) break;
    if ((Sekundenzaehler() - start) * 1000.0 >= 3000.0 || QZMain_Beenden()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A journal left with the unreadable file belongs to it, not to the new one.
  for (const char* teil : {"-journal", "-wal", "-shm"})
    if (QFile::exists(dbfile + teil)) QFile::rename(dbfile + teil, ziel + teil);
  FBeiseiteGelegt = ziel;
  QZDebug_Immer(kKategorie, routine,
                "Datenbank " + InApostrophen(dbname) + " ließ sich nicht öffnen und wurde nach " +
                    InApostrophen(ziel) + " verschoben; eine neue wird angelegt. Ursache: " + FLastFehler);
  // The newest three stay; older ones go.
  const QStringList alte = ordner.entryList({info.fileName() + ".damaged-*"}, QDir::Files, QDir::Name);
  // Side files (-journal, -wal, -shm) are left out, so only main files count toward
  // kBeiseiteBehalten.
  QStringList haupt;
  for (const QString& n : alte)
    if (!n.endsWith(QLatin1String("-journal")) && !n.endsWith(QLatin1String("-wal")) &&
        !n.endsWith(QLatin1String("-shm")))
      haupt << n;
  // Removes the first size−3 names in name order, each with its side files: with five main files,
  // indices 0 and 1 go.
  for (qsizetype i = 0; i + kBeiseiteBehalten < haupt.size(); ++i)
    for (const char* teil : {"", "-journal", "-wal", "-shm"}) QFile::remove(ordner.filePath(haupt[i] + teil));
  return true;
}

bool CDatenbank::Connect() {
  const QString routine = QStringLiteral("CDatenbank.Connect");
  QZJumpMark mark(routine);
  // During shutdown no connection is tried; the caller only gets the shutdown text.
  if (QZMain_Beenden()) {
    FLastFehler = QStringLiteral("App wird beendet!");
    return false;
  }
  FLastFehler.clear();

  if (dbconn->Offen()) {
    Log(routine, QStringLiteral("... bereits verbunden"));
    // An open connection whose table is still unchecked goes straight to PruefeTabelle.
    return dbtable_vorh ? true : PruefeTabelle();
  }

  QString fehler = QStringLiteral("Keine Angabe Datenbankname");
  bool erfolg = false;
  bool unbrauchbar = false;
  if (!dbname.isEmpty()) {
    fehler = QStringLiteral("Unbekannter Fehler beim Verbinden");
    try {
      // Cleared before opening, so after a failed open the next Verbindungswaechter checks the
      // table again.
      dbtable_vorh = false;
      dbconn->Oeffnen(dbfile, dbschluessel, FSperreWartezeit);
      Log(routine, QStringLiteral("... Erfolg!"));
      erfolg = true;
    } catch (...) {
      if (!QZMain_Beenden()) {
        const QZExceptionInfo e = QZException_Aktuell();
        QZLogException(kKategorie, routine, e, false);
        fehler = '[' + e.klasse + ']' + e.meldung;
        // Rethrowing inside the handler lets the error's type be tested; only an EQZSqlFehler can
        // mark the file unusable, and any other type leaves unbrauchbar false.
        try {
          throw;
        } catch (const EQZSqlFehler& sql) {
          unbrauchbar = sql.DateiUnbrauchbar();
        } catch (...) {
        }
      }
    }
  }

  if (QZMain_Beenden()) {
    // A failure here is the shutdown's doing; say so rather than nothing.
    if (!erfolg) FLastFehler = QStringLiteral("App wird beendet!");
    return erfolg;
  }
  if (erfolg) return PruefeTabelle();

  Log(routine, "FEHLER: " + fehler);
  // The flag is set before the move, so the recursive Connect moves a file at most once per
  // instance; a second unusable open falls through to the error text below.
  if (unbrauchbar && !FLastFehlerDBCorrupted) {
    FLastFehlerDBCorrupted = true;
    // What a person stored is kept: the file is moved aside, not deleted;
    // the Daten folder is left as it is.
    FLastFehler = fehler;
    if (DateiBeiseiteLegen()) return Connect();
  }
  fehler += QStringLiteral("(FLastFehlerDBCorrupted:") +
            (FLastFehlerDBCorrupted ? QStringLiteral("True") : QStringLiteral("False")) + u')';
  FLastFehler = "Es konnte keine Verbindung zur Datenbank " + InApostrophen(dbname) +
                " hergestellt werden!" + QChar(kZeilenMarke) + "Ursache:" + fehler;
  return false;
}

bool CDatenbank::PruefeTabelle() {
  const QString routine = QStringLiteral("CDatenbank.PruefeTabelle");
  QZJumpMark mark(routine);
  FLastFehler.clear();
  if (dbtable_vorh) return true;
  Log(routine, "Prüfe Tabelle " + InApostrophen(dbtable) + " in " + InApostrophen(dbname));

  bool ergebnis = false;
  bool angelegt = false;
  QString fehler;
  // At most two passes. The first checks the table and creates it when missing; the second checks
  // again and, if the table is still absent, reports the creation error kept in fehler.
  for (;;) {
    if (dbtable.isEmpty()) {
      fehler = QStringLiteral("Keine Angabe Tabellenname");
      break;
    }
    if (!TabellennameGueltig()) {
      fehler = QStringLiteral("Ungültiger Tabellenname");
      break;
    }
    try {
      // A view of that name also counts as the table.
      if (dbconn->TabellenUndViews().contains(dbtable)) {
        Log(routine, QStringLiteral(".. vorhanden"));
        ergebnis = true;
        break;
      }
    } catch (...) {
      fehler = QZException_Aktuell().meldung;
      QZLogException(kKategorie, routine, QZException_Aktuell(), false);
      break;
    }
    if (angelegt) {
      fehler = QStringLiteral("Tabelle trotz Anlage nicht vorhanden?") + QChar(kZeilenMarke) +
               "Fehler bei Anlage?: " + fehler;
      break;
    }
    angelegt = true;
    if (dbkeylen <= 0 || dbdslen <= 0) {
      fehler = QStringLiteral("Keine Angabe Länge Hauptschlüssel o. Datensatz!");
      break;
    }
    // Example with the defaults 255 and 1000: "CREATE TABLE T (Hauptschluessel CHAR(255) NOT NULL
    // PRIMARY KEY,Datensatz VARCHAR(1000));".
    const QString sql = "CREATE TABLE " + dbtable + " (Hauptschluessel CHAR(" +
                        QString::number(dbkeylen) + ") NOT NULL PRIMARY KEY,Datensatz VARCHAR(" +
                        QString::number(dbdslen) + "));";
    Log(routine, ".. Lege an mit Befehl:" + sql);
    try {
      dbconn->Ausfuehren(sql);
    } catch (...) {
      fehler = QZException_Aktuell().meldung;
      QZLogException(kKategorie, routine, QZException_Aktuell(), false);
    }
  }

  // During shutdown neither dbtable_vorh nor FLastFehler changes; only the result goes back.
  if (!QZMain_Beenden()) {
    dbtable_vorh = ergebnis;
    if (!ergebnis) {
      Log(routine, "FEHLER: " + fehler);
      FLastFehler = "Tabelle " + InApostrophen(dbtable) + " in " + InApostrophen(dbname) +
                    " ist nicht vorhanden und konnte auch nicht angelegt werden!" +
                    QChar(kZeilenMarke) + fehler;
    }
  }
  return ergebnis;
}

// ------------------------------------------------------------------ records

bool CDatenbank::ReadKey() {
  const QString routine = QStringLiteral("CDatenbank.ReadKey");
  QZJumpMark mark(routine);
  // Reset first, so a failed read leaves no record from an earlier read behind.
  LetzteZuruecksetzen();
  // The start is taken before connecting, so connection time counts toward the busy wait limit.
  const double start = Sekundenzaehler();
  if (!Verbindungswaechter()) return false;

  // This preset text stays as the error when the query finds no row.
  FLastFehler = "Schlüssel " + InApostrophen(FAktKey) + " nicht vorhanden.";
  Log(routine, ".. Lese Schluessel " + InApostrophen(FAktKey) + " aus " +
                   InApostrophen(dbname + u'\\' + dbtable));
  QList<std::pair<QString, QString>> zeilen;
  try {
    MitWiederholung(start, [&] {
      // Cleared at each attempt, so a retried statement does not collect rows twice.
      zeilen.clear();
      CQZSqlAnweisung a(*dbconn, "SELECT Hauptschluessel, Datensatz FROM " + dbtable +
                                     " WHERE Hauptschluessel = ?1");
      a.BindeText(1, FAktKey);
      while (a.Schritt()) zeilen.append({a.Text(0), a.Text(1)});
    });
  } catch (...) {
    return Fehlschlag(routine);
  }

  if (zeilen.size() == 1) {
    FLastKey = Aufgefuellt(zeilen[0].first, dbkeylen);
    FLastKeyGueltig = true;
    FLastDatensatz = Aufgefuellt(zeilen[0].second, dbdslen);
    FLastFehler.clear();
    FAktKey = FLastKey;
    FAktDatensatz = FLastDatensatz;
    Log(routine, QStringLiteral(" -> Erfolg"));
    return true;
  }
  if (zeilen.isEmpty()) {
    Log(routine, " !! Datensatz zum Schlüssel " + InApostrophen(FAktKey) + " existiert nicht");
    return false;
  }
  // More than one row means the key is not unique; nothing is taken over.
  FLastFehler = FehlerMehrereSaetze(FAktKey);
  Log(routine, FLastFehler);
  return false;
}

bool CDatenbank::WriteKey() {
  const QString routine = QStringLiteral("CDatenbank.WriteKey");
  QZJumpMark mark(routine);
  if (!Verbindungswaechter()) return false;

  Log(routine, "Schreibe Datensatz zu Schlüssel " + InApostrophen(FAktKey) + " in " +
                   InApostrophen(dbname + u'\\' + dbtable));
  if (FAktKey.isEmpty()) {
    FLastFehler = QStringLiteral("Keine Angabe vom Schlüssel beim Schreiben!");
    return false;
  }

  bool neu = false;
  // The reset state of FLastKey looks like the padded empty key; it must not
  // count as having read that key.
  if (!FLastKeyGueltig || FLastKey != FAktKey) {
    Log(routine, " -- Abweichender Schlüssel " + InApostrophen(FLastKey) + "<>" +
                     InApostrophen(FAktKey) + " -> Prüfe, ob neuer Datensatz");
    // ReadKey overwrites FAktDatensatz with the stored or blank record, so the caller's record is
    // saved and restored around it.
    const QString datensatz = FAktDatensatz;
    // Any false from ReadKey counts as a new key and leads to INSERT. A successful read means the
    // key exists but was not read before, so the write is refused.
    neu = !ReadKey();
    FAktDatensatz = datensatz;
    if (!neu) {
      FLastFehler = "Datensatz zum Schlüssel " + InApostrophen(FAktKey) + " wurde zuvor nicht gelesen!";
      Log(routine, QStringLiteral(" !! Schlüssel vorhanden ... DS wurde zuvor nicht gelesen!"));
      return false;
    }
  }

  FLastFehler = "Schlüssel " + InApostrophen(FAktKey) + " konnte nicht geschrieben werden.";
  // Both statements bind ?1 to the key and ?2 to the record, so the same binding code serves both.
  const QString sql =
      neu ? "INSERT INTO " + dbtable + " (Hauptschluessel, Datensatz) VALUES (?1, ?2)"
          : "UPDATE " + dbtable + " SET Datensatz = ?2 WHERE Hauptschluessel = ?1";
  if (neu) Log(routine, QStringLiteral(" -> Neuer Schlüssel"));
  int geaendert = 0;
  try {
    // The wait limit counts from here, after the connection and any ReadKey.
    MitWiederholung(Sekundenzaehler(), [&] {
      CQZSqlAnweisung a(*dbconn, sql);
      a.BindeText(1, FAktKey);
      a.BindeText(2, FAktDatensatz);
      a.Schritt();
      geaendert = dbconn->Aenderungen();
    });
  } catch (...) {
    return Fehlschlag(routine);
  }
  // Exactly one changed row is success; any other count is reported with the multiple-records
  // text.
  if (geaendert != 1) {
    FLastFehler = u' ' + FehlerMehrereSaetze(FAktKey);
    Log(routine, FLastFehler);
    return false;
  }
  // Remembering the written key lets the next WriteKey of that key take UPDATE without another
  // read.
  FLastKey = FAktKey;
  FLastKeyGueltig = true;
  FLastDatensatz = FAktDatensatz;
  FLastFehler.clear();
  Log(routine, QStringLiteral(" -> Erfolg"));
  return true;
}

bool CDatenbank::RemoveKey() {
  const QString routine = QStringLiteral("CDatenbank.RemoveKey");
  QZJumpMark mark(routine);
  const double start = Sekundenzaehler();
  if (!Verbindungswaechter()) return false;

  FLastFehler = "Schlüssel " + InApostrophen(FAktKey) + " nicht vorhanden.";
  Log(routine, ".. Lösche Schluessel " + InApostrophen(FAktKey) + " aus " +
                   InApostrophen(dbname + u'\\' + dbtable));
  int geloescht = 0;
  try {
    MitWiederholung(start, [&] {
      CQZSqlAnweisung a(*dbconn, "DELETE FROM " + dbtable + " WHERE Hauptschluessel = ?1");
      a.BindeText(1, FAktKey);
      a.Schritt();
      geloescht = dbconn->Aenderungen();
    });
  } catch (...) {
    return Fehlschlag(routine);
  }
  if (geloescht == 1) {
    // After a delete the last state is reset, so a WriteKey of that key reads first and then
    // inserts.
    LetzteZuruecksetzen();
    Log(routine, QStringLiteral(" -> Erfolg"));
    return true;
  }
  if (geloescht == 0) {
    Log(routine, " !! Datensatz zum Schlüssel " + InApostrophen(FAktKey) + " existiert nicht");
    return false;
  }
  FLastFehler = FehlerMehrereSaetze(FAktKey);
  Log(routine, FLastFehler);
  return false;
}

// ------------------------------------------------------------------ key cursor

bool CDatenbank::ReadKey_Next() { return CursorSchritt(true); }
bool CDatenbank::ReadKey_Prev() { return CursorSchritt(false); }

bool CDatenbank::CursorSchritt(bool vorwaerts) {
  const QString routine =
      vorwaerts ? QStringLiteral("CDatenbank.ReadKey_Next") : QStringLiteral("CDatenbank.ReadKey_Prev");
  QZJumpMark mark(routine);
  Log(routine, (vorwaerts ? QStringLiteral("Lese nächsten Schlüssel (QKEY: ")
                          : QStringLiteral("Lese vorherigen Schlüssel (QKEY: ")) +
                   InApostrophen(FQueryKey) + " LQKEY: " + InApostrophen(FQueryLastReadKey) + ')');
  Cursor& c = FQueryNext;
  // A cursor that is closed outside the start state is restarted; the note goes to FLastFehler and
  // the log, and the step goes on.
  if (!c.offen && !FQueryNext_Start) {
    FQueryNext_Start = true;
    FLastFehler = QStringLiteral("Query nicht aktiv???");
    Log(routine, FLastFehler);
  }
  // SetKey sets gebaut; before any SetKey every step fails without touching FLastFehler.
  if (!c.gebaut) return false;  // no Key was ever assigned: there is no cursor

  if (FQueryNext_Start) {
    c.offen = false;
    if (!Verbindungswaechter()) return false;
    try {
      // Checked by hand because dbtable is joined into the SELECT; the throw is caught below and
      // ends in Fehlschlag.
      if (!TabellennameGueltig()) throw EQZFehler(QStringLiteral("Ungültiger Tabellenname"));
      MitWiederholung(Sekundenzaehler(), [&] {
        c.schluessel.clear();
        // Example: FQueryKey "AB" gives "SELECT Hauptschluessel FROM T WHERE Hauptschluessel > ?1
        // ORDER BY Hauptschluessel"; an empty FQueryKey selects all keys.
        CQZSqlAnweisung a(*dbconn, "SELECT Hauptschluessel FROM " + dbtable + ' ' +
                                       (FQueryKey.isEmpty() ? QString()
                                                            : QStringLiteral("WHERE Hauptschluessel > ?1 ")) +
                                       "ORDER BY Hauptschluessel ");
        if (!FQueryKey.isEmpty()) a.BindeText(1, FQueryKey);
        while (a.Schritt()) c.schluessel << a.Text(0);
      });
    } catch (...) {
      return Fehlschlag(routine);
    }
    if (c.schluessel.isEmpty()) {
      FLastFehler = QStringLiteral("Keine Datensätze gefunden...");
      Log(routine, FLastFehler);
      return false;
    }
    c.offen = true;
    // Forward starts at the smallest key and backward at the largest.
    c.pos = vorwaerts ? 0 : c.schluessel.size() - 1;
    FQueryNext_Start = false;
    // After a restart, pos moves past the key delivered last: keys A, B, C with last "B" going
    // forward give pos 2. If that key is gone, pos runs off the end and the walk ends.
    if (!FQueryLastReadKey.isEmpty()) {
      // Resume just beyond the key delivered last.
      while (c.pos >= 0 && c.pos < c.schluessel.size()) {
        const bool gleich = Aufgefuellt(c.schluessel[c.pos], dbkeylen) == FQueryLastReadKey;
        c.pos += vorwaerts ? 1 : -1;
        if (gleich) break;
      }
    }
  }

  // Running past either end ends the walk with this text; the cursor stays open.
  if (c.pos < 0 || c.pos >= c.schluessel.size()) {
    FLastFehler = QStringLiteral("Keine weitere Datensätze gefunden...");
    return false;
  }
  // Padded like FQueryLastReadKey so the resume comparison above matches.
  FAktKey = Aufgefuellt(c.schluessel[c.pos], dbkeylen);
  FQueryLastReadKey = FAktKey;
  // Advanced before ReadKey, so a failed read is not retried by the next step.
  c.pos += vorwaerts ? 1 : -1;
  return ReadKey();
}
