/*
 * Loads the installation values once from their INI section and serves them through typed getters.
 * Aktuell() reads every key of kEintraege through IniFileRead in mode 0 into a fresh, immutable
 * Werte snapshot. It registers that snapshot's secrets with the log and then publishes it under
 * lock_. Getters index the current snapshot and parse lists or ports on every call. A snapshot is
 * reused while the home directory and program folder match the ones it was read under; Neu_Laden
 * drops it. A thread-local flag makes a getter reached from inside the read answer with defaults
 * instead of reading again.
 */
#include "services/installation.h"

#include "diag/debug.h"
#include "services/ini_settings.h"
#include "services/work_dirs.h"

#include <QHash>

#include <mutex>

namespace {

// Keys and defaults. The keys were compiled into earlier clients; the
// defaults are this installation's own values and must stay the same across
// versions, as peers and stored files depend on them.
struct Eintrag {
  // Key in the INI section and in Werte's hash; standard is the default handed to IniFileRead, and
  // is used directly in a nested call.
  const char* schluessel;
  const char* standard;
};
// Each key appears once; a repeated key would overwrite the earlier one in the hash, since
// QHash::insert replaces.
constexpr Eintrag kEintraege[] = {
    {"Host", "localhost"},
    {"HostIPv4", "127.0.0.1"},
    {"EntryIPs", "127.0.0.1;127.0.0.1"},
    {"NodeIPs", "127.0.0.1;127.0.0.1;127.0.0.1;127.0.0.1"},
    {"InternalPrefix", "10.254.254"},
    {"SessionPorts", "20120;20128;20129;20121;20122;20123;20124"},
    {"NotifPorts", "20110;20118;20119;20111;20112;20113;20114"},
    {"CertPins", ""},
    {"FramePassword", "4i8flt5lO@upf-NVdyQ"},                 // 19 characters
    {"ProxyKey", "UEJu7jSrh1FvdfxWslsfBv_oSy62ARZ4"},         // 32
    {"AutoLoginKey", "zc6tlxe63013Tm2VnKhl32bO7li6gT2@"},     // 32
    {"DatabaseKey", "d+dJ7.zfj!k!!aZ15QuupJIA8@Vv02k%"},      // 32
    {"OnlineIdKey", "Xwz.d-Ij!a"},                            // 10
    {"DeviceAuthTexts",                                       // 2 x 37
     "BD-w0r3wBl92Oe7Djwr4aqt-h6+%z3LQ72MNu;8GWywcrQAMRFR@M2zDultExy1S.-BjKibl5_."},
    {"ServerDescription", "localhost (127.0.0.1)"},
    {"WebAddress", ""},
};

// Splits at semicolons, trims each part and drops the empty ones, so " a; ;b;" gives ["a","b"] and
// an empty value gives an empty list.
QStringList Liste(const QString& text) {
  QStringList out;
  for (const QString& teil : text.split(u';')) {
    const QString t = teil.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// Keeps, in order, only parts that parse as unsigned integers in 1..65535: "20120;x;0;70000" gives
// [20120].
QList<quint16> Ports(const QString& text) {
  QList<quint16> out;
  for (const QString& teil : Liste(text)) {
    bool ok = false;
    const uint port = teil.toUInt(&ok);
    if (ok && port >= 1 && port <= 65535) out << static_cast<quint16>(port);
  }
  return out;
}

// Set while this thread reads the values: a log line written meanwhile may
// ask for the secrets and must not start a second read.
thread_local bool tl_laedt = false;

}  // namespace

// One snapshot; home and programm record the folders it was read under and let Aktuell decide
// whether it is still current.
struct CQZInstallation::Werte {
  QString home;
  QString programm;
  QHash<QString, QString> wert;

  // A key missing from the hash gives an empty string, not an error.
  QString operator[](const char* schluessel) const {
    return wert.value(QString::fromLatin1(schluessel));
  }
};

CQZInstallation::CQZInstallation() = default;
CQZInstallation::~CQZInstallation() = default;

// Function-local static, so it is built on first use with thread-safe initialisation.
CQZInstallation& CQZInstallation::Instance() {
  static CQZInstallation instanz;
  return instanz;
}

// The folders are fetched before the lock. A changed home directory or program folder makes the
// cached snapshot stale and triggers a new read.
std::shared_ptr<const CQZInstallation::Werte> CQZInstallation::Aktuell() const {
  const QString home = QZWorkDirs::Home();
  const QString programm = QZWorkDirs::ProgramDir();
  {
    std::shared_lock g(lock_);
    // During this thread's own read, any cached snapshot is returned even if the folders differ,
    // so no second read starts.
    if (werte_ && (tl_laedt || (werte_->home == home && werte_->programm == programm)))
      return werte_;
  }
  auto neu = std::make_shared<Werte>();
  neu->home = home;
  neu->programm = programm;
  // This defaults-only snapshot is returned but never stored in werte_, so the outer read still
  // publishes its own.
  if (tl_laedt) {
    // Nested call from a log line during the first read: defaults only.
    for (const Eintrag& e : kEintraege)
      neu->wert.insert(QString::fromLatin1(e.schluessel), QString::fromLatin1(e.standard));
    return neu;
  }
  // Read without holding the lock (the read may log); two threads reading
  // at once both get the same values.
  struct Markierung {
    // RAII: the destructor clears the flag on every exit from Aktuell, also when something in
    // between throws.
    Markierung() { tl_laedt = true; }
    ~Markierung() { tl_laedt = false; }
  } markierung;
  for (const Eintrag& e : kEintraege) {
    neu->wert.insert(QString::fromLatin1(e.schluessel),
                     IniFileRead(QString::fromLatin1(kInstallationDatei),
                                 QString::fromLatin1(kInstallationSektion),
                                 QString::fromLatin1(e.schluessel),
                                 QString::fromLatin1(e.standard), kIniModusStandard));
  }
  // The log blanks the secrets out from now on.
  for (const QString& geheim : GeheimeWerteVon(*neu)) QZDebug_RegisterSecret(geheim);
  // The secrets are registered before publishing, so any thread that gets this snapshot from
  // werte_ finds them already known to the log.
  std::unique_lock g(lock_);
  werte_ = neu;
  return neu;
}

// Only drops the pointer. Snapshots already handed out stay valid through their shared_ptr, and
// the next getter reads the file again.
void CQZInstallation::Neu_Laden() {
  std::unique_lock g(lock_);
  werte_.reset();
}

QString CQZInstallation::Host() const { return (*Aktuell())["Host"]; }
QString CQZInstallation::HostIPv4() const { return (*Aktuell())["HostIPv4"]; }
QStringList CQZInstallation::EntryIPs() const { return Liste((*Aktuell())["EntryIPs"]); }
QStringList CQZInstallation::NodeIPs() const { return Liste((*Aktuell())["NodeIPs"]); }
QString CQZInstallation::InternalPrefix() const { return (*Aktuell())["InternalPrefix"]; }
QList<quint16> CQZInstallation::SessionPorts() const { return Ports((*Aktuell())["SessionPorts"]); }
QList<quint16> CQZInstallation::NotifPorts() const { return Ports((*Aktuell())["NotifPorts"]); }

// Normalises each fingerprint: "AB:cd 12" becomes "abcd12".
QStringList CQZInstallation::CertPins() const {
  QStringList out;
  for (QString pin : Liste((*Aktuell())["CertPins"])) {
    pin.remove(u':');
    pin.remove(u' ');
    out << pin.toLower();
  }
  return out;
}

QString CQZInstallation::FramePassword() const { return (*Aktuell())["FramePassword"]; }
QString CQZInstallation::ProxyKey() const { return (*Aktuell())["ProxyKey"]; }
QString CQZInstallation::AutoLoginKey() const { return (*Aktuell())["AutoLoginKey"]; }
QString CQZInstallation::DatabaseKey() const { return (*Aktuell())["DatabaseKey"]; }
QString CQZInstallation::OnlineIdKey() const { return (*Aktuell())["OnlineIdKey"]; }

// Plain split without trimming or dropping empty parts: "a;b" gives two texts, and an empty value
// gives one empty string.
QStringList CQZInstallation::DeviceAuthTexts() const {
  return (*Aktuell())["DeviceAuthTexts"].split(u';');
}

QString CQZInstallation::ServerDescription() const { return (*Aktuell())["ServerDescription"]; }
// Trimmed, so a value of only blanks counts as empty.
QString CQZInstallation::WebAddress() const { return (*Aktuell())["WebAddress"].trimmed(); }

QStringList CQZInstallation::GeheimeWerte() const { return GeheimeWerteVon(*Aktuell()); }

// Static, so Aktuell can call it on a snapshot that is not yet published. Empty strings and
// duplicates are removed at the end.
QStringList CQZInstallation::GeheimeWerteVon(const Werte& w) {
  QStringList out;
  for (const char* s : {"FramePassword", "ProxyKey", "AutoLoginKey", "DatabaseKey", "OnlineIdKey"})
    out << w[s];
  // Each half of the device-authentication pair is registered separately.
  out << w["DeviceAuthTexts"].split(u';');
  out.removeAll(QString());
  out.removeDuplicates();
  return out;
}
