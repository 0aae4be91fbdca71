/*
 * Creates, loads, saves and fingerprints the server's certificate and key, holding both as
 * shared_ptrs that carry the matching OpenSSL free function. Generate builds a self-signed
 * certificate in memory, and FromPem parses PEM text and checks that key and certificate belong
 * together. LoadFiles reads two files into FromPem, and LoadOrCreate loads from a folder when
 * either file is there, else generates and saves. SaveFiles writes each file through a temporary
 * and a rename, and Fingerprint hashes the certificate's DER form with Sha256Hex.
 */
#include "peer/tls_identity.h"

#include "peer/transforms.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vsrv {

namespace {

// Takes the oldest queued OpenSSL error and clears the rest so later messages do not carry stale
// entries; with an empty queue only `what` is returned.
std::string SslError(const std::string& what) {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return what;
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return what + ": " + buf;
}

// Binary mode keeps the bytes unchanged; errno is whatever the failed open left.
std::optional<std::string> ReadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies of CTlsIdentity share one certificate and key, freed once when the last copy goes.
std::shared_ptr<X509> OwnCert(X509* c) { return {c, &X509_free}; }
std::shared_ptr<EVP_PKEY> OwnKey(EVP_PKEY* k) { return {k, &EVP_PKEY_free}; }

// Writes obj through the given PEM writer into a memory BIO and copies that buffer out; an empty
// string means the BIO could not be made or the write failed.
std::string ToPem(int (*write)(BIO*, const void*), const void* obj) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  if (!bio || write(bio.get(), obj) != 1) return {};
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

}  // namespace

CTlsIdentity::CTlsIdentity(std::shared_ptr<X509> cert, std::shared_ptr<EVP_PKEY> key)
    : cert_(std::move(cert)), key_(std::move(key)) {}

CTlsIdentity CTlsIdentity::Generate() {
  // A null key or certificate throws with the queued OpenSSL error instead of returning one.
  auto key = OwnKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  auto cert = OwnCert(X509_new());
  if (!key || !cert) throw std::runtime_error(SslError("key generation failed"));
  X509* c = cert.get();
  // The zero-based value 2 means X.509 v3, which the extensions added below require.
  X509_set_version(c, 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the DER integer positive; setting bit 4 makes the first byte at
  // least 0x10, so the hex form has 16 digits, e.g. a first byte 0x03 becomes 0x13.
  serial[0] &= 0x7F;  // positive
  serial[0] |= 0x10;  // and 16 hex digits long
  std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_bin2bn(serial, sizeof serial, nullptr),
                                                 &BN_free);
  BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(c));
  // Valid from one hour before now, for ten 365-day years.
  X509_gmtime_adj(X509_getm_notBefore(c), -60 * 60);
  X509_gmtime_adj(X509_getm_notAfter(c), 10L * 365 * 24 * 60 * 60);
  X509_set_pubkey(c, key.get());
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("vindra reference server"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Issuer and subject are the same name, matching the self-signature below.
  X509_set_issuer_name(c, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject in the extension context, so extensions that refer
  // to the issuer resolve to itself.
  X509V3_set_ctx(&ctx, c, c, nullptr, nullptr, 0);
  for (const char* ext : {"subjectAltName=DNS:localhost,IP:127.0.0.1", "basicConstraints=CA:FALSE",
                          "keyUsage=digitalSignature", "extendedKeyUsage=serverAuth"}) {
    // Split at the first '=', e.g. "keyUsage" and "digitalSignature"; the subjectAltName value
    // keeps its own ',' and ':' intact.
    const std::string e(ext);
    const auto eq = e.find('=');
    X509_EXTENSION* x = X509V3_EXT_conf(nullptr, &ctx, e.substr(0, eq).c_str(),
                                        e.substr(eq + 1).c_str());
    if (x == nullptr) throw std::runtime_error(SslError("certificate extension failed"));
    // X509_add_ext stores a copy, so the local extension is freed right after.
    X509_add_ext(c, x, -1);
    X509_EXTENSION_free(x);
  }
  // Signed with its own key using SHA-256; failure throws.
  if (X509_sign(c, key.get(), EVP_sha256()) == 0)
    throw std::runtime_error(SslError("certificate signing failed"));
  return CTlsIdentity(std::move(cert), std::move(key));
}

std::optional<CTlsIdentity> CTlsIdentity::FromPem(const std::string& cert_pem,
                                                  const std::string& key_pem,
                                                  std::string* error) {
  std::unique_ptr<BIO, decltype(&BIO_free)> cb(
      BIO_new_mem_buf(cert_pem.data(), static_cast<int>(cert_pem.size())), &BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> kb(
      BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size())), &BIO_free);
  // Only the first certificate in cert_pem is read.
  auto cert = OwnCert(PEM_read_bio_X509(cb.get(), nullptr, nullptr, nullptr));
  if (!cert) {
    *error = SslError("no certificate in PEM");
    return std::nullopt;
  }
  auto key = OwnKey(PEM_read_bio_PrivateKey(kb.get(), nullptr, nullptr, nullptr));
  if (!key) {
    *error = SslError("no private key in PEM");
    return std::nullopt;
  }
  // Refuses a key whose public half differs from the certificate's.
  if (X509_check_private_key(cert.get(), key.get()) != 1) {
    *error = SslError("the key does not belong to the certificate");
    return std::nullopt;
  }
  return CTlsIdentity(std::move(cert), std::move(key));
}

