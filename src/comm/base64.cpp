/*
 * Converts bytes to and from standard Base64. Encoding writes four alphabet characters per three
 * bytes and pads the last group with "=". Decoding reverses this through kWerte, a 256-entry table
 * built at compile time. It refuses any length, character or padding position that does not fit.
 * The text forms go through Text_Bytes and Bytes_Text.
 */
#include "comm/base64.h"

#include "base/bytes_hash.h"
#include "base/error.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each alphabet character, -1 for every other code.
constexpr std::array<int8_t, 256> Werte() {
  std::array<int8_t, 256> w{};
  for (auto& x : w) x = -1;
  for (int i = 0; i < 64; ++i) w[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return w;
}
constexpr std::array<int8_t, 256> kWerte = Werte();

[[noreturn]] void KeinBase64() { throw EQZFehler(QStringLiteral("Übergabe ist kein Base64-Code")); }

}  // namespace

QString QZBase64_EncodeBytes(const QByteArray& bytes) {
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  QString out;
  // Every started group of three bytes takes four characters: 4 bytes give (4+2)/3*4 = 8.
  out.resize((n + 2) / 3 * 4);
  QChar* o = out.data();
  qsizetype i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t(d[i]) << 16) | (uint32_t(d[i + 1]) << 8) | d[i + 2];
    *o++ = QLatin1Char(kAlphabet[(v >> 18) & 63]);
    *o++ = QLatin1Char(kAlphabet[(v >> 12) & 63]);
    *o++ = QLatin1Char(kAlphabet[(v >> 6) & 63]);
    *o++ = QLatin1Char(kAlphabet[v & 63]);
  }
  // One leftover byte gives two characters and "==": "M" (0x4D) gives "TQ==".
  if (n - i == 1) {
    const uint32_t v = uint32_t(d[i]) << 16;
    *o++ = QLatin1Char(kAlphabet[(v >> 18) & 63]);
    *o++ = QLatin1Char(kAlphabet[(v >> 12) & 63]);
    *o++ = u'=';
    *o++ = u'=';
  } else if (n - i == 2) {
    const uint32_t v = (uint32_t(d[i]) << 16) | (uint32_t(d[i + 1]) << 8);
    *o++ = QLatin1Char(kAlphabet[(v >> 18) & 63]);
    *o++ = QLatin1Char(kAlphabet[(v >> 12) & 63]);
    *o++ = QLatin1Char(kAlphabet[(v >> 6) & 63]);
    *o++ = u'=';
  }
  return out;
}

QString QZBase64_Encode(const QString& text) { return QZBase64_EncodeBytes(Text_Bytes(text)); }

QByteArray QZBase64_DecodeBytes(const QString& text) {
  const qsizetype n = text.size();
  if (n == 0) return {};
  if (n % 4 != 0) KeinBase64();
  const QChar* s = text.constData();
  // Padding: at most two "=", only at the very end.
  int pad = 0;
  // Only the last two characters can count as padding. An "=" anywhere else is not in kWerte and
  // is refused below.
  if (s[n - 1] == u'=') pad = (s[n - 2] == u'=') ? 2 : 1;

  QByteArray out;
  // "TQ==" has four characters and two pads, so 4/4*3-2 = 1 byte.
  out.resize(n / 4 * 3 - pad);
  char* o = out.data();
  for (qsizetype i = 0; i < n; i += 4) {
    const bool letzte = i + 4 == n;
    const int gueltig = letzte ? 4 - pad : 4;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char16_t c = s[i + k].unicode();
      int w = 0;
      if (k < gueltig) {
        // Checked before the lookup so the index stays within the table's 256 entries.
        if (c > 0xFF) KeinBase64();
        w = kWerte[c];
        if (w < 0) KeinBase64();
      }
      // Padding positions shift in zero bits, which keeps the three result bytes in place.
      v = (v << 6) | uint32_t(w);
    }
    *o++ = char((v >> 16) & 0xFF);
    // Two valid characters carry one byte, three carry two and four carry three.
    if (gueltig > 2) *o++ = char((v >> 8) & 0xFF);
    if (gueltig > 3) *o++ = char(v & 0xFF);
  }
  return out;
}

QString QZBase64_Decode(const QString& text) { return Bytes_Text(QZBase64_DecodeBytes(text)); }

QString QZBase64_Umwandeln(bool encode, const QString& text) {
  return encode ? QZBase64_Encode(text) : QZBase64_Decode(text);
}
