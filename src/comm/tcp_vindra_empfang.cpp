/*
 * Cuts the bytes of the session connection into messages at each 0x01 byte, and turns big messages
 * into text, lists and download bytes while keeping memory low. Anhaengen compacts and grows one
 * buffer. Naechste hands out the next message and remembers how far the search already got, so a
 * message arriving over many reads is not scanned from its start again. QZTcp_TextVerbrauchend and
 * ListeAufteilenVerbrauchend empty their input while they build the result. QZTcp_FilesendDaten
 * decodes the Base64 item of a FILESEND_DATEN message with a strict decoder.
 */
#include "comm/tcp_vindra_empfang.h"

#include <array>
#include <cstdint>
#include <utility>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Lookup table from byte to its 6-bit value. Every byte outside the alphabet maps to -1, so a
// single sign test finds any invalid character.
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
  // Padding is read only from the last two bytes, and n is at least 4 past the checks above.
  // Example: 8 bytes ending in "==" give pad 2 and 8/4*3-2 = 4 output bytes.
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
    // The valid values are 0..63, so the OR of the four is negative exactly when one of them is
    // -1. An "=" inside an earlier group fails here.
    if ((a | b | c | d) < 0) return false;
    const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
    *o++ = static_cast<unsigned char>(v >> 16);
    *o++ = static_cast<unsigned char>(v >> 8);
    *o++ = static_cast<unsigned char>(v);
  }
  // In the last group, padded positions count as 0 so the shifts line up. Pad 1 (gueltig 3) writes
  // two bytes and pad 2 writes one. An "=" before the padding is looked up, gives -1 and fails.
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
  // Compaction runs only once the consumed part is at least half the buffer, so the copying that
  // remove does stays in proportion to the bytes taken.
  if (pos_ > 0 && pos_ >= puffer_.size() / 2) {
    puffer_.remove(0, pos_);
    pos_ = 0;
  }
  puffer_.append(daten);
  // Exceeding kNachrichtMax counts only while no end lies beyond the part already searched. A
  // buffer that holds a complete message is accepted however large it is.
  return Offen() <= kNachrichtMax || puffer_.indexOf('\x01', pos_ + gesucht_) >= 0;
}

bool CTCP_vindra_Empfang::Naechste(QByteArray& nachricht) {
  const qsizetype ende = puffer_.indexOf('\x01', pos_ + gesucht_);
  if (ende < 0) {
    // Records the searched length, so the next call scans only the bytes that arrived since.
    gesucht_ = puffer_.size() - pos_;
    return false;
  }
  gesucht_ = 0;
  // Only when the message starts at the front of the buffer and its end byte is the buffer's last
  // byte is the buffer moved out whole. The truncate then drops the end byte.
  if (pos_ == 0 && ende + 1 == puffer_.size() && ende > kGrossAb) {
    // A big message that is all there is goes over without a copy.
    nachricht = std::move(puffer_);
    nachricht.truncate(ende);
    puffer_ = QByteArray();
    return true;
  }
  // Otherwise the message is copied and pos_ moves past its end byte. Later bytes wait for the
  // next call.
  nachricht = puffer_.mid(pos_, ende - pos_);
  pos_ = ende + 1;
  if (pos_ == puffer_.size()) {
    // Small buffers keep their capacity for the next reads; what a big
    // message made the buffer grow to is given back.
    if (puffer_.capacity() > kGrossAb)
      puffer_ = QByteArray();
    else
      puffer_.resize(0);
    pos_ = 0;
  }
  return true;
}

QString QZTcp_TextVerbrauchend(QByteArray& roh) {
  const qsizetype n = roh.size();
  // Small messages, and arrays whose data does not start at the front of their allocation, are
  // converted in one step.
  if (n <= CTCP_vindra_Empfang::kGrossAb || roh.data_ptr().freeSpaceAtBegin() > 0) {
    QString text = QString::fromLatin1(roh);
    roh = QByteArray();
    return text;
  }
  // From the back in pieces: each converted piece is cut off the bytes and
  // given back, so bytes and text never lie in memory whole side by side.
  constexpr qsizetype kStueck = qsizetype(4) * 1024 * 1024;
  QString text(n, Qt::Uninitialized);
  char16_t* ziel = reinterpret_cast<char16_t*>(text.data());
  qsizetype rest = n;
  while (rest > 0) {
    // Each pass fills ziel from von up to rest, then truncates and squeezes the bytes down to von.
    // Example: 10 MiB in 4 MiB pieces is filled as 6..10, then 2..6, then 0..2.
    const qsizetype von = qMax<qsizetype>(0, rest - kStueck);
    const auto* quelle = reinterpret_cast<const unsigned char*>(roh.constData());
    for (qsizetype i = von; i < rest; ++i) ziel[i] = quelle[i];
    rest = von;
    roh.truncate(rest);
    roh.squeeze();
  }
  roh = QByteArray();
  return text;
}

void CTCP_vindra_Empfang::Leeren() {
  puffer_.clear();
  pos_ = gesucht_ = 0;
}

bool QZTcp_FilesendDaten(const QByteArray& nachricht, QByteArray& daten) {
  static constexpr char kArt[] = "FILESEND_DATEN";
  constexpr qsizetype n = sizeof kArt - 1;
  // The message must be longer than the kind name plus one separator.
  if (nachricht.size() <= n + 1 || !nachricht.startsWith(kArt)) return false;
  const char trenner = nachricht.back();
  if (nachricht.at(n) != trenner || nachricht.left(n).contains(trenner)) return false;
  // Since size exceeds n+1 and the last byte is the separator, a separator is always found, at the
  // latest at the last byte.
  const qsizetype ende = nachricht.indexOf(trenner, n + 1);
  return Base64Bytes(reinterpret_cast<const unsigned char*>(nachricht.constData()) + n + 1, ende - n - 1, daten);
}

QStringList ListeAufteilenVerbrauchend(QString& text) {
  // Texts under two characters give an empty list.
  if (text.size() < 2) {
    text = QString();
    return {};
  }
  const QChar trenner = text.back();
  const QStringView v = QStringView(text).chopped(1);
  // The largest item, found first.
  qsizetype gross_i = 0, gross_von = 0, gross_laenge = -1, anzahl = 0;
  // The first pass counts the items and finds the longest one, keeping the first on a tie because
  // > is strict. Example: "a|bcd|e|" has separator '|', items a, bcd, e, and the largest is index
  // 1.
  for (qsizetype pos = 0;;) {
    const qsizetype e = v.indexOf(trenner, pos);
    const qsizetype laenge = (e < 0 ? v.size() : e) - pos;
    if (laenge > gross_laenge) {
      gross_i = anzahl;
      gross_von = pos;
      gross_laenge = laenge;
    }
    ++anzahl;
    if (e < 0) break;
    pos = e + 1;
  }
  QStringList items;
  items.reserve(anzahl);
  for (qsizetype pos = 0, i = 0;; ++i) {
    const qsizetype e = v.indexOf(trenner, pos);
    // Every item but the longest is copied. The longest gets an empty placeholder that the text
    // itself fills after it is cut down.
    items.append(i == gross_i ? QString() : v.sliced(pos, (e < 0 ? v.size() : e) - pos).toString());
    if (e < 0) break;
    pos = e + 1;
  }
  text.truncate(gross_von + gross_laenge);
  text.remove(0, gross_von);
  items[gross_i] = std::move(text);
  text = QString();
  return items;
}
