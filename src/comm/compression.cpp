/*
 * Converts texts to Windows-1252 bytes and back, and compresses and inflates bytes with zlib.
 * KomprimiereText feeds the code-page bytes to QZKomprimiereBytes. DekomprimiereText inflates the
 * text's bytes without converting them back; QZText_AusWindows1252 does that conversion
 * separately. Inflating grows its buffer step by step and refuses output beyond a limit and any
 * stream that is damaged or cut off.
 */
#include "comm/compression.h"

#include "base/bytes_hash.h"
#include "base/error.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252 (0 where the byte is unused).
constexpr char16_t kCp1252Hoch[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

char Cp1252(char16_t c) {
  // Characters up to U+00FF are written as their own byte, so U+0080..U+009F pass unchanged. Only
  // higher characters are looked up, so the table's zero entries never match.
  if (c <= 0xFF) return char(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252Hoch[i] == c) return char(0x80 + i);
  return '?';
}

[[noreturn]] void Beschaedigt(const char* grund) {
  throw EQZFehler(QStringLiteral("Dekomprimieren fehlgeschlagen: ") + QString::fromUtf8(grund));
}

}  // namespace

QByteArray QZText_Windows1252(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  char* o = out.data();
  for (QChar c : text) *o++ = Cp1252(c.unicode());
  return out;
}

QString QZText_AusWindows1252(const QByteArray& bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* o = out.data();
  for (const char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    // A byte 0x80 therefore reads back as U+20AC, even when it was written from U+0080.
    const char16_t hoch = u >= 0x80 && u <= 0x9F ? kCp1252Hoch[u - 0x80] : 0;
    *o++ = QChar(hoch ? hoch : char16_t(u));
  }
  return out;
}

qsizetype QZText_NichtWindows1252(const QString& text) {
  qsizetype n = 0;
  // A character above U+00FF yields "?" only when the table lacks it, so a real "?" in the text is
  // never counted.
  for (QChar c : text)
    if (c.unicode() > 0xFF && Cp1252(c.unicode()) == '?') ++n;
  return n;
}

QByteArray QZKomprimiereBytes(const QByteArray& bytes) {
  // compressBound is zlib's worst-case size, so a single compress2 call has room. Afterwards n
  // holds the length actually used, which is then passed to truncate.
  uLong n = compressBound(uLong(bytes.size()));
  QByteArray out(qsizetype(n), Qt::Uninitialized);
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &n,
                           reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()),
                           Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) throw EQZFehler(QStringLiteral("Komprimieren fehlgeschlagen (zlib %1)").arg(rc));
  out.truncate(qsizetype(n));
  return out;
}

QByteArray QZDekomprimiereBytes(const QByteArray& bytes, qsizetype grenze) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) Beschaedigt("zlib-Start");
  // Ende calls inflateEnd on every exit after a successful start, including the throws from
  // Beschaedigt below.
  struct Ende {
    z_stream* z;
    ~Ende() { inflateEnd(z); }
  } ende{&zs};

  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  zs.avail_in = uInt(std::min<qsizetype>(bytes.size(), UINT_MAX));
  QByteArray out;
  // One byte beyond the limit tells a stream that ends exactly at it from one
  // that goes on. Start near the usual ratio and grow geometrically.
  const qsizetype obergrenze = grenze + 1;
  // A 1000-byte input under the default limit starts at 4000 bytes and doubles to 8000, 16000 and
  // so on, never past grenze+1.
  qsizetype kapazitaet = std::min<qsizetype>(std::max<qsizetype>(bytes.size() * 4, 256), obergrenze);
  out.resize(kapazitaet);
  qsizetype fertig = 0;
  for (;;) {
    // A full buffer of grenze+1 bytes means the stream has produced more than the limit without
    // ending.
    if (fertig == kapazitaet) {
      if (kapazitaet >= obergrenze) Beschaedigt("Ergebnis zu groß");
      kapazitaet = std::min(kapazitaet * 2, obergrenze);
      out.resize(kapazitaet);
    }
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + fertig);
    zs.avail_out = uInt(std::min<qsizetype>(kapazitaet - fertig, UINT_MAX));
    const uInt vorher = zs.avail_out;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    fertig += vorher - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR with output room left means inflate had nothing more to read: the input ended
    // before the stream did. With no room left, it only needs the larger buffer that the next pass
    // provides.
    if (rc == Z_BUF_ERROR && zs.avail_out != 0) Beschaedigt("Datenstrom unvollständig");
    if (rc != Z_OK && rc != Z_BUF_ERROR) Beschaedigt(zs.msg ? zs.msg : "Datenstrom fehlerhaft");
  }
  // Also catches a stream that ends right after writing grenze+1 bytes: with grenze 10, 10 bytes
  // pass and 11 are refused.
  if (fertig > grenze) Beschaedigt("Ergebnis zu groß");
  out.truncate(fertig);
  return out;
}

QString KomprimiereText(const QString& text) {
  return Bytes_Text(QZKomprimiereBytes(QZText_Windows1252(text)));
}

QString DekomprimiereText(const QString& text, qsizetype grenze) {
  return Bytes_Text(QZDekomprimiereBytes(Text_Bytes(text), grenze));
}
