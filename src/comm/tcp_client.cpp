/*
 * Holds one client connection to a table of servers. The constructor gathers the addresses and
 * ports from the installation, the direct entry remembered in the settings and the DNS and IPv6
 * choices. ClientVerbinden walks the table with up to three tries per server; on a first connect
 * it asks the reached server, through TCPClientClusterSelect, which node to use and connects again
 * there when told to. The socket sits in FTCPClient behind FLock together with the SSL info and
 * the connection log. Readers take a shared_ptr copy, so I/O and closing run outside the lock, and
 * a peer that closes during I/O disconnects the client before the error is rethrown.
 */
#include "comm/tcp_client.h"

#include "base/bytes_hash.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "platform/net/dns.h"
#include "platform/net/proxy.h"
#include "platform/net/socket.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/error_tags.h"
#include "services/ini_settings.h"
#include "services/installation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

const QString kKat = QStringLiteral("TCP");
const QChar kLM = QChar(kZeilenMarke);

// Longest cluster answer taken; a peer that keeps sending is cut off here.
constexpr int kClusterAntwortMax = 64 * 1024;

QString Origin(const char* routine) {
  return QStringLiteral("CTCP_Client.") + QString::fromLatin1(routine);
}

void Log(const char* routine, const QString& text) { QZDebug_Log(kKat, Origin(routine), text); }

QString Fehlertext(const ENetFehler& e) { return e.Klassenname() + kLM + e.Meldung(); }

// "yyyy/mm/dd hh:nn:ss" from the parts of a time stamp.
QString ZertifikatDatum(const QDateTime& zeit) {
  if (!zeit.isValid()) return QString();
  const QString z = Zeitstempel(zeit);  // "yyyymmdd_hhnn_sszzz"
  return z.mid(0, 4) + u'/' + z.mid(4, 2) + u'/' + z.mid(6, 2) + u' ' + z.mid(9, 2) + u':' +
         z.mid(11, 2) + u':' + z.mid(14, 2);
}

QString SystemBenutzer() {
  // getpwuid_r needs a caller buffer; when the lookup fails or yields no name, the USER variable
  // is used.
  std::vector<char> puffer(16384);
  passwd pw{};
  passwd* ergebnis = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, puffer.data(), puffer.size(), &ergebnis) == 0 && ergebnis &&
      ergebnis->pw_name)
    return QString::fromLocal8Bit(ergebnis->pw_name);
  return qEnvironmentVariable("USER");
}

QString ProgrammVersionStandard() {
  const QString v = QCoreApplication::applicationVersion();
  // Used when the application has no version set.
  return v.isEmpty() ? RQZAbsturzInfo().ClientVersion : v;
}

CNetProxyArt ProxyArt(CTCP_ProxyProtokoll p) {
  switch (p) {
    case CTCP_ProxyProtokoll::tpp_socksv4: return CNetProxyArt::socks4;
    case CTCP_ProxyProtokoll::tpp_socksv4A: return CNetProxyArt::socks4a;
    case CTCP_ProxyProtokoll::tpp_socksv5: return CNetProxyArt::socks5;
    // Any protocol other than the three SOCKS kinds is reached as an HTTP proxy.
    default: return CNetProxyArt::http;
  }
}

}  // namespace

QString SSLInfoText(const CTCP_SSL_Info& i) {
  return "-Protocol(" + i.protocol + ")-Cipher(" + i.cipher + ")-SessionID(" + i.session_id +
         ")-x509_serial(" + i.x509_serial + ")-x509_subject(" + i.x509_subject +
         ")-x509_issuer(" + i.x509_issuer + ")-x509_gueltig_ab(" + i.x509_gueltig_ab +
         ")-x509_gueltig_bis(" + i.x509_gueltig_bis + ")-x509_keytype(" + i.x509_keytype +
         ")-x509_fingerprint(" + i.x509_fingerprint + ")-x509_publickeyhash(" +
         i.x509_publickeyhash + ")-Protocol(" + i.protocol + ")";
}

// ------------------------------------------------------------------ creation

