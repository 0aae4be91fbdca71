#pragma once
// Real proxies for tests: tinyproxy (HTTP CONNECT) and dante (SOCKS 4 / 5),
// each started in the foreground on a free loopback port with its
// configuration and log in a temporary folder, stopped with the object.
// The factories return nullptr when the program is not installed; Bereit()
// says whether it accepts connections.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

// A loopback port that was free a moment ago.
inline quint16 TestFreierPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), len);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

inline bool TestPortErreichbar(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Daemons live in sbin, which a normal user's PATH may lack.
inline QString TestProgramm(const char* name) {
  QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
  if (p.isEmpty())
    p = QStandardPaths::findExecutable(QString::fromLatin1(name), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
  return p;
}

class CProxyProzess {
 public:
  // `konfig` and the arguments get %PORT% and %DIR% replaced; the
  // configuration file's path goes between the two argument lists.
  CProxyProzess(const QString& programm, QString konfig, const QStringList& argumente_vor_datei,
                const QStringList& argumente_nach_datei) {
    // As root the proxies drop to "nobody", who must still write the log.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                           QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup |
                                           QFile::WriteGroup | QFile::ExeGroup);
    port_ = TestFreierPort();
    konfig.replace(QStringLiteral("%PORT%"), QString::number(port_));
    konfig.replace(QStringLiteral("%DIR%"), dir_.path());
    const QString datei = dir_.filePath(QStringLiteral("proxy.conf"));
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(konfig.toUtf8());
    f.close();
    QStringList args = argumente_vor_datei;
    args << datei << argumente_nach_datei;
    for (QString& a : args) a.replace(QStringLiteral("%DIR%"), dir_.path());
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    proc_.start(programm, args);
    proc_.waitForStarted(5000);
    for (int i = 0; i < 100 && proc_.state() == QProcess::Running && !bereit_; ++i) {
      bereit_ = TestPortErreichbar(port_);
      if (!bereit_) QThread::msleep(100);
    }
  }
  ~CProxyProzess() {
    proc_.terminate();
    if (!proc_.waitForFinished(3000)) {
      proc_.kill();
      proc_.waitForFinished(3000);
    }
  }
  CProxyProzess(const CProxyProzess&) = delete;
  CProxyProzess& operator=(const CProxyProzess&) = delete;

  bool Bereit() const { return bereit_; }
  quint16 Port() const { return port_; }
  // The proxy's log files.
  QString Log() const {
    QString log;
    for (const QString& name : QDir(dir_.path()).entryList({QStringLiteral("*.log")}, QDir::Files)) {
      QFile f(dir_.filePath(name));
      if (f.open(QIODevice::ReadOnly)) log += QString::fromUtf8(f.readAll());
    }
    return log;
  }
  // The end of its own output and of its logs, for failure messages.
  QString Ausgabe() { return QString::fromUtf8(proc_.readAll().right(2000)) + Log().right(2000); }

 private:
  QTemporaryDir dir_;
  QProcess proc_;
  quint16 port_ = 0;
  bool bereit_ = false;
};

// tinyproxy; with a user name, CONNECT needs Basic authentication.
inline std::unique_ptr<CProxyProzess> TestTinyproxy(const QString& user = {}, const QString& passwort = {}) {
  const QString p = TestProgramm("tinyproxy");
  if (p.isEmpty()) return nullptr;
  QString konfig = QStringLiteral(
      "Listen 127.0.0.1\nPort %PORT%\nTimeout 30\nMaxClients 20\nLogFile \"%DIR%/tinyproxy.log\"\n"
      "LogLevel Info\nPidFile \"%DIR%/tinyproxy.pid\"\nAllow 127.0.0.1\n");
  // As root it must drop to an account of its own.
  if (::geteuid() == 0) konfig += QStringLiteral("User nobody\nGroup nogroup\n");
  if (!user.isEmpty()) konfig += QStringLiteral("BasicAuth %1 %2\n").arg(user, passwort);
  return std::make_unique<CProxyProzess>(p, konfig, QStringList{QStringLiteral("-d"), QStringLiteral("-c")},
                                         QStringList{});
}

// dante; with `anmeldung`, SOCKS 5 needs a user name and password (checked
// against the system's accounts).
inline std::unique_ptr<CProxyProzess> TestDanted(bool anmeldung) {
  const QString p = TestProgramm("danted");
  if (p.isEmpty()) return nullptr;
  QString konfig = QStringLiteral(
      "logoutput: %DIR%/danted.log\n"
      "internal: 127.0.0.1 port = %PORT%\n"
      "external: 127.0.0.1\n"
      "clientmethod: none\n");
  konfig += anmeldung ? QStringLiteral("socksmethod: username\n") : QStringLiteral("socksmethod: none\n");
  if (::geteuid() == 0) konfig += QStringLiteral("user.privileged: root\nuser.unprivileged: nobody\n");
  konfig += QStringLiteral(
      "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
      "socks pass {\n from: 127.0.0.0/8 to: 0.0.0.0/0\n command: connect\n log: error\n}\n");
  return std::make_unique<CProxyProzess>(p, konfig, QStringList{QStringLiteral("-f")},
                                         QStringList{QStringLiteral("-p"), QStringLiteral("%DIR%/danted.pid")});
}
