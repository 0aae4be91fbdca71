// Maintenance with the real program: copies of it in an installation of
// their own (temporary program folder, HOME and XDG folders), offscreen.
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

QByteArray Lesen(const QString& pfad) {
  QFile f(pfad);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Schreiben(const QString& pfad, const QByteArray& inhalt) {
  QDir().mkpath(QFileInfo(pfad).absolutePath());
  QFile f(pfad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(inhalt);
}

// The open files of a process, as their paths.
QStringList OffeneDateien(qint64 pid) {
  QStringList out;
  const QString fd = "/proc/" + QString::number(pid) + "/fd";
  for (const QString& n : QDir(fd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
    out << QFileInfo(fd + "/" + n).symLinkTarget();
  return out;
}

class Installation {
 public:
  Installation() {
    prog_ = tmp_.filePath("prog") + "/";
    home_ = tmp_.filePath("xdg/vindra") + "/";
    QDir().mkpath(prog_);
    QDir().mkpath(home_);
    QDir().mkpath(tmp_.filePath("home"));
  }
  ~Installation() {
    for (auto& p : laeufe_) Beenden(p.get());
    for (const qint64 pid : fremde_) ::kill(pid_t(pid), SIGKILL);
  }

  // A copy of the program under that name in the program folder.
  QString Programm(const QString& name, const QByteArray& anhang = {}) {
    const QString ziel = prog_ + name;
    QFile::remove(ziel);
    EXPECT_TRUE(QFile::copy(QStringLiteral(VINDRA_CLIENT_EXE), ziel));
    if (!anhang.isEmpty()) {
      QFile f(ziel);
      EXPECT_TRUE(f.open(QIODevice::Append));
      f.write(anhang);
    }
    return ziel;
  }

  QProcess* Starten(const QString& programm, const QStringList& args = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", tmp_.filePath("xdg"));
    env.insert("XDG_STATE_HOME", tmp_.filePath("state"));
    env.insert("XDG_CONFIG_HOME", tmp_.filePath("config"));
    env.insert("HOME", tmp_.filePath("home"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    p->setProcessEnvironment(env);
    // Into a file, not a pipe: a program it starts inherits the output and
    // must not die of a closed pipe when this one ends.
    p->setProcessChannelMode(QProcess::MergedChannels);
    const QString log = tmp_.filePath("ausgabe_" + QString::number(laeufe_.size()) + ".txt");
    p->setStandardOutputFile(log);
    p->setProperty("log", log);
    p->start(programm, args);
    EXPECT_TRUE(p->waitForStarted(10000));
    laeufe_.push_back(std::move(p));
    return laeufe_.back().get();
  }

  // The instance is past the file controller: it opened the settings store.
  bool Gestartet(QProcess* p) {
    return WaitUntil([&] { return OffeneDateien(p->processId()).contains(home_ + "Daten/system.sqldb"); }, 30000);
  }

  static QString Ausgabe(QProcess* p) { return QString::fromLocal8Bit(Lesen(p->property("log").toString())); }

  void Beenden(QProcess* p) {
    if (p->state() == QProcess::NotRunning) return;
    p->kill();
    p->waitForFinished(5000);
  }

  // A process this test did not start directly (a restart by the program):
  // found by its program file, ended by its id at the end.
  qint64 Finde(const QString& programm) {
    for (const QString& n : QDir("/proc").entryList(QDir::Dirs)) {
      bool zahl = false;
      const qint64 pid = n.toLongLong(&zahl);
      if (!zahl) continue;
      if (QFileInfo("/proc/" + n + "/exe").symLinkTarget() == programm) {
        fremde_ << pid;
        return pid;
      }
    }
    return 0;
  }

  QString Pfad(const QString& rel) const { return tmp_.filePath(rel); }
  const QString& Home() const { return home_; }
  const QString& Prog() const { return prog_; }

 private:
  QTemporaryDir tmp_;
  QString prog_, home_;
  std::vector<std::unique_ptr<QProcess>> laeufe_;
  QList<qint64> fremde_;
};

TEST(AppWartung, AnXCopyUninstallsHomeAndAutostartEntryAndNothingElse) {
  Installation inst;
  Schreiben(inst.Home() + "Daten/system.sqldb", "daten");
  Schreiben(inst.Home() + "vindra.ini", "[X]\na=1\n");
  Schreiben(inst.Pfad("config/autostart/vindra-push.desktop"),
            "[Desktop Entry]\nExec=" + inst.Prog().toUtf8() + "vindra -StartAsPushService\n");
  Schreiben(inst.Pfad("config/autostart/anderes.desktop"), "[Desktop Entry]\nExec=anderes\n");
  Schreiben(inst.Pfad("xdg/anderes/datei.txt"), "bleibt");
  const QString x = inst.Programm("x_vindra");
  QProcess* p = inst.Starten(x);
  EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(inst.Home()); }, 30000))
      << Installation::Ausgabe(p).toStdString();
  EXPECT_FALSE(QFileInfo::exists(inst.Pfad("config/autostart/vindra-push.desktop")));
  EXPECT_TRUE(QFileInfo::exists(inst.Pfad("config/autostart/anderes.desktop")));
  EXPECT_EQ(Lesen(inst.Pfad("xdg/anderes/datei.txt")), "bleibt");
  EXPECT_TRUE(QFileInfo::exists(x));
}

// A second instance leaves the first one's temporary files alone; a cleanup
// marker waits until the other instance has ended and is then processed.
TEST(AppWartung, TwoInstancesShareTheHomeAndTheCleanupWaitsForTheOther) {
  Installation inst;
  const QString vindra = inst.Programm("vindra");
  QProcess* erste = inst.Starten(vindra);
  ASSERT_TRUE(inst.Gestartet(erste)) << Installation::Ausgabe(erste).toStdString();
  Schreiben(inst.Home() + "tmp/in_arbeit.txt", "x");
  Schreiben(inst.Home() + "Downloads/laden.bin", "x");

  QProcess* zweite = inst.Starten(vindra);
  ASSERT_TRUE(inst.Gestartet(zweite)) << Installation::Ausgabe(zweite).toStdString();
  EXPECT_TRUE(QFileInfo::exists(inst.Home() + "tmp/in_arbeit.txt"));
  EXPECT_TRUE(QFileInfo::exists(inst.Home() + "Downloads/laden.bin"));
  inst.Beenden(zweite);

  Schreiben(inst.Home() + "vindra_bereinigung", "");
  Schreiben(inst.Home() + "Resources/qzstyle_alt.style", "x");
  QProcess* dritte = inst.Starten(vindra);
  inst.Beenden(erste);
  EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(inst.Home() + "vindra_bereinigung"); }, 30000))
      << Installation::Ausgabe(dritte).toStdString();
  ASSERT_TRUE(inst.Gestartet(dritte));
  EXPECT_FALSE(QFileInfo::exists(inst.Home() + "Resources/qzstyle_alt.style"));
  // Now alone, its start-up cleanup ran as well.
  EXPECT_FALSE(QFileInfo::exists(inst.Home() + "tmp/in_arbeit.txt"));
}