CTCP_Client::CTCP_Client(const QString& kenn, const QList<quint16>& ports) : FKennung(kenn) {
  QZJumpMark jm(Origin("Create"));
  const CQZInstallation& inst = CQZInstallation::Instance();
  // The order host, entry IPs, node IPs fixes the indices used by FConnIndex*; the count is
  // checked before the direct entry is appended.
  FTabelle.ips << inst.Host() << inst.EntryIPs() << inst.NodeIPs();
  // Explicit ports win; otherwise "qztcp" takes the notification ports and any other identifier
  // the session ports.
  const QList<quint16> p = !ports.isEmpty()
                               ? ports
                               : (kenn == QLatin1String("qztcp") ? inst.NotifPorts() : inst.SessionPorts());
  for (quint16 port : p) FTabelle.ports << port;
  if (FTabelle.ips.size() != kTCP_ServerCount)
    throw EQZFehler(QStringLiteral("Hinterlegte Adressen entsprechen nicht der Anzahl der Server!"));
  if (FTabelle.ports.size() != kTCP_ServerCount)
    throw EQZFehler(QStringLiteral("Hinterlegte Ports entsprechen nicht der Anzahl der Ports!"));

  FConnClusterSelect = true;
  FConnCluster = -1;

  const QString datei = QString::fromLatin1(kProxyDatei);
  const QString sektion = QString::fromLatin1(kVerbindungSektion);
  // Any value other than "J" turns DNS off.
  FDontUseDNS = IniFileRead(datei, sektion, QStringLiteral("DNS"), QStringLiteral("J"),
                            kIniModusStandard) != QLatin1String("J");

  FLastClusterWert = IniFileRead(QString::fromLatin1(kTCPClientDatei), FKennung,
                                 QStringLiteral("LastCluster"), QString(), kIniModusLokal);
  // The remembered value gives the start index; a remembered direct address is appended after the
  // fixed servers.
  const RTCP_LastCluster last = TCP_LastClusterLesen(FLastClusterWert);
  FConnIndexInit = last.index;
  if (last.direkt) {
    FTabelle.ips << last.host;
    FTabelle.ports << last.port;
    FTabelle.direkt = true;
  }

  FLocalIP = NetLocalIPv4();
  const QString prefix = inst.InternalPrefix();
  // The dot after the prefix keeps prefix "10" from matching an address that begins "100".
  FConnQZIntern = !prefix.isEmpty() && DNSQuery_IPv4(inst.Host()).startsWith(prefix + u'.');
  FTabelle.intern = FConnQZIntern;

  FUseIPv6 = IniFileRead(datei, sektion, QStringLiteral("IPv6"), QStringLiteral("N"),
                         kIniModusStandard) == QLatin1String("J");

  ProgrammVersion = ProgrammVersionStandard();
  ComputerName = QSysInfo::machineHostName();
  UserName = SystemBenutzer();

  Log("Create", "Kennung(" + FKennung + ") LastCluster(" + FLastClusterWert + ") Init(" +
                    QString::number(FConnIndexInit) + ") LocalIP(" + FLocalIP + ") Intern(" +
                    (FConnQZIntern ? "J" : "N") + ") DNS(" + (FDontUseDNS ? "N" : "J") +
                    ") IPv6(" + (FUseIPv6 ? "J" : "N") + ")");
  // The SSL info starts out as a record for "not connected", and the names are resolved before the
  // first connect.
  TCPClientUpdateSSL_Infos();
  AdressenAufloesen();
}

CTCP_Client::~CTCP_Client() {
  std::shared_ptr<CNetSocket> s;
  {
    std::lock_guard<std::mutex> g(FLock);
    s.swap(FTCPClient);
  }
  // The socket is closed outside the lock.
  if (s) s->Close();
}

// ------------------------------------------------------------------ helpers

std::shared_ptr<CNetSocket> CTCP_Client::Socket() const {
  std::lock_guard<std::mutex> g(FLock);
  return FTCPClient;
}

std::shared_ptr<CNetSocket> CTCP_Client::TCPClient() const { return Socket(); }

CTCP_StatusVar CTCP_Client::Status() const {
  CTCP_StatusVar s;
  s.connected = FConnected.load();
  return s;
}

CTCP_SSL_Info CTCP_Client::SSLInfo() const {
  std::lock_guard<std::mutex> g(FLock);
  return FSSLInfo;
}

