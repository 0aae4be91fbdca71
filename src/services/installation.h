#pragma once
// The installation values: operator addresses, ports, certificate pins and
// the keys the client shares with its server or uses for stored secrets.
// They live in section "Installation" of the INI file "vindra" (mode 0, so an
// administrator can set them once in the central file) and default to the
// loopback demo installation. This object is the only reader of those keys.
//
// Values are read on first use and kept while the home directory and the
// program folder stay the same; a change of either (the file controller
// choosing the home directory) or Neu_Laden() reads them again. Thread-safe.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <shared_mutex>

class CQZInstallation {
 public:
  static CQZInstallation& Instance();

  // Server host name (entry 0 of the server table) and its fixed IPv4
  // address, used when name resolution is switched off.
  QString Host() const;
  QString HostIPv4() const;
  // The private entry addresses and the cluster-node addresses, in order.
  QStringList EntryIPs() const;
  QStringList NodeIPs() const;
  // First three parts of the operator's private network ("10.254.254").
  QString InternalPrefix() const;
  // Ports of the server table for the session and for notification
  // requests. Entries that are no port number (1..65535) are left out, so a
  // wrong entry shows as a wrong count to the connection.
  QList<quint16> SessionPorts() const;
  QList<quint16> NotifPorts() const;
  // SHA-256 fingerprints (DER) of the accepted server certificates, lower
  // case without colons or blanks. Empty: system trust store and host name.
  QStringList CertPins() const;
  // Shared with the server: the frame encryption password.
  QString FramePassword() const;
  // Keys of stored secrets: proxy password, automatic-login password, the
  // local database, the stored online id.
  QString ProxyKey() const;
  QString AutoLoginKey() const;
  QString DatabaseKey() const;
  QString OnlineIdKey() const;
  // The two texts around the server's challenge in a device-authentication
  // answer (stored as "first;second").
  QStringList DeviceAuthTexts() const;
  // Shown to the user as the server's name.
  QString ServerDescription() const;
  // The operator's web address for the bottom line; empty: none shown.
  QString WebAddress() const;

  // Every secret value that is set (keys, passwords, device-authentication
  // texts). Each read registers them with the log, which blanks them out.
  QStringList GeheimeWerte() const;

  // Reads the values again on next use.
  void Neu_Laden();

 private:
  struct Werte;
  CQZInstallation();
  ~CQZInstallation();
  std::shared_ptr<const Werte> Aktuell() const;
  static QStringList GeheimeWerteVon(const Werte& w);

  mutable std::shared_mutex lock_;
  mutable std::shared_ptr<const Werte> werte_;
};

// File and section of the installation values.
inline constexpr char kInstallationDatei[] = "vindra";
inline constexpr char kInstallationSektion[] = "Installation";
