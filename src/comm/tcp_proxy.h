#pragma once
// The proxy settings of INI "vindra", section "Proxy", read once per TCP
// client. The handshake itself belongs to the connection; this class only
// decides what the connection is to use (ProxyCtrl) and describes it.
#include <QString>
#include <QtGlobal>

#include <optional>

enum class CTCP_ProxyProtokoll { tpp_none = 0, tpp_http, tpp_socksv4, tpp_socksv4A, tpp_socksv5 };

// Authentication a SOCKS proxy is offered.
enum class CTCP_SocksAuth { keine, benutzer_passwort };

// What the connection puts between itself and the server: an HTTP CONNECT
// tunnel (Basic authorisation after a 407 when user or password is set) or
// SOCKS 4 / 4A (the proxy resolves the host) / 5.
struct RTCP_ProxyCtrl {
  CTCP_ProxyProtokoll protokoll = CTCP_ProxyProtokoll::tpp_none;
  QString host;
  quint16 port = 0;
  QString user;
  QString passwort;
  CTCP_SocksAuth auth = CTCP_SocksAuth::keine;  // SOCKS only
};

class CTCP_Proxy {
 public:
  // Reads the settings (missing keys are written with their defaults) and
  // replaces a password typed in plain by its stored form. The stored form is
  // encrypted under the installation value "ProxyKey".
  CTCP_Proxy();

  CTCP_ProxyProtokoll Protokoll() const { return FProtokoll; }
  // "HTTP", "SOCKSv4", "SOCKSv4A", "SOCKSv5"; an error text when the settings
  // were refused; empty without a proxy.
  const QString& ProtokollText() const { return FProtokollText; }
  const QString& Address() const { return FAddress; }
  int Port() const { return FPort; }
  const QString& User() const { return FUser; }
  const QString& Passwort() const { return FPasswort; }

  // None without a usable proxy.
  const std::optional<RTCP_ProxyCtrl>& ProxyCtrl() const { return ProxyCtrl_; }

  // "Protocol: ..." / "Address: ..." / "Port:..." each ended by a line mark.
  QString GetProxyInfo() const;

  // A SOCKS proxy that refused the offered authentication gets the other one
  // on the next try; nothing for HTTP or without a proxy.
  void SwitchSocksAuthentication();

 private:
  CTCP_ProxyProtokoll FProtokoll = CTCP_ProxyProtokoll::tpp_none;
  QString FProtokollText;
  QString FAddress;
  int FPort = 0;
  QString FUser;
  QString FPasswort;
  std::optional<RTCP_ProxyCtrl> ProxyCtrl_;
};

// File and section of the proxy settings.
inline constexpr char kProxyDatei[] = "vindra";
inline constexpr char kProxySektion[] = "Proxy";
