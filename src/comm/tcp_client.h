#pragma once
// One TCP connection to the server cluster: picks a server from the table
// (the node that worked last time first), connects with TLS, optionally
// through the configured proxy, asks the entry point which node to use and
// moves there, remembers the node in "LastCluster" and keeps a readable log
// of every attempt (newest first).
//
// The server certificate is checked during the TLS handshake, before any
// byte of application data: against the installation's "CertPins", or with
// no pins against the system trust store and the host name. A refused
// certificate ends the whole connection attempt; it is not tried again on
// another server.
//
// ClientVerbinden runs in one task at a time per instance. ClientTrennen,
// Status, SSLInfo and ConnProtokoll may be called from any thread; Read and
// Write by the one thread that currently talks to the server.
#include "comm/tcp_cluster.h"
#include "comm/tcp_proxy.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CNetSocket;

// Facts of the TLS session, as texts.
struct CTCP_SSL_Info {
  QString active;  // "True"/"False" for ConnectSSL, plus a note when the facts could not be read
  QString protocol;
  QString cipher;
  QString session_id;
  QString x509_serial;
  QString x509_subject;
  QString x509_issuer;
  QString x509_gueltig_ab;   // "2026/01/31 09:05:07"
  QString x509_gueltig_bis;
  QString x509_keytype;      // always "-"
  QString x509_fingerprint;  // SHA-256, "AB:CD:..."
  QString x509_publickeyhash;  // always "-"
};

// "-Protocol(...)-Cipher(...)...-x509_publickeyhash(...)-Protocol(...)".
QString SSLInfoText(const CTCP_SSL_Info& info);

struct CTCP_StatusVar {
  bool connected = false;
};

// Waits of the connection. Tests shorten them; the defaults are the
// protocol's.
struct RTCP_ClientZeiten {
  int wartezeit_nach_fehlversuch_ms = 1000;  // after a failed try
  int cluster_erstes_byte_ms = 10000;        // for the cluster answer to start
  int cluster_stille_ms = 1000;              // silence that ends an incomplete cluster answer
  int cluster_stille_fertig_ms = 50;         // silence after a complete one (late bytes still count)
  int lese_timeout_ms = 3000;                // TLS handshake (after the TCP connect)
};

class CTCP_Client {
 public:
  // `kenn` is "vindra" (session ports) or "qztcp" (notification ports); it
  // also names the INI section of "LastCluster". `ports` replaces the
  // installation's ports when not empty. Raises EQZFehler when the
  // installation's addresses or the ports do not match the server count.
  explicit CTCP_Client(const QString& kenn, const QList<quint16>& ports = {});
  ~CTCP_Client();
  CTCP_Client(const CTCP_Client&) = delete;
  CTCP_Client& operator=(const CTCP_Client&) = delete;

  // "OK", "!RELEASE!" (program or task ending), "NO_SERVER",
  // "ERROR_Cluster_Request:" + reason, or the last error as class name,
  // line mark, message. `timeout` is the connect time limit in seconds.
  QString ClientVerbinden(bool StatusAusgabe, int timeout);
  // Closes the connection; safe from any thread, also while another thread
  // reads, writes or connects (that call then raises ENetNotConnected).
  void ClientTrennen();

  // The characters as bytes (low 8 bits). A close by the peer disconnects
  // and raises again; any failure raises an ENetFehler.
  void Write(const QString& data);
  // Exactly read_len (at least 1) bytes within `timeout` seconds, one
  // character per byte. Raises ENetReadTimeout (bytes received so far stay
  // for the next read) or, after disconnecting, ENetClosedByPeer.
  QString Read(double timeout, int read_len);
  // Byte forms for the send operation: all bytes; at least one and at most
  // `max` bytes that arrive within `timeout_ms` (same errors as above).
  void WriteBytes(const QByteArray& daten);
  QByteArray ReadSome(int max, int timeout_ms);

  // Forget the assigned node: the next connection selects again.
  void ClientReset();
  void ConnProtokollReset();

  // First IPv4 address of `host`; "<Error:TCode#" + reason + ">" when the
  // resolver fails, empty on other failures.
  static QString DNSQuery_IPv4(const QString& host);

  // Views.
  std::shared_ptr<CNetSocket> TCPClient() const;
  CTCP_StatusVar Status() const;
  CTCP_SSL_Info SSLInfo() const;
  const CTCP_Proxy& Proxy() const { return FTCPProxy; }
  QString ConnProtokoll() const;
  void SetClusterSelect(bool wert) { FConnClusterSelect = wert; }

  // State for callers and tests.
  const QString& Kennung() const { return FKennung; }
  const QString& LocalIP() const { return FLocalIP; }
  bool UseIPv6() const { return FUseIPv6; }
  bool DontUseDNS() const { return FDontUseDNS; }
  bool ConnQZIntern() const { return FConnQZIntern; }
  int ConnIndexInit() const { return FConnIndexInit; }
  int ConnIndexCurrent() const { return FConnIndexCurrent; }
  int ConnCluster() const { return FConnCluster; }
  const RTCP_ServerTabelle& ServerTabelle() const { return FTabelle; }

  // Use TLS (the session client sets it).
  bool ConnectSSL = false;
  // Device information sent with the cluster selection (set by the session
  // client); when the source is set, it is asked instead (from the task that
  // connects).
  QString ConnectClusterInfos;
  std::function<QString()> ConnectClusterInfosQuelle;
  // Sent with the cluster selection; taken from the system at creation.
  QString ProgrammVersion;
  QString ComputerName;
  QString UserName;
  RTCP_ClientZeiten Zeiten;

 private:
  enum class VersuchErgebnis { verbunden, fehler, zertifikat };
  bool Abbrechen() const;
  bool Warten(int ms) const;
  void AdressenAufloesen();
  VersuchErgebnis Versuch(const QString& host, int port, bool ueber_proxy, int timeout_ms,
                          QString& ergebnis);
  QString TCPClientClusterSelect();
  void TCPClientUpdateSSL_Infos();
  void ProtVoran(const QString& text);
  void LastClusterSchreiben();
  std::shared_ptr<CNetSocket> Socket() const;

  QString FKennung;
  QString FLocalIP;
  CTCP_Proxy FTCPProxy;
  std::atomic<bool> FConnected{false};
  bool FDontUseDNS = false;
  bool FUseIPv6 = false;
  int FConnIndexCurrent = 0;
  int FConnIndexInit = 3;
  int FConnCluster = -1;
  bool FConnClusterSelect = true;
  bool FConnQZIntern = false;
  RTCP_ServerTabelle FTabelle;  // FConnIPs, FConnPorts and the direct entry
  QString FLastClusterWert;     // value of "LastCluster" as read or last written

  mutable std::mutex FLock;  // guards the fields below
  std::shared_ptr<CNetSocket> FTCPClient;
  CTCP_SSL_Info FSSLInfo;
  QString FConnProt;
};

// INI places of the connection.
inline constexpr char kTCPClientDatei[] = "TCPClient";
inline constexpr char kVerbindungSektion[] = "Verbindung";
