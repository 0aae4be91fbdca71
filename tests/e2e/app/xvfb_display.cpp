/*
 * Starts a private Xvfb with -displayfd, so the X server itself reports the display number it
 * chose through a pipe, and keeps it as ":N". Xdotool runs xdotool with DISPLAY set to that value,
 * and ProgrammFenster uses it to find the client's window. Start must succeed first, since both
 * depend on display_. The destructor terminates Xvfb and kills it if it has not ended after 3 s.
 */
#include "xvfb_display.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

CXvfbDisplay::~CXvfbDisplay() {
  if (xvfb_.state() != QProcess::NotRunning) {
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(3000)) xvfb_.kill();
    xvfb_.waitForFinished(2000);
  }
}

bool CXvfbDisplay::Start(QString* fehler) {
  // Both tools are checked before anything starts, so a missing xdotool fails here and not midway
  // through a test.
  if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
      QStandardPaths::findExecutable("xdotool").isEmpty()) {
    *fehler = "Xvfb or xdotool is not installed (scripts/deps installs both)";
    return false;
  }
  // Xvfb writes the display number it chose to this pipe once it is ready.
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) {
    *fehler = "pipe failed";
    return false;
  }
  xvfb_.setProgram("Xvfb");
  xvfb_.setArguments({"-displayfd", QString::number(pipe_fd[1]), "-screen", "0", "1280x1024x24",
                      "-nolisten", "tcp"});
  // The child closes its copy of the read end, so the parent holds the only reader. The write end
  // stays open in the child and is passed to Xvfb by number.
  xvfb_.setChildProcessModifier([fd = pipe_fd[0]] { close(fd); });
  xvfb_.start();
  // The parent closes its write end at once. If Xvfb exits without writing, read then returns 0
  // and the loop stops.
  close(pipe_fd[1]);
  QByteArray nummer;
  pollfd p{pipe_fd[0], POLLIN, 0};
  // Reads one byte at a time until a newline. Each poll waits up to 15 s, and a timeout or error
  // ends the loop with what was read so far.
  while (!nummer.endsWith('\n') && poll(&p, 1, 15000) > 0) {
    char c;
    if (read(pipe_fd[0], &c, 1) != 1) break;
    nummer.append(c);
  }
  close(pipe_fd[0]);
  if (nummer.trimmed().isEmpty()) {
    *fehler = "Xvfb did not report a display";
    return false;
  }
  // For example, "99\n" from the pipe becomes ":99".
  display_ = ":" + QString::fromLatin1(nummer.trimmed());
  return true;
}

bool CXvfbDisplay::Xdotool(const QStringList& args, QString* ausgabe, int limit_ms) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display_);
  p.setProcessEnvironment(env);
  p.start("xdotool", args);
  // On timeout xdotool is killed and the call fails; any output is discarded.
  if (!p.waitForFinished(limit_ms)) {
    p.kill();
    p.waitForFinished(1000);
    return false;
  }
  if (ausgabe) *ausgabe = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  // Success needs a normal exit with code 0. Output is trimmed and stored only when a pointer is
  // given.
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString CXvfbDisplay::ProgrammFenster() {
  QString fenster;
  // With --sync, xdotool waits until a matching window exists, bounded by the default 15 s limit.
  // It may print several window ids, one per line, and only the first is kept.
  if (!Xdotool({"search", "--sync", "--onlyvisible", "--name", "^vindra"}, &fenster)) return QString();
  return fenster.section('\n', 0, 0);
}
