/*
 * Builds and reads QZ-TCP frames. Build transforms the data (compress, then encrypt) and writes
 * the 12-byte header. Parse checks a header and undoes the transforms in reverse order. Complete
 * tells a stream reader how many buffered bytes the first frame takes. Only the password is
 * stored, so one codec serves any number of frames.
 */
#include "peer/frame.h"

#include "peer/transforms.h"

#include <algorithm>
#include <cstdio>

namespace vsrv {

namespace {

constexpr std::string_view kMagic = "#QZ";
constexpr std::string_view kTrailer = "*QZ#";
constexpr std::string_view kProtokollFehler = "Unzulässiges QZ-TCP-Protokoll";

// Decimal digits only; `fallback` for anything else (signs, blanks, empty).
long Number(std::string_view digits, long fallback) {
  if (digits.empty()) return fallback;
  long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fallback;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Zero-padded to width; for example, Padded(17, 6) is "000017".
std::string Padded(std::size_t value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*zu", width, value);
  return buf;
}

}  // namespace

CFrameCodec::CFrameCodec(std::string password) : password_(std::move(password)) {}

CFrameBuild CFrameCodec::Build(std::string_view command, std::string_view data, bool encrypt,
                               bool compress) const {
  CFrameBuild out;
  if (command.empty()) {
    out.error = "Kein Befehl angegeben!";
    return out;
  }
  if (command.size() > kMaxCommand) {
    out.error = "Befehl zu lang";
    return out;
  }
  // The kind follows the transforms: T stays clear, K means compressed, V encrypted, W both.
  char kind = 'T';
  std::string body(data);
  // Compression comes before encryption, which is why Parse decrypts before inflating.
  if (!body.empty() && (compress || body.size() > kCompressAbove)) {
    body = ZlibCompress(body);
    kind = 'K';
  }
  if (!body.empty() && encrypt) {
    auto enc = AesEncrypt(body, password_);
    if (!enc) {
      out.error = "Fehler beim Verschlüsseln der Daten";
      return out;
    }
    body = std::move(*enc);
    kind = kind == 'K' ? 'W' : 'V';
  }
  // The length counts the header too. Command "OC" with data "abc", sent clear, gives 12 + 2 + 3 =
  // 17 and the frame "#QZT00001702OCabc".
  const std::size_t total = kHeader + command.size() + body.size();
  // kMaxFrame is the largest six-digit number, so the length field cannot overflow.
  if (total > kMaxFrame) {
    out.error = "Frame zu lang";
    return out;
  }
  out.frame.reserve(total);
  out.frame.append(kMagic);
  out.frame += kind;
  out.frame += Padded(total, 6);
  out.frame += Padded(command.size(), 2);
  out.frame.append(command);
  out.frame += body;
  return out;
}

CFrameParse CFrameCodec::Parse(std::string_view text, bool command_only) const {
  CFrameParse out;
  std::string fehler(kProtokollFehler);
  // Resets out so that a failure returns no partial fields and length 0.
  auto fail = [&](std::string_view why) {
    out = CFrameParse{};
    out.error = fehler + std::string(why);
    return out;
  };
  if (text.substr(0, 3) != kMagic) return fail(":Kennung fehlerhaft");
  if (text.size() < kHeader) return fail(":Framelänge ungültig");
  const char kind = text[3];
  long length = Number(text.substr(4, 6), 0);
  bool trailer = false;
  // A clear frame whose length field is 0 or not digits ends at the trailer instead, and its
  // length then runs through the trailer.
  if (kind == 'T' && length == 0) {
    const std::size_t pos = text.find(kTrailer);
    // Without a trailer this gives 3, which fails below as the client's does.
    length = pos == std::string_view::npos ? 3 : static_cast<long>(pos + kTrailer.size());
    trailer = pos != std::string_view::npos;
  }
  const std::string laenge_fehler = ":Angabe Framelänge '" + std::to_string(length) + "' ungültig";
  if (length < static_cast<long>(kHeader)) return fail(laenge_fehler);
  const auto l = static_cast<std::size_t>(length);
  // More text than the frame is accepted only if the next "#QZ" starts right after it.
  if (text.size() != l) {
    if (l > text.size() || text.substr(l, 3) != kMagic) return fail(laenge_fehler);
  }
  // Non-digits give -1 and zero is refused, so a valid frame names a command of 1 to 99 bytes.
  const long n = Number(text.substr(10, 2), -1);
  if (n <= 0) return fail(":Angabe Befehlslänge '" + std::to_string(n) + "' ungültig");
  // A command longer than the frame (or than the data before the trailer)
  // is a length error too; the client would read past the frame.
  const std::size_t data_end = trailer ? l - kTrailer.size() : l;
  if (kHeader + static_cast<std::size_t>(n) > data_end)
    return fail(":Angabe Befehlslänge '" + std::to_string(n) + "' ungültig");
  out.frame.kind = kind;
  out.frame.command = std::string(text.substr(kHeader, static_cast<std::size_t>(n)));
  out.trailer = trailer;
  if (!command_only) {
    std::string data(text.substr(kHeader + n, data_end - kHeader - n));
    // V and W are decrypted first, then K and W are inflated up to kMaxInflated. Empty data still
    // sets the flags but is not transformed.
    if (kind == 'V' || kind == 'W') {
      out.encrypted = true;
      if (!data.empty()) {
        auto dec = AesDecrypt(data, password_);
        if (!dec) return fail(":Fehler beim Entschlüsseln der Daten");
        data = std::move(*dec);
      }
    }
    if (kind == 'K' || kind == 'W') {
      out.compressed = true;
      if (!data.empty()) {
        auto inf = ZlibDecompress(data, kMaxInflated);
        if (!inf) return fail(":Fehler beim Dekomprimieren der Daten");
        data = std::move(*inf);
      }
    }
    out.frame.data = std::move(data);
  }
  out.length = l;
  return out;
}

// A partial magic such as "#Q" waits for more bytes instead of failing. A non-digit length counts
// as 0, which only kind T accepts, as trailer mode.
std::size_t CFrameCodec::Complete(std::string_view buffered) {
  const std::size_t have = std::min(buffered.size(), kMagic.size());
  if (buffered.substr(0, have) != kMagic.substr(0, have)) return kInvalid;
  if (buffered.size() < kHeader) return 0;
  const long length = Number(buffered.substr(4, 6), 0);
  if (length == 0 && buffered[3] == 'T') {
    const std::size_t pos = buffered.find(kTrailer, kHeader);
    // Without a trailer, the buffer may grow to kMaxFrame bytes before the stream is declared
    // invalid.
    if (pos == std::string_view::npos) return buffered.size() > kMaxFrame ? kInvalid : 0;
    return pos + kTrailer.size();
  }
  if (length < static_cast<long>(kHeader)) return kInvalid;
  // Gives the frame's length once that many bytes are buffered, for example 17 for
  // "#QZT00001702OCabc", and 0 before that.
  return buffered.size() >= static_cast<std::size_t>(length) ? static_cast<std::size_t>(length) : 0;
}

}  // namespace vsrv
