#pragma once
// A home directory of its own in a temporary folder, with a sentinel file
// outside it that no operation may touch.
#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "services/error_tags.h"
#include "services/file_ctrl.h"
#include "services/path_guard.h"
#include "services/work_dirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline QByteArray DateiLesen(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

inline void DateiSchreiben(const QString& pfad, const QByteArray& inhalt) {
  QDir().mkpath(QFileInfo(pfad).absolutePath());
  QFile f(pfad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << pfad.toStdString();
  f.write(inhalt);
}

// Line mark as a std::string piece for expected answers.
inline QString LF() { return QString(kLF); }

class FileCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path() + u'/';
    // The pauses of the retries run only while the program is not ending.
    QZMain_Callbacks::SetBeenden([] { return false; });
    QZDiag_SetSessionEnd([this](const QString& t, const QString& x, bool kritisch) {
      ende_titel_ = t;
      ende_text_ = x;
      ende_kritisch_ = kritisch;
    });
    QZPfad_GewaehlteDateienLeeren();
    QZWorkDirs::SetProgramDir(root_ + "prog");
    QDir().mkpath(root_ + "prog");
    DateiSchreiben(root_ + "outside/sentinel.txt", "sentinel");
    home_ = root_ + "home/";
  }

  void TearDown() override {
    ctrl_.reset();
    QZDiag_SetSessionEnd(nullptr);
    QZDiag_SetErrorDir(QString());  // the file controller names it once errorlog exists
    QZMain_Callbacks::Clear();
    QDir::setCurrent(QDir::rootPath());
  }

  void Starten(QStringList kandidaten = {}) {
    CFileCtrl_Optionen o;
    o.home_kandidaten = kandidaten.isEmpty() ? QStringList{home_} : kandidaten;
    Starten(o);
  }
  void Starten(const CFileCtrl_Optionen& o) {
    ctrl_.reset();  // one instance at a time, as in the program
    ctrl_ = std::make_unique<CFileCtrl>(o);
  }

  // Nothing outside the home directory changed.
  void SentinelUnberuehrt() {
    EXPECT_EQ(DateiLesen(root_ + "outside/sentinel.txt"), QByteArray("sentinel"));
    EXPECT_EQ(QDir(root_ + "outside").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                QDir::System),
              QStringList{QStringLiteral("sentinel.txt")});
  }

  QTemporaryDir tmp_;
  QString root_;
  QString home_;
  std::unique_ptr<CFileCtrl> ctrl_;
  QString ende_titel_, ende_text_;
  bool ende_kritisch_ = false;
};
