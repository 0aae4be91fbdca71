#pragma once
// Base64 in the standard alphabet with "=" padding, in one line.
//
// Decoding is strict: anything but whole groups of four alphabet characters
// (padding only at the end) is refused, so that a damaged transfer never
// turns into silently shortened data.
#include <QByteArray>
#include <QString>

QString QZBase64_EncodeBytes(const QByteArray& bytes);
// Base64 of the text's bytes (low 8 bits of each character).
QString QZBase64_Encode(const QString& text);

// The decoded bytes. Raises EQZFehler "Übergabe ist kein Base64-Code" for
// input that is not Base64; empty input gives empty bytes.
QByteArray QZBase64_DecodeBytes(const QString& text);
// The decoded bytes as a text, one character U+0000..U+00FF per byte.
QString QZBase64_Decode(const QString& text);

// QZBase64_Encode when encode is true, else QZBase64_Decode.
QString QZBase64_Umwandeln(bool encode, const QString& text);
