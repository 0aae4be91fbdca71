/*
 * Lets the service bring an already running interactive client to the front over a local socket.
 * The client calls Lauschen, which probes the name, clears a file nobody answers on and listens;
 * Verbunden then takes every pending connection, drops peers of another user, gives each one
 * second, and once the full order has arrived answers, runs the callback and disconnects.
 * Anfordern is the blocking other side: connect, write the order, read up to the answer's length
 * and compare. Both sides reach the same path because Name derives it from the effective user and
 * the home directory.
 */
#include "notify/notif_vordergrund.h"

#include "services/work_dirs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kAntwortFristMs = 1000;  // a peer that says nothing is dropped

// The peer's user, or -1 when the system does not say.
long PeerUid(qintptr fd) {
  // SO_PEERCRED gives the credentials of the process on the other end; a negative descriptor or a
  // failing call yields -1, which the caller compares with its own effective uid.
  ucred cred{};
  socklen_t laenge = sizeof cred;
  if (fd < 0 || getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &laenge) != 0) return -1;
  return long(cred.uid);
}

}  // namespace

CQZNotVordergrund::CQZNotVordergrund(std::function<void()> vordergrund, QObject* parent)
    : QObject(parent), vordergrund_(std::move(vordergrund)) {}

CQZNotVordergrund::~CQZNotVordergrund() {
  if (server_) server_->close();  // removes our socket file
}

QString CQZNotVordergrund::Name() {
  QString ordner = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (ordner.isEmpty()) ordner = QDir::tempPath();
  const QByteArray home = QDir::cleanPath(QZWorkDirs::Home()).toUtf8();
  // The first 16 hex digits of the SHA-256 of the cleaned home path: the same home always gives
  // the same name, different homes of one user get different sockets.
  const QString kennung = QString::fromLatin1(QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16));
  return ordner + QStringLiteral("/vindra-") + QString::number(geteuid()) + u'-' + kennung + QStringLiteral(".sock");
}

bool CQZNotVordergrund::Lauscht() const { return server_ && server_->isListening(); }

bool CQZNotVordergrund::Lauschen() {
  if (Lauscht()) return true;
  if (QZWorkDirs::Home().isEmpty()) return false;
  const QString name = Name();
  if (!server_) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &CQZNotVordergrund::Verbunden);
  }
  // A live client keeps its name (listen would move ours over its file); a
  // file nobody answers on is left over from a client that died.
  QLocalSocket probe;
  probe.connectToServer(name);
  // Someone answered within 200 ms, so another live client holds the name; listening now would
  // take its file over.
  if (probe.waitForConnected(200)) return false;
  // Deletes the stale file; without this, listen fails because the path is still in use.
  QLocalServer::removeServer(name);
  return server_->listen(name);
}

void CQZNotVordergrund::Verbunden() {
  // One newConnection signal can stand for several waiting sockets, so all of them are drained.
  while (QLocalSocket* s = server_->nextPendingConnection()) {
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (PeerUid(s->socketDescriptor()) != long(geteuid())) {
      s->abort();
      s->deleteLater();
      continue;
    }
    // The socket may be deleted by its disconnected handler before the timer or readyRead fires;
    // the QPointer turns those late calls into no-ops.
    QPointer<QLocalSocket> sp(s);
    QTimer::singleShot(kAntwortFristMs, s, [sp] {
      if (sp) sp->abort();
    });
    connect(s, &QLocalSocket::readyRead, this, [this, sp] {
      if (!sp) return;
      const qsizetype soll = qsizetype(std::strlen(kNotifVordergrundBefehl));
      // Waits for the whole order: if "ra" arrives first, 2 < 6 and the next readyRead checks
      // again.
      if (sp->bytesAvailable() < soll) return;
      const QByteArray befehl = sp->read(soll);
      // Any other bytes of the same length get no answer and no callback, only the disconnect
      // below.
      if (befehl == kNotifVordergrundBefehl) {
        sp->write(kNotifVordergrundAntwort);
        sp->flush();
        if (vordergrund_) vordergrund_();
      }
      sp->disconnectFromServer();
    });
  }
}

bool CQZNotVordergrund::Anfordern(int limit_ms) {
  if (QZWorkDirs::Home().isEmpty()) return false;
  QLocalSocket s;
  s.connectToServer(Name());
  if (!s.waitForConnected(limit_ms)) return false;
  s.write(kNotifVordergrundBefehl);
  if (!s.waitForBytesWritten(limit_ms)) return false;
  QByteArray antwort;
  // Reads until three bytes arrived or one wait times out; each wait gets the full limit, and
  // extra bytes make the comparison fail.
  while (antwort.size() < qsizetype(std::strlen(kNotifVordergrundAntwort)) && s.waitForReadyRead(limit_ms))
    antwort += s.readAll();
  return antwort == kNotifVordergrundAntwort;
}
