/*
 * Implements CNetSocket, a TCP client with blocking-style calls over a non-blocking descriptor and
 * optional TLS through OpenSSL, together with the netint helpers. Every wait goes through
 * State::Warten, which polls the socket and an eventfd together so that Close() from another
 * thread can wake a call in progress. Each call that uses the socket holds a Benutzung, which
 * counts it in `aktiv`. Close() frees everything at once when no call is active, and otherwise
 * only wakes the calls and leaves the last Benutzung to free. Connect must succeed before
 * StartTls, Write or the reads, and StartTls needs an empty read buffer.
 */
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDate>
#include <QTime>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/net/net_internal.h"

namespace netint {

QString SystemText(int code) {
  char buf[256];
  // GNU strerror_r: returns the text, which may or may not be in buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  return QString::fromLocal8Bit(text);
}

QString SocketFehlerText(const QString& aufruf, int code) {
  // A code n from the call "send" gives "Socket-Fehler Nr. n (send): " followed by the system's
  // text.
  return QStringLiteral("Socket-Fehler Nr. %1 (%2): %3").arg(code).arg(aufruf, SystemText(code));
}

QString OpenSslText() {
  QString text;
  unsigned long e;
  // Every queued error is taken out, so a later OpenSSL call cannot report stale errors; the
  // entries are joined with "; ".
  while ((e = ERR_get_error()) != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!text.isEmpty()) text += QStringLiteral("; ");
    text += QString::fromLatin1(buf);
  }
  // An empty queue still yields a text, so error messages never end in an empty reason.
  return text.isEmpty() ? QStringLiteral("unbekannter TLS-Fehler") : text;
}

QString Hex(const unsigned char* p, size_t n, bool gross, bool doppelpunkte) {
  static const char kKlein[] = "0123456789abcdef";
  static const char kGross[] = "0123456789ABCDEF";
  const char* ziffern = gross ? kGross : kKlein;
  QString out;
  // Each byte needs at most three characters: two digits and a colon.
  out.reserve(static_cast<int>(n * 3));
  for (size_t i = 0; i < n; ++i) {
    if (doppelpunkte && i > 0) out += QLatin1Char(':');
    // The high nibble comes first: byte 0xAB gives "ab", or "AB" when gross is set; with colons,
    // the bytes 0x01 0x02 give "01:02".
    out += QLatin1Char(ziffern[p[i] >> 4]);
    out += QLatin1Char(ziffern[p[i] & 0x0f]);
  }
  return out;
}

bool IstNumerischeAdresse(const QString& host) {
  const QByteArray h = host.toLatin1();
  unsigned char buf[sizeof(in6_addr)];
  // Only literal addresses count, because inet_pton does not resolve names.
  return inet_pton(AF_INET, h.constData(), buf) == 1 ||
         inet_pton(AF_INET6, h.constData(), buf) == 1;
}

QByteArray TextBytes(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  // Characters above U+00FF keep only their low byte, e.g. U+0141 becomes 0x41.
  for (qsizetype i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i].unicode() & 0xff);
  return out;
}

}  // namespace netint

using namespace netint;

// Skips ':', ' ' and '-' and lowercases letters. Any other character, or a length other than 64
// hex digits, yields an empty string. A fingerprint written as 32 uppercase pairs with colons thus
// becomes the same 64 lowercase digits that Sha256 produces.
QString NetPinNormalisieren(const QString& pin) {
  QString out;
  for (QChar c : pin) {
    if (c == QLatin1Char(':') || c == QLatin1Char(' ') || c == QLatin1Char('-')) continue;
    const QChar k = c.toLower();
    if (!((k >= QLatin1Char('0') && k <= QLatin1Char('9')) ||
          (k >= QLatin1Char('a') && k <= QLatin1Char('f'))))
      return {};
    out += k;
  }
  return out.size() == 64 ? out : QString();
}

