/*
 * Encrypts and decrypts bytes and texts with AES-256 in CBC or ECB mode through OpenSSL. Every
 * operation runs through Ausfuehren. It first makes sure _QZOpenSSL_Init has succeeded, then
 * resolves the cipher name, sizes the key and runs one init, update and final sequence. The text
 * helpers turn texts into bytes and back around QZCrypt_Bytes, and QZAES_PasswortLesen turns
 * either a stored or a typed password into both forms.
 */
#include "comm/crypt.h"

#include "base/bytes_hash.h"
#include "base/error.h"
#include "base/texts.h"
#include "comm/base64.h"
#include "diag/debug.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// Set only after a fully successful start. A failed start leaves it false, so the next call checks
// and reports again.
std::atomic<bool> g_gestartet{false};
std::mutex g_start_lock;

struct CtxFrei {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

[[noreturn]] void Fehlgeschlagen() {
  ERR_clear_error();
  throw EQZFehler(QStringLiteral("Ver-/Entschlüsselung fehlgeschlagen"));
}

QByteArray Schluessel(const EVP_CIPHER* cipher, const QByteArray& key) {
  // Cuts or zero-pads the key to the cipher's key length: for AES-256 a 5-byte key gets 27 zero
  // bytes.
  QByteArray k = key.left(EVP_CIPHER_get_key_length(cipher));
  k.append(QByteArray(EVP_CIPHER_get_key_length(cipher) - k.size(), '\0'));
  return k;
}

QByteArray Ausfuehren(bool encrypt, const QString& name, const QByteArray& daten,
                      const QByteArray& key) {
  _QZOpenSSL_Init();
  const EVP_CIPHER* cipher = QZOpenSSL_Cipher(name);
  // Empty input decrypts to empty without calling OpenSSL, while encrypting empty input still
  // produces one padded block.
  if (!encrypt && daten.isEmpty()) return {};
  const QByteArray k = Schluessel(cipher, key);
  // The IV is all zero bytes of the cipher's IV length. ECB has length 0, so null is passed for
  // it.
  const QByteArray iv(EVP_CIPHER_get_iv_length(cipher), '\0');

  std::unique_ptr<EVP_CIPHER_CTX, CtxFrei> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) Fehlgeschlagen();
  const auto* kp = reinterpret_cast<const unsigned char*>(k.constData());
  const auto* ivp = iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, kp, ivp, encrypt ? 1 : 0) != 1) Fehlgeschlagen();

  const int block = EVP_CIPHER_get_block_size(cipher);
  // OpenSSL takes lengths as int, and the output can be up to a block longer than the input, so
  // input that could overflow int is refused.
  if (daten.size() > std::numeric_limits<int>::max() - 2 * block) Fehlgeschlagen();
  // Leaves room for the input plus one block, the most that padding adds.
  QByteArray out(daten.size() + block, Qt::Uninitialized);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int n1 = 0, n2 = 0;
  if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(daten.constData()),
                       int(daten.size())) != 1)
    Fehlgeschlagen();
  if (EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) Fehlgeschlagen();
  // n1 + n2 is the length that update and final wrote together.
  out.truncate(n1 + n2);
  return out;
}

}  // namespace

void _QZOpenSSL_Init() {
  // Double-checked start: this acquire load pairs with the release store at the end, and the
  // second load under the lock lets only one thread run the checks.
  if (g_gestartet.load(std::memory_order_acquire)) return;
  std::lock_guard g(g_start_lock);
  if (g_gestartet.load(std::memory_order_relaxed)) return;

  QStringList fehlt;
  if (OpenSSL_version_num() < 0x30000000L)
    fehlt << QStringLiteral("libcrypto (Version %1, 3.0 nötig)")
                 .arg(QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)));
  else if (OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1)
    fehlt << QStringLiteral("OPENSSL_init_crypto");
  // Each cipher is fetched only to check that it is available, then freed at once. The loop stops
  // as soon as a problem has been recorded.
  for (const char* name : {"AES-256-CBC", "AES-256-ECB"}) {
    if (!fehlt.isEmpty()) break;
    EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, name, nullptr);
    if (!c) fehlt << QString::fromLatin1(name);
    EVP_CIPHER_free(c);
  }
  if (!fehlt.isEmpty()) {
    ERR_clear_error();
    // The problem is reported first, and then EQZAbort is thrown rather than EQZFehler.
    QZFehlerbehandlung(QStringLiteral("_QZOpenSSL_Init"), QStringLiteral("OpenSSL-Init-Fehler"),
                       "Fehler beim Laden der notwendigen Komponenten" + QString(QChar(kZeilenMarke)) +
                           fehlt.join(QLatin1Char(',')));
    throw EQZAbort();
  }
  g_gestartet.store(true, std::memory_order_release);
}

const evp_cipher_st* QZOpenSSL_Cipher(const QString& name) {
  // Only these two exact lowercase names are accepted; any other name raises EQZFehler.
  if (name == QLatin1String("aes-256-cbc")) return EVP_aes_256_cbc();
  if (name == QLatin1String("aes-256-ecb")) return EVP_aes_256_ecb();
  throw EQZFehler("CipherArt " + QStringLiteral("'") + name + "'" + " unzulässig");
}

QByteArray QZOpenSSL_Encrypt(const QString& cipher, const QByteArray& daten, const QByteArray& key) {
  return Ausfuehren(true, cipher, daten, key);
}

QByteArray QZOpenSSL_Decrypt(const QString& cipher, const QByteArray& daten, const QByteArray& key) {
  return Ausfuehren(false, cipher, daten, key);
}

QByteArray QZCrypt_Bytes(bool encrypt, const QString& cipher, const QByteArray& daten,
                         const QByteArray& key) {
  // Failures raise inside; an empty result of a successful decryption is the
  // encrypted empty text and stays empty.
  return encrypt ? QZOpenSSL_Encrypt(cipher, daten, key) : QZOpenSSL_Decrypt(cipher, daten, key);
}

QString QZCrypt_Text(bool encrypt, const QString& cipher, const QString& daten, const QString& key) {
  return Bytes_Text(QZCrypt_Bytes(encrypt, cipher, Text_Bytes(daten), Text_Bytes(key)));
}

QString QZAES_Verschluesseln(const QString& text, const QString& key) {
  return QZCrypt_Text(true, QStringLiteral("aes-256-cbc"), text, key);
}

QString QZAES_Entschluesseln(const QString& text, const QString& key) {
  return QZCrypt_Text(false, QStringLiteral("aes-256-cbc"), text, key);
}

RQZPasswort QZAES_PasswortLesen(const QString& key, const QString& gespeichert, bool base64) {
  RQZPasswort p;
  p.Klartext = gespeichert;
  try {
    // Any EQZFehler while decoding or decrypting, such as text that is not Base64 or fails the
    // padding check, leaves Klartext as the given text, which is then taken as typed in plain.
    const QString c = base64 ? QZBase64_Decode(gespeichert) : gespeichert;
    p.Klartext = QZAES_Entschluesseln(c, key);
  } catch (const EQZFehler&) {
    // Not a stored form: it was typed in plain.
  }
  // The stored form is recomputed in every case, so a typed password also comes back ready to
  // store.
  const QString verschluesselt = QZAES_Verschluesseln(p.Klartext, key);
  p.Gespeichert = base64 ? QZBase64_Encode(verschluesselt) : verschluesselt;
  return p;
}
