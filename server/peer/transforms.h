#pragma once
// Byte transforms of the wire: Base64, zlib streams, AES-256-CBC under a key
// text, SHA-256. Bytes are std::string (one char per wire byte). Every
// decoder refuses bad input with nullopt instead of guessing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vsrv {

// Standard alphabet with "=" padding, one line.
std::string Base64Encode(std::string_view bytes);
// Strict: length a multiple of 4, alphabet only, padding only at the end.
std::optional<std::string> Base64Decode(std::string_view text);
// The same, appended to `ziel`; false (and `ziel` unchanged) for bad Base64.
bool Base64DecodeAppend(std::string_view text, std::string& ziel);

// zlib stream (header, deflate, default level).
std::string ZlibCompress(std::string_view bytes);
// nullopt for a damaged or truncated stream, trailing bytes, or an output
// larger than `limit` (a small stream may inflate to gigabytes).
std::optional<std::string> ZlibDecompress(std::string_view stream, std::size_t limit);

// AES-256-CBC, PKCS#7 padding, key = the key text's bytes cut or zero-filled
// to 32, zero initialisation vector. Decryption fails on a wrong key or bad
// padding (the library's checks are honoured).
std::optional<std::string> AesEncrypt(std::string_view data, std::string_view key_text);
std::optional<std::string> AesDecrypt(std::string_view data, std::string_view key_text);

// Lower-case hexadecimal SHA-256 of the bytes.
std::string Sha256Hex(std::string_view bytes);

}  // namespace vsrv
