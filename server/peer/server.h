#pragma once
// The reference server's listeners: the cluster's session ports (TLS) and
// notification ports (plain TCP), all on loopback. Entry points are the
// indexes 0-2, nodes 3-6, in the order of the client's server table. Each
// accepted connection is handed, on a thread of its own, to the handler;
// with no handler it is closed at once.
#include "peer/connection.h"
#include "peer/frame.h"
#include "peer/tls_identity.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace vsrv {

inline constexpr int kEntryCount = 3;
inline constexpr int kNodeCount = 4;
inline constexpr int kPortCount = kEntryCount + kNodeCount;

std::vector<uint16_t> DefaultSessionPorts();  // 20120;20128;20129;20121;20122;20123;20124
std::vector<uint16_t> DefaultNotifPorts();    // 20110;20118;20119;20111;20112;20113;20114
// "a;b;c..." -> ports; 0 asks for a free port. nullopt unless every entry is
// a number 0-65535 and there are exactly kPortCount of them (or none).
std::optional<std::vector<uint16_t>> ParsePortList(const std::string& text);
std::string PortListText(const std::vector<uint16_t>& ports);

struct CServerConfig {
  std::string bind_address = "127.0.0.1";
  // kPortCount ports each, or empty to leave that kind out. 0 = a free port.
  std::vector<uint16_t> session_ports = DefaultSessionPorts();
  std::vector<uint16_t> notif_ports = DefaultNotifPorts();
  std::string frame_password = kDemoFramePassword;
  // Host named when the cluster sends a client to a node; empty: the host
  // the client itself named in its cluster selection.
  std::string cluster_host;
  int handshake_timeout_ms = 10000;
  // Highest TLS version offered (OpenSSL constant, e.g. TLS1_VERSION); 0:
  // the newest. Below TLS 1.2 only that old version is spoken (for tests of
  // clients that must refuse it).
  int max_tls_version = 0;
  // Diagnostics (handshake failures and the like); none by default.
  std::function<void(const std::string&)> log;
};

class CServer {
 public:
  using Handler = std::function<void(std::shared_ptr<CPeerConnection>)>;

  CServer(CServerConfig config, CTlsIdentity identity);
  ~CServer();
  CServer(const CServer&) = delete;
  CServer& operator=(const CServer&) = delete;

  // Binds every port and starts accepting. Ignores SIGPIPE for the process
  // (TLS writes to a vanished peer). False with `error` when a port is taken.
  bool Start(std::string* error);
  // Stops accepting, aborts every open connection and waits for the handler
  // threads.
  void Stop();

  // Runs on the connection's own thread; the connection is closed when the
  // last reference goes.
  void SetHandler(Handler handler);

  // Bound ports (after Start, with free ports resolved).
  uint16_t SessionPort(int index) const { return session_bound_.at(index); }
  uint16_t NotifPort(int index) const { return notif_bound_.at(index); }
  const std::vector<uint16_t>& SessionPorts() const { return session_bound_; }
  const std::vector<uint16_t>& NotifPorts() const { return notif_bound_; }
  uint16_t Port(PortKind kind, int index) const;

  std::string Fingerprint() const { return identity_.Fingerprint(); }
  const CServerConfig& Config() const { return config_; }

 private:
  struct Listener {
    int fd = -1;
    CPortRef ref;
  };
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void AcceptLoop();
  void Serve(int fd, CPortRef ref, Worker* self);
  void Log(const std::string& text) const;
  void Reap(bool all);

  CServerConfig config_;
  CTlsIdentity identity_;
  SSL_CTX* ctx_ = nullptr;
  std::vector<Listener> listeners_;
  std::vector<uint16_t> session_bound_;
  std::vector<uint16_t> notif_bound_;
  int wake_[2] = {-1, -1};
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};

  std::mutex lock_;
  Handler handler_;
  std::list<Worker> workers_;
  std::list<std::weak_ptr<CPeerConnection>> open_;
};

}  // namespace vsrv
