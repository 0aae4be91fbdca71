/*
 * Test helpers around one CDatenbank on a temporary folder. Before each test the fixture points
 * the Beenden callback at its own atomic flag, and after each test it removes that callback again.
 * Neu builds a database named system on the folder with the test key and the settings table unless
 * others are given. Schreibe makes each write follow the call order the database needs.
 */
#pragma once
// A real encrypted settings database in a temporary Daten folder.
#include "runtime/main_callbacks.h"
#include "services/datenbank.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace vindra_test {

inline const QString kDbSchluessel = QStringLiteral("Test-Schluessel-0123456789abcdefg");

// Writes in the system's calling order: assign the key, read, set, write.
inline bool Schreibe(CDatenbank& db, const QString& key, const QString& wert) {
  db.SetKey(key);
  db.ReadKey();
  db.SetDatensatz(wert);
  return db.WriteKey();
}

// Pads with trailing spaces up to n characters, so ("ab", 4) gives "ab  ", while a string already
// n or more long comes back as it is.
inline QString Gepolstert(const QString& s, int n) {
  return s.size() >= n ? s : s + QString(n - s.size(), u' ');
}

class DatenbankFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    beenden_ = false;
    // A test can set beenden_ so that code polling this callback sees the program ending; it is
    // reset here so each test starts with false.
    QZMain_Callbacks::SetBeenden([this] { return beenden_.load(); });
  }
  // The lambda from SetUp captures this, so it is replaced with an empty one before the fixture
  // goes away.
  void TearDown() override { QZMain_Callbacks::SetBeenden({}); }

  QString Ordner() const { return dir_.path(); }
  QString DbDatei() const { return dir_.filePath(QStringLiteral("system.sqldb")); }

  std::unique_ptr<CDatenbank> Neu(const QString& schluessel = kDbSchluessel,
                                  const QString& tabelle = QStringLiteral("settings")) {
    return std::make_unique<CDatenbank>(QStringLiteral("system"), tabelle, Ordner(), schluessel);
  }

  QTemporaryDir dir_;
  std::atomic<bool> beenden_{false};
};

}  // namespace vindra_test
