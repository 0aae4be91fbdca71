/*
 * Builds the session's answer texts, wraps and unwraps compressed argument lists, renders control
 * characters readably for logs, and cuts a received byte stream into messages at the end byte.
 * CQZTcpEmpfang keeps one buffer with a read position pos_ and a scan mark gesucht_. Anhaengen
 * appends bytes and checks the limit, Naechste hands out one message at a time and advances pos_,
 * and Leeren resets all three. Callers alternate Anhaengen with repeated Naechste until it returns
 * false.
 */
#include "comm/tcp_nachricht.h"

#include "comm/base64.h"
#include "comm/compression.h"

#include <cstring>

QString QZTcp_FehlerAntwort(const QString& text) {
  return QLatin1String(kAntwortFehler) + QChar(kTcpItem) + text;
}

QString QZTcp_FunkAntwort(const QString& name, const QString& antwort) {
  const QChar f(kTcpFeld);
  return QLatin1String("FUNK") + f + name + f + antwort + f;
}

QString QZTcp_Komprimieren(const QString& text) {
  return QLatin1String(kQZComp) + QZBase64_EncodeBytes(QZKomprimiereBytes(QZText_Windows1252(text)));
}

QString QZTcp_Entpacken(const QString& argumente) {
  const QLatin1String marke(kQZComp);
  if (!argumente.startsWith(marke)) return argumente;
  // Only the text after the marker is Base64, so "*QZCOMP*abc" decodes "abc".
  return DekomprimiereText(QZBase64_Decode(argumente.mid(marke.size())));
}

QString QZTcp_Dump(QStringView text, qsizetype max) {
  QString out;
  out.reserve(qMin(text.size(), max) + 32);
  qsizetype i = 0;
  // The loop stops once out reaches max. A control character adds four characters, so out can pass
  // max by up to three.
  for (; i < text.size() && out.size() < max; ++i) {
    const QChar c = text[i];
    if (c.unicode() < 0x20)
      out += QStringLiteral("$%1$").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    else
      out += c;
  }
  // i below the text size means the cap stopped the loop before the end of the text; the suffix
  // then gives the full length.
  if (i < text.size()) out += " ...(" + QString::number(text.size()) + " Zeichen)";
  return out;
}

bool CQZTcpEmpfang::Anhaengen(const QByteArray& bytes) {
  return Anhaengen(bytes.constData(), bytes.size());
}

bool CQZTcpEmpfang::Anhaengen(const char* daten, qsizetype laenge) {
  // The consumed front is removed only when it is at least half the buffer, so the bytes are not
  // moved on every read. For example, pos_ 600 of 1000 removes 600 bytes.
  if (pos_ > 0 && pos_ >= puffer_.size() / 2) {
    puffer_.remove(0, pos_);
    pos_ = 0;
  }
  puffer_.append(daten, laenge);
  // Only the part without a message end counts against the limit.
  const char* anfang = puffer_.constData() + pos_;
  // Scanning starts gesucht_ bytes after pos_, so bytes already found free of an end are not
  // searched again. gesucht_ counts from pos_, so it stays valid after the compaction above.
  const void* ende = std::memchr(anfang + gesucht_, kTcpEnde, size_t(Offen() - gesucht_));
  if (ende) return true;
  // Only when no end is found is the open size compared with grenze_. A buffer holding a complete
  // message therefore never fails, however large.
  gesucht_ = Offen();
  return Offen() <= grenze_;
}

bool CQZTcpEmpfang::Naechste(QString& nachricht) {
  const char* anfang = puffer_.constData() + pos_;
  const auto* ende =
      static_cast<const char*>(std::memchr(anfang + gesucht_, kTcpEnde, size_t(Offen() - gesucht_)));
  if (!ende) {
    gesucht_ = Offen();
    return false;
  }
  // Latin-1 maps each byte to one character, so the byte offsets and the text length agree.
  nachricht = QString::fromLatin1(anfang, ende - anfang);
  // The +1 steps over the end byte. gesucht_ restarts at 0 because the next message is not yet
  // scanned.
  pos_ += (ende - anfang) + 1;
  gesucht_ = 0;
  // A fully consumed buffer is cleared, so the next Anhaengen starts at offset zero without a
  // remove.
  if (pos_ == puffer_.size()) {
    puffer_.clear();
    pos_ = 0;
  }
  return true;
}

void CQZTcpEmpfang::Leeren() {
  puffer_.clear();
  pos_ = 0;
  gesucht_ = 0;
}
