#pragma once
// AES-256 encryption of texts under a key text, on the system's OpenSSL 3.
//
// Key: the key's bytes cut or zero-filled to 32 bytes; initialisation vector:
// 16 zero bytes. Encryption is deterministic, so a stored value encrypts to
// itself again. Decryption checks the library's verdict: a wrong key, a bad
// padding or a length that is no multiple of the block size is an error,
// never a half-decrypted result.
#include <QByteArray>
#include <QString>

struct evp_cipher_st;

// Checks once per process that the linked library is OpenSSL 3 and offers
// the ciphers. On failure: reported through QZFehlerbehandlung
// ("OpenSSL-Init-Fehler") and the caller abandoned with EQZAbort; the next
// call checks again.
void _QZOpenSSL_Init();

// "aes-256-cbc" or "aes-256-ecb"; other names raise
// "CipherArt '<name>' unzulässig".
const evp_cipher_st* QZOpenSSL_Cipher(const QString& name);

// One encryption or decryption. Decryption raises
// "Ver-/Entschlüsselung fehlgeschlagen" when the library refuses the data;
// empty data gives empty bytes in both directions.
QByteArray QZOpenSSL_Encrypt(const QString& cipher, const QByteArray& daten, const QByteArray& key);
QByteArray QZOpenSSL_Decrypt(const QString& cipher, const QByteArray& daten, const QByteArray& key);

QByteArray QZCrypt_Bytes(bool encrypt, const QString& cipher, const QByteArray& daten,
                         const QByteArray& key);
// The same on texts: one byte per character (low 8 bits) in, one character
// U+0000..U+00FF per byte out.
QString QZCrypt_Text(bool encrypt, const QString& cipher, const QString& daten, const QString& key);

QString QZAES_Verschluesseln(const QString& text, const QString& key);
QString QZAES_Entschluesseln(const QString& text, const QString& key);

// A password as it stands in a settings file: the plain password and the form
// that belongs in the file (encrypted, Base64 when base64 is set). A value that
// is not a stored form (not Base64, or not decryptable under the key) counts as
// typed in plain. The caller writes `Gespeichert` back when it is not empty and
// differs from what the file holds.
struct RQZPasswort {
  QString Klartext;
  QString Gespeichert;
};
RQZPasswort QZAES_PasswortLesen(const QString& key, const QString& gespeichert, bool base64);
