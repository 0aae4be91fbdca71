#include "comm/tcp_vindra_empfang.h"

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
  const qsizetype laenge = ende - n - 1;
  if (laenge % 4 != 0) return false;
  auto r = QByteArray::fromBase64Encoding(QByteArray::fromRawData(nachricht.constData() + n + 1, laenge),
                                          QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (r.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return false;
  daten = std::move(r.decoded);
  return true;
}
