#pragma once
// One accepted connection, TLS (session ports) or plain TCP (notification
// ports), with read and write time limits and a record of every byte that
// went each way. One thread does the I/O; any thread may Abort().
#include <cstdint>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;

namespace vsrv {

enum class PortKind { Session, Notif };

// Which listener took a connection. Indexes 0-2 are entry points, 3-6 nodes.
struct CPortRef {
  PortKind kind = PortKind::Session;
  int index = -1;
  uint16_t port = 0;
  bool IsEntry() const { return index >= 0 && index < 3; }
};

class CPeerConnection {
 public:
  // Takes the socket (non-blocking) and, for TLS, the handshaken SSL object.
  CPeerConnection(int fd, SSL* ssl, CPortRef where);
  ~CPeerConnection();
  CPeerConnection(const CPeerConnection&) = delete;
  CPeerConnection& operator=(const CPeerConnection&) = delete;

  enum class ReadResult { Data, Timeout, Closed };
  // Appends what arrives to `out`. timeout_ms < 0 waits without limit.
  ReadResult ReadSome(std::string& out, int timeout_ms);
  // All bytes in one write call of the transport (one TLS record up to
  // 16 KiB). False when the peer is gone or the limit passed.
  bool WriteAll(std::string_view bytes, int timeout_ms = 30000);

  // Orderly close (TLS close_notify first).
  void Close();
  // Close as a lost line would: no close_notify; with `reset` the peer gets
  // a TCP reset instead of an end of stream.
  void Drop(bool reset = false);
  // From any thread: ends the owner's wait in ReadSome / WriteAll.
  void Abort();
  bool IsOpen() const;

  const CPortRef& Where() const { return where_; }
  int Id() const { return id_; }
  // "TLSv1.3" etc.; empty for plain TCP.
  std::string TlsVersion() const;

  // Every byte that came and went, for scenarios that check them. Off by
  // default: a copy of every byte costs the demo and bulk transfers dearly.
  void SetRecording(bool on);
  std::string Received() const;
  std::string Sent() const;

 private:
  enum class Want { Read, Write };
  bool Wait(Want want, long long deadline_ms);

  mutable std::mutex lock_;  // fd_ against Abort, and the records
  int fd_;
  SSL* ssl_;
  CPortRef where_;
  int id_;
  bool peer_closed_ = false;
  std::atomic<bool> recording_{false};
  std::string received_;
  std::string sent_;
};

// Milliseconds of a steady clock.
long long NowMs();

}  // namespace vsrv
