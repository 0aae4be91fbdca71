#pragma once
// The receiving side of the session connection without I/O: bytes cut into
// messages at the message end, and the bulk message of a download decoded
// straight from its bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CTCP_vindra_Empfang {
 public:
  // A message that grows beyond this without its end is not our protocol.
  static constexpr qsizetype kNachrichtMax = qsizetype(256) * 1024 * 1024;
  // From this size on a message is handed over and converted without whole
  // copies, and the buffer it grew is given back.
  static constexpr qsizetype kGrossAb = qsizetype(1) * 1024 * 1024;

  // Adds received bytes; false when the pending message exceeds the limit.
  bool Anhaengen(const QByteArray& daten);
  // The next whole message without its end; bytes after it wait.
  bool Naechste(QByteArray& nachricht);
  void Leeren();
  qsizetype Offen() const { return puffer_.size() - pos_; }

 private:
  QByteArray puffer_;
  qsizetype pos_ = 0;      // start of the next message
  qsizetype gesucht_ = 0;  // bytes from pos_ known to hold no end
};

// The message as text (one character per byte); `roh` is emptied. A big
// message is converted from the back in pieces that are given back as they
// are done, so the peak is the text, not text and bytes.
QString QZTcp_TextVerbrauchend(QByteArray& roh);

// ListeAufteilen for a text that is not needed afterwards (it is emptied):
// the largest item is the text itself, cut in place, so a list of hundreds
// of megabytes is not held twice.
QStringList ListeAufteilenVerbrauchend(QString& text);

// A "FILESEND_DATEN" list (its separator is its last byte): item 1 decoded
// from Base64 into `daten`. False when the message is no such list or item 1
// is not whole Base64 groups; the caller then reads it the general way
// (ListeAufteilen, QZBase64_DecodeBytes), which reports the fault.
bool QZTcp_FilesendDaten(const QByteArray& nachricht, QByteArray& daten);
