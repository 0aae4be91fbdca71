#pragma once
// Session messages as the server sees them: separator bytes, the list rule,
// builders for what the server sends and a reader for what clients send.
// Messages here never carry their end byte 0x01; the channel adds and
// strips it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vsrv {

inline constexpr char kEnde = '\x01';        // ends every message
inline constexpr char kFeld = '\x02';        // top-level fields
inline constexpr char kItem = '\x03';        // argument and answer lists
inline constexpr char kInfo = '\x04';        // device-information lines
inline constexpr char kAenderung = '\x05';   // parts of an object change
inline constexpr char kZeile = '\x8A';       // line mark

// The list rule: the last byte of a list is its separator; the items are the
// pieces between separators, empty ones included. Fewer than two bytes: no
// items.
std::vector<std::string> SplitList(std::string_view list);
// Each item followed by `sep`.
std::string JoinList(const std::vector<std::string>& items, char sep = kItem);

// --- server to client -------------------------------------------------------
// "FUNK" + name + argument list; `args` goes in as given (an empty list is
// allowed).
std::string FunkCall(std::string_view name, std::string_view args);
std::string FunkCallItems(std::string_view name, const std::vector<std::string>& items);
// "*QZCOMP*" + Base64 of the zlib stream of `args`.
std::string CompressedArgs(std::string_view args);
// The list inside a "*QZCOMP*" argument, or `args` itself when it is not
// compressed. nullopt for bad Base64 or a damaged / oversized stream.
std::optional<std::string> ExpandArgs(std::string_view args);
inline constexpr std::size_t kMaxExpandedArgs = 64u << 20;

// End of an exchange: "Ign" + 0x02, or "*" + 0x02.
std::string EndExchange(bool star = false);
// Alive ping: "*" alone.
inline constexpr char kAlivePing[] = "*";
// "TCP_PAKET" + size: announces the size of the next message.
std::string PacketAnnouncement(std::size_t bytes);
// Answer to a cluster selection. No message end follows it: the client
// reads it until the line falls silent.
std::string ClusterAnswer(std::string_view host, long port);
// Reconnect dialogue.
std::string ReconnectStatus(std::string_view text);
std::string ReconnectSecureIdRequest();
std::string ReconnectOk(std::string_view new_secure_id);
// A download stream of `content` in blocks of `block` bytes (before
// Base64): "FILESEND_START" list with size and block size, one
// "FILESEND_DATEN" list per block, "FILESEND_ENDE".
std::vector<std::string> DownloadStream(std::string_view content, std::size_t block);

// --- client to server -------------------------------------------------------
enum class ClientKind {
  Other,          // anything else, e.g. a secure id during a reconnect
  ClusterSelect,  // "CL_SEL" v1 host port app version computer user infos
  Init,           // "INIT" app
  Reconnect,      // "TALMORAPP_RECONNECT" session-id version (line-mark list)
  OnChange,       // "OC" event
  FunkAnswer,     // "FUNK" name answer
  Ping,           // "*" idle seconds
  Resize,         // "*" "RESIZE_" number
  Release,        // "RELEASE"
  UploadStart,    // "FILESEND_START"
  UploadData,     // "FILESEND_DATEN:" Base64
  UploadEnd,      // "FILESEND_ENDE"
};

struct CClientMessage {
  ClientKind kind = ClientKind::Other;
  int repeats = 0;          // "REPEAT" prefixes taken off
  std::string text;         // the message without them
  std::vector<std::string> fields;  // list items (field-separated kinds)
  // FunkAnswer: function name; Init: application; Reconnect: session id.
  std::string name;
  // FunkAnswer: the answer; OnChange: event data; Ping: idle seconds; Resize:
  // report number; UploadData: the decoded block; Reconnect: version.
  std::string value;
  bool valid = true;  // false: an upload block that is not Base64
};

CClientMessage ParseClientMessage(std::string_view message);

// Splits a byte stream into messages at 0x01. A message that grows beyond
// the limit without its end byte puts the splitter into overflow.
class CMessageSplitter {
 public:
  explicit CMessageSplitter(std::size_t max_message = 64u << 20);
  void Feed(std::string_view bytes);
  std::optional<std::string> Next();
  bool Overflow() const { return overflow_; }
  // Bytes received after the last whole message.
  std::string_view Pending() const;

 private:
  std::string buf_;
  std::size_t start_ = 0;  // first byte not yet handed out
  std::size_t scan_ = 0;   // bytes before this hold no message end
  std::size_t max_;
  bool overflow_ = false;
};

// Printable form of a message for logs and failure texts: control bytes and
// bytes above 0x7E as \xNN, at most `limit` bytes of the message.
std::string Printable(std::string_view bytes, std::size_t limit = 300);

}  // namespace vsrv
