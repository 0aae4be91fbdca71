#include "services/sqlcipher_db.h"

// Must come before the include so that the header declares sqlite3_key.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QStringList>

namespace {

// With a handle, this reads the message of that connection's last failure; without one, it gives
// the generic text for the code.
QString Fehlertext(sqlite3* db, int rc) {
  if (db) return QString::fromUtf8(sqlite3_errmsg(db));
  return QString::fromUtf8(sqlite3_errstr(rc));
}

// The mask keeps only the primary code, so an extended code such as SQLITE_BUSY_SNAPSHOT (517)
// becomes SQLITE_BUSY (5) and Besetzt recognises it.
[[noreturn]] void Wirf(sqlite3* db, int rc) { throw EQZSqlFehler(rc & 0xff, Fehlertext(db, rc)); }

}  // namespace

bool EQZSqlFehler::Besetzt() const noexcept { return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED; }

bool EQZSqlFehler::DateiUnbrauchbar() const noexcept {
  return code_ == SQLITE_NOTADB || code_ == SQLITE_CORRUPT;
}

// ------------------------------------------------------------------ connection

CQZSqlVerbindung::~CQZSqlVerbindung() { Schliessen(); }

void CQZSqlVerbindung::Schliessen() {
  if (!db_) return;
  // close_v2 defers the close until the last statement is finalised, so a
  // statement that outlives its connection cannot leave a dangling handle.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void CQZSqlVerbindung::Oeffnen(const QString& datei, const QByteArray& schluessel,
                              int busy_timeout_ms) {
  // Reopening first drops any connection this object already holds.
  Schliessen();
  if (schluessel.isEmpty())
    throw EQZSqlFehler(SQLITE_MISUSE, QStringLiteral("Kein Datenbankschlüssel eingerichtet"));

  sqlite3* db = nullptr;
  const QByteArray pfad = datei.toUtf8();
  // FULLMUTEX serialises use of the handle across threads, and PRIVATECACHE keeps the connection
  // out of any shared cache.
  int rc = sqlite3_open_v2(pfad.constData(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE |
                               SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  // Closes the half-built handle on every throw below, including after a failed open that still
  // returned a handle; clearing db at the end disarms it.
  struct Schliesser {
    sqlite3*& db;
    ~Schliesser() {
      if (db) sqlite3_close_v2(db);
    }
  } schliesser{db};
  if (rc != SQLITE_OK) Wirf(db, rc);

  // The key goes through the engine's key call, never through statement text;
  // the engine derives the page key from it.
  rc = sqlite3_key(db, schluessel.constData(), static_cast<int>(schluessel.size()));
  if (rc != SQLITE_OK) Wirf(db, rc);
  // This is set before the first read, so a file locked by another connection is waited for up to
  // the timeout instead of failing at once.
  sqlite3_busy_timeout(db, busy_timeout_ms);

  // The first read shows whether the key fits; the check walks every page, so
  // a cut or overwritten file is found here and not by a later operation.
  {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) Wirf(db, rc);
    rc = sqlite3_step(st);
    QString ergebnis;
    if (rc == SQLITE_ROW)
      ergebnis = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // A wrong key or a non-database surfaces here as an error code from prepare or step, typically
    // SQLITE_NOTADB.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Wirf(db, rc);
    // Only the first result row is read; anything but "ok" is raised as SQLITE_CORRUPT so that
    // DateiUnbrauchbar reports it.
    if (rc == SQLITE_ROW && ergebnis != QLatin1String("ok"))
      throw EQZSqlFehler(SQLITE_CORRUPT, "database disk image is malformed: " + ergebnis);
  }

  // These run only after the key is proven, so they never touch a file that cannot be read.
  for (const char* pragma : {"PRAGMA locking_mode = NORMAL", "PRAGMA synchronous = FULL"}) {
    rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Wirf(db, rc);
  }
  // Ownership passes to the member, and nulling the local keeps the guard from closing it.
  db_ = db;
  db = nullptr;
}

// Steps until the engine reports done, discarding any rows.
void CQZSqlVerbindung::Ausfuehren(const QString& sql) {
  CQZSqlAnweisung a(*this, sql);
  while (a.Schritt()) {
  }
}

// Returns 0 while no connection is open.
int CQZSqlVerbindung::Aenderungen() const { return db_ ? sqlite3_changes(db_) : 0; }

QStringList CQZSqlVerbindung::TabellenUndViews() {
  CQZSqlAnweisung a(*this,
                    QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view')"));
  QStringList namen;
  while (a.Schritt()) namen << a.Text(0);
  return namen;
}

// ------------------------------------------------------------------ statement

CQZSqlAnweisung::CQZSqlAnweisung(CQZSqlVerbindung& verbindung, const QString& sql)
    : db_(verbindung.Handle()) {
  // A statement on a closed connection is refused as SQLITE_MISUSE.
  if (!db_) throw EQZSqlFehler(SQLITE_MISUSE, QStringLiteral("Keine Verbindung zur Datenbank"));
  const QByteArray text = sql.toUtf8();
  const int rc = sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt_,
                                    nullptr);
  if (rc != SQLITE_OK) {
    // stmt_ may still be null here, and finalising null does nothing; stmt_ is cleared so the
    // destructor has nothing left to release.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    Wirf(db_, rc);
  }
}

CQZSqlAnweisung::~CQZSqlAnweisung() { sqlite3_finalize(stmt_); }

void CQZSqlAnweisung::BindeText(int index, const QString& wert) {
  const QByteArray utf8 = wert.toUtf8();
  // SQLITE_TRANSIENT makes the engine copy the bytes, because utf8 dies when this method returns;
  // the explicit byte length keeps embedded U+0000.
  const int rc = sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) Wirf(db_, rc);
}

bool CQZSqlAnweisung::Schritt() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any other code, such as a constraint failure or busy, throws, so callers loop only on true.
  Wirf(db_, rc);
}

QString CQZSqlAnweisung::Text(int spalte) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, spalte));
  // The byte count is read after the text call so that it matches the converted text; a NULL
  // column gives a null pointer and so an empty string.
  const int n = sqlite3_column_bytes(stmt_, spalte);
  return p ? QString::fromUtf8(p, n) : QString();
}
