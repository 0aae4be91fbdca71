#pragma once
// A small TLS (or plain TCP) server on loopback for network tests and
// benchmarks: accepts on a free port, runs a handler per connection on its own
// thread and counts the application bytes it received.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

class CTestTlsServer {
 public:
  struct Optionen {
    bool tls = true;
    bool ipv6 = false;    // listen on ::1
    int min_version = 0;  // TLS1_VERSION ... ; 0 = library default
    int max_version = 0;
    int recv_timeout_ms = 10000;  // a stuck test ends instead of hanging
  };
  // Connection handle for handlers: plain or TLS, blocking.
  struct Verbindung {
    int fd = -1;
    SSL* ssl = nullptr;
    CTestTlsServer* server = nullptr;
    // Bytes read, 0 at close, -1 on error; counts into AppBytes().
    long Lesen(char* buf, size_t n) {
      long r;
      if (ssl) {
        size_t got = 0;
        // Any SSL_read_ex failure, a clean TLS close included, maps to 0, so on TLS a read error
        // and a close both return 0; -1 comes only from recv on plain sockets.
        r = SSL_read_ex(ssl, buf, n, &got) == 1 ? static_cast<long>(got) : 0;
      } else {
        r = ::recv(fd, buf, n, 0);
      }
      if (r > 0) server->app_bytes_ += static_cast<uint64_t>(r);
      return r;
    }
    bool Schreiben(const void* data, size_t n) {
      if (ssl) {
        size_t done = 0;
        return SSL_write_ex(ssl, data, n, &done) == 1 && done == n;
      }
      const char* p = static_cast<const char*>(data);
      // send may write only part of the buffer, so this loops. MSG_NOSIGNAL turns a closed peer
      // into a failed return instead of SIGPIPE.
      while (n > 0) {
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
      }
      return true;
    }
    bool Schreiben(const std::string& s) { return Schreiben(s.data(), s.size()); }
    // Reads until the peer closes; returns everything read.
    std::string AllesLesen() {
      std::string out;
      char buf[16384];
      long r;
      while ((r = Lesen(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(r));
      return out;
    }
  };
  using Handler = std::function<void(Verbindung&)>;

  // cert/key: the server identity (e.g. vsrv::CTlsIdentity Cert()/Key()).
  CTestTlsServer(X509* cert, EVP_PKEY* key, Optionen opt, Handler handler)
      : opt_(opt), handler_(std::move(handler)) {
    if (opt_.tls) {
      ctx_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate(ctx_, cert);
      SSL_CTX_use_PrivateKey(ctx_, key);
      // The security level is lowered only when a version bound is given; without one, the library
      // defaults stay in force.
      if (opt_.min_version || opt_.max_version) {
        // Old protocol versions need the lowest security level in OpenSSL 3.
        SSL_CTX_set_security_level(ctx_, 0);
        SSL_CTX_set_cipher_list(ctx_, "DEFAULT:@SECLEVEL=0");
        if (opt_.min_version) SSL_CTX_set_min_proto_version(ctx_, opt_.min_version);
        if (opt_.max_version) SSL_CTX_set_max_proto_version(ctx_, opt_.max_version);
      }
    }
    const int family = opt_.ipv6 ? AF_INET6 : AF_INET;
    fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int eins = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &eins, sizeof eins);
    sockaddr_storage addr{};
    socklen_t len;
    if (opt_.ipv6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      len = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&addr);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      len = sizeof *a;
    }
    // On failure Ok() is false, Port() stays 0 and no acceptor starts, so Stop has nothing to shut
    // down or join.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 16) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(opt_.ipv6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                            : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~CTestTlsServer() { Stop(); }

  bool Ok() const { return fd_ >= 0; }
  uint16_t Port() const { return port_; }
  uint64_t AppBytes() const { return app_bytes_; }
  int Handshakes() const { return handshakes_; }
  int HandshakeFehler() const { return handshake_fehler_; }
  int Beendet() const { return beendet_; }

  void Stop() {
    // The exchange makes a second call, such as the destructor after an explicit Stop, do nothing.
    if (stop_.exchange(true)) return;
    // Shutting down the listening socket makes the blocked accept4 fail, and the loop then sees
    // stop_ and returns.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    {
      std::lock_guard<std::mutex> lock(m_);
      // This wakes handlers blocked in reads. threads_ is no longer growing here because the
      // acceptor has already been joined.
      for (int fd : offen_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : threads_) t.join();
    // The listener is closed only after the join, so accept4 never works on a descriptor that is
    // closed or reused.
    if (fd_ >= 0) ::close(fd_);
    if (ctx_) SSL_CTX_free(ctx_);
  }

 private:
  void AcceptLoop() {
    OhneSigpipe();
    for (;;) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (stop_) return;
        // Any other accept error ends accepting for good.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      // A connection that arrives after Stop has begun is closed without being served.
      if (stop_) {
        ::close(c);
        return;
      }
      const int eins = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &eins, sizeof eins);
      // For example, 2500 ms becomes {2, 500000}: 2 seconds and 500000 microseconds.
      timeval tv{opt_.recv_timeout_ms / 1000, (opt_.recv_timeout_ms % 1000) * 1000};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      // The lock covers offen_ and threads_ against concurrent changes from Serve and Stop.
      std::lock_guard<std::mutex> lock(m_);
      offen_.push_back(c);
      threads_.emplace_back([this, c] { Serve(c); });
    }
  }

  // SIGPIPE is thread-directed: blocked here it only spares the server's
  // threads, and the client under test still dies of its own SIGPIPE.
  static void OhneSigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
  }

  void Serve(int c) {
    OhneSigpipe();
    Verbindung v;
    v.fd = c;
    v.server = this;
    bool ok = true;
    if (ctx_) {
      v.ssl = SSL_new(ctx_);
      SSL_set_fd(v.ssl, c);
      if (SSL_accept(v.ssl) == 1) {
        ++handshakes_;
      } else {
        ++handshake_fehler_;
        ok = false;
      }
      // Clears this thread's OpenSSL error queue so a failed handshake leaves no stale error
      // behind.
      ERR_clear_error();
    }
    // After a failed handshake the handler is skipped, but the connection still counts in
    // Beendet().
    if (ok && handler_) handler_(v);
    if (v.ssl) {
      // close_notify is sent only on a completed handshake.
      if (ok) SSL_shutdown(v.ssl);
      SSL_free(v.ssl);
    }
    {
      // Removing the socket and closing it under the lock means Stop never shuts down a descriptor
      // number that has already been closed and reused.
      std::lock_guard<std::mutex> lock(m_);
      offen_.remove(c);
      ::close(c);
    }
    ++beendet_;
  }

  Optionen opt_;
  Handler handler_;
  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex m_;
  std::list<int> offen_;
  std::list<std::thread> threads_;
  std::atomic<uint64_t> app_bytes_{0};
  std::atomic<int> handshakes_{0};
  std::atomic<int> handshake_fehler_{0};
  std::atomic<int> beendet_{0};
};
