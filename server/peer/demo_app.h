#pragma once
// The demo application behind vindra-server's default mode. It routes
// cluster selections (entry points send clients on to a node), opens
// sessions with their settings and a start window, keeps them alive, takes
// reconnects with the secure id, ends idle sessions and answers
// notification requests.
//
// New screens go into demo_screens.cpp (what a window shows) and OnChange
// (what a user action does); the session plumbing here stays as it is.
#include "peer/channel.h"
#include "peer/demo_screens.h"
#include "peer/server.h"
#include "peer/wire.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vsrv {

struct CDemoOptions {
  int session_timeout_s = 600;
  std::string user = "demo";
  // Data of the "QZNotif" frame: "NEW_NOTIF", "RESET", "FEHLER" or "NO_CHANGE".
  std::string notif_answer = "NO_CHANGE";
  // With "NEW_NOTIF": the number waiting, sent first as a "QZNotifAnzahl"
  // frame (clients that do not know it only log it). Empty: none.
  std::string notif_count;
  // How long a session without a connection waits for its reconnect.
  int detached_keep_s = 600;
  std::function<void(const std::string&)> log;
};

// One client session; it outlives its connection until it is released or
// nobody reconnects in time.
struct CDemoSession {
  std::string id;
  std::string secure_id;
  std::string user;
  std::string layout;  // the last GET_SETTINGS "RESIZE_INFOS" answer
  long long detached_since_ms = 0;  // 0 while a connection serves it
  std::weak_ptr<CPeerConnection> connection;
  CDemoScreenState screens;  // served by one connection at a time
};

class CDemoApp {
 public:
  CDemoApp(const CServer& server, CDemoOptions options);
  virtual ~CDemoApp() = default;

  // The server's connection handler (runs on the connection's thread).
  void Serve(std::shared_ptr<CPeerConnection> connection);
  std::size_t SessionCount() const;

 protected:
  // The INIT exchange: session settings, then the start window. False when
  // the client went away meanwhile.
  virtual bool OpenSession(CExchange& x, CDemoSession& s);
  // A user action ("OC" message); the exchange is ended by the caller.
  virtual bool OnChange(CExchange& x, CDemoSession& s, const std::string& event);
  virtual std::string NotificationAnswer(const std::string& request_data);

 private:
  void ServeSession(CChannel& ch);
  void ServeNotif(CChannel& ch);
  std::string RouteCluster(const CClientMessage& m, const CPortRef& where);
  std::shared_ptr<CDemoSession> Reconnect(CChannel& ch, const CClientMessage& m);
  void Forget(const std::string& id);
  void Log(const std::string& text) const;

  std::vector<uint16_t> session_ports_;
  std::vector<uint16_t> notif_ports_;
  std::string cluster_host_;
  std::string frame_password_;
  CDemoOptions options_;
  std::atomic<unsigned> next_node_{0};
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<CDemoSession>> sessions_;
};

// Random lower-case hex of `bytes` random bytes.
std::string RandomHex(std::size_t bytes);

}  // namespace vsrv
