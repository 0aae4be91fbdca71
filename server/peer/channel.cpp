/*
 * Carries whole units over one shared connection, with the server's half of a session exchange on
 * top. CChannel keeps one receive buffer: Fill appends whatever ReadSome delivers, and ReadMessage
 * hands out text up to each end byte by moving head_ forward. Verdichten later drops the bytes in
 * front of head_. scanned_ records how far the buffer has already been searched, so a long message
 * is not searched again from its start. CExchange writes one call through the channel, then reads
 * the client's messages until the matching FUNK answer arrives, collecting any upload blocks along
 * the way.
 */
#include "peer/channel.h"

#include "peer/transforms.h"
#include "peer/wire.h"

namespace vsrv {

// Supplies the text that CallArgs puts into Answer::error. "?" is returned only for a value
// outside the four enumerators.
const char* ReadStatusText(ReadStatus s) {
  switch (s) {
    case ReadStatus::Ok: return "ok";
    case ReadStatus::Timeout: return "nothing arrived in time";
    case ReadStatus::Closed: return "the client closed the connection";
    case ReadStatus::Invalid: return "invalid data";
  }
  return "?";
}

CChannel::CChannel(std::shared_ptr<CPeerConnection> connection)
    : connection_(std::move(connection)) {}

// deadline is an absolute NowMs value, and -1 means no limit. For example, deadline 5000 at now
// 4800 gives a wait of 200 ms. Once the deadline has passed, the call returns Timeout without
// reading.
ReadStatus CChannel::Fill(long long deadline) {
  int wait = -1;
  if (deadline >= 0) {
    const long long left = deadline - NowMs();
    if (left <= 0) return ReadStatus::Timeout;
    wait = static_cast<int>(left);
  }
  switch (connection_->ReadSome(buf_, wait)) {
    case CPeerConnection::ReadResult::Data: return ReadStatus::Ok;
    case CPeerConnection::ReadResult::Timeout: return ReadStatus::Timeout;
    case CPeerConnection::ReadResult::Closed: return ReadStatus::Closed;
  }
  return ReadStatus::Closed;
}

// When every byte has been handed out, the buffer is simply cleared. Otherwise the consumed prefix
// is kept until head_ reaches 1 MiB (1048576), and only then erased. scanned_ shifts down by the
// same amount, clamped at 0.
void CChannel::Verdichten() {
  if (head_ == buf_.size()) {
    buf_.clear();
  } else if (head_ < (1u << 20)) {
    return;
  } else {
    buf_.erase(0, head_);
  }
  scanned_ -= std::min(scanned_, head_);
  head_ = 0;
}

ReadStatus CChannel::ReadMessage(std::string& message, int timeout_ms) {
  // The deadline is computed once, so repeated Fill calls share a single total limit rather than
  // each getting timeout_ms.
  const long long deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  for (;;) {
    // The search starts at the later of head_ and scanned_. For example, with 100 unconsumed bytes
    // and no end byte, then 50 more arriving, the search begins at offset 100.
    const std::size_t end = buf_.find(kEnde, std::max(head_, scanned_));
    if (end != std::string::npos) {
      message.assign(buf_, head_, end - head_);
      // Both move past the end byte, which is never part of the handed-out message.
      head_ = scanned_ = end + 1;
      Verdichten();
      return ReadStatus::Ok;
    }
    scanned_ = buf_.size();
    // Once more than kMaxMessage (64 MiB) is pending without an end byte, no further reads are
    // attempted.
    if (buf_.size() - head_ > kMaxMessage) return ReadStatus::Invalid;
    const ReadStatus s = Fill(deadline);
    if (s != ReadStatus::Ok) return s;
  }
}

ReadStatus CChannel::ReadUnit(std::string& unit, bool& is_frame, int timeout_ms) {
  const long long deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  // Frames are few and small: they work on a buffer without handed-out bytes.
  buf_.erase(0, head_);
  scanned_ -= std::min(scanned_, head_);
  head_ = 0;
  for (;;) {
    if (!buf_.empty() && buf_[0] != '#') {
      is_frame = false;
      // The remaining time is passed on, clamped at 0. At 0, ReadMessage still returns a message
      // already buffered but times out instead of reading.
      return ReadMessage(unit, deadline < 0 ? -1 : static_cast<int>(std::max(0LL, deadline - NowMs())));
    }
    if (!buf_.empty()) {
      // Complete returns the frame's length when it is whole, 0 when more bytes are needed, and
      // kInvalid when the frame is damaged.
      const std::size_t n = CFrameCodec::Complete(buf_);
      if (n == CFrameCodec::kInvalid) return ReadStatus::Invalid;
      if (n > 0) {
        is_frame = true;
        unit = buf_.substr(0, n);
        buf_.erase(0, n);
        scanned_ = 0;
        return ReadStatus::Ok;
      }
    }
    const ReadStatus s = Fill(deadline);
    if (s != ReadStatus::Ok) return s;
  }
}

bool CChannel::Send(std::string_view message) {
  // The end byte is appended to a copy so that the message and its end byte go out in one
  // WriteAll.
  std::string bytes(message);
  bytes += kEnde;
  return connection_->WriteAll(bytes);
}

bool CChannel::SendRaw(std::string_view bytes) { return connection_->WriteAll(bytes); }

// Inner frames are parsed back to back from the outer frame's data, each consuming p.length bytes.
// If one fails, frames already appended stay in out.
bool UnwrapFrames(const CFrameCodec& codec, const CFrame& frame, std::vector<CFrame>& out,
                  std::string* error) {
  if (frame.command != "*SEND*") {
    out.push_back(frame);
    return true;
  }
  std::string_view rest = frame.data;
  while (!rest.empty()) {
    CFrameParse p = codec.Parse(rest);
    if (p.length == 0) {
      *error = p.error;
      return false;
    }
    out.push_back(std::move(p.frame));
    rest.remove_prefix(p.length);
  }
  return true;
}

CExchange::CExchange(CChannel& channel, int answer_timeout_ms)
    : channel_(channel), timeout_ms_(answer_timeout_ms) {}

// Any message other than upload pieces and this call's answer ends the call with an error. So does
// an answer that arrives while a stream is still open.
CExchange::Answer CExchange::CallArgs(std::string_view name, std::string_view args) {
  Answer a;
  if (!channel_.Send(FunkCall(name, args))) {
    a.error = "the call could not be written";
    return a;
  }
  bool streaming = false;
  std::string message;  // one buffer for the whole stream of blocks
  for (;;) {
    const ReadStatus s = channel_.ReadMessage(message, timeout_ms_);
    if (s != ReadStatus::Ok) {
      a.error = ReadStatusText(s);
      return a;
    }
    // Upload blocks straight into the result, without a parsed copy.
    static constexpr std::string_view kDaten = "FILESEND_DATEN:";
    // While streaming, data blocks are decoded from base64 straight into a.upload, skipping
    // ParseClientMessage.
    if (streaming && std::string_view(message).substr(0, kDaten.size()) == kDaten) {
      if (!Base64DecodeAppend(std::string_view(message).substr(kDaten.size()), a.upload)) {
        a.error = "invalid upload block: " + Printable(message, 60);
        return a;
      }
      continue;
    }
    const CClientMessage m = ParseClientMessage(message);
    switch (m.kind) {
      case ClientKind::UploadStart:
        streaming = true;
        a.uploaded = true;
        // A new stream discards bytes from any earlier one.
        a.upload.clear();
        continue;
      case ClientKind::UploadData:
        if (!streaming || !m.valid) {
          a.error = "invalid upload block: " + Printable(message, 60);
          return a;
        }
        a.upload += m.value;
        continue;
      case ClientKind::UploadEnd:
        streaming = false;
        continue;
      case ClientKind::FunkAnswer:
        if (m.name == name && !streaming) {
          a.ok = true;
          a.text = m.value;
          a.repeats = m.repeats;
          return a;
        }
        // An answer for another name, or one that arrives mid-stream, is handled as unexpected.
        [[fallthrough]];
      default:
        a.error = "unexpected message: " + Printable(message, 120);
        return a;
    }
  }
}

CExchange::Answer CExchange::Call(std::string_view name, const std::vector<std::string>& items) {
  return CallArgs(name, JoinList(items, kItem));
}

bool CExchange::Status(std::string_view text) {
  return channel_.Send(FunkCall("STATUS", JoinList(std::vector<std::string>{std::string(text)}, kItem)));
}

bool CExchange::AlivePing() { return channel_.Send(kAlivePing); }

bool CExchange::SendAnnounced(std::string_view message) {
  // The announced size counts the end byte that Send appends; a 10-byte message is announced as
  // 11.
  return channel_.Send(PacketAnnouncement(message.size() + 1)) && channel_.Send(message);
}

CExchange::Answer CExchange::Download(std::string_view target, std::string_view content,
                                      std::size_t block) {
  // The call is never sent if any stream piece fails to write.
  for (const std::string& piece : DownloadStream(content, block)) {
    if (!channel_.Send(piece)) {
      Answer a;
      a.error = "the stream could not be written";
      return a;
    }
  }
  return Call("FILE_DOWNLOAD", {std::string(target), "FILESTREAM"});
}

CExchange::Answer CExchange::Upload(std::string_view source) {
  return Call("FILE_UPLOAD", std::vector<std::string>{std::string(source)});
}

// Only writes; no answer is read.
bool CExchange::Release(std::string_view name, std::string_view title, std::string_view text,
                        bool kill) {
  return channel_.Send(
      FunkCall(name, JoinList({std::string(title), std::string(text), kill ? "1" : "0"}, kItem)));
}

bool CExchange::End(bool star) { return channel_.Send(EndExchange(star)); }

}  // namespace vsrv
