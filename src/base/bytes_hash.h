#pragma once
// Byte/text conversions of the 8-bit transfer, hexadecimal, and digests.
#include <QByteArray>
#include <QString>

// One byte per character (its low 8 bits), and back (U+0000..U+00FF).
QByteArray Text_Bytes(const QString& text);
QString Bytes_Text(const QByteArray& bytes);
// Two upper-case hexadecimal digits per byte.
QString Bytes_Hex(const QByteArray& bytes);
QString Text_Hex(const QString& text);

// Digest by algorithm name "SHA" + bit length; only "SHA256" exists. Other
// names raise EQZFehler. Digests are raw bytes (32 for SHA-256).
QByteArray Hash_Bytes(const QString& algorithmus, const QByteArray& bytes);
// The digest of the text's bytes, as a text of one character per byte.
QString Hash_Text(const QString& algorithmus, const QString& text);
// The digest of a file's whole content, read in chunks. Raises EQZFehler when
// the file cannot be read.
QByteArray Hash_Datei(const QString& algorithmus, const QString& pfad);
