#include "comm/tcp_vindra_empfang.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> Werte() {
  std::array<int8_t, 256> w{};
  for (auto& x : w) x = -1;
  for (int i = 0; i < 64; ++i) w[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return w;
}
constexpr std::array<int8_t, 256> kWerte = Werte();

// Strict Base64 of bytes, by the rules of QZBase64_DecodeBytes: whole groups
// of four, at most two "=" and only at the very end.
bool Base64Bytes(const unsigned char* s, qsizetype n, QByteArray& out) {
  if (n % 4 != 0) return false;
  if (n == 0) {
    out.clear();
    return true;
  }
  const int pad = s[n - 1] == '=' ? (s[n - 2] == '=' ? 2 : 1) : 0;
  out.resize(n / 4 * 3 - pad);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  const qsizetype voll = n - 4;  // the last group may carry padding
  for (qsizetype i = 0; i < voll; i += 4) {
    const int a = kWerte[s[i]], b = kWerte[s[i + 1]], c = kWerte[s[i + 2]], d = kWerte[s[i + 3]];
    if ((a | b | c | d) < 0) return false;
    const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
    *o++ = static_cast<unsigned char>(v >> 16);
    *o++ = static_cast<unsigned char>(v >> 8);
    *o++ = static_cast<unsigned char>(v);
  }
  const int gueltig = 4 - pad;
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    int w = 0;
    if (k < gueltig) {
      w = kWerte[s[voll + k]];
      if (w < 0) return false;
    }
    v = (v << 6) | uint32_t(w);
  }
  *o++ = static_cast<unsigned char>(v >> 16);
  if (gueltig > 2) *o++ = static_cast<unsigned char>(v >> 8);
  if (gueltig > 3) *o++ = static_cast<unsigned char>(v);
  return true;
}

}  // namespace

bool CTCP_vindra_Empfang::Anhaengen(const QByteArray& daten) {
  if (pos_ > 0 && pos_ >= puffer_.size() / 2) {
    puffer_.remove(0, pos_);
    pos_ = 0;
  }
  puffer_.append(daten);
  return Offen() <= kNachrichtMax || puffer_.indexOf('\x01', pos_ + gesucht_) >= 0;
}

bool CTCP_vindra_Empfang::Naechste(QByteArray& nachricht) {
  const qsizetype ende = puffer_.indexOf('\x01', pos_ + gesucht_);
  if (ende < 0) {
    gesucht_ = puffer_.size() - pos_;
    return false;
  }
  nachricht = puffer_.mid(pos_, ende - pos_);
  pos_ = ende + 1;
  gesucht_ = 0;
  if (pos_ == puffer_.size()) {
    puffer_.resize(0);  // keeps the capacity for the next reads
    pos_ = 0;
  }
  return true;
}

void CTCP_vindra_Empfang::Leeren() {
  puffer_.clear();
  pos_ = gesucht_ = 0;
}

bool QZTcp_FilesendDaten(const QByteArray& nachricht, QByteArray& daten) {
  static constexpr char kArt[] = "FILESEND_DATEN";
  constexpr qsizetype n = sizeof kArt - 1;
  if (nachricht.size() <= n + 1 || !nachricht.startsWith(kArt)) return false;
  const char trenner = nachricht.back();
  if (nachricht.at(n) != trenner || nachricht.left(n).contains(trenner)) return false;
  const qsizetype ende = nachricht.indexOf(trenner, n + 1);
  return Base64Bytes(reinterpret_cast<const unsigned char*>(nachricht.constData()) + n + 1, ende - n - 1, daten);
}