namespace {

// A socket BIO that never raises SIGPIPE (send with MSG_NOSIGNAL) and keeps
// the errno of a failed call for the error text.
int BioWrite(BIO* b, const char* data, int len) {
  // StartTls stores the descriptor in the BIO's data pointer.
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
  BIO_clear_retry_flags(b);
  const ssize_t r = ::send(fd, data, static_cast<size_t>(len), MSG_NOSIGNAL);
  // The retry flag makes OpenSSL report WANT_WRITE rather than a failure, which leads to a poll
  // wait. errno stays as send left it, for TlsWarten's error text.
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(b);
  return static_cast<int>(r);
}

int BioRead(BIO* b, char* data, int len) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
  BIO_clear_retry_flags(b);
  // A return of 0 means end of stream and is passed to OpenSSL unchanged.
  const ssize_t r = ::recv(fd, data, static_cast<size_t>(len), 0);
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(b);
  return static_cast<int>(r);
}

// Only flush succeeds, since there is nothing to flush; every other control answers 0.
long BioCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

int BioCreate(BIO* b) {
  BIO_set_init(b, 1);
  return 1;
}

BIO_METHOD* SocketBioMethode() {
  // The method table is built once, on first use, and kept for the program's lifetime;
  // initialising a function-local static is thread-safe in C++.
  static BIO_METHOD* methode = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vindra socket");
    BIO_meth_set_write(m, BioWrite);
    BIO_meth_set_read(m, BioRead);
    BIO_meth_set_ctrl(m, BioCtrl);
    BIO_meth_set_create(m, BioCreate);
    return m;
  }();
  return methode;
}

enum class Warte { bereit, zeit_um };

}  // namespace

struct CNetSocket::State {
  // m guards every field below except the atomics; cv signals when aktiv goes down.
  mutable std::mutex m;
  std::condition_variable cv;
  // Valid while `aktiv` > 0 or under `m`; freed only when no call uses them.
  int fd = -1;
  int wake = -1;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  bool offen = false;      // a call may use the socket
  bool verbunden = false;  // Connect finished
  bool tls = false;
  // Counts the live Benutzung objects, i.e. the calls now using the socket.
  int aktiv = 0;
  // Warten reads this without m, which is why it is atomic.
  std::atomic<bool> geschlossen{false};
  // Close() ended the connection while a call was using it.
  std::atomic<bool> von_aussen{false};
  // Bytes of an unfinished ReadExact (its time limit ran out).
  QByteArray puffer;
  RNetTlsInfo info;
  QString peer_adresse;
  quint16 peer_port = 0;
  // Pin check of the running handshake.
  QStringList pins;
  // PinPruefung sets this when the leaf matched no pin, so StartTls can name the refused
  // fingerprint.
  QString abgelehnter_fingerprint;

  // Under `m`.
  void Freigeben(bool close_notify) {
    // close_notify is only sent after a finished handshake. Errors of SSL_shutdown on a dead
    // connection are dropped from the queue.
    if (ssl) {
      if (close_notify && tls) {
        ERR_clear_error();
        SSL_shutdown(ssl);
        ERR_clear_error();
      }
      SSL_free(ssl);
      ssl = nullptr;
    }
    if (ctx) {
      SSL_CTX_free(ctx);
      ctx = nullptr;
    }
    // Resets the state to that of a new object; geschlossen, von_aussen and the pin fields keep
    // their values.
    if (fd >= 0) ::close(fd);
    if (wake >= 0) ::close(wake);
    fd = wake = -1;
    offen = verbunden = tls = false;
    puffer.clear();
    info = {};
    peer_adresse.clear();
    peer_port = 0;
  }

  // Wakes a waiting call; under `m`.
  void Wecken() {
    geschlossen = true;
    // shutdown makes pending and later socket calls fail at once, while the descriptor stays valid
    // for the calls still running.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (wake >= 0) {
      const eventfd_t eins = 1;
      // Writing 1 makes the eventfd readable, which ends any poll in Warten; the result of write
      // is ignored.
      [[maybe_unused]] auto r = ::write(wake, &eins, sizeof eins);
    }
  }

  // Waits for `events` on the socket; raises ENetNotConnected after Close().
  Warte Warten(short events, const Frist& frist) {
    for (;;) {
      if (geschlossen) throw ENetNotConnected(QStringLiteral("Verbindung wurde geschlossen"));
      // The eventfd is polled next to the socket so that Wecken can end the wait.
      pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
      // Rest() is -1 without a limit, which poll treats as no timeout, and 0 once the time is
      // over.
      const int r = ::poll(p, 2, frist.Rest());
      if (r < 0) {
        if (errno == EINTR) continue;
        throw ENetSocketError(SocketFehlerText(QStringLiteral("poll"), errno));
      }
      // A wake-up counts even if the socket is ready too.
      if (p[1].revents != 0 || geschlossen)
        throw ENetNotConnected(QStringLiteral("Verbindung wurde geschlossen"));
      if (r == 0) return Warte::zeit_um;
      return Warte::bereit;  // includes POLLERR/POLLHUP: the next call reports it
    }
  }
};

