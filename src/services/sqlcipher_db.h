#pragma once
// A thin owner of one encrypted SQLite connection and its statements.
//
// Values only ever reach the engine as bound parameters; the statement texts
// are the program's own. Failures raise EQZSqlFehler with the engine's text.
#include "base/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

class EQZSqlFehler : public EQZFehler {
 public:
  EQZSqlFehler(int code, const QString& meldung) : EQZFehler(meldung), code_(code) {}

  int Code() const noexcept { return code_; }  // primary result code of the engine
  // The file is held by another connection ("database is locked").
  bool Besetzt() const noexcept;
  // The file cannot be read as a database under this key: wrong key, not a
  // database at all, or damaged.
  bool DateiUnbrauchbar() const noexcept;

 private:
  int code_;
};

class CQZSqlVerbindung {
 public:
  CQZSqlVerbindung() = default;
  ~CQZSqlVerbindung();
  CQZSqlVerbindung(const CQZSqlVerbindung&) = delete;
  CQZSqlVerbindung& operator=(const CQZSqlVerbindung&) = delete;

  // Opens (creating when missing) the file under the key, with normal locking,
  // full synchronisation, a private cache and the busy timeout, and checks
  // that the whole file reads back under the key. An empty key is refused:
  // the engine would write the file in the clear.
  void Oeffnen(const QString& datei, const QByteArray& schluessel, int busy_timeout_ms);
  void Schliessen();
  bool Offen() const { return db_ != nullptr; }

  // Runs a fixed statement without parameters and results.
  void Ausfuehren(const QString& sql);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int Aenderungen() const;
  // Names of the database's own tables and views.
  QStringList TabellenUndViews();

  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class CQZSqlAnweisung {
 public:
  CQZSqlAnweisung(CQZSqlVerbindung& verbindung, const QString& sql);
  ~CQZSqlAnweisung();
  CQZSqlAnweisung(const CQZSqlAnweisung&) = delete;
  CQZSqlAnweisung& operator=(const CQZSqlAnweisung&) = delete;

  // Parameters count from 1. The text is bound whole, U+0000 included.
  void BindeText(int index, const QString& wert);
  // One step: true while a row is there, false when done.
  bool Schritt();
  // Text of a column of the current row (null reads as empty).
  QString Text(int spalte) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};
