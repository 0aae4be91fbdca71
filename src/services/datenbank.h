#pragma once
// Text records under text keys in one table of an encrypted database file
// "<name>.sqldb" in the Daten work folder.
//
// Keys are kept padded with blanks to KeyLaenge characters (longer ones are
// cut), records padded to DSLaenge when read back (longer ones stay whole).
// An existing key is overwritten only right after this instance read or
// wrote that same key. No operation raises: each returns false and leaves
// the reason in Y8_ERR_MSG(). One operation at a time per instance.
#include "services/sqlcipher_db.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class CDatenbank {
 public:
  // name: database name ("system"); tabelle: the program's fixed table name
  // (letters, digits, "_"); daten_ordner: the Daten work folder; schluessel:
  // the installation's database key. Opens nothing.
  CDatenbank(const QString& name, const QString& tabelle, const QString& daten_ordner,
             const QString& schluessel);
  ~CDatenbank();
  CDatenbank(const CDatenbank&) = delete;
  CDatenbank& operator=(const CDatenbank&) = delete;

  // Opens the connection (creating the file when missing) and makes sure the
  // table exists. A file that cannot be read under the key (damaged, foreign,
  // other key) is moved aside to "<file>.damaged-<time stamp>" (the newest
  // three are kept), reported in the always-on log, and made anew, once per
  // instance.
  bool Connect();
  // Where an unreadable file was moved by this instance (empty: nowhere).
  const QString& BeiseiteGelegt() const { return FBeiseiteGelegt; }
  static constexpr int kBeiseiteBehalten = 3;
  // Makes sure the table exists, creating it when missing.
  bool PruefeTabelle();
  // Act on the record of Key().
  bool ReadKey();
  bool WriteKey();
  bool RemoveKey();
  // Step through the keys greater than the last assigned Key (all keys for an
  // empty one), ascending / descending; each step also reads the record.
  bool ReadKey_Next();
  bool ReadKey_Prev();

  int KeyLaenge() const { return dbkeylen; }
  void SetKeyLaenge(int n) { dbkeylen = n; }
  int DSLaenge() const { return dbdslen; }
  void SetDSLaenge(int n) { dbdslen = n; }
  const QString& Key() const { return FAktKey; }
  void SetKey(const QString& key);
  const QString& Datensatz() const { return FAktDatensatz; }
  void SetDatensatz(const QString& datensatz) { FAktDatensatz = datensatz; }
  const QString& Y8_ERR_MSG() const { return FLastFehler; }
  // The lock-file guard of the database file is off in this program, so
  // keeping the lock only records the wish.
  void SetSperreBehalten(bool behalten) { FSperreNichtEntfernen = behalten; }

  const QString& DateiPfad() const { return dbfile; }

 private:
  bool Verbindungswaechter();
  void LetzteZuruecksetzen();
  bool CursorSchritt(bool vorwaerts);
  bool TabellennameGueltig() const;
  QString Aufgefuellt(const QString& text, int laenge) const;
  bool DateiBeiseiteLegen();
  // Records a caught error in FLastFehler and the log; always false.
  bool Fehlschlag(const QString& routine);
  // Runs `ausfuehren` again every 10 ms while the file is busy, up to the wait
  // limit counted from `start` (program clock, seconds).
  template <class F>
  void MitWiederholung(double start, F&& ausfuehren);
  void Log(const QString& routine, const QString& text) const;

  std::unique_ptr<CQZSqlVerbindung> dbconn;
  QString dbname;
  QString dbfile;
  QString dbfilesperre;
  QString dbtable;
  QByteArray dbschluessel;
  bool dbtable_vorh = false;
  int dbkeylen = 255;
  int dbdslen = 1000;
  QString FLastKey;
  bool FLastKeyGueltig = false;  // FLastKey came from a read or write, not from a reset
  QString FLastDatensatz;
  QString FLastFehler;
  bool FLastFehlerDBCorrupted = false;
  QString FBeiseiteGelegt;
  QString FAktKey;
  QString FAktDatensatz;
  QString FQueryKey;
  QString FQueryLastReadKey;
  // The key cursor: its statement is fixed by the Key assignment; opening it
  // reads all matching keys at once, so no read lock outlives the step.
  struct Cursor {
    bool gebaut = false;
    bool offen = false;
    QStringList schluessel;
    qsizetype pos = 0;
  } FQueryNext;
  bool FQueryNext_Start = false;
  bool FSperreNichtEntfernen = false;
  int FSperreWartezeit = 60000;
};
