#pragma once
// TLS options of a connection and the facts of an established TLS session.
#include <QDateTime>
#include <QString>
#include <QStringList>

struct RNetTlsOptions {
  // Server name: sent as SNI when it is a name (not an address) and, without
  // pins, checked against the certificate (name or IP address).
  QString host;
  // SHA-256 fingerprints of the accepted leaf certificates, hex; colons,
  // blanks and case are ignored. With pins the chain is not checked.
  QStringList pins;
  // Extra PEM trust anchors besides the system store (used without pins);
  // empty: the system store only.
  QString ca_datei;
};

struct RNetTlsInfo {
  QString protocol;             // "TLSv1.2", "TLSv1.3"
  QString cipher;               // cipher name ("TLS_AES_256_GCM_SHA384")
  QString cipher_beschreibung;  // the library's one-line description
  QString session_id;           // upper-case hex, empty when the session has none
  QString serial;               // certificate serial, upper-case hex
  QString subject;              // one line, "/CN=localhost" form
  QString issuer;               // one line, same form
  QDateTime gueltig_ab;         // UTC
  QDateTime gueltig_bis;        // UTC
  QString fingerprint;          // SHA-256 of the DER form, upper-case hex with colons ("AB:CD:...")
  QString pin;                  // the same digest, lower-case hex without colons
};

// "ab:CD 12" -> "abcd12"; empty when the text is not 64 hex digits after that.
QString NetPinNormalisieren(const QString& pin);