// The updater replaces the program in one step and starts it; the started
// program removes the updater.
TEST(AppWartung, TheUpdaterReplacesTheProgramAndTheRestartRemovesIt) {
  Installation inst;
  const QString vindra = inst.Programm("vindra");
  const QString updater = inst.Programm("vindra_update", "\nneue Version\n");
  ASSERT_TRUE(QFile::rename(updater, inst.Home() + "vindra_update"));
  const QByteArray neu = Lesen(inst.Home() + "vindra_update");

  QProcess* p = inst.Starten(inst.Home() + "vindra_update", {"UPDATE:" + vindra});
  EXPECT_TRUE(p->waitForFinished(30000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  const QString ausgabe = Installation::Ausgabe(p);
  EXPECT_TRUE(Lesen(vindra) == neu) << ausgabe.toStdString();
  EXPECT_TRUE(QFileInfo(vindra).isExecutable());
  EXPECT_EQ(QDir(inst.Prog()).entryList(QDir::Files | QDir::Hidden), QStringList{"vindra"});
  // The restarted program is not our child; it deletes the updater.
  EXPECT_TRUE(WaitUntil([&] { return !QFileInfo::exists(inst.Home() + "vindra_update"); }, 30000));
  EXPECT_NE(inst.Finde(vindra), 0) << ausgabe.toStdString();

  // A bad argument changes nothing.
  Schreiben(inst.Home() + "vindra_update", neu);
  QFile::setPermissions(inst.Home() + "vindra_update", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QByteArray vorher = Lesen(vindra);
  QProcess* falsch = inst.Starten(inst.Home() + "vindra_update", {"UPDATE:vindra"});
  EXPECT_TRUE(WaitUntil([&] { return falsch->state() == QProcess::NotRunning ||
                                     Installation::Ausgabe(falsch).contains("Ungültigen Updateparameter"); },
                        30000));
  EXPECT_TRUE(Lesen(vindra) == vorher);
}

}  // namespace
