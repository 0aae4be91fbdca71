/*
 * Runs the server and then the client as child processes for one end-to-end demo, all under one
 * temporary directory. StartServer starts the server with seven zero session ports, no
 * notification ports and a state folder of its own. It then reads the server's stdout until three
 * lines containing '=' have arrived, and writes them, with the window geometry, into vindra.ini in
 * the client's home. StartClient must come after that, because it points XDG_DATA_HOME and HOME
 * into the same directory, where the client finds that INI. Server stderr and merged client output
 * pile up in two strings through Collect, which WaitServerLog, StopClient and Poll call.
 */
#include "demo_run.h"

#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTextStream>

CDemoRun::CDemoRun() = default;

CDemoRun::~CDemoRun() {
  // The client is stopped first. StopClient ends with Collect, so the client's last output is kept
  // before the server goes away.
  StopClient();
  if (server_.state() != QProcess::NotRunning) {
    server_.terminate();
    // Terminate gets a 5 s grace period, then the process is killed. The final wait reaps the
    // process either way.
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(2000);
  }
}

// This lies below the folder that StartClient passes as XDG_DATA_HOME, so the INI that StartServer
// writes here is the one the client reads.
QString CDemoRun::HomeDir() const { return tmp_.filePath(QStringLiteral("xdg/vindra")); }

void CDemoRun::Collect() {
  // Both strings are appended to, not replaced: each read returns only what arrived since the
  // previous read. Server stdout is not read here, because StartServer consumes it.
  server_log_ += QString::fromUtf8(server_.readAllStandardError());
  client_out_ += QString::fromUtf8(client_.readAll());
}

bool CDemoRun::StartServer(QString* fehler) {
  server_.setProgram(QStringLiteral(VINDRA_SERVER_EXE));
  // The seven zeros in the port list and the empty notification list are fixed. The state folder
  // inside the temporary directory gives each run fresh server state, and server_args_ is appended
  // last.
  server_.setArguments(QStringList{"--ports", "0;0;0;0;0;0;0", "--notif-ports", "", "--state-dir",
                                    tmp_.filePath("server"), "--log"} + server_args_);
  server_.setProcessEnvironment(server_env_);
  server_.start();
  if (!server_.waitForStarted(10000)) {
    *fehler = "server did not start: " + server_.errorString();
    return false;
  }
  // It prints its installation values once it listens.
  QStringList werte;
  const bool da = WaitUntil(
      [&] {
        // Only stdout lines that contain '=' count as installation values; other lines are
        // dropped. Stderr is drained on every pass into server_log_, so the log is complete if
        // startup fails.
        while (server_.canReadLine()) {
          const QString zeile = QString::fromUtf8(server_.readLine()).trimmed();
          if (zeile.contains('=')) werte << zeile;
        }
        server_log_ += QString::fromUtf8(server_.readAllStandardError());
        // The wait also ends when the server exits, so a crash fails within the loop instead of
        // waiting the full 20 s.
        return werte.size() >= 3 || server_.state() == QProcess::NotRunning;
      },
      20000);
  // Both checks are needed: da is also true when the server exited after printing fewer than three
  // values.
  if (!da || werte.size() < 3) {
    *fehler = "server printed no installation values; log: " + server_log_;
    return false;
  }
  // The folder is created first, because QFile::open does not create missing folders.
  QDir().mkpath(HomeDir());
  QFile ini(HomeDir() + "/vindra.ini");
  if (!ini.open(QIODevice::WriteOnly)) {
    *fehler = "cannot write " + ini.fileName();
    return false;
  }
  QTextStream out(&ini);
  out << "[Installation]\n";
  // Every '=' line seen is written verbatim under [Installation]. If one read delivered more than
  // three, all of them are written.
  for (const QString& w : werte) out << w << "\n";
  // fenster_ defaults to "0,0,420,720". An empty value leaves out the whole [Hauptfenster]
  // section.
  if (!fenster_.isEmpty()) out << "[Hauptfenster]\nGeometrie=" << fenster_ << "\n";
  return true;
}

bool CDemoRun::StartClient(const QString& display, QString* fehler) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", tmp_.filePath("xdg"));
  env.insert("XDG_STATE_HOME", tmp_.filePath("state"));
  env.insert("XDG_CONFIG_HOME", tmp_.filePath("config"));
  env.insert("HOME", tmp_.filePath("home"));
  QDir().mkpath(tmp_.filePath("home"));
  // An empty display selects the offscreen platform. Otherwise xcb is used with DISPLAY set, as
  // CXvfbDisplay provides.
  if (display.isEmpty()) {
    env.insert("QT_QPA_PLATFORM", "offscreen");
  } else {
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
  }
  client_.setProcessEnvironment(env);
  // Merged channels let Collect's single readAll gather both stdout and stderr of the client.
  client_.setProcessChannelMode(QProcess::MergedChannels);
  client_.setProgram(QStringLiteral(VINDRA_CLIENT_EXE));
  client_.start();
  if (!client_.waitForStarted(10000)) {
    *fehler = "client did not start: " + client_.errorString();
    return false;
  }
  return true;
}

QString CDemoRun::WaitServerLog(const QRegularExpression& muster, int limit_ms) {
  QString treffer;
  WaitUntil(
      [&] {
        Collect();
        // The pattern is matched against the whole accumulated log, so a line printed before this
        // call still matches. On timeout the result stays an empty string, and that empty string
        // is how callers tell.
        const QRegularExpressionMatch m = muster.match(server_log_);
        if (m.hasMatch()) treffer = m.captured(0);
        return m.hasMatch();
      },
      limit_ms);
  return treffer;
}

void CDemoRun::StopClient() {
  // An idle client returns at once, and in that case nothing is collected.
  if (client_.state() == QProcess::NotRunning) return;
  client_.terminate();
  if (!client_.waitForFinished(5000)) client_.kill();
  client_.waitForFinished(2000);
  Collect();
}