QString CTCP_Client::ConnProtokoll() const {
  std::lock_guard<std::mutex> g(FLock);
  return FConnProt;
}

void CTCP_Client::ConnProtokollReset() {
  std::lock_guard<std::mutex> g(FLock);
  FConnProt.clear();
}

void CTCP_Client::ProtVoran(const QString& text) {
  std::lock_guard<std::mutex> g(FLock);
  FConnProt.prepend(text);
}

void CTCP_Client::ClientReset() {
  // The next ClientVerbinden is a first connect again, with a cluster request.
  FConnCluster = -1;
  FConnClusterSelect = true;
}

bool CTCP_Client::Abbrechen() const {
  if (QZMain_Beenden()) return true;
  // A task's end flag is checked only off the main thread.
  if (!IstMainThread()) {
    const IQZTask task = TQZTask::CurrentTask();
    if (task && task->GetEndFlag()) return true;
  }
  return false;
}

// False when the program or the task ends meanwhile.
bool CTCP_Client::Warten(int ms) const {
  using Uhr = std::chrono::steady_clock;
  const Uhr::time_point ende = Uhr::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (Abbrechen()) return false;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - Uhr::now());
    if (rest.count() <= 0) return true;
    // Sleeps in steps of at most 50 ms so an end is noticed quickly: 120 ms becomes 50, 50 and 20
    // with a check before each step.
    std::this_thread::sleep_for(std::min(rest, std::chrono::milliseconds(50)));
  }
}

QString CTCP_Client::DNSQuery_IPv4(const QString& host) {
  try {
    return NetLookupIPv4(host);
  } catch (const ENetResolveError& e) {
    return QZTag_TCode(e.Meldung());
  } catch (...) {
    return QString();
  }
}

void CTCP_Client::AdressenAufloesen() {
  const CQZInstallation& inst = CQZInstallation::Instance();
  for (int i = 0; i < FTabelle.ips.size(); ++i) {
    QString& ip = FTabelle.ips[i];
    // Only entries without ":" are looked up, so later passes skip entries that are already
    // converted.
    if (FUseIPv6 && !ip.contains(u':')) {
      QString v6;
      try {
        v6 = NetLookupIPv6(ip);
      } catch (const ENetFehler&) {
      }
      QString fehler;
      if (v6.isEmpty())
        fehler = QStringLiteral("Keine IPv6-Adresse nach Auflösung (1)");
      else if (v6 == QLatin1String("0:0:0:0:0:0:0:0"))
        fehler = QStringLiteral("Keine IPv6-Adresse nach Auflösung (2)");
      else if (v6 == QLatin1String("::"))
        fehler = QStringLiteral("Keine IPv6-Adresse nach Auflösung (3)");
      if (fehler.isEmpty()) {
        ip = v6;
      } else if (i == 0) {
        Log("AdressenAufloesen", fehler + " '" + ip + "' >> IPv6 abgeschaltet");
        FUseIPv6 = false;
      } else if (ip.count(u'.') == 3) {
        ip = "::ffff:" + ip;
      }
    }
    // Without DNS, the installation host and "localhost" are replaced by literal addresses.
    if (FDontUseDNS) {
      if (ip == inst.Host())
        ip = inst.HostIPv4();
      else if (ip == QLatin1String("localhost"))
        ip = QStringLiteral("127.0.0.1");
    }
  }
}

void CTCP_Client::LastClusterSchreiben() {
  const int i = FConnIndexCurrent;
  // Entry servers are never remembered; only a node or the direct entry is.
  if (i < kTCP_EntryCount) return;
  const bool direkt = i == kTCP_DirectIndex;
  // A node that is already the start index is not written again.
  if (!direkt && i == FConnIndexInit) return;
  const QString wert = direkt ? FTabelle.Host(i) + u';' + QString::number(FTabelle.Port(i))
                              : QString::number(i);
  // The direct entry may have changed while its index stayed 7.
  if (direkt && wert == FLastClusterWert) return;
  // FLastClusterWert changes only when the write succeeds, so a failed write is tried again on the
  // next connect.
  if (IniFileWrite(QString::fromLatin1(kTCPClientDatei), FKennung, QStringLiteral("LastCluster"),
                   wert, kIniModusLokal))
    FLastClusterWert = wert;
  Log("ClientVerbinden", "LastCluster := " + wert);
}

