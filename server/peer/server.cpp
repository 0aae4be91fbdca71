/*
 * Binds one listening socket per configured port, runs an accept loop on a thread of its own and
 * hands each accepted connection to the handler on a worker thread. Start sets up the TLS context
 * and every listener before the acceptor thread starts. Stop wakes the acceptor through a pipe,
 * joins it, closes the listeners, aborts the open connections and joins every worker. Session-port
 * connections finish a TLS handshake in their worker before the handler sees them, while
 * notification-port connections reach it as plain sockets. The handler, the worker list and the
 * weak list of open connections are shared under lock_.
 */
#include "peer/server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace vsrv {

namespace {

// F_SETFL replaces all status flags, so the current flags are read first and O_NONBLOCK is ORed
// into them; neither call's result is checked.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// Both lists use the same index order, so index i picks the session and the notification port of
// the same slot in Port(), e.g. 20120 and 20110 for index 0.
std::vector<uint16_t> DefaultSessionPorts() { return {20120, 20128, 20129, 20121, 20122, 20123, 20124}; }
std::vector<uint16_t> DefaultNotifPorts() { return {20110, 20118, 20119, 20111, 20112, 20113, 20114}; }

std::optional<std::vector<uint16_t>> ParsePortList(const std::string& text) {
  std::vector<uint16_t> out;
  // Empty text yields an empty list, which Start accepts as leaving that kind of port out; any
  // other count is refused at the end.
  if (text.empty()) return out;
  std::stringstream s(text);
  std::string part;
  while (std::getline(s, part, ';')) {
    // An empty part ("1;;2" or a leading ';') or a non-digit is refused before stoul, so stoul
    // never throws or accepts a sign or space; "99999" passes this check and is refused by the
    // range test.
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    const unsigned long v = std::stoul(part);
    if (v > 65535) return std::nullopt;
    out.push_back(static_cast<uint16_t>(v));
  }
  // "0;0;0;0;0;0;0" passes as seven requests for free ports, while six or eight entries give
  // nullopt.
  if (out.size() != kPortCount) return std::nullopt;
  return out;
}

// Inverse of ParsePortList, e.g. {20120, 20128} gives "20120;20128" and an empty list gives "".
std::string PortListText(const std::vector<uint16_t>& ports) {
  std::string out;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) out += ';';
    out += std::to_string(ports[i]);
  }
  return out;
}

CServer::CServer(CServerConfig config, CTlsIdentity identity)
    : config_(std::move(config)), identity_(std::move(identity)) {}

// Stop runs before the context is freed because workers may still be in SSL_accept on ctx_; it
// returns at once when the server was never started.
CServer::~CServer() {
  Stop();
  if (ctx_ != nullptr) SSL_CTX_free(ctx_);
}

uint16_t CServer::Port(PortKind kind, int index) const {
  return kind == PortKind::Session ? SessionPort(index) : NotifPort(index);
}

void CServer::Log(const std::string& text) const {
  if (config_.log) config_.log(text);
}

bool CServer::Start(std::string* error) {
  signal(SIGPIPE, SIG_IGN);
  // Same count rule as ParsePortList, checked again because a CServerConfig can be filled in
  // directly.
  for (const auto* ports : {&config_.session_ports, &config_.notif_ports}) {
    if (!ports->empty() && ports->size() != kPortCount) {
      *error = "a port list needs " + std::to_string(kPortCount) + " ports";
      return false;
    }
  }
  ctx_ = SSL_CTX_new(TLS_server_method());
  const int max_version = config_.max_tls_version;
  // alt holds for a cap below TLS 1.2, e.g. TLS1_VERSION; the minimum is then set to that same
  // value so only that version is offered, otherwise the minimum stays TLS 1.2.
  const bool alt = max_version != 0 && max_version < TLS1_2_VERSION;
  if (ctx_ != nullptr && max_version != 0) {
    SSL_CTX_set_max_proto_version(ctx_, max_version);
    if (alt) SSL_CTX_set_security_level(ctx_, 0);  // old versions need SHA-1 signatures
  }
  if (ctx_ == nullptr ||
      SSL_CTX_set_min_proto_version(ctx_, alt ? max_version : TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate(ctx_, identity_.Cert()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx_, identity_.Key()) != 1) {
    *error = "TLS set-up failed";
    return false;
  }
  in_addr addr{};
  // Only an IPv4 literal is accepted; host names are refused.
  if (inet_pton(AF_INET, config_.bind_address.c_str(), &addr) != 1) {
    *error = "not an IPv4 address: " + config_.bind_address;
    return false;
  }
  // Opens one listener per port, with the index i becoming the CPortRef index, and records the
  // port actually bound, so a requested 0 becomes the port the kernel chose.
  auto bind_all = [&](PortKind kind, const std::vector<uint16_t>& ports,
                      std::vector<uint16_t>& bound) {
    for (std::size_t i = 0; i < ports.size(); ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const int one = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in sa{};
      sa.sin_family = AF_INET;
      sa.sin_addr = addr;
      sa.sin_port = htons(ports[i]);
      if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 64) != 0) {
        *error = "cannot listen on " + config_.bind_address + ":" + std::to_string(ports[i]) +
                 ": " + std::strerror(errno);
        ::close(fd);
        return false;
      }
      socklen_t len = sizeof sa;
      // getsockname reads the bound port back; it differs from ports[i] only when 0 was requested.
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
      SetNonBlocking(fd);
      bound.push_back(ntohs(sa.sin_port));
      listeners_.push_back({fd, CPortRef{kind, static_cast<int>(i), bound.back()}});
    }
    return true;
  };
  // When either kind fails, every listener opened so far (of both kinds) is closed and the bound
  // lists are cleared, so the port accessors show nothing.
  if (!bind_all(PortKind::Session, config_.session_ports, session_bound_) ||
      !bind_all(PortKind::Notif, config_.notif_ports, notif_bound_)) {
    for (auto& l : listeners_) ::close(l.fd);
    listeners_.clear();
    session_bound_.clear();
    notif_bound_.clear();
    return false;
  }
  // Stop writes one byte to the write end to break the acceptor out of poll.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // Reset before the thread starts so that a Start after a Stop runs the loop again.
  stopping_ = false;
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void CServer::Stop() {
  // acceptor_ is joinable only between a successful Start and the next Stop, so a second Stop, or
  // a Stop without Start, does nothing.
  if (!acceptor_.joinable()) return;
  stopping_ = true;
  const char c = 1;
  [[maybe_unused]] ssize_t w = write(wake_[1], &c, 1);
  acceptor_.join();
  // Listeners are closed only after the join, so the acceptor never polls a closed descriptor.
  for (auto& l : listeners_) ::close(l.fd);
  listeners_.clear();
  {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& weak : open_)
      if (auto c = weak.lock()) c->Abort();
  }
  // all=true joins every worker, finished or not, so Stop returns only after every handler has
  // returned.
  Reap(true);
  ::close(wake_[0]);
  ::close(wake_[1]);
  wake_[0] = wake_[1] = -1;
}

