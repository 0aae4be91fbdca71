/*
 * Points the work directories' home and program folder at two fresh subfolders of a temporary
 * directory for each test, and restores the previous folders afterwards. Lokal and Zentral build
 * file paths in the home and program folder. LiesDatei and SchreibeDatei read and write whole
 * files; the reader gives an empty array when the file cannot be opened.
 */
#pragma once
// Home directory and program folder in a temporary directory for INI tests.
#include "services/installation.h"
#include "services/work_dirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline QByteArray LiesDatei(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void SchreibeDatei(const QString& pfad, const QByteArray& daten) {
  QFile f(pfad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(daten), daten.size());
}

class IniOrdner : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    home_ = tmp_.filePath(QStringLiteral("home"));
    prog_ = tmp_.filePath(QStringLiteral("prog"));
    ASSERT_TRUE(QDir().mkpath(home_));
    ASSERT_TRUE(QDir().mkpath(prog_));
    alte_home_ = QZWorkDirs::Home();
    alter_prog_ = QZWorkDirs::ProgramDir();
    QZWorkDirs::SetHome(home_);
    QZWorkDirs::SetProgramDir(prog_);
  }
  void TearDown() override {
    QZWorkDirs::SetHome(alte_home_);
    QZWorkDirs::SetProgramDir(alter_prog_);
    // Reloads the installation singleton so the next test does not see values read from this
    // test's folders.
    CQZInstallation::Instance().Neu_Laden();
  }

  QString Lokal(const QString& name = QStringLiteral("vindra.ini")) const {
    return QDir(home_).filePath(name);
  }
  QString Zentral(const QString& name = QStringLiteral("vindra.ini")) const {
    return QDir(prog_).filePath(name);
  }

  QTemporaryDir tmp_;
  QString home_, prog_;

 private:
  QString alte_home_, alter_prog_;
};