// ------------------------------------------------------------------ connecting

CTCP_Client::VersuchErgebnis CTCP_Client::Versuch(const QString& host, int port, bool ueber_proxy,
                                                  int timeout_ms, QString& ergebnis) {
  auto sock = std::make_shared<CNetSocket>();
  {
    std::lock_guard<std::mutex> g(FLock);
    // Published before connecting, so ClientTrennen or the destructor on another thread closes the
    // socket while it is still connecting.
    FTCPClient = sock;
  }
  const CNetIpVersion ip = FUseIPv6 ? CNetIpVersion::ipv6 : CNetIpVersion::ipv4;
  try {
    const auto& proxy = FTCPProxy.ProxyCtrl();
    if (ueber_proxy && proxy) {
      RNetProxy p;
      p.art = ProxyArt(proxy->protokoll);
      p.host = proxy->host;
      p.port = proxy->port;
      p.user = proxy->user;
      p.passwort = proxy->passwort;
      p.socks_mit_passwort = proxy->auth == CTCP_SocksAuth::benutzer_passwort;
      NetConnectViaProxy(*sock, p, host, quint16(port), ip, timeout_ms);
    } else {
      sock->Connect(host, quint16(port), ip, timeout_ms);
    }
    if (ConnectSSL) {
      RNetTlsOptions o;
      o.host = host;
      o.pins = CQZInstallation::Instance().CertPins();
      // TLS starts on the connection that is already open, directly or through the proxy, and is
      // checked against the installation's certificate pins.
      sock->StartTls(o, Zeiten.lese_timeout_ms);
    }
  } catch (const ENetCertRejected& e) {
    ergebnis = Fehlertext(e);
    sock->Close();
    return VersuchErgebnis::zertifikat;
  } catch (const ENetProxyAuthMethod& e) {
    ergebnis = Fehlertext(e);
    sock->Close();
    // The proxy's authentication method is switched so that the next try offers the other one; the
    // try counts as an ordinary failure.
    FTCPProxy.SwitchSocksAuthentication();
    return VersuchErgebnis::fehler;
  } catch (const ENetFehler& e) {
    ergebnis = Fehlertext(e);
    sock->Close();
    return VersuchErgebnis::fehler;
  } catch (const std::exception& e) {
    ergebnis = QStringLiteral("Exception") + kLM + QString::fromUtf8(e.what());
    sock->Close();
    return VersuchErgebnis::fehler;
  }
  // Only here is FConnected set; ClientTrennen clears it.
  FConnected = true;
  TCPClientUpdateSSL_Infos();
  ergebnis = QStringLiteral("OK");
  return VersuchErgebnis::verbunden;
}

