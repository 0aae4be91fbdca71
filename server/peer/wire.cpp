/*
 * Builds the server's outgoing messages as separator-terminated field and item lists, reads client
 * messages into CClientMessage by their leading tag, and cuts received bytes into messages at the
 * end byte. Compressed arguments pass through zlib and Base64 in both directions. CMessageSplitter
 * keeps one buffer with two offsets: Feed appends and sometimes compacts, and Next hands out one
 * message per call. After each Feed, Next is called until it returns nullopt; once overflow is
 * set, both stop for good.
 */
#include "peer/wire.h"

#include "peer/transforms.h"

namespace vsrv {

namespace {

constexpr std::string_view kRepeat = "REPEAT\x02";
constexpr std::string_view kComp = "*QZCOMP*";

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// The separator is read from the data, so the last byte always closes the last item. Example:
// "a\x02\x02b\x02" gives "a", "", "b". A message whose last byte is not 0x02 is split on that byte
// instead.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  if (list.size() < 2) return items;
  const char sep = list.back();
  std::size_t from = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] != sep) continue;
    items.emplace_back(list.substr(from, i - from));
    from = i + 1;
  }
  return items;
}

// Every item, the last included, gets the separator, so SplitList reads the result back as long as
// no item holds `sep`. No items give an empty text.
std::string JoinList(const std::vector<std::string>& items, char sep) {
  std::string out;
  for (const auto& item : items) {
    out += item;
    out += sep;
  }
  return out;
}

std::string FunkCall(std::string_view name, std::string_view args) {
  std::string out = "FUNK\x02";
  out += name;
  out += kFeld;
  out += args;
  out += kFeld;
  return out;
}

std::string FunkCallItems(std::string_view name, const std::vector<std::string>& items) {
  return FunkCall(name, JoinList(items, kItem));
}

std::string CompressedArgs(std::string_view args) {
  return std::string(kComp) + Base64Encode(ZlibCompress(args));
}

std::optional<std::string> ExpandArgs(std::string_view args) {
  // Arguments without the marker pass through unchanged, so every argument text can be expanded.
  if (!StartsWith(args, kComp)) return std::string(args);
  auto raw = Base64Decode(args.substr(kComp.size()));
  if (!raw) return std::nullopt;
  return ZlibDecompress(*raw, kMaxExpandedArgs);
}

std::string EndExchange(bool star) { return star ? "*\x02" : "Ign\x02"; }

std::string PacketAnnouncement(std::size_t bytes) {
  return "TCP_PAKET\x02" + std::to_string(bytes) + "\x02";
}

std::string ClusterAnswer(std::string_view host, long port) {
  std::string out = "CL_CONN\x02";
  out += host;
  out += kFeld;
  out += std::to_string(port);
  out += kFeld;
  return out;
}

std::string ReconnectStatus(std::string_view text) {
  return "RECONNECT\x02STATUS\x02" + std::string(text);
}

std::string ReconnectSecureIdRequest() { return "RECONNECT\x02GET_SECURE_ID\x02"; }

std::string ReconnectOk(std::string_view new_secure_id) {
  return "RECONNECT\x02OK\x02" + std::string(new_secure_id);
}

std::vector<std::string> DownloadStream(std::string_view content, std::size_t block) {
  // A zero block size would never advance the loop below, so 4096 is used instead.
  if (block == 0) block = 4096;
  std::vector<std::string> out;
  // Example: 10000 bytes in 4096-byte blocks give the start list, data lists of 4096, 4096 and
  // 1808 bytes, and the end list. Empty content gives only start and end.
  out.push_back(JoinList({"FILESEND_START", std::to_string(content.size()), std::to_string(block)},
                         kFeld));
  for (std::size_t p = 0; p < content.size(); p += block)
    out.push_back(JoinList({"FILESEND_DATEN", Base64Encode(content.substr(p, block))}, kFeld));
  out.push_back(JoinList(std::vector<std::string>{"FILESEND_ENDE"}, kFeld));
  return out;
}

