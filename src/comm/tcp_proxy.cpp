/*
 * Reads the proxy settings once in the constructor and checks them into FProtokoll and its display
 * text. When the stored password form differs from the INI value, it is written back. ProxyCtrl_
 * is built only for a usable proxy. GetProxyInfo describes the settings, and
 * SwitchSocksAuthentication toggles the SOCKS authentication in the built control between tries.
 */
#include "comm/tcp_proxy.h"

#include "base/text_utils.h"
#include "base/texts.h"
#include "comm/crypt.h"
#include "diag/debug.h"
#include "services/ini_settings.h"
#include "services/installation.h"

namespace {

// Every key comes from file kProxyDatei, section kProxySektion, with `standard` passed as the
// default value.
QString Lesen(const char* schluessel, const QString& standard) {
  return IniFileRead(QString::fromLatin1(kProxyDatei), QString::fromLatin1(kProxySektion),
                     QString::fromLatin1(schluessel), standard, kIniModusStandard);
}

// Text that is not a number, such as the placeholder defaults, gives 0. That means no proxy for
// Type and a refused port for Port.
int GanzeZahl(const QString& text) {
  bool ok = false;
  const int wert = text.toInt(&ok);
  return ok ? wert : 0;
}

}  // namespace

CTCP_Proxy::CTCP_Proxy() {
  QZJumpMark mark(QStringLiteral("CTCP_Proxy.Create"));
  const int t = GanzeZahl(Lesen("Type", QStringLiteral("** 0=deaktiviert, 1=HTTP-Proxy, 4=SOCKS4, 5=SOCKS5 **")));
  // Set before the switch so that any type other than 0, 1, 4 or 5 keeps this text. For example, 3
  // gives "Ungültiges Protokoll (3)" while FProtokoll stays tpp_none.
  if (t != 0) FProtokollText = "Ungültiges Protokoll (" + QString::number(t) + ")";
  switch (t) {
    case 1:
      FProtokoll = CTCP_ProxyProtokoll::tpp_http;
      FProtokollText = QStringLiteral("HTTP");
      break;
    case 4:
      FProtokoll = CTCP_ProxyProtokoll::tpp_socksv4;
      FProtokollText = QStringLiteral("SOCKSv4");
      break;
    case 5:
      FProtokoll = CTCP_ProxyProtokoll::tpp_socksv5;
      FProtokollText = QStringLiteral("SOCKSv5");
      break;
    default:
      break;
  }
  FAddress = Lesen("IP", QString());
  FPort = GanzeZahl(Lesen("Port", QStringLiteral("** Standardports: 3128=HTTP, 1080=SOCKS4/SOCKS5 **")));
  FUser = Lesen("User", QString());

  QZDebug_Log(QStringLiteral("TCP"), QStringLiteral("CTCP_Proxy.Create"),
              "---Proxy: Prot(" + QString::number(t) + ") IP(" + FAddress + ") Port(" +
                  QString::number(FPort) + ") User(" + FUser + ")");

  // A port outside 1..65535 would reach some other port once cut to 16 bits.
  if (FProtokoll != CTCP_ProxyProtokoll::tpp_none &&
      (FAddress.isEmpty() || FPort <= 0 || FPort > 65535)) {
    FProtokoll = CTCP_ProxyProtokoll::tpp_none;
    FProtokollText = QStringLiteral("Angabe Adresse oder Port ungültig.");
  }

  QString p = Lesen("Password", QString());
  // The masked placeholder counts as no password.
  if (p == QLatin1String("*****")) p.clear();
  if (!p.isEmpty()) {
    const RQZPasswort pw = QZAES_PasswortLesen(CQZInstallation::Instance().ProxyKey(), p, true);
    FPasswort = pw.Klartext;
    // Registered so the debug log can keep the clear password out.
    QZDebug_RegisterSecret(FPasswort);
    // Gespeichert is the stored form. When it differs from the INI text, for example a password
    // typed in plain, the INI value is replaced by it.
    if (!pw.Gespeichert.isEmpty() && pw.Gespeichert != p)
      IniFileWrite(QString::fromLatin1(kProxyDatei), QString::fromLatin1(kProxySektion),
                   QStringLiteral("Password"), pw.Gespeichert, kIniModusStandard);
  }

  if (FProtokoll == CTCP_ProxyProtokoll::tpp_none) return;
  RTCP_ProxyCtrl ctrl;
  ctrl.host = FAddress;
  ctrl.port = quint16(FPort);
  ctrl.user = FUser;
  ctrl.passwort = FPasswort;
  // A SOCKS4 address without exactly three dots is taken as a host name for the proxy to resolve.
  // For example, "proxy.local" has one dot, which gives tpp_socksv4A and the text "SOCKSv4A".
  if (FProtokoll == CTCP_ProxyProtokoll::tpp_socksv4 &&
      AnzahlVorkommen(QStringLiteral("."), FAddress) != 3) {
    FProtokoll = CTCP_ProxyProtokoll::tpp_socksv4A;
    FProtokollText += u'A';
  }
  // HTTP leaves auth at keine. SOCKS offers user/password first whenever a user or a password is
  // set.
  if (FProtokoll != CTCP_ProxyProtokoll::tpp_http)
    ctrl.auth = (!FUser.isEmpty() || !FPasswort.isEmpty()) ? CTCP_SocksAuth::benutzer_passwort
                                                           : CTCP_SocksAuth::keine;
  ctrl.protokoll = FProtokoll;
  ProxyCtrl_ = ctrl;
}

QString CTCP_Proxy::GetProxyInfo() const {
  const QChar zm(kZeilenMarke);
  return "Protocol: " + FProtokollText + zm + "Address: " + FAddress + zm + "Port:" +
         QString::number(FPort) + zm;
}

void CTCP_Proxy::SwitchSocksAuthentication() {
  // Without a built control, or for HTTP, nothing changes.
  if (!ProxyCtrl_ || ProxyCtrl_->protokoll == CTCP_ProxyProtokoll::tpp_http) return;
  ProxyCtrl_->auth = ProxyCtrl_->auth == CTCP_SocksAuth::keine ? CTCP_SocksAuth::benutzer_passwort
                                                               : CTCP_SocksAuth::keine;
}
