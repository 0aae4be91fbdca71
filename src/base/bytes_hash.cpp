/*
 * Converts between QString and QByteArray at one byte per character, writes hexadecimal, and
 * computes SHA-256 digests through OpenSSL's EVP interface. A buffer is digested in one call, and
 * a file is read in 64 KiB blocks. Each digest function checks the algorithm name through HashArt
 * before any work, and every OpenSSL or read failure raises EQZFehler.
 */
#include "base/bytes_hash.h"

#include "base/error.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

QByteArray Text_Bytes(const QString& text) {
  QByteArray bytes(text.size(), Qt::Uninitialized);
  // Only the low 8 bits survive: U+0141 becomes byte 0x41, so only U+0000..U+00FF round-trip
  // through Bytes_Text.
  for (qsizetype i = 0; i < text.size(); ++i) bytes[i] = char(text[i].unicode() & 0xFF);
  return bytes;
}

QString Bytes_Text(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

QString Bytes_Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QString Text_Hex(const QString& text) { return Bytes_Hex(Text_Bytes(text)); }

namespace {

// The digest for an algorithm name; raises for every name but "SHA256".
const EVP_MD* HashArt(const QString& algorithmus) {
  if (!algorithmus.startsWith(QLatin1String("SHA")))
    throw EQZFehler("Hash-Art " + QStringLiteral("'") + algorithmus + "'" + " nicht definiert!");
  bool ok = false;
  int bits = algorithmus.sliced(3).toInt(&ok);
  // An unreadable suffix counts as 0, so "SHAxyz" is reported as 'SHA0', while "SHA1" is reported
  // as 'SHA1'.
  if (!ok) bits = 0;
  if (bits != 256)
    throw EQZFehler("Hash-Art " + QStringLiteral("'") + "SHA" + QString::number(bits) + "'" +
                    " nicht definiert!");
  return EVP_sha256();
}

// Frees the context when a failing step throws out of Hash_Datei.
struct MdCtxFrei {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

[[noreturn]] void OpenSslFehler(const char* schritt) {
  throw EQZFehler(QStringLiteral("Hash-Berechnung fehlgeschlagen (") + QLatin1String(schritt) +
                  ")");
}

}  // namespace

QByteArray Hash_Bytes(const QString& algorithmus, const QByteArray& bytes) {
  const EVP_MD* md = HashArt(algorithmus);
  QByteArray digest(EVP_MD_get_size(md), Qt::Uninitialized);
  unsigned int laenge = 0;
  if (EVP_Digest(bytes.constData(), size_t(bytes.size()),
                 reinterpret_cast<unsigned char*>(digest.data()), &laenge, md, nullptr) != 1)
    OpenSslFehler("EVP_Digest");
  // The buffer is sized by the digest's nominal length and trimmed to the length OpenSSL reports.
  digest.resize(laenge);
  return digest;
}

QString Hash_Text(const QString& algorithmus, const QString& text) {
  // Each digest byte becomes one character, so Text_Bytes on the result gives the raw digest back.
  return Bytes_Text(Hash_Bytes(algorithmus, Text_Bytes(text)));
}

QByteArray Hash_Datei(const QString& algorithmus, const QString& pfad) {
  const EVP_MD* md = HashArt(algorithmus);
  QFile datei(pfad);
  if (!datei.open(QIODevice::ReadOnly))
    throw EQZFehler("Datei " + QStringLiteral("'") + pfad + "'" + " kann nicht gelesen werden: " +
                    datei.errorString());
  std::unique_ptr<EVP_MD_CTX, MdCtxFrei> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) OpenSslFehler("EVP_DigestInit_ex");
  QByteArray block(64 * 1024, Qt::Uninitialized);
  for (;;) {
    const qint64 n = datei.read(block.data(), block.size());
    if (n < 0)
      throw EQZFehler("Datei " + QStringLiteral("'") + pfad + "'" +
                      " kann nicht gelesen werden: " + datei.errorString());
    // read returns 0 at the end of the file and a negative count on error.
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), block.constData(), size_t(n)) != 1)
      OpenSslFehler("EVP_DigestUpdate");
  }
  QByteArray digest(EVP_MD_get_size(md), Qt::Uninitialized);
  unsigned int laenge = 0;
  if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &laenge) != 1)
    OpenSslFehler("EVP_DigestFinal_ex");
  digest.resize(laenge);
  return digest;
}
