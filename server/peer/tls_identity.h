#pragma once
// The server's certificate and key: made on first run (self-signed, EC
// P-256), kept in a state folder, or loaded from PEM files. The fingerprint
// is the SHA-256 of the certificate's DER form in lower-case hex without
// colons, the form the client's "CertPins" takes.
#include <memory>
#include <optional>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace vsrv {

class CTlsIdentity {
 public:
  // A fresh self-signed certificate for "localhost" and 127.0.0.1.
  static CTlsIdentity Generate();
  static std::optional<CTlsIdentity> FromPem(const std::string& cert_pem,
                                             const std::string& key_pem, std::string* error);
  static std::optional<CTlsIdentity> LoadFiles(const std::string& cert_path,
                                               const std::string& key_path, std::string* error);
  // "server.crt" and "server.key" in `dir`; made and saved (key readable by
  // the owner only) when they are not there yet.
  static std::optional<CTlsIdentity> LoadOrCreate(const std::string& dir, std::string* error);
  // $XDG_STATE_HOME/vindra-server, or ~/.local/state/vindra-server.
  static std::string DefaultStateDir();

  bool SaveFiles(const std::string& cert_path, const std::string& key_path,
                 std::string* error) const;

  std::string CertPem() const;
  std::string KeyPem() const;
  std::string Fingerprint() const;
  X509* Cert() const { return cert_.get(); }
  EVP_PKEY* Key() const { return key_.get(); }

 private:
  CTlsIdentity(std::shared_ptr<X509> cert, std::shared_ptr<EVP_PKEY> key);
  std::shared_ptr<X509> cert_;
  std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace vsrv
