/*
 * Verifies an update program against a detached Ed25519 signature using OpenSSL.
 * QZUpdate_SignaturPruefen validates the Base64 key, checks that both files exist, reads them with
 * size caps and hands the bytes to QZUpdate_Ed25519Gueltig. Every refusal comes back as a German
 * text with the same prefix, and success comes back as "OK".
 */
#include "services/update_signatur.h"

#include "services/ini_settings.h"
#include "services/installation.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <memory>

namespace {

// More than any program file of ours; a larger file is refused unread.
constexpr qint64 kMaxGroesse = qint64(1) << 30;

// Returns an empty string on success and an error text otherwise; the length is checked before
// readAll, so an oversized file is never loaded.
QString Lesen(const QString& pfad, qint64 max, QByteArray& inhalt) {
  QFile f(pfad);
  if (!f.open(QIODevice::ReadOnly)) return "Datei " + pfad + " nicht lesbar: " + f.errorString();
  if (f.size() > max) return "Datei " + pfad + " ist zu groß";
  inhalt = f.readAll();
  return QString();
}

}  // namespace

QString QZUpdate_Schluessel() {
  // The key is read only from the central settings file of the installation.
  return IniFileRead(QString::fromLatin1(kInstallationDatei), QString::fromLatin1(kInstallationSektion),
                     QString::fromLatin1(kQZUpdate_Schluessel), QString(), kIniModusZentral);
}

bool QZUpdate_Ed25519Gueltig(const QByteArray& daten, const QByteArray& signatur, const QByteArray& schluessel) {
  // Lengths must match exactly (64-byte signature, 32-byte raw key); anything else is false
  // without calling OpenSSL.
  if (signatur.size() != 64 || schluessel.size() != 32) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(schluessel.constData()), 32),
      EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // No digest is given because Ed25519 hashes internally in one pass, so EVP_DigestVerify takes
  // the whole data at once; any OpenSSL failure reads as invalid.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signatur.constData()),
                          size_t(signatur.size()), reinterpret_cast<const unsigned char*>(daten.constData()),
                          size_t(daten.size())) == 1;
}

QString QZUpdate_SignaturPruefen(const QString& datei, const QString& schluessel_b64) {
  const QString kopf = QStringLiteral("Update abgelehnt: ");
  if (schluessel_b64.trimmed().isEmpty())
    return kopf + "Für diese Installation ist kein Update-Schlüssel (" + kQZUpdate_Schluessel +
           ") eingerichtet.";
  // Aborting on decoding errors rejects stray characters instead of skipping them; 32 bytes are 44
  // Base64 characters ending in one "=".
  const auto dekodiert = QByteArray::fromBase64Encoding(schluessel_b64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
  if (!dekodiert || dekodiert.decoded.size() != 32)
    return kopf + "Der Update-Schlüssel (" + kQZUpdate_Schluessel + ") ist kein Ed25519-Schlüssel.";
  if (!QFileInfo(datei).isFile()) return kopf + "Die Datei " + datei + " ist nicht vorhanden.";
  const QString sig_datei = datei + QLatin1String(kQZUpdate_SignaturEndung);
  if (!QFileInfo(sig_datei).isFile()) return kopf + "Die Signatur " + sig_datei + " fehlt.";
  QByteArray daten, signatur;
  if (QString f = Lesen(datei, kMaxGroesse, daten); !f.isEmpty()) return kopf + f;
  // The 1024-byte cap only bounds the read; any size other than 64 is rejected by the signature
  // check.
  if (QString f = Lesen(sig_datei, 1024, signatur); !f.isEmpty()) return kopf + f;
  if (!QZUpdate_Ed25519Gueltig(daten, signatur, dekodiert.decoded))
    return kopf + "Die Signatur von " + datei + " ist ungültig.";
  return QStringLiteral("OK");
}