namespace {

// Marks one call as using the socket; the last one out frees it after a
// Close() from another thread.
class Benutzung {
 public:
  // Refuses a call before Connect or after Close; otherwise the call is counted as active.
  explicit Benutzung(CNetSocket::State& s) : s_(s) {
    std::lock_guard<std::mutex> lock(s_.m);
    if (!s_.offen || s_.geschlossen) throw ENetNotConnected(QStringLiteral("Nicht verbunden"));
    ++s_.aktiv;
  }
  ~Benutzung() {
    std::lock_guard<std::mutex> lock(s_.m);
    // The last call to leave after a Close() frees what Close() could not. The notify lets a
    // destructor or Connect that waits for aktiv == 0 go on.
    if (--s_.aktiv == 0 && s_.geschlossen) s_.Freigeben(false);
    s_.cv.notify_all();
  }
  Benutzung(const Benutzung&) = delete;
  Benutzung& operator=(const Benutzung&) = delete;

 private:
  CNetSocket::State& s_;
};

// After a Close() from another thread the shut-down socket reports EOF or
// errors; the caller must see ENetNotConnected instead.
template <class F>
auto Geschuetzt(CNetSocket::State& s, F f) {
  // f's return type passes through, so ReadSome can return its bytes.
  try {
    return f();
  } catch (const ENetNotConnected&) {
    throw;
  } catch (const ENetFehler&) {
    // Only errors after a Close() from another thread (von_aussen) are rewritten; a plain peer
    // reset stays ENetClosedByPeer.
    if (s.von_aussen) throw ENetNotConnected(QStringLiteral("Verbindung wurde geschlossen"));
    throw;
  }
}

[[noreturn]] void GeschlossenOderFehler(const QString& aufruf, int code) {
  // Errors that mean the peer is gone become ENetClosedByPeer; all others become ENetSocketError
  // with the call's name.
  if (code == EPIPE || code == ECONNRESET || code == ENOTCONN)
    throw ENetClosedByPeer(
        QStringLiteral("Verbindung vom Partner getrennt (%1)").arg(SystemText(code)));
  throw ENetSocketError(SocketFehlerText(aufruf, code));
}

// SSL_get_error after a failed call: what to wait for, or raise.
short TlsWarten(SSL* ssl, int ret, const QString& aufruf, int saved_errno) {
  // WANT_READ and WANT_WRITE return the poll event to wait for; every other result raises.
  switch (SSL_get_error(ssl, ret)) {
    case SSL_ERROR_WANT_READ:
      return POLLIN;
    case SSL_ERROR_WANT_WRITE:
      return POLLOUT;
    case SSL_ERROR_ZERO_RETURN:
      throw ENetClosedByPeer(QStringLiteral("Verbindung vom Partner getrennt (TLS close_notify)"));
    case SSL_ERROR_SYSCALL:
      ERR_clear_error();
      // SYSCALL with errno 0 means the stream ended without close_notify.
      if (saved_errno == 0)
        throw ENetClosedByPeer(QStringLiteral("Verbindung vom Partner getrennt"));
      // GeschlossenOderFehler never returns, so control cannot fall through into default.
      GeschlossenOderFehler(aufruf, saved_errno);
    default:
      throw ENetTlsError(QStringLiteral("TLS-Fehler (%1): %2").arg(aufruf, OpenSslText()));
  }
}

QDateTime AsnZeit(const ASN1_TIME* t) {
  struct tm tm {};
  // A missing or unconvertible time gives an invalid QDateTime. struct tm counts years from 1900
  // and months from 0.
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
  return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                   QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

QString NameEinzeilig(const X509_NAME* name) {
  if (!name) return {};
  // With no buffer given, X509_NAME_oneline allocates the text, which has to be released with
  // OPENSSL_free.
  char* text = X509_NAME_oneline(name, nullptr, 0);
  if (!text) return {};
  const QString out = QString::fromUtf8(text);
  OPENSSL_free(text);
  return out;
}

QString Sha256(X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (X509_digest(cert, EVP_sha256(), md, &n) != 1) return {};
  // Lowercase hex without separators, the form NetPinNormalisieren produces, so the two compare
  // with ==.
  return Hex(md, n, false, false);
}

// When pins are set this replaces OpenSSL's chain verification, and only the leaf certificate's
// SHA-256 decides.
int PinPruefung(X509_STORE_CTX* x, void* arg) {
  auto* s = static_cast<CNetSocket::State*>(arg);
  X509* leaf = X509_STORE_CTX_get0_cert(x);
  const QString fp = leaf ? Sha256(leaf) : QString();
  // Pins that failed normalisation are empty strings, and an empty fingerprint never matches any
  // pin.
  for (const QString& pin : s->pins)
    if (!fp.isEmpty() && pin == fp) return 1;
  // Records the refused fingerprint ("?" when none could be computed) so StartTls can tell a pin
  // failure from other errors.
  s->abgelehnter_fingerprint = fp.isEmpty() ? QStringLiteral("?") : fp;
  X509_STORE_CTX_set_error(x, X509_V_ERR_CERT_REJECTED);
  return 0;
}

}  // namespace

CNetSocket::CNetSocket() : s_(std::make_unique<State>()) {}

// Close() may only wake active calls. The destructor waits until the last call has left before it
// frees, so State outlives every call.
CNetSocket::~CNetSocket() {
  Close();
  std::unique_lock<std::mutex> lock(s_->m);
  s_->cv.wait(lock, [&] { return s_->aktiv == 0; });
  s_->Freigeben(false);
}

void CNetSocket::Close() {
  std::lock_guard<std::mutex> lock(s_->m);
  // wake is set only from Connect until Freigeben, so a socket that was never connected or is
  // already freed returns here.
  if (s_->wake < 0) return;
  // With no active call everything is freed now, with close_notify. Otherwise the calls are woken,
  // and the last one frees without sending close_notify.
  if (s_->aktiv == 0) {
    s_->geschlossen = true;
    s_->Freigeben(true);
  } else {
    s_->von_aussen = true;
    s_->Wecken();
  }
}

void CNetSocket::Connect(const QString& host, quint16 port, CNetIpVersion ip, int timeout_ms) {
  const Frist frist(timeout_ms);
  // Connecting again first drops any earlier connection and waits for calls still inside it.
  Close();
  {
    std::unique_lock<std::mutex> lock(s_->m);
    s_->cv.wait(lock, [&] { return s_->aktiv == 0; });
    s_->Freigeben(false);
  }

  addrinfo hints{};
  hints.ai_family = ip == CNetIpVersion::ipv6 ? AF_INET6 : AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  // The port is passed as digits and never looked up as a service name.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* liste = nullptr;
  const QByteArray h = host.toUtf8();
  const QByteArray p = QByteArray::number(port);
  const int rc = ::getaddrinfo(h.constData(), p.constData(), &hints, &liste);
  if (rc != 0 || !liste) {
    const QString grund =
        rc == EAI_SYSTEM ? SystemText(errno) : QString::fromLocal8Bit(gai_strerror(rc));
    throw ENetResolveError(QStringLiteral("Host '%1' nicht auflösbar: %2").arg(host, grund));
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> liste_frei(liste, ::freeaddrinfo);

  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) throw ENetSocketError(SocketFehlerText(QStringLiteral("eventfd"), errno));
  {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->wake = wake;
    s_->geschlossen = false;
    s_->von_aussen = false;
    // offen has to be true before the Benutzung below can be created.
    s_->offen = true;  // for Benutzung; reset below on failure
  }
  bool verbunden = false;
  {
    Benutzung nutzung(*s_);
    Geschuetzt(*s_, [&] {
      int letzter_fehler = 0;
      bool zeit_um = false;
      // The addresses of the list are tried in order. A timeout ends the loop, since the single
      // deadline is spent.
      for (addrinfo* a = liste; a && !verbunden; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
          letzter_fehler = errno;
          continue;
        }
        const int eins = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &eins, sizeof eins);
        {
          std::lock_guard<std::mutex> lock(s_->m);
          // fd is published under m so that a concurrent Close() can shut it down; if Close()
          // already came, the new socket is shut down at once.
          s_->fd = fd;
          if (s_->geschlossen) ::shutdown(fd, SHUT_RDWR);
        }
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect answers EINPROGRESS. Once the socket is writable, the outcome is
        // in SO_ERROR and is copied to errno for the error text.
        if (r < 0 && errno == EINPROGRESS) {
          if (s_->Warten(POLLOUT, frist) == Warte::zeit_um) {
            zeit_um = true;
          } else {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            r = err == 0 ? 0 : -1;
            errno = err;
          }
        }
        if (r == 0 && !zeit_um) {
          verbunden = true;
          break;
        }
        // letzter_fehler keeps the error of the last address tried, for the message.
        if (!zeit_um) letzter_fehler = errno;
        std::lock_guard<std::mutex> lock(s_->m);
        ::close(s_->fd);
        s_->fd = -1;
        if (zeit_um) break;
      }
      if (!verbunden) {
        std::lock_guard<std::mutex> lock(s_->m);
        // Setting geschlossen makes the Benutzung destructor call Freigeben, which closes the
        // eventfd.
        s_->geschlossen = true;  // Benutzung frees the rest
        if (zeit_um)
          throw ENetConnectTimeout(
              QStringLiteral("Zeitüberschreitung beim Verbinden mit %1:%2").arg(host).arg(port));
        throw ENetSocketError(
            SocketFehlerText(QStringLiteral("connect %1:%2").arg(host).arg(port), letzter_fehler));
      }
      sockaddr_storage peer{};
      socklen_t len = sizeof peer;
      // If getpeername fails the peer fields stay empty, and the connection still counts.
      if (::getpeername(s_->fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        char buf[INET6_ADDRSTRLEN] = {};
        quint16 peer_port;
        if (peer.ss_family == AF_INET6) {
          auto* a6 = reinterpret_cast<sockaddr_in6*>(&peer);
          inet_ntop(AF_INET6, &a6->sin6_addr, buf, sizeof buf);
          peer_port = ntohs(a6->sin6_port);
        } else {
          auto* a4 = reinterpret_cast<sockaddr_in*>(&peer);
          inet_ntop(AF_INET, &a4->sin_addr, buf, sizeof buf);
          peer_port = ntohs(a4->sin_port);
        }
        std::lock_guard<std::mutex> lock(s_->m);
        s_->peer_adresse = QString::fromLatin1(buf);
        s_->peer_port = peer_port;
      }
    });
  }
  std::lock_guard<std::mutex> lock(s_->m);
  // A Close() during Connect leaves geschlossen set, so the caller gets ENetNotConnected instead
  // of a socket that looks connected.
  if (s_->geschlossen) throw ENetNotConnected(QStringLiteral("Verbindung wurde geschlossen"));
  s_->verbunden = true;
}

