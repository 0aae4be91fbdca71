#pragma once
// QZ-TCP frames as the server reads and writes them on its notification
// port: "#QZ" + kind + 6-digit frame length + 2-digit command length +
// command + data, kinds T (clear), K (zlib), V (AES), W (zlib, then AES).
// The codec keeps no state between frames: each call says how to build.
#include <cstddef>
#include <string>
#include <string_view>

namespace vsrv {

// The demo installation's frame password; the client's default is the same.
inline constexpr char kDemoFramePassword[] = "4i8flt5lO@upf-NVdyQ";

struct CFrame {
  char kind = 'T';
  std::string command;
  std::string data;  // in clear
};

struct CFrameBuild {
  std::string frame;  // empty on failure
  std::string error;
};

struct CFrameParse {
  std::size_t length = 0;  // bytes of the text this frame takes; 0 on failure
  CFrame frame;
  bool encrypted = false;
  bool compressed = false;
  bool trailer = false;  // ended by "*QZ#" instead of a length
  std::string error;     // empty after success
};

class CFrameCodec {
 public:
  static constexpr std::size_t kCompressAbove = 1024;
  static constexpr std::size_t kMaxFrame = 999999;
  static constexpr std::size_t kMaxCommand = 99;
  static constexpr std::size_t kHeader = 12;
  // Inflated frame data beyond this is refused.
  static constexpr std::size_t kMaxInflated = 64u << 20;

  explicit CFrameCodec(std::string password = kDemoFramePassword);

  // Data longer than kCompressAbove is compressed in any case; empty data is
  // never transformed, so its kind stays "T".
  CFrameBuild Build(std::string_view command, std::string_view data, bool encrypt,
                    bool compress) const;

  // Reads the first frame of `text`. More frames may follow it; anything
  // else after the frame is a length error. Errors read as the client's own
  // ("Unzulässiges QZ-TCP-Protokoll:..."). `command_only` skips the data.
  CFrameParse Parse(std::string_view text, bool command_only = false) const;

  // For a byte stream: how long the first frame in `buffered` is, 0 while
  // more bytes are needed, or kInvalid when the bytes cannot start a frame.
  static constexpr std::size_t kInvalid = static_cast<std::size_t>(-1);
  static std::size_t Complete(std::string_view buffered);

 private:
  std::string password_;
};

}  // namespace vsrv
