#pragma once
// The signature check of an update: a program file the server placed in the
// home directory is started only when it carries a valid Ed25519 signature
// made with the key whose public half is the installation's "UpdateKey".
//
// The signature is the raw 64-byte Ed25519 signature over the whole file, in
// a file of the same name with ".sig" appended ("vindra_update.sig" beside
// "vindra_update"). The key is the raw 32-byte public key in Base64, read
// from the central file "vindra.ini" of the program folder only: the session
// can write into the home directory, so a key there could be the server's own.
//   openssl genpkey -algorithm ed25519 -out update.pem
//   openssl pkey -in update.pem -pubout -outform DER | tail -c 32 | base64
//   openssl pkeyutl -sign -rawin -inkey update.pem -in vindra_update -out vindra_update.sig
#include <QByteArray>
#include <QString>

inline constexpr char kQZUpdate_SignaturEndung[] = ".sig";
inline constexpr char kQZUpdate_Schluessel[] = "UpdateKey";

// The public key of the installation (Base64 text; empty: updates refused).
QString QZUpdate_Schluessel();

// Checks `datei` against its signature file with the given key (Base64 of
// the 32 key bytes). "OK", or a German text saying why not.
QString QZUpdate_SignaturPruefen(const QString& datei, const QString& schluessel_b64);

// The same for bytes already read (the signature check itself).
bool QZUpdate_Ed25519Gueltig(const QByteArray& daten, const QByteArray& signatur, const QByteArray& schluessel);