void CServer::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> g(lock_);
  handler_ = std::move(handler);
}

// Workers are moved to a local list under the lock and joined outside it, because a running worker
// takes lock_ itself in Serve; all=false joins only workers that set done.
void CServer::Reap(bool all) {
  std::list<Worker> finished;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      // next is taken first because splice moves the node into finished, after which advancing it
      // would walk that list instead.
      auto next = std::next(it);
      if (all || it->done) finished.splice(finished.end(), workers_, it);
      it = next;
    }
    open_.remove_if([](const std::weak_ptr<CPeerConnection>& w) { return w.expired(); });
  }
  for (auto& w : finished) w.thread.join();
}

void CServer::AcceptLoop() {
  std::vector<pollfd> fds;
  // fds[0] is the wake pipe; fds[i] for i >= 1 belongs to listeners_[i - 1].
  fds.push_back({wake_[0], POLLIN, 0});
  for (const auto& l : listeners_) fds.push_back({l.fd, POLLIN, 0});
  while (!stopping_) {
    // The one-second timeout lets stopping_ and Reap run even without traffic; EINTR retries, any
    // other poll error ends the loop.
    if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
    // Any event on the wake pipe ends the loop, even with connections waiting.
    if (fds[0].revents != 0) break;
    Reap(false);
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      const int fd = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      const CPortRef ref = listeners_[i - 1].ref;
      std::lock_guard<std::mutex> g(lock_);
      // A std::list keeps each Worker's address fixed while others are added or spliced out, so
      // the thread may hold &w; the lock stays held until w.thread is set, so Reap never sees an
      // entry without its thread.
      Worker& w = workers_.emplace_back();
      w.thread = std::thread([this, fd, ref, &w] { Serve(fd, ref, &w); });
    }
  }
}

// For session ports the non-blocking handshake is driven until it completes, fails, times out or
// the server stops, polling in slices of at most 200 ms; with a 10000 ms timeout and 9950 ms left
// a WANT_READ waits 200 ms for input.
void CServer::Serve(int fd, CPortRef ref, Worker* self) {
  SSL* ssl = nullptr;
  if (ref.kind == PortKind::Session) {
    ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    const long long deadline = NowMs() + config_.handshake_timeout_ms;
    for (;;) {
      // Clears the error queue before each SSL_accept so that SSL_get_error and ERR_peek_error
      // report this call only.
      ERR_clear_error();
      const int rc = SSL_accept(ssl);
      if (rc == 1) break;
      const int err = SSL_get_error(ssl, rc);
      const long long left = deadline - NowMs();
      if ((err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) || left <= 0 || stopping_) {
        // buf starts empty, so a timeout with nothing queued logs "failed: " with no reason after
        // it.
        char buf[256] = "";
        ERR_error_string_n(ERR_peek_error(), buf, sizeof buf);
        Log("TLS handshake on port " + std::to_string(ref.port) + " failed: " + buf);
        SSL_free(ssl);
        ::close(fd);
        self->done = true;
        return;
      }
      pollfd p{fd, static_cast<short>(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
      poll(&p, 1, static_cast<int>(std::min<long long>(left, 200)));
    }
  }
  // Notification ports reach this point with ssl still null.
  auto conn = std::make_shared<CPeerConnection>(fd, ssl, ref);
  Handler handler;
  {
    std::lock_guard<std::mutex> g(lock_);
    // The handler is copied under the lock so SetHandler may replace it meanwhile; the weak entry
    // in open_ lets Stop abort this connection.
    handler = handler_;
    open_.push_back(conn);
  }
  // Checked after the push into open_: a Stop that walked open_ before that push missed this
  // connection, so it is aborted here.
  if (stopping_) conn->Abort();
  if (handler) handler(conn);
  // This thread's reference is dropped before done is set, so with no other holders the connection
  // goes before Reap may join.
  conn.reset();
  self->done = true;
}

}  // namespace vsrv
