#pragma once
// Whole units over one connection: session messages (up to the end byte
// 0x01) and, on notification ports, QZ-TCP frames. Plus the server's half
// of a session exchange: function calls one at a time, each waiting for the
// client's answer, then the end of the exchange.
#include "peer/connection.h"
#include "peer/frame.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vsrv {

enum class ReadStatus { Ok, Timeout, Closed, Invalid };
const char* ReadStatusText(ReadStatus s);

class CChannel {
 public:
  static constexpr std::size_t kMaxMessage = 64u << 20;

  explicit CChannel(std::shared_ptr<CPeerConnection> connection);

  // A message without its end byte. Invalid: longer than kMaxMessage.
  // timeout_ms < 0 waits without limit.
  ReadStatus ReadMessage(std::string& message, int timeout_ms);
  // On a notification connection: a whole frame (`is_frame`), or a message
  // (the cluster selection comes before the frames). Invalid: bytes that
  // start neither.
  ReadStatus ReadUnit(std::string& unit, bool& is_frame, int timeout_ms);

  bool Send(std::string_view message);    // with its end byte
  bool SendRaw(std::string_view bytes);   // as given

  CPeerConnection& Connection() { return *connection_; }
  const std::shared_ptr<CPeerConnection>& Shared() const { return connection_; }
  // Bytes received but not yet handed out.
  std::string_view Buffered() const { return std::string_view(buf_).substr(head_); }

 private:
  ReadStatus Fill(long long deadline);

  std::shared_ptr<CPeerConnection> connection_;
  // Handed-out bytes stay in front of head_ until a whole megabyte has
  // gathered: erasing after every message moved the rest of a bulk stream
  // again and again.
  void Verdichten();
  std::string buf_;
  std::size_t head_ = 0;
  std::size_t scanned_ = 0;
};

// Frames inside a "*SEND*" frame (the client wraps a batch that way), or the
// frame itself. False with `error` when an inner frame is damaged.
bool UnwrapFrames(const CFrameCodec& codec, const CFrame& frame, std::vector<CFrame>& out,
                  std::string* error);

// The server's half of one exchange on a session channel.
class CExchange {
 public:
  struct Answer {
    bool ok = false;     // an answer to this call arrived
    std::string text;    // the answer ("OK", a value, "!FEHLER!..."...)
    int repeats = 0;     // "REPEAT" prefixes in front of it
    std::string upload;  // bytes of a file stream sent before the answer
    bool uploaded = false;
    std::string error;   // why there is no answer
  };

  // answer_timeout_ms < 0: wait as long as the client needs (a message box
  // waits for the user).
  explicit CExchange(CChannel& channel, int answer_timeout_ms = -1);

  // "FUNK" + name + args; reads the client's stream pieces, if any, and its
  // "FUNK" answer for that name.
  Answer Call(std::string_view name, const std::vector<std::string>& items);
  // The same with the argument list as it goes on the wire.
  Answer CallArgs(std::string_view name, std::string_view args);
  // A STATUS call: the client shows it and answers nothing.
  bool Status(std::string_view text);
  bool AlivePing();
  // "TCP_PAKET" announcement, then the message.
  bool SendAnnounced(std::string_view message);
  // A file stream into the client's temporary file, then FILE_DOWNLOAD to
  // move it to `target`.
  Answer Download(std::string_view target, std::string_view content, std::size_t block = 8192);
  // FILE_UPLOAD of `source`; the file's bytes come back in Answer::upload.
  Answer Upload(std::string_view source);
  // A call of the release group (RELEASE, MELDUNG_RELEASE, RELEASE_KILL):
  // the client ends its session and answers nothing.
  bool Release(std::string_view name, std::string_view title, std::string_view text,
               bool kill = false);
  // "Ign" (or "*") ends the exchange.
  bool End(bool star = false);

 private:
  CChannel& channel_;
  int timeout_ms_;
};

}  // namespace vsrv
