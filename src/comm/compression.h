#pragma once
// Text compression shared by the frames and the compressed command
// arguments: Windows-1252 bytes (as the server expects), zlib stream at the
// default level, one character per output byte.
#include <QByteArray>
#include <QString>

// Upper bound of a decompressed text. The server's compressed texts are far
// smaller; anything that inflates beyond this is refused as damaged rather
// than allowed to exhaust memory.
inline constexpr qsizetype kQZDekomprimierGrenze = qsizetype(64) * 1024 * 1024;

// Windows-1252 bytes of a text: U+0000..U+00FF map to their own code (the
// euro travels as U+0080 and the line mark U+008A stays 0x8A), the
// characters of the code page above U+00FF to theirs, anything else to "?".
QByteArray QZText_Windows1252(const QString& text);

// The text of Windows-1252 bytes: 0x80..0x9F become the code page's
// characters ("€", "–", ...; an unused byte stays U+0080..U+009F), every
// other byte its own code.
QString QZText_AusWindows1252(const QByteArray& bytes);
// Characters of the text that Windows-1252 cannot carry (they travel as "?").
qsizetype QZText_NichtWindows1252(const QString& text);

// zlib stream of the text's Windows-1252 bytes, one character per byte.
QString KomprimiereText(const QString& text);

// Inflates the low bytes of the text's characters; one character per output
// byte, no code-page conversion. Raises EQZFehler for a damaged or truncated
// stream and for output beyond `grenze` bytes.
QString DekomprimiereText(const QString& text, qsizetype grenze = kQZDekomprimierGrenze);

// The same on bytes.
QByteArray QZKomprimiereBytes(const QByteArray& bytes);
QByteArray QZDekomprimiereBytes(const QByteArray& bytes, qsizetype grenze = kQZDekomprimierGrenze);
