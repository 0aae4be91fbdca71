#pragma once
// A test client made with plain OpenSSL / POSIX sockets (no project code),
// and a fixture with a reference server on free loopback ports.
#include "peer/server.h"
#include "peer/tls_identity.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

namespace vsrv_test {

// How the last failed read ended. Offen covers a plain recv error or timeout and TLS
// SSL_ERROR_WANT_READ, Geschlossen a plain TCP end of stream, CloseNotify a TLS close_notify, and
// Abbruch any other TLS error.
enum class Ende { Offen, Geschlossen, CloseNotify, Abbruch };

class CTestClient {
 public:
  ~CTestClient() { Close(); }

  // TLS unless `tls` is false; `max_version` (e.g. TLS1_1_VERSION) limits
  // what the client offers.
  bool Connect(uint16_t port, bool tls = true, int max_version = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    // A refused connect returns false with fd_ still open; Close or the destructor releases it.
    if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return false;
    const int one = 1;
    // Small messages go out at once instead of being held back by Nagle's algorithm.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!tls) return true;
    ctx_ = SSL_CTX_new(TLS_client_method());
    // Only when a ceiling is given are the floor lowered to TLS 1.0 and the security level set to
    // 0, so that old versions refused by the default settings can actually be offered.
    if (max_version != 0) {
      SSL_CTX_set_min_proto_version(ctx_, TLS1_VERSION);
      SSL_CTX_set_max_proto_version(ctx_, max_version);
      SSL_CTX_set_security_level(ctx_, 0);
    }
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    // The receive timeout also bounds the handshake, so a server that never answers makes
    // SSL_connect fail after about 5 s instead of blocking.
    SetTimeout(5000);
    return SSL_connect(ssl_) == 1;
  }

  // SHA-256 of the peer certificate's DER, lower-case hex.
  std::string PeerFingerprint() const {
    // get1 takes a reference, which is why X509_free follows; an empty string means no certificate
    // was presented.
    X509* cert = SSL_get1_peer_certificate(ssl_);
    if (cert == nullptr) return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    X509_digest(cert, EVP_sha256(), md, &n);
    X509_free(cert);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Each digest byte becomes two hex digits, high nibble first: 0xA5 gives "a5", so a SHA-256
    // yields 64 characters.
    for (unsigned i = 0; i < n; ++i) {
      out += kHex[md[i] >> 4];
      out += kHex[md[i] & 15];
    }
    return out;
  }
  std::string Version() const { return ssl_ ? SSL_get_version(ssl_) : ""; }

  bool SendRaw(const std::string& bytes) {
    // Without partial-write mode a positive SSL_write means the whole buffer went out; the plain
    // path compares the byte count, and MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    if (ssl_ != nullptr) return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Appends the 0x01 terminator that Read splits on.
  bool Send(const std::string& message) { return SendRaw(message + '\x01'); }

  // One read call's worth (one TLS record at most); nullopt at the end of
  // the stream or after the limit, with the way it ended in `ende`.
  std::optional<std::string> ReadChunk(int timeout_ms = 5000) {
    SetTimeout(timeout_ms);
    char buf[65536];
    if (ssl_ != nullptr) {
      // Clears the thread's error queue so SSL_get_error judges only this SSL_read.
      ERR_clear_error();
      const int n = SSL_read(ssl_, buf, sizeof buf);
      if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
      const int err = SSL_get_error(ssl_, n);
      ende_ = err == SSL_ERROR_ZERO_RETURN ? Ende::CloseNotify
              : err == SSL_ERROR_WANT_READ ? Ende::Offen
                                           : Ende::Abbruch;
      return std::nullopt;
    }
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
    ende_ = n == 0 ? Ende::Geschlossen : Ende::Offen;
    return std::nullopt;
  }

  // The next message without its end byte.
  std::optional<std::string> Read(int timeout_ms = 5000) {
    // Returns the first complete message already buffered, otherwise reads one more chunk and
    // tries again. For example, pending_ "a\x01b" returns "a" and keeps "b".
    for (;;) {
      const std::size_t end = pending_.find('\x01');
      if (end != std::string::npos) {
        std::string m = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return m;
      }
      auto chunk = ReadChunk(timeout_ms);
      if (!chunk) return std::nullopt;
      pending_ += *chunk;
    }
  }

  // Everything until the peer ends the stream.
  std::string ReadToEnd(int timeout_ms = 5000) {
    // Buffered leftovers come first so nothing Read already received is lost. The loop stops at
    // the first nullopt, a timeout included, so LastEnd tells whether the peer really ended the
    // stream.
    std::string all = pending_;
    pending_.clear();
    while (auto c = ReadChunk(timeout_ms)) all += *c;
    return all;
  }

  Ende LastEnd() const { return ende_; }

  void Close() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
    // Resetting after release lets Close run again, from the destructor, without freeing twice.
    ssl_ = nullptr;
    ctx_ = nullptr;
    fd_ = -1;
  }

 private:
  void SetTimeout(int ms) {
    // 2500 ms becomes {2 s, 500000 µs}.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  // Bytes received but not yet returned as a message.
  std::string pending_;
  Ende ende_ = Ende::Offen;
};

// "CL_SEL" as a client sends it for `port`.
inline std::string ClusterSelect(uint16_t port, const std::string& host = "localhost") {
  // Fields are joined by 0x02 separators; only host and port vary.
  return "CL_SEL\x02v1\x02" + host + "\x02" + std::to_string(port) +
         "\x02vindra_app\x02" "0.1.0\x02pc1\x02user1\x02OSName=Linux\x8A\x02";
}

inline const vsrv::CTlsIdentity& TestIdentity() {
  // A function-local static is created once, on first use, and then shared by every server in the
  // test binary.
  static const vsrv::CTlsIdentity id = vsrv::CTlsIdentity::Generate();
  return id;
}

inline vsrv::CServerConfig FreePorts() {
  vsrv::CServerConfig c;
  // Every session and notification slot is 0, which a socket bind treats as any free port.
  c.session_ports.assign(vsrv::kPortCount, 0);
  c.notif_ports.assign(vsrv::kPortCount, 0);
  return c;
}

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override { StartServer(FreePorts()); }
  void StartServer(vsrv::CServerConfig config) {
    server_ = std::make_unique<vsrv::CServer>(std::move(config), TestIdentity());
    std::string error;
    // A fatal failure inside SetUp makes gtest skip the test body.
    ASSERT_TRUE(server_->Start(&error)) << error;
  }
  std::unique_ptr<vsrv::CServer> server_;
};

}  // namespace vsrv_test