void CNetSocket::StartTls(const RNetTlsOptions& options, int timeout_ms) {
  const Frist frist(timeout_ms);
  Benutzung nutzung(*s_);
  State& s = *s_;
  if (s.tls) throw ENetTlsError(QStringLiteral("TLS ist bereits aktiv"));
  // Any failure leaves the connection unusable: close it.
  struct Abbruch {
    State& s;
    bool ok = false;
    // On any throw Wecken marks the connection closed, and the last Benutzung to leave then frees
    // it.
    ~Abbruch() {
      if (ok) return;
      std::lock_guard<std::mutex> lock(s.m);
      s.Wecken();
    }
  } abbruch{s};
  Geschuetzt(s, [&] {
    // Bytes already buffered came before TLS started and could not be read after the handshake.
    if (!s.puffer.isEmpty())
      throw ENetTlsError(QStringLiteral("Ungelesene Daten vor dem TLS-Handshake"));
    s.pins.clear();
    for (const QString& pin : options.pins) s.pins << NetPinNormalisieren(pin);
    s.abgelehnter_fingerprint.clear();
    // mit_pins follows the raw option list, so pins that all fail normalisation still choose
    // pinning and then reject every certificate.
    const bool mit_pins = !options.pins.isEmpty();
    if (!mit_pins && options.host.isEmpty())
      throw ENetCertRejected(
          QStringLiteral("Zertifikat abgelehnt: weder Pins noch Hostname zur Prüfung"));

    ERR_clear_error();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) throw ENetTlsError(QStringLiteral("TLS-Kontext: %1").arg(OpenSslText()));
    {
      std::lock_guard<std::mutex> lock(s.m);
      s.ctx = ctx;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // With the unexpected-EOF option, an end of stream without close_notify gives
    // SSL_ERROR_ZERO_RETURN, which TlsWarten reports as ENetClosedByPeer.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    // Without auto-retry, SSL_read may return WANT_READ after handling records that carry no
    // application data, and the loop then waits under its own deadline.
    SSL_CTX_clear_mode(ctx, SSL_MODE_AUTO_RETRY);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    if (mit_pins) {
      // The leaf's digest decides; chain and name do not matter for a pinned
      // (usually self-signed) certificate.
      SSL_CTX_set_cert_verify_callback(ctx, PinPruefung, &s);
    } else {
      // Failing to load the system CA paths is not fatal here; only the error queue is cleared.
      if (SSL_CTX_set_default_verify_paths(ctx) != 1) ERR_clear_error();
      if (!options.ca_datei.isEmpty() &&
          SSL_CTX_load_verify_locations(ctx, options.ca_datei.toLocal8Bit().constData(), nullptr) !=
              1)
        throw ENetTlsError(
            QStringLiteral("CA-Datei '%1': %2").arg(options.ca_datei, OpenSslText()));
    }
    SSL* ssl = SSL_new(ctx);
    if (!ssl) throw ENetTlsError(QStringLiteral("TLS-Sitzung: %1").arg(OpenSslText()));
    {
      std::lock_guard<std::mutex> lock(s.m);
      s.ssl = ssl;
    }
    const QByteArray host = options.host.toUtf8();
    const bool numerisch = IstNumerischeAdresse(options.host);
    // SNI is sent only for names, never for numeric addresses, and in pinned mode too when a host
    // is given.
    if (!options.host.isEmpty() && !numerisch) SSL_set_tlsext_host_name(ssl, host.constData());
    if (!mit_pins) {
      X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      // Without pins the certificate must match the name, or the IP address for a numeric host;
      // partial wildcards such as "w*.example.org" do not match.
      const int ok = numerisch ? X509_VERIFY_PARAM_set1_ip_asc(param, host.constData())
                               : X509_VERIFY_PARAM_set1_host(param, host.constData(), 0);
      if (ok != 1)
        throw ENetTlsError(
            QStringLiteral("Hostname '%1' für die Prüfung: %2").arg(options.host, OpenSslText()));
    }
    BIO* bio = BIO_new(SocketBioMethode());
    if (!bio) throw ENetTlsError(QStringLiteral("TLS-BIO: %1").arg(OpenSslText()));
    // The BIO sends on the connected descriptor but never closes it; Freigeben closes fd itself.
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(s.fd)));
    // One BIO serves both directions, and SSL_free releases it together with the session.
    SSL_set_bio(ssl, bio, bio);

    for (;;) {
      ERR_clear_error();
      // errno is cleared before each attempt so that SYSCALL with errno 0 can be recognised as end
      // of stream.
      errno = 0;
      const int r = SSL_connect(ssl);
      const int saved_errno = errno;
      if (r == 1) break;
      const int art = SSL_get_error(ssl, r);
      if (art == SSL_ERROR_WANT_READ || art == SSL_ERROR_WANT_WRITE) {
        if (s.Warten(art == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, frist) == Warte::zeit_um)
          throw ENetConnectTimeout(QStringLiteral("Zeitüberschreitung beim TLS-Handshake"));
        continue;
      }
      // A pin rejection or a failed chain or name check ends the handshake with an error. These
      // causes are tested before the generic cases so they surface as ENetCertRejected.
      if (!s.abgelehnter_fingerprint.isEmpty()) {
        ERR_clear_error();
        throw ENetCertRejected(
            QStringLiteral(
                "Zertifikat abgelehnt: SHA-256-Fingerprint %1 entspricht keinem hinterlegten Pin")
                .arg(s.abgelehnter_fingerprint));
      }
      const long pruefung = SSL_get_verify_result(ssl);
      if (pruefung != X509_V_OK) {
        ERR_clear_error();
        throw ENetCertRejected(
            QStringLiteral("Zertifikat abgelehnt: %1")
                .arg(QString::fromLatin1(X509_verify_cert_error_string(pruefung))));
      }
      if (art == SSL_ERROR_SYSCALL && saved_errno == 0) {
        ERR_clear_error();
        throw ENetClosedByPeer(
            QStringLiteral("Verbindung vom Partner während des TLS-Handshakes getrennt"));
      }
      if (art == SSL_ERROR_ZERO_RETURN)
        throw ENetClosedByPeer(
            QStringLiteral("Verbindung vom Partner während des TLS-Handshakes getrennt"));
      if (art == SSL_ERROR_SYSCALL)
        GeschlossenOderFehler(QStringLiteral("TLS-Handshake"), saved_errno);
      throw ENetTlsError(QStringLiteral("TLS-Handshake fehlgeschlagen: %1").arg(OpenSslText()));
    }

    RNetTlsInfo info;
    info.protocol = QString::fromLatin1(SSL_get_version(ssl));
    if (const SSL_CIPHER* c = SSL_get_current_cipher(ssl)) {
      info.cipher = QString::fromLatin1(SSL_CIPHER_get_name(c));
      char buf[256] = {};
      SSL_CIPHER_description(c, buf, sizeof buf);
      info.cipher_beschreibung = QString::fromLatin1(buf).simplified();
    }
    if (SSL_SESSION* sess = SSL_get_session(ssl)) {
      unsigned int n = 0;
      const unsigned char* id = SSL_SESSION_get_id(sess, &n);
      // Session id in uppercase hex without separators; it is empty for a session without an id.
      info.session_id = Hex(id, n, true, false);
    }
    // get1 returns a counted reference, which X509_free below releases.
    if (X509* cert = SSL_get1_peer_certificate(ssl)) {
      if (BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get_serialNumber(cert), nullptr)) {
        if (char* hex = BN_bn2hex(bn)) {
          info.serial = QString::fromLatin1(hex);
          OPENSSL_free(hex);
        }
        BN_free(bn);
      }
      info.subject = NameEinzeilig(X509_get_subject_name(cert));
      info.issuer = NameEinzeilig(X509_get_issuer_name(cert));
      info.gueltig_ab = AsnZeit(X509_get0_notBefore(cert));
      info.gueltig_bis = AsnZeit(X509_get0_notAfter(cert));
      info.pin = Sha256(cert);
      // fingerprint holds the same digest as pin, reformatted as uppercase pairs with colons:
      // "ab12..." becomes "AB:12:...".
      const QByteArray roh = QByteArray::fromHex(info.pin.toLatin1());
      info.fingerprint =
          Hex(reinterpret_cast<const unsigned char*>(roh.constData()), roh.size(), true, true);
      X509_free(cert);
    }
    std::lock_guard<std::mutex> lock(s.m);
    s.info = info;
    s.tls = true;
    // Only now is Abbruch disarmed, so any earlier throw closes the connection.
    abbruch.ok = true;
  });
}