std::optional<CTlsIdentity> CTlsIdentity::LoadFiles(const std::string& cert_path,
                                                    const std::string& key_path,
                                                    std::string* error) {
  // The certificate is read first, so an unreadable certificate stops before the key file is
  // opened.
  const auto cert = ReadFile(cert_path, error);
  if (!cert) return std::nullopt;
  const auto key = ReadFile(key_path, error);
  if (!key) return std::nullopt;
  return FromPem(*cert, *key, error);
}

std::optional<CTlsIdentity> CTlsIdentity::LoadOrCreate(const std::string& dir, std::string* error) {
  namespace fs = std::filesystem;
  const std::string cert = (fs::path(dir) / "server.crt").string();
  const std::string key = (fs::path(dir) / "server.key").string();
  std::error_code ec;
  // Either file being present means loading both, so a lone file gives a read error instead of
  // being overwritten by a fresh identity.
  if (fs::exists(cert, ec) || fs::exists(key, ec)) return LoadFiles(cert, key, error);
  fs::create_directories(dir, ec);
  if (ec) {
    *error = "cannot create " + dir + ": " + ec.message();
    return std::nullopt;
  }
  // Generate throws rather than filling `error`; LoadOrCreate passes that exception on.
  CTlsIdentity id = Generate();
  if (!id.SaveFiles(cert, key, error)) return std::nullopt;
  return id;
}

std::string CTlsIdentity::DefaultStateDir() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // XDG_STATE_HOME counts only when it is absolute; otherwise HOME is used, and without HOME the
  // current folder, giving "./.local/state/vindra-server".
  if (state != nullptr && state[0] == '/') return std::string(state) + "/vindra-server";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.local/state/vindra-server";
}

bool CTlsIdentity::SaveFiles(const std::string& cert_path, const std::string& key_path,
                             std::string* error) const {
  // Writes into path + ".tmp", sets its mode, closes it and renames it over path, so path holds
  // either the old contents or the complete new ones; on any failure the temporary is removed.
  auto write = [&](const std::string& path, const std::string& text, mode_t mode) {
    const std::string tmp = path + ".tmp";
    const mode_t old = umask(0);
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    umask(old);
    if (f == nullptr) {
      *error = "cannot write " + tmp + ": " + std::strerror(errno);
      return false;
    }
    // umask 0 at creation and this chmod give the file exactly `mode` before any bytes are
    // written.
    chmod(tmp.c_str(), mode);
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      std::remove(tmp.c_str());
      return false;
    }
    return true;
  };
  // The key is written first; when that fails the certificate is not written.
  return write(key_path, KeyPem(), 0600) && write(cert_path, CertPem(), 0644);
}

std::string CTlsIdentity::CertPem() const {
  // const_cast because the PEM writers take non-const pointers while ToPem passes a const void
  // pointer.
  return ToPem([](BIO* b, const void* o) { return PEM_write_bio_X509(b, static_cast<X509*>(const_cast<void*>(o))); },
               cert_.get());
}

std::string CTlsIdentity::KeyPem() const {
  return ToPem(
      [](BIO* b, const void* o) {
        // No cipher is given, so the key PEM is unencrypted, which is why SaveFiles gives it mode
        // 0600.
        return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(const_cast<void*>(o)), nullptr,
                                        nullptr, 0, nullptr, nullptr);
      },
      key_.get());
}

std::string CTlsIdentity::Fingerprint() const {
  unsigned char* der = nullptr;
  // With *der null, i2d_X509 allocates the buffer, freed below with OPENSSL_free; a failed
  // encoding gives an empty fingerprint.
  const int n = i2d_X509(cert_.get(), &der);
  if (n <= 0) return {};
  std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
  OPENSSL_free(der);
  return Sha256Hex(bytes);
}

}  // namespace vsrv
