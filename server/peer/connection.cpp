/*
 * Owns one accepted socket and, for TLS, its SSL object. ReadSome and WriteAll first try the
 * non-blocking operation, then wait in Wait (poll) for readiness until the deadline, and loop.
 * When recording is on, transferred bytes are copied into received_ and sent_ under lock_, which
 * also guards fd_ against Abort and Drop. Close sends a TLS close_notify and then Drop closes the
 * descriptor; Abort only shuts the socket down so that a waiting owner wakes.
 */
#include "peer/connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

namespace vsrv {

namespace {
// Atomic, so connections built on different threads get distinct ids starting at 1.
std::atomic<int> g_next_id{1};
}

// A steady clock keeps deadlines unaffected by wall-clock changes; the values are used only as
// differences.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

CPeerConnection::CPeerConnection(int fd, SSL* ssl, CPortRef where)
    : fd_(fd), ssl_(ssl), where_(where), id_(g_next_id++) {}

CPeerConnection::~CPeerConnection() {
  Drop();
  // The SSL object is freed after the descriptor has been closed.
  if (ssl_ != nullptr) SSL_free(ssl_);
}

// Returns true on readiness, hang-up or any poll error other than EINTR, leaving the next I/O call
// to report the real state. It returns false only when the deadline passes. EINTR retries with the
// remaining time recomputed.
bool CPeerConnection::Wait(Want want, long long deadline_ms) {
  pollfd p{fd_, static_cast<short>(want == Want::Read ? POLLIN : POLLOUT), 0};
  for (;;) {
    int wait = -1;
    if (deadline_ms >= 0) {
      const long long left = deadline_ms - NowMs();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    const int rc = poll(&p, 1, wait);
    if (rc > 0) return true;  // ready, or hung up: the next call tells
    if (rc == 0) return false;
    if (errno != EINTR) return true;
  }
}

CPeerConnection::ReadResult CPeerConnection::ReadSome(std::string& out, int timeout_ms) {
  // Once the peer has been seen closing, the socket is not touched again.
  if (fd_ < 0 || peer_closed_) return ReadResult::Closed;
  const long long deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  char buf[16384];
  for (;;) {
    Want want = Want::Read;
    if (ssl_ != nullptr) {
      // Clearing the error queue lets SSL_get_error judge only this SSL_read.
      ERR_clear_error();
      const int n = SSL_read(ssl_, buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        if (recording_) {
          std::lock_guard<std::mutex> g(lock_);
          received_.append(buf, static_cast<std::size_t>(n));
        }
        return ReadResult::Data;
      }
      const int err = SSL_get_error(ssl_, n);
      // A TLS read can need the socket to be writable before it can make progress, so the wait
      // switches direction.
      if (err == SSL_ERROR_WANT_WRITE) {
        want = Want::Write;
      } else if (err != SSL_ERROR_WANT_READ) {
        // Every other TLS error, including an orderly close_notify, counts as closed.
        peer_closed_ = true;
        return ReadResult::Closed;
      }
    } else {
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        if (recording_) {
          std::lock_guard<std::mutex> g(lock_);
          received_.append(buf, static_cast<std::size_t>(n));
        }
        return ReadResult::Data;
      }
      // recv returning 0 is the peer's end of stream.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        peer_closed_ = true;
        return ReadResult::Closed;
      }
    }
    if (!Wait(want, deadline)) return ReadResult::Timeout;
  }
}

// off advances over partial writes. Bytes are recorded only after all of them went out, so a
// failed write records nothing.
bool CPeerConnection::WriteAll(std::string_view bytes, int timeout_ms) {
  if (fd_ < 0) return false;
  const long long deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  std::size_t off = 0;
  while (off < bytes.size()) {
    Want want = Want::Write;
    if (ssl_ != nullptr) {
      ERR_clear_error();
      // Partial writes are off: a record is written whole or retried with
      // the same bytes.
      const int n = SSL_write(ssl_, bytes.data() + off, static_cast<int>(bytes.size() - off));
      if (n > 0) {
        off += static_cast<std::size_t>(n);
        continue;
      }
      const int err = SSL_get_error(ssl_, n);
      if (err == SSL_ERROR_WANT_READ) {
        want = Want::Read;
      } else if (err != SSL_ERROR_WANT_WRITE) {
        return false;
      }
    } else {
      // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
      const ssize_t n = send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n > 0) {
        off += static_cast<std::size_t>(n);
        continue;
      }
      // When n is 0, the call falls through to wait for writability.
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    }
    if (!Wait(want, deadline)) return false;
  }
  if (recording_) {
    std::lock_guard<std::mutex> g(lock_);
    sent_.append(bytes);
  }
  return true;
}

void CPeerConnection::SetRecording(bool on) { recording_ = on; }

void CPeerConnection::Close() {
  // close_notify is skipped for plain TCP and when the peer has already closed.
  if (fd_ >= 0 && ssl_ != nullptr && !peer_closed_) {
    ERR_clear_error();
    SSL_shutdown(ssl_);  // sends close_notify; the answer is not awaited
  }
  Drop();
}

void CPeerConnection::Drop(bool reset) {
  std::lock_guard<std::mutex> g(lock_);
  if (fd_ < 0) return;
  // SO_LINGER on with a 0 timeout makes close send a TCP reset.
  if (reset) {
    linger l{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  ::close(fd_);
  fd_ = -1;
}

void CPeerConnection::Abort() {
  std::lock_guard<std::mutex> g(lock_);
  // shutdown rather than close keeps the descriptor number valid for the owning thread, which sees
  // end of stream or an error on its next call.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool CPeerConnection::IsOpen() const {
  std::lock_guard<std::mutex> g(lock_);
  return fd_ >= 0;
}

std::string CPeerConnection::TlsVersion() const {
  return ssl_ != nullptr ? SSL_get_version(ssl_) : std::string();
}

std::string CPeerConnection::Received() const {
  std::lock_guard<std::mutex> g(lock_);
  return received_;
}

std::string CPeerConnection::Sent() const {
  std::lock_guard<std::mutex> g(lock_);
  return sent_;
}

}  // namespace vsrv
