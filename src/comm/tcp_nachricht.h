#pragma once
// The session message format: separator bytes, answer forms, compressed
// argument lists, and the cutting of the received byte stream into
// messages. Lists follow the list rule (base/text_utils.h ListeAufteilen):
// the last character of a list is its separator.
#include <QByteArray>
#include <QString>
#include <QStringList>

inline constexpr char16_t kTcpEnde = 0x01;      // ends every message; never inside one
inline constexpr char16_t kTcpFeld = 0x02;      // separates and ends top-level fields
inline constexpr char16_t kTcpItem = 0x03;      // separates and ends items of argument and answer lists
inline constexpr char16_t kTcpInfo = 0x04;      // ends each line of the device-information list
inline constexpr char16_t kTcpAenderung = 0x05; // separates the parts of an object change

// Answer forms (the text between "FUNK\x02" + name + "\x02" and the final "\x02").
inline constexpr char kAntwortOK[] = "OK";
inline constexpr char kAntwortFehler[] = "!FEHLER!";
inline constexpr char kAntwortFehlerDoppelpunkt[] = "FEHLER:";
inline constexpr char kAntwortKeinErgebnis[] = "!FEHLER_NO_RESULT!";
inline constexpr char kAntwortLeer[] = "<LEER>";
// Internal: send nothing, read the next server message instead.
inline constexpr char kAntwortLeseErneut[] = "\x01*READ_TCP_AGAIN*\x01";

// "!FEHLER!\x03" + text.
QString QZTcp_FehlerAntwort(const QString& text);
// "FUNK\x02" + name + "\x02" + answer + "\x02".
QString QZTcp_FunkAntwort(const QString& name, const QString& antwort);

// Marks a compressed argument list: the rest is Base64 of KomprimiereText.
inline constexpr char kQZComp[] = "*QZCOMP*";
// "*QZCOMP*" + Base64 of the compressed text.
QString QZTcp_Komprimieren(const QString& text);
// The argument text as given, or decompressed when it starts with "*QZCOMP*"
// (decompressed size capped, see compression.h). Raises EQZFehler for bad
// Base64, a damaged stream or an oversized result.
QString QZTcp_Entpacken(const QString& argumente);

// Outside data reaches a log line, crash report or error answer with at
// most this many characters, then its total length.
inline constexpr qsizetype kDumpMax = 64 * 1024;

// Control characters (below 0x20) as "$NN$", for error reports and logs. At
// most `max` characters come out; a longer dump ends " ...(" + the length of
// the text + " Zeichen)".
QString QZTcp_Dump(QStringView text, qsizetype max = kDumpMax);

// Cuts received bytes into messages at the message end. Bytes after the last
// message end wait for the next read. A message that grows beyond the limit
// without its end makes Anhaengen fail (the stream is not what we speak).
class CQZTcpEmpfang {
 public:
  explicit CQZTcpEmpfang(qsizetype grenze = qsizetype(256) * 1024 * 1024) : grenze_(grenze) {}

  // Adds bytes; false when the pending message exceeds the limit.
  bool Anhaengen(const QByteArray& bytes);
  bool Anhaengen(const char* daten, qsizetype laenge);
  // The next complete message (without its end) as text; false when none.
  bool Naechste(QString& nachricht);
  // Bytes received but not yet returned.
  qsizetype Offen() const { return puffer_.size() - pos_; }
  void Leeren();

 private:
  QByteArray puffer_;
  qsizetype pos_ = 0;
  qsizetype gesucht_ = 0;  // bytes from pos_ already known to hold no end
  qsizetype grenze_;
};
