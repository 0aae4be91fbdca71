/*
 * Serves each accepted connection to its end: session ports run a loop of client exchanges, and
 * notification ports answer one batch of notification frames. Sessions live in sessions_, keyed by
 * id under lock_. When their line is lost they are marked detached rather than removed. A
 * reconnect carrying the current secure id rebinds a session to the new connection. Detached
 * sessions older than detached_keep_s are pruned when a new session opens. Cluster selections on
 * an entry listener send the client to a node port in rotation.
 */
#include "peer/demo_app.h"

#include "peer/demo_screens.h"

#include <openssl/rand.h>

namespace vsrv {

namespace {

// Applies to a session's first message and to every unit on a notification connection.
constexpr int kFirstMessageMs = 60000;
constexpr int kSecureIdReplyMs = 30000;

}  // namespace

// Produces 2 × bytes lowercase hex characters, high nibble first; for example, byte 0xa7 becomes
// "a7". Here 8 bytes make a 16-character session id and 16 bytes a 32-character secure id.
std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Ports and configuration are copied once here.
CDemoApp::CDemoApp(const CServer& server, CDemoOptions options)
    : session_ports_(server.SessionPorts()),
      notif_ports_(server.NotifPorts()),
      cluster_host_(server.Config().cluster_host),
      frame_password_(server.Config().frame_password),
      options_(std::move(options)) {}

void CDemoApp::Log(const std::string& text) const {
  if (options_.log) options_.log(text);
}

std::size_t CDemoApp::SessionCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return sessions_.size();
}

void CDemoApp::Forget(const std::string& id) {
  std::lock_guard<std::mutex> g(lock_);
  sessions_.erase(id);
}

// The connection is always closed in an orderly way after its serve loop returns.
void CDemoApp::Serve(std::shared_ptr<CPeerConnection> connection) {
  CChannel ch(std::move(connection));
  if (ch.Connection().Where().kind == PortKind::Session) ServeSession(ch);
  else ServeNotif(ch);
  ch.Connection().Close();
}

std::string CDemoApp::RouteCluster(const CClientMessage& m, const CPortRef& where) {
  // Callers check for at least four fields before calling; fields[2] and fields[3] are used as the
  // host and port.
  const std::string& host = m.fields[2];
  if (!where.IsEntry()) {
    // A node keeps the client: its own host and port back.
    return "CL_CONN\x02" + host + "\x02" + m.fields[3] + "\x02";
  }
  const auto& ports = where.kind == PortKind::Session ? session_ports_ : notif_ports_;
  // The counter walks through the node indexes after the entry indexes, one per routed client, and
  // wraps after kNodeCount.
  const int node = kEntryCount + static_cast<int>(next_node_++ % kNodeCount);
  return ClusterAnswer(cluster_host_.empty() ? host : cluster_host_,
                       ports[static_cast<std::size_t>(node)]);
}

// The && chain stops at the first call without an answer. TCP_RECONNECT hands the client the
// secure id it must return when reconnecting.
bool CDemoApp::OpenSession(CExchange& x, CDemoSession& s) {
  return x.Call("SET_SETTINGS", {"QZ_SESSION_ID", s.id}).ok &&
         x.Call("SET_SETTINGS", {"LOGIN", s.user}).ok &&
         x.Call("SET_SETTINGS", {"QZ_SESSION_TIMEOUT", std::to_string(options_.session_timeout_s)})
             .ok &&
         x.Call("SET_SETTINGS", {"TCP_RECONNECT", "AKTIV", "", s.secure_id}).ok &&
         ShowStartWindow(x, s);
}

bool CDemoApp::OnChange(CExchange& x, CDemoSession& s, const std::string& event) {
  Log("session " + s.id + ": event " + Printable(OrderEventLogText(event), 200));
  return HandleDemoEvent(x, s, event);
}

std::string CDemoApp::NotificationAnswer(const std::string&) { return options_.notif_answer; }

// lock_ is held only around map access, never during network I/O. A matching reply rotates the
// secure id, so each id works for one reconnect, and clears the detached mark.
std::shared_ptr<CDemoSession> CDemoApp::Reconnect(CChannel& ch, const CClientMessage& m) {
  std::shared_ptr<CDemoSession> s;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = sessions_.find(m.name);
    if (it != sessions_.end()) s = it->second;
  }
  CExchange x(ch);
  if (!s) {
    Log("reconnect to an unknown session " + Printable(m.name, 60));
    x.Release("RELEASE", "Sitzung beendet", "Die Sitzung ist auf dem Server nicht mehr vorhanden.");
    return nullptr;
  }
  if (!ch.Send(ReconnectSecureIdRequest())) return nullptr;
  std::string reply;
  if (ch.ReadMessage(reply, kSecureIdReplyMs) != ReadStatus::Ok) return nullptr;
  std::shared_ptr<CPeerConnection> old;
  std::string new_id;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (reply == s->secure_id) {
      old = s->connection.lock();
      s->secure_id = new_id = RandomHex(16);
      s->connection = ch.Shared();
      s->detached_since_ms = 0;
    }
  }
  if (new_id.empty()) {
    Log("session " + s->id + ": reconnect with a wrong secure id");
    x.Release("RELEASE", "Sitzung beendet", "Die Sitzung konnte nicht wiederhergestellt werden.");
    return nullptr;
  }
  // The line the session had may still look open to the server.
  if (old && old != ch.Shared()) old->Abort();
  if (!ch.Send(ReconnectOk(new_id))) return nullptr;
  Log("session " + s->id + ": reconnected");
  return s;
}

