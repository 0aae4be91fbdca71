/*
 * Runs the built client as a child process with no display and checks its command line: help and
 * version exit 0 with their text on standard output, while an unknown option exits 2 with the
 * option quoted and the usage on standard error. Starte gathers the exit code and both outputs of
 * each run into a Lauf.
 */
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct Lauf {
  // Stays -1 when the run times out and is killed; -2 when the process ends abnormally; otherwise
  // its exit code.
  int rc = -1;
  QString aus, fehler;
};

// The real program without any display: help and version must not need one.
Lauf Starte(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VINDRA_CLIENT_EXE), args);
  Lauf l;
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return l;
  }
  l.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  l.aus = QString::fromLocal8Bit(p.readAllStandardOutput());
  l.fehler = QString::fromLocal8Bit(p.readAllStandardError());
  return l;
}

}  // namespace

TEST(AppCommandLine, HelpVersionAndUnknownOptions) {
  const Lauf hilfe = Starte({"--help"});
  EXPECT_EQ(hilfe.rc, 0);
  EXPECT_TRUE(hilfe.aus.contains("-StartAsPushService")) << hilfe.aus.toStdString();

  // The push-service option listed by help still lets --version answer.
  const Lauf version = Starte({"-StartAsPushService", "--version"});
  EXPECT_EQ(version.rc, 0);
  EXPECT_TRUE(version.aus.startsWith("vindra ")) << version.aus.toStdString();

  const Lauf falsch = Starte({"--bogus"});
  EXPECT_EQ(falsch.rc, 2);
  EXPECT_TRUE(falsch.fehler.contains("'--bogus'")) << falsch.fehler.toStdString();
  EXPECT_TRUE(falsch.fehler.contains("Usage:")) << falsch.fehler.toStdString();
  EXPECT_TRUE(falsch.aus.isEmpty());

  // Qt's own options and their values are not ours to refuse.
  const Lauf mitQt = Starte({"-platform", "offscreen", "-reverse", "-x"});
  // Qt's -platform, its value and -reverse pass through, so only -x is refused.
  EXPECT_EQ(mitQt.rc, 2);
  EXPECT_TRUE(mitQt.fehler.contains("'-x'")) << mitQt.fehler.toStdString();
}