QString CTCP_Client::ClientVerbinden(bool StatusAusgabe, int timeout) {
  QZJumpMark jm(Origin("ClientVerbinden"));
  QString result = QStringLiteral("NO_SERVER");
  int n = FTabelle.Anzahl();
  FConnIndexCurrent = FConnIndexInit;
  // A first connect starts a new log and may try all n servers from the start index; with a known
  // cluster only that entry is tried, once.
  if (FConnCluster < 0) {
    std::lock_guard<std::mutex> g(FLock);
    FConnProt = "-- First-Connect (S-Idx:" + QString::number(FConnIndexInit) + ") --";
  } else {
    ProtVoran("-- Cluster-Direct-Connect: " + QString::number(FConnCluster) + " -- " + kLM + kLM);
    FConnIndexCurrent = FConnCluster;
    n = 1;
  }

  for (int i = 1; i <= n; ++i) {
    if (Abbrechen()) {
      result = QStringLiteral("!RELEASE!");
      break;
    }
    if (i > 1)
      FConnIndexCurrent = TCP_NaechsterIndex(i, FConnIndexCurrent, FConnIndexInit, FTabelle.Anzahl());
    // Addresses are resolved for every server, so a direct entry added meanwhile also gets the DNS
    // and IPv6 treatment.
    AdressenAufloesen();
    const QString host = FTabelle.Host(FConnIndexCurrent);
    const int port = FTabelle.Port(FConnIndexCurrent);
    const bool mit_proxy = FTCPProxy.ProxyCtrl().has_value();

    bool verbunden = false;
    bool aufgeben = false;
    for (int versuch = 1; versuch <= 3 && !verbunden && !aufgeben; ++versuch) {
      ClientTrennen();
      // Three tries per server; when a proxy is set, the second try goes without it. ClientTrennen
      // drops the previous try's socket first.
      const bool ueber_proxy = mit_proxy && versuch != 2;
      const QString status = QZSprache_Text(
          QStringLiteral("CONNECTING"),
          {"(" + QString::number(i) + " / " + QString::number(n) + " /Host:" + host +
           " /Port:" + QString::number(port) + ")"});
      if (StatusAusgabe) QZMain_SetZusatz(status);
      Log("ClientVerbinden", status + (ueber_proxy ? " (Proxy)" : ""));

      QString r;
      // The timeout is given in seconds and passed in milliseconds.
      const VersuchErgebnis e = Versuch(host, port, ueber_proxy, timeout * 1000, r);
      ProtVoran(status + kLM + ">> " + r + kLM + kLM);
      switch (e) {
        case VersuchErgebnis::verbunden:
          verbunden = true;
          break;
        case VersuchErgebnis::zertifikat:
          // Another try or server would meet the same certificate: stop here.
          result = r;
          ProtVoran("!! Serverzertifikat abgelehnt - keine weiteren Verbindungsversuche" +
                    QString(kLM) + kLM);
          Log("ClientVerbinden", "Serverzertifikat abgelehnt: " + r);
          aufgeben = true;
          break;
        default:
          result = r;
          Log("ClientVerbinden", ">> " + r);
          // Other failures wait before the next try; a wait cut short by a program or task end
          // gives "!RELEASE!" and stops the loop.
          if (!Warten(Zeiten.wartezeit_nach_fehlversuch_ms)) {
            result = QStringLiteral("!RELEASE!");
            aufgeben = true;
          }
          break;
      }
    }
    if (aufgeben) break;
    // After three failed tries the next server follows, and result keeps the last error text.
    if (!verbunden) continue;

    result = QStringLiteral("OK");
    Log("ClientVerbinden", QStringLiteral(" >> erfolgreich verbunden"));
    // Written before the cluster request, so the server reached is remembered even when the
    // request fails.
    LastClusterSchreiben();

    if (FConnClusterSelect) {
      Log("ClientVerbinden", QStringLiteral("** Cluster-Anfrage"));
      const QString cr = TCPClientClusterSelect();
      ProtVoran(" -- CLUSTER-ANFRAGE -- " + QString(kLM) + " >> " + cr + kLM + kLM);
      if (cr != QLatin1String("OK")) ClientTrennen();
      // Any answer other than "OK" closes the connection. "TRYCLUSTER" leads to a new connect; any
      // other answer moves on to the next server with this error.
      if (cr != QLatin1String("OK") && cr != QLatin1String("TRYCLUSTER")) {
        result = "ERROR_Cluster_Request:" + cr;
        Log("ClientVerbinden", "FEHLER>> " + cr);
        continue;
      }
      FConnClusterSelect = false;
      if (cr == QLatin1String("OK")) {
        Log("ClientVerbinden", QStringLiteral(">> Aktuelle Verbindung als Cluster verwenden"));
      } else {
        Log("ClientVerbinden", QStringLiteral(">> Cluster-Verbindung erhalten"));
        // TCPClientClusterSelect has set FConnCluster, so this call goes straight to that node
        // with n = 1 and no second request. On failure the state is reset, so the next call starts
        // with a cluster request again.
        result = ClientVerbinden(StatusAusgabe, timeout);
        if (result != QLatin1String("OK")) {
          FConnCluster = -1;
          FConnClusterSelect = true;
        }
      }
    } else if (FConnCluster < 0) {
      // With no request needed and no cluster known, the current server becomes the cluster.
      FConnCluster = FConnIndexCurrent;
    }
    break;
  }
  // The server reached becomes the start index of the next first connect.
  if (result == QLatin1String("OK")) FConnIndexInit = FConnIndexCurrent;
  return result;
}

