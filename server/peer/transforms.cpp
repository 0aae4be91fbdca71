/*
 * Byte transforms: Base64 with the standard alphabet and '=' padding, zlib compression and limited
 * decompression, AES-256-CBC with a zero IV and a key taken from text, and SHA-256 in lower-case
 * hex. The functions keep no state apart from the decode table, built once on first use. Failure
 * shows as nullopt, false or an empty string, depending on the function.
 */
#include "peer/transforms.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <memory>

namespace vsrv {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Key text is copied byte for byte into 32 bytes, zero-padded when shorter and cut when longer,
// e.g. "abc" gives 'a', 'b', 'c' and 29 zero bytes.
std::array<unsigned char, 32> AesKey(std::string_view key_text) {
  std::array<unsigned char, 32> key{};
  for (std::size_t i = 0; i < key.size() && i < key_text.size(); ++i)
    key[i] = static_cast<unsigned char>(key_text[i]);
  return key;
}

std::optional<std::string> Aes(bool encrypt, std::string_view data, std::string_view key_text) {
  const auto key = AesKey(key_text);
  // A zero IV means the same key and data always give the same ciphertext.
  const std::array<unsigned char, 16> iv{};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                       &EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                        encrypt ? 1 : 0) != 1)
    return std::nullopt;
  // Keeps the int cast of the size in range, with room for the padding block.
  if (data.size() > static_cast<std::size_t>(INT32_MAX) - 64) return std::nullopt;
  // Padding adds at most one 16-byte block, so 32 spare bytes cover both directions; out is
  // trimmed to n1 + n2 afterwards.
  std::string out(data.size() + 32, '\0');
  int n1 = 0;
  int n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size())) != 1)
    return std::nullopt;
  // In decryption a wrong key or damaged padding usually fails here, giving nullopt.
  if (EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) return std::nullopt;
  out.resize(static_cast<std::size_t>(n1) + static_cast<std::size_t>(n2));
  return out;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  // Four characters per started group of three bytes, e.g. 4 bytes give 8 characters.
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  char* o = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, o += 4) {
    const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    o[0] = kAlphabet[(v >> 18) & 63];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One leftover byte gives two digits and "==", e.g. "M" (0x4D) becomes "TQ=="; two give three
    // digits and one '='.
    unsigned v = in[i] << 16;
    if (rest == 2) v |= in[i + 1] << 8;
    o[0] = kAlphabet[(v >> 18) & 63];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    o[3] = '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out;
  if (!Base64DecodeAppend(text, out)) return std::nullopt;
  return out;
}

bool Base64DecodeAppend(std::string_view text, std::string& ziel) {
  // Input must come in whole groups of four, so unpadded text is refused; empty input succeeds and
  // appends nothing.
  if (text.size() % 4 != 0) return false;
  // 0-63 the digit, 64 padding, 255 anything else.
  static const std::array<unsigned char, 256> kWert = [] {
    std::array<unsigned char, 256> t{};
    t.fill(255);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    t['='] = 64;
    return t;
  }();
  // Appends to ziel; every failure cuts ziel back to its length on entry.
  const std::size_t anfang = ziel.size();
  ziel.resize(anfang + text.size() / 4 * 3);
  auto* o = reinterpret_cast<unsigned char*>(ziel.data() + anfang);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // Every group but the last has four digits.
  const std::size_t voll = n >= 4 ? n - 4 : 0;
  std::size_t i = 0;
  for (; i < voll; i += 4, o += 3) {
    const unsigned a = kWert[in[i]], b = kWert[in[i + 1]], c = kWert[in[i + 2]], d = kWert[in[i + 3]];
    // Padding (64) and foreign bytes (255) both have bits in 0xC0 while digits 0-63 do not, so one
    // test finds either.
    if ((a | b | c | d) & 0xC0) {  // padding or a foreign byte inside
      ziel.resize(anfang);
      return false;
    }
    const unsigned v = (a << 18) | (b << 12) | (c << 6) | d;
    o[0] = static_cast<unsigned char>(v >> 16);
    o[1] = static_cast<unsigned char>(v >> 8);
    o[2] = static_cast<unsigned char>(v);
  }
  if (i < n) {
    const unsigned a = kWert[in[i]], b = kWert[in[i + 1]], c = kWert[in[i + 2]], d = kWert[in[i + 3]];
    // The first two must be digits, and '=' may not sit before a digit, so "QQ=A" is refused while
    // "QQ==" passes.
    if ((a | b) >= 64 || c == 255 || d == 255 || (c == 64 && d != 64)) {
      ziel.resize(anfang);
      return false;
    }
    // "TQ==" has pad 2 and yields one byte; "TWE=" has pad 1 and yields two.
    const int pad = (c == 64) + (d == 64);
    const unsigned v = (a << 18) | (b << 12) | ((c & 63) << 6) | (d & 63);
    o[0] = static_cast<unsigned char>(v >> 16);
    if (pad < 2) o[1] = static_cast<unsigned char>(v >> 8);
    if (pad < 1) o[2] = static_cast<unsigned char>(v);
    ziel.resize(ziel.size() - static_cast<std::size_t>(pad));
  }
  return true;
}

std::string ZlibCompress(std::string_view bytes) {
  // compressBound is the worst case, so one compress2 call suffices and size becomes the real
  // length; a failure returns an empty string.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// Inflates in 16 KiB chunks; nullopt when the output would exceed limit, the stream is damaged or
// ends early, or bytes follow its end.
std::optional<std::string> ZlibDecompress(std::string_view stream, std::size_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&z, &inflateEnd);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  char chunk[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return std::nullopt;  // damaged, or input ran out
    const std::size_t got = sizeof chunk - z.avail_out;
    if (out.size() + got > limit) return std::nullopt;
    out.append(chunk, got);
    // Z_OK with no output and no input left means the stream stopped before its end marker.
    if (rc == Z_OK && got == 0 && z.avail_in == 0) return std::nullopt;  // truncated
  }
  if (z.avail_in != 0) return std::nullopt;
  return out;
}

std::optional<std::string> AesEncrypt(std::string_view data, std::string_view key_text) {
  return Aes(true, data, key_text);
}

std::optional<std::string> AesDecrypt(std::string_view data, std::string_view key_text) {
  return Aes(false, data, key_text);
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    // High nibble first, e.g. 0xA5 becomes "a5"; a 32-byte digest gives 64 characters.
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace vsrv