CClientMessage ParseClientMessage(std::string_view message) {
  CClientMessage m;
  while (StartsWith(message, kRepeat)) {
    message.remove_prefix(kRepeat.size());
    ++m.repeats;
  }
  m.text = std::string(message);
  // Tags are tried in this order once the repeat prefixes are gone, and the first match wins. An
  // unmatched message stays Other with only `text` and `repeats` set.
  if (message == "RELEASE") {
    m.kind = ClientKind::Release;
  } else if (message == "FILESEND_START") {
    m.kind = ClientKind::UploadStart;
  } else if (message == "FILESEND_ENDE") {
    m.kind = ClientKind::UploadEnd;
  } else if (StartsWith(message, "FILESEND_DATEN:")) {
    m.kind = ClientKind::UploadData;
    // 15 is the length of "FILESEND_DATEN:". On bad Base64, `valid` is false and `value` stays
    // empty.
    auto bytes = Base64Decode(message.substr(15));
    m.valid = bytes.has_value();
    if (bytes) m.value = std::move(*bytes);
  } else if (StartsWith(message, "TALMORAPP_RECONNECT\x8A")) {
    m.kind = ClientKind::Reconnect;
    m.fields = SplitList(message);
    if (m.fields.size() > 1) m.name = m.fields[1];
    if (m.fields.size() > 2) m.value = m.fields[2];
  } else if (StartsWith(message, "CL_SEL\x02")) {
    m.kind = ClientKind::ClusterSelect;
    m.fields = SplitList(message);
  } else if (StartsWith(message, "INIT\x02")) {
    m.kind = ClientKind::Init;
    m.fields = SplitList(message);
    if (m.fields.size() > 1) m.name = m.fields[1];
  } else if (StartsWith(message, "OC\x02")) {
    m.kind = ClientKind::OnChange;
    // The event data may hold its own lists; take it whole.
    std::string_view ev = message.substr(3);
    // Only the one closing field separator goes; separators inside the event data stay.
    if (!ev.empty() && ev.back() == kFeld) ev.remove_suffix(1);
    m.value = std::string(ev);
  } else if (StartsWith(message, "FUNK\x02")) {
    m.kind = ClientKind::FunkAnswer;
    std::string_view rest = message.substr(5);
    // 5 skips "FUNK" and its separator. Without a further separator, the whole rest is the name.
    // Otherwise the answer is everything after the first separator, less one closing separator, so
    // the answer's own lists survive.
    const std::size_t sep = rest.find(kFeld);
    if (sep == std::string_view::npos) {
      m.name = std::string(rest);
    } else {
      m.name = std::string(rest.substr(0, sep));
      std::string_view answer = rest.substr(sep + 1);
      if (!answer.empty() && answer.back() == kFeld) answer.remove_suffix(1);
      m.value = std::string(answer);
    }
  } else if (StartsWith(message, "*\x02")) {
    m.fields = SplitList(message);
    // Example: "*\x02RESIZE_3\x02" gives Resize with "3", and "*\x02" followed by "12\x02" gives
    // Ping with "12". "*\x02" alone has one field and gives Ping with an empty value.
    const std::string payload = m.fields.size() > 1 ? m.fields[1] : std::string();
    if (StartsWith(payload, "RESIZE_")) {
      m.kind = ClientKind::Resize;
      m.value = payload.substr(7);
    } else {
      m.kind = ClientKind::Ping;
      m.value = payload;
    }
  }
  return m;
}

CMessageSplitter::CMessageSplitter(std::size_t max_message) : max_(max_message) {}

void CMessageSplitter::Feed(std::string_view bytes) {
  if (overflow_) return;
  // Drop what was handed out before the buffer grows again.
  if (start_ > 0 && start_ * 2 >= buf_.size()) {
    buf_.erase(0, start_);
    scan_ -= start_;
    start_ = 0;
  }
  buf_.append(bytes);
}

std::optional<std::string> CMessageSplitter::Next() {
  if (overflow_) return std::nullopt;
  // The search resumes at scan_, so bytes searched by earlier calls are not searched again.
  const std::size_t end = buf_.find(kEnde, scan_);
  if (end == std::string::npos) {
    scan_ = buf_.size();
    // Example with a limit of 10: eleven pending bytes without an end byte set overflow before any
    // end byte arrives.
    if (scan_ - start_ > max_) overflow_ = true;
    return std::nullopt;
  }
  if (end - start_ > max_) {
    overflow_ = true;
    return std::nullopt;
  }
  std::string message = buf_.substr(start_, end - start_);
  start_ = end + 1;
  scan_ = start_;
  return message;
}

std::string_view CMessageSplitter::Pending() const {
  return std::string_view(buf_).substr(start_);
}

std::string Printable(std::string_view bytes, std::size_t limit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped too, so an escaped byte such as \x01 cannot be confused with a
    // literal backslash in the message.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (bytes.size() > limit) out += "...";
  return out;
}

}  // namespace vsrv