QString CTCP_Client::TCPClientClusterSelect() {
  QZJumpMark jm(Origin("TCPClientClusterSelect"));
  const int index = FConnIndexCurrent;
  const QString host = FTabelle.Host(index);
  const int port = FTabelle.Port(index);
  // Fields are separated by 0x02 and the request ends with 0x02 0x01; a ConnectClusterInfosQuelle
  // function takes precedence over the fixed ConnectClusterInfos text.
  const QString anfrage = "CL_SEL\x02v1\x02" + host + u'\x02' + QString::number(port) + u'\x02' +
                          "vindra_app" + u'\x02' + ProgrammVersion + u'\x02' + ComputerName +
                          u'\x02' + UserName + u'\x02' + "OSName=Linux" + kLM +
                          (ConnectClusterInfosQuelle ? ConnectClusterInfosQuelle() : ConnectClusterInfos) +
                          u'\x02' + u'\x01';
  const std::shared_ptr<CNetSocket> sock = Socket();
  if (!sock) return QStringLiteral("Fehler beim Senden der ClusterSelect-Anfrage: nicht verbunden");
  try {
    sock->Write(Text_Bytes(anfrage));
  } catch (const ENetFehler& e) {
    return "Fehler beim Senden der ClusterSelect-Anfrage: " + e.Meldung();
  }

  // The answer has no end mark: it ends with silence, a short one once its
  // form is complete, a second while it is not.
  QByteArray antwort;
  try {
    // A timeout on the first read leaves the answer empty. Each read takes up to 4096 bytes, so
    // the total can pass kClusterAntwortMax by less than one read.
    antwort = sock->ReadSome(4096, Zeiten.cluster_erstes_byte_ms);
    while (antwort.size() < kClusterAntwortMax) {
      const int stille =
          TCP_ClusterAntwortVollstaendig(antwort) ? Zeiten.cluster_stille_fertig_ms : Zeiten.cluster_stille_ms;
      try {
        antwort += sock->ReadSome(4096, stille);
      } catch (const ENetReadTimeout&) {
        break;
      }
    }
  } catch (const ENetReadTimeout&) {
    antwort.clear();
  } catch (const ENetClosedByPeer&) {
    return QStringLiteral("Verbindung wurde serverseitig getrennt!");
  } catch (const ENetFehler& e) {
    return "Fehler beim Lesen der ClusterSelect-Antwort(" + e.Klassenname() + "): " + e.Meldung();
  }

  const RTCP_ClusterAntwort a = TCP_ClusterAntwortLesen(Bytes_Text(antwort));
  if (!a.fehler.isEmpty()) return a.fehler;
  const QString info =
      "** ClusterDaten erhalten (IP=" + a.adresse + " Port=" + QString::number(a.port) + ")";
  Log("TCPClientClusterSelect", info);
  ProtVoran(info + kLM + kLM);

  int knoten = TCP_ClusterZuordnen(FTabelle, a.adresse, a.port, index, host, port);
  // 7 also comes back for "stay" while connected to the direct entry.
  const bool bleiben =
      (a.adresse.isEmpty() && a.port == 0) || (a.adresse == host && a.port == port);
  const bool neuer_eintrag = knoten == kTCP_DirectIndex && !bleiben;
  // The direct entry is replaced when one exists and appended otherwise, always at
  // kTCP_DirectIndex.
  if (neuer_eintrag) {
    if (FTabelle.direkt) {
      FTabelle.ips[kTCP_DirectIndex] = a.adresse;
      FTabelle.ports[kTCP_DirectIndex] = a.port;
    } else {
      FTabelle.ips << a.adresse;
      FTabelle.ports << a.port;
      FTabelle.direkt = true;
    }
    knoten = kTCP_DirectIndex;
  }
  FConnCluster = knoten;
  // "OK" only when the chosen node is the current index and no new entry was made; otherwise the
  // caller connects again.
  return knoten == index && !neuer_eintrag ? QStringLiteral("OK") : QStringLiteral("TRYCLUSTER");
}

// ------------------------------------------------------------------ closing, I/O