void CDemoApp::ServeSession(CChannel& ch) {
  std::shared_ptr<CDemoSession> session;
  // For example, a 600 s session timeout gives 720000 ms.
  const int idle_limit_ms = (options_.session_timeout_s + 120) * 1000;
  for (;;) {
    std::string text;
    const ReadStatus rs = ch.ReadMessage(text, session ? idle_limit_ms : kFirstMessageMs);
    if (rs != ReadStatus::Ok) break;
    const CClientMessage m = ParseClientMessage(text);
    CExchange x(ch);
    if (m.kind == ClientKind::ClusterSelect) {
      // Fewer than four fields, or a failed write, ends the connection.
      if (m.fields.size() < 4 || !ch.SendRaw(RouteCluster(m, ch.Connection().Where()))) break;
      continue;
    }
    if (m.kind == ClientKind::Init) {
      auto s = std::make_shared<CDemoSession>();
      s->id = RandomHex(8);
      s->secure_id = RandomHex(16);
      s->user = options_.user;
      s->connection = ch.Shared();
      s->screens.log = [this, id = s->id](const std::string& t) { Log("session " + id + ": " + t); };
      {
        std::lock_guard<std::mutex> g(lock_);
        const long long now = NowMs();
        for (auto it = sessions_.begin(); it != sessions_.end();) {
          const long long since = it->second->detached_since_ms;
          // A detached_since_ms of 0 means the session is attached.
          if (since != 0 && now - since > options_.detached_keep_s * 1000LL) it = sessions_.erase(it);
          else ++it;
        }
        sessions_[s->id] = s;
      }
      Log("session " + s->id + " opened");
      if (!OpenSession(x, *s) || !x.End()) {
        // session is set even on failure so that the end of the loop marks it detached.
        session = s;
        break;
      }
      session = s;
      continue;
    }
    if (m.kind == ClientKind::Reconnect) {
      session = Reconnect(ch, m);
      if (!session) break;
      continue;
    }
    if (!session) {
      Log("no session for " + Printable(text, 80));
      break;
    }
    bool ok = true;
    switch (m.kind) {
      case ClientKind::Release:
        Log("session " + session->id + " released by the client");
        Forget(session->id);
        // Returning skips the detached marking, since the session has already been forgotten.
        return;
      case ClientKind::Ping: {
        // The client reports its idle seconds; text that is not a number yields 0.
        const long idle = std::strtol(m.value.c_str(), nullptr, 10);
        if (idle > options_.session_timeout_s) {
          Log("session " + session->id + " ends: idle for " + std::to_string(idle) + " s");
          x.Release("RELEASE", "Sitzung beendet",
                    "Die Sitzung wurde nach " + std::to_string(options_.session_timeout_s) +
                        " Sekunden ohne Eingabe beendet.");
          Forget(session->id);
          std::string rest;
          // Waits up to 10 s for the client to close, ignoring the result.
          ch.ReadMessage(rest, 10000);  // the client closes
          return;
        }
        ok = x.End();
        break;
      }
      case ClientKind::Resize: {
        const CExchange::Answer a = x.Call("GET_SETTINGS", std::vector<std::string>{"RESIZE_INFOS"});
        ok = a.ok && x.End();
        if (a.ok) session->layout = a.text;
        break;
      }
      case ClientKind::OnChange:
        ok = OnChange(x, *session, m.value) && x.End();
        break;
      default:
        // Nothing this application knows; the client still waits for the
        // end of its exchange.
        Log("session " + session->id + ": unexpected " + Printable(text, 120));
        ok = x.End();
        break;
    }
    if (!ok) break;
  }
  if (session) {
    std::lock_guard<std::mutex> g(lock_);
    // Only the connection that still owns the session marks it detached.
    if (session->connection.lock() == ch.Shared()) session->detached_since_ms = NowMs();
  }
}

// Only a cluster selection is accepted as a message. After the first frame the connection ends,
// whether or not it held any requests.
void CDemoApp::ServeNotif(CChannel& ch) {
  const CFrameCodec codec(frame_password_);
  for (;;) {
    std::string unit;
    bool is_frame = false;
    if (ch.ReadUnit(unit, is_frame, kFirstMessageMs) != ReadStatus::Ok) return;
    if (!is_frame) {
      const CClientMessage m = ParseClientMessage(unit);
      if (m.kind != ClientKind::ClusterSelect || m.fields.size() < 4) return;
      if (!ch.SendRaw(RouteCluster(m, ch.Connection().Where()))) return;
      continue;
    }
    const CFrameParse p = codec.Parse(unit);
    std::vector<CFrame> frames;
    std::string error;
    if (p.length == 0 || !UnwrapFrames(codec, p.frame, frames, &error)) {
      Log("notification request refused: " + (p.length == 0 ? p.error : error));
      return;
    }
    std::string answer;
    for (const CFrame& f : frames) {
      if (f.command != "QZNotifRequest") continue;
      // Answered in the way the request came.
      const bool encrypted = f.kind == 'V' || f.kind == 'W';
      const std::string value = NotificationAnswer(f.data);
      // When set, the count frame goes in front of a NEW_NOTIF answer.
      if (value == "NEW_NOTIF" && !options_.notif_count.empty())
        answer += codec.Build("QZNotifAnzahl", options_.notif_count, encrypted, false).frame;
      answer += codec.Build("QZNotif", value, encrypted, false).frame;
      Log("notification request answered: " + value);
    }
    // One answer, then the line closes: the client reads to the end.
    if (!answer.empty()) ch.SendRaw(answer);
    return;
  }
}

}  // namespace vsrv
