/*
 * Reads and writes the notification service's keys in the local INI file and turns the stored
 * texts into typed settings. Every value that cannot be read falls back to a default. It also
 * converts the online id between its plain and stored form using the installation's key.
 */
#include "notify/notif_einstellungen.h"

#include "base/error.h"
#include "comm/base64.h"
#include "comm/crypt.h"
#include "services/ini_settings.h"
#include "services/installation.h"

namespace {

QString Lesen(const char* schluessel, const QString& standard) {
  return IniFileRead(QString::fromLatin1(kNotifIni), QString::fromLatin1(kNotifSektion),
                     QString::fromLatin1(schluessel), standard, kIniModusLokal);
}

bool Schreiben(const char* schluessel, const QString& wert) {
  return IniFileWrite(QString::fromLatin1(kNotifIni), QString::fromLatin1(kNotifSektion),
                      QString::fromLatin1(schluessel), wert, kIniModusLokal);
}

// Only exactly "J" counts as yes; "j" or "Ja" read as no.
bool Ja(const QString& wert) { return wert == QLatin1String("J"); }

}  // namespace

int QZNotif_Intervall(const QString& text) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  // The upper bound keeps the value inside int. "3600" gives 3600, while "0", "-5", "x" or
  // "3000000000" give the default.
  if (!ok || n <= 0 || n > 0x7fffffff) return kNotifIntervallStandard;
  return int(n);
}

QString QZNotif_OnlineIdGespeichert() { return Lesen("OnlineID", QString()); }

RQZNotifEinstellungen QZNotif_EinstellungenLesen() {
  RQZNotifEinstellungen e;
  e.online_id = QZNotif_OnlineIdGespeichert();
  e.poll_intervall_s = QZNotif_Intervall(Lesen("PollIntervall", QString::number(kNotifIntervallStandard)));
  e.popup_scan = Ja(Lesen("PopUp_Scan", QStringLiteral("N")));
  e.popups = Ja(Lesen("PopUps", QStringLiteral("J")));
  e.debug = Ja(Lesen("Debug", QStringLiteral("N")));
  // With an empty default, the flag is off unless the key holds "J".
  e.debug_file = Ja(Lesen("DebugFile", QString()));
  return e;
}

bool QZNotif_PopUps() { return Ja(Lesen("PopUps", QStringLiteral("J"))); }

bool QZNotif_ServiceSchreiben(const QString& online_id_gespeichert, const QString& intervall) {
  // Both writes run even when the first one fails. The result is true only if both succeed.
  const bool a = Schreiben("OnlineID", online_id_gespeichert);
  const bool b = Schreiben("PollIntervall", intervall);
  return a && b;
}

QString QZNotif_OnlineIdVerschluesseln(const QString& klar) {
  return QZBase64_Encode(QZAES_Verschluesseln(klar, CQZInstallation::Instance().OnlineIdKey()));
}

QString QZNotif_OnlineIdEntschluesseln(const QString& gespeichert) {
  if (gespeichert.isEmpty()) return {};
  // An error thrown while decoding or decrypting gives an empty id, just as an empty stored text
  // does.
  try {
    return QZAES_Entschluesseln(QZBase64_Decode(gespeichert), CQZInstallation::Instance().OnlineIdKey());
  } catch (const EQZFehler&) {
    return {};
  } catch (const std::exception&) {
    return {};
  }
}