void CTCP_Client::ClientTrennen() {
  Log("ClientTrennen", QStringLiteral("bestehende Verbindung trennen??"));
  std::shared_ptr<CNetSocket> s;
  {
    std::lock_guard<std::mutex> g(FLock);
    s.swap(FTCPClient);
  }
  if (s) {
    Log("ClientTrennen", QStringLiteral(" >> Ja und IOHandler freigeben"));
    s->Close();
  }
  // exchange resets the SSL info only on the change from connected to not connected, so repeated
  // calls do no extra work.
  if (FConnected.exchange(false)) TCPClientUpdateSSL_Infos();
}

void CTCP_Client::TCPClientUpdateSSL_Infos() {
  CTCP_SSL_Info info;
  // The record starts empty; details are filled in only with SSL on, a connected TLS socket and a
  // peer fingerprint.
  info.active = ConnectSSL ? QStringLiteral("True") : QStringLiteral("False");
  Log("TCPClientUpdateSSL_Infos", "RESET >> " + SSLInfoText(info));
  const std::shared_ptr<CNetSocket> s = Socket();
  if (ConnectSSL && s && s->IsConnected()) {
    const QString note = QStringLiteral(" !! FEHLER BEI DER AUSWERTUNG: ");
    if (!s->IsTls()) {
      info.active += note + "Client.IOHandler ist kein SSL-Handler!";
    } else {
      try {
        const RNetTlsInfo t = s->TlsInfo();
        // An empty fingerprint counts as no peer certificate.
        if (t.fingerprint.isEmpty()) {
          info.active += note + "Client.IOHandler.SSLSocket.PeerCert ist nicht definiert!";
        } else {
          info.protocol = t.protocol;
          info.cipher = t.cipher_beschreibung.trimmed().isEmpty() ? t.cipher
                                                                   : t.cipher_beschreibung.trimmed();
          info.session_id = t.session_id;
          info.x509_serial = t.serial;
          info.x509_subject = t.subject;
          info.x509_issuer = t.issuer;
          info.x509_gueltig_ab = ZertifikatDatum(t.gueltig_ab);
          info.x509_gueltig_bis = ZertifikatDatum(t.gueltig_bis);
          info.x509_keytype = QStringLiteral("-");
          info.x509_fingerprint = t.fingerprint;
          info.x509_publickeyhash = QStringLiteral("-");
          Log("TCPClientUpdateSSL_Infos", " >> " + SSLInfoText(info));
        }
      } catch (const std::exception& e) {
        info.active += note + QString::fromUtf8(e.what());
      }
    }
  }
  std::lock_guard<std::mutex> g(FLock);
  // Published whole under the lock, so readers see either the old record or the new one.
  FSSLInfo = info;
}

void CTCP_Client::WriteBytes(const QByteArray& daten) {
  const std::shared_ptr<CNetSocket> s = Socket();
  // Works on a copy of the socket pointer. A peer close disconnects the client and rethrows; other
  // errors leave the socket in place.
  if (!s) throw ENetNotConnected(QStringLiteral("Keine Verbindung zum Server"));
  try {
    s->Write(daten);
  } catch (const ENetClosedByPeer&) {
    ClientTrennen();
    throw;
  }
}

void CTCP_Client::Write(const QString& data) { WriteBytes(Text_Bytes(data)); }

QByteArray CTCP_Client::ReadSome(int max, int timeout_ms) {
  const std::shared_ptr<CNetSocket> s = Socket();
  if (!s) throw ENetNotConnected(QStringLiteral("Keine Verbindung zum Server"));
  try {
    return s->ReadSome(std::max(1, max), timeout_ms);
  } catch (const ENetClosedByPeer&) {
    ClientTrennen();
    throw;
  }
}

QString CTCP_Client::Read(double timeout, int read_len) {
  const std::shared_ptr<CNetSocket> s = Socket();
  if (!s) throw ENetNotConnected(QStringLiteral("Keine Verbindung zum Server"));
  try {
    // The timeout in seconds becomes milliseconds, so 2.5 becomes 2500; the read length is at
    // least 1.
    return Bytes_Text(s->ReadExact(std::max(1, read_len), int(timeout * 1000)));
  } catch (const ENetClosedByPeer&) {
    ClientTrennen();
    throw;
  }
}