void CNetSocket::Write(const QByteArray& data, int timeout_ms) {
  const Frist frist(timeout_ms);
  Benutzung nutzung(*s_);
  State& s = *s_;
  Geschuetzt(s, [&] {
    // Loops until every byte is handed over; after a partial send it continues with the rest.
    qsizetype gesendet = 0;
    while (gesendet < data.size()) {
      const char* p = data.constData() + gesendet;
      const size_t rest = static_cast<size_t>(data.size() - gesendet);
      short warten = POLLOUT;
      if (s.tls) {
        size_t n = 0;
        ERR_clear_error();
        errno = 0;
        const int r = SSL_write_ex(s.ssl, p, rest, &n);
        if (r == 1) {
          gesendet += static_cast<qsizetype>(n);
          continue;
        }
        // TLS may need to read before it can write, so TlsWarten picks the event to wait for.
        warten = TlsWarten(s.ssl, r, QStringLiteral("SSL_write"), errno);
      } else {
        const ssize_t r = ::send(s.fd, p, rest, MSG_NOSIGNAL);
        if (r >= 0) {
          gesendet += r;
          continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
          GeschlossenOderFehler(QStringLiteral("send"), errno);
      }
      // Reached only after EAGAIN or a TLS want. The deadline covers the whole write, not each
      // chunk.
      if (s.Warten(warten, frist) == Warte::zeit_um)
        throw ENetWriteTimeout(QStringLiteral("Zeitüberschreitung beim Schreiben"));
    }
  });
}

// One read of at most `max` bytes straight from the socket or TLS.
static QByteArray EinmalLesen(CNetSocket::State& s, int max, const Frist& frist) {
  // buf is cut to the bytes actually read, and at most max are returned even when more are
  // waiting.
  QByteArray buf(max, Qt::Uninitialized);
  for (;;) {
    short warten = POLLIN;
    if (s.tls) {
      size_t n = 0;
      ERR_clear_error();
      errno = 0;
      const int r = SSL_read_ex(s.ssl, buf.data(), static_cast<size_t>(max), &n);
      if (r == 1) {
        buf.truncate(static_cast<qsizetype>(n));
        return buf;
      }
      warten = TlsWarten(s.ssl, r, QStringLiteral("SSL_read"), errno);
    } else {
      const ssize_t r = ::recv(s.fd, buf.data(), static_cast<size_t>(max), 0);
      if (r > 0) {
        buf.truncate(r);
        return buf;
      }
      // A recv result of 0 is an orderly close.
      if (r == 0) throw ENetClosedByPeer(QStringLiteral("Verbindung vom Partner getrennt"));
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        GeschlossenOderFehler(QStringLiteral("recv"), errno);
    }
    if (s.Warten(warten, frist) == Warte::zeit_um)
      throw ENetReadTimeout(QStringLiteral("Zeitüberschreitung beim Lesen"));
  }
}

QByteArray CNetSocket::ReadSome(int max, int timeout_ms) {
  const Frist frist(timeout_ms);
  Benutzung nutzung(*s_);
  // A max below 1 is treated as 1.
  if (max < 1) max = 1;
  // Bytes left over from a timed-out ReadExact are served first, without touching the socket.
  if (!s_->puffer.isEmpty()) {
    const QByteArray out = s_->puffer.left(max);
    s_->puffer.remove(0, out.size());
    return out;
  }
  return Geschuetzt(*s_, [&] { return EinmalLesen(*s_, max, frist); });
}

QByteArray CNetSocket::ReadExact(int n, int timeout_ms) {
  const Frist frist(timeout_ms);
  Benutzung nutzung(*s_);
  if (n < 1) n = 1;
  QByteArray& puffer = s_->puffer;
  // Bytes land in puffer as they arrive, so a timeout keeps them for the next read; this is why
  // ENetReadTimeout consumes nothing.
  Geschuetzt(*s_, [&] {
    while (puffer.size() < n)
      puffer += EinmalLesen(*s_, n - static_cast<int>(puffer.size()), frist);
  });
  // E.g. n = 4 with 6 bytes in puffer returns 4 bytes and keeps 2 for the next read.
  QByteArray out = puffer.left(n);
  puffer.remove(0, n);
  return out;
}

bool CNetSocket::IsConnected() const {
  std::lock_guard<std::mutex> lock(s_->m);
  // verbunden stays true after a Close() that only woke active calls, until the last one frees the
  // state, so geschlossen is checked too.
  return s_->verbunden && !s_->geschlossen;
}

bool CNetSocket::IsTls() const {
  std::lock_guard<std::mutex> lock(s_->m);
  return s_->tls && !s_->geschlossen;
}

RNetTlsInfo CNetSocket::TlsInfo() const {
  std::lock_guard<std::mutex> lock(s_->m);
  // The details of the last finished handshake; Freigeben resets them to empty.
  return s_->info;
}

QString CNetSocket::PeerAddress() const {
  std::lock_guard<std::mutex> lock(s_->m);
  return s_->peer_adresse;
}

quint16 CNetSocket::PeerPort() const {
  std::lock_guard<std::mutex> lock(s_->m);
  return s_->peer_port;
}
