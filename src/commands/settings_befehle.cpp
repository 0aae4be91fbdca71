/*
 * Answers the server's SET_SETTINGS and GET_SETTINGS commands by branching on the setting name in
 * item 0. A shared Zustand holds the targets and the lock for the settings store. Registrieren
 * hands the dispatcher lambdas that each keep a shared_ptr to it, and the public Befehl_ methods
 * call the same Zustand directly. Work that touches the toolkit or the main window runs through
 * QZTask_SyncToMain. The distribution program text lives in a process-wide holder that crash
 * reports read through VertProg.
 */
#include "commands/settings_befehle.h"

#include "base/date_time.h"
#include "base/error.h"
#include "base/numbers.h"
#include "base/texts.h"
#include "comm/crypt.h"
#include "comm/tcp_nachricht.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/datenbank.h"
#include "services/device_info.h"
#include "services/file_ctrl.h"
#include "services/ini_settings.h"
#include "services/installation.h"
#include "toolkit/ui_context.h"

#include <QWidget>

#include <mutex>

namespace {

const QString kSetRoutine = QStringLiteral("CTCP_vindra_Client.Befehl_Set_Settings");
const QString kGetRoutine = QStringLiteral("CTCP_vindra_Client.Befehl_Get_Settings");
const QString kSetLog = QStringLiteral("CTCP_vindra_Client.tcp_Set_Settings");
const QString kGetLog = QStringLiteral("CTCP_vindra_Client.tcp_Get_Settings");
const QString kKategorie = QStringLiteral("TCP");
// The answer text "OK".
const QString kOK = QStringLiteral("OK");
// The same head as qzbefehl::FehlerItem: the error marker plus the item separator, so the text
// after it arrives as the answer's next item.
const QString kFehler = QString::fromLatin1(kAntwortFehler) + QChar(kTcpItem);

struct VertProgWert {
  std::mutex lock;
  QString text;
};
VertProgWert& vertProg() {
  // It is never deleted, so the value stays readable while static objects are torn down. The mutex
  // guards text between SET_SETTINGS writes and VertProg reads.
  static VertProgWert* v = new VertProgWert;  // read by crash reports at exit
  return *v;
}

// Item i of the argument list; a missing item fails the command.
const QString& Arg(const QStringList& args, qsizetype i) {
  if (i >= args.size())
    throw EQZFehler("Argument " + QString::number(i) + " fehlt (" + QString::number(args.size()) +
                    " vorhanden)");
  return args[i];
}

// Whole number; anything else counts as 0.
int Ganzzahl(const QString& text) {
  bool ok = false;
  // "30" gives 30, while "2.5", "abc" or an empty item give 0, and that 0 is passed on like any
  // other value.
  const int n = text.toInt(&ok);
  return ok ? n : 0;
}

// Blanks and control characters removed at both ends.
QString Beschnitten(const QString& text) {
  // Every code unit up to 0x20 counts as blank, including tabs, line breaks and NUL. A text made
  // only of such characters ends with a == e and gives an empty string.
  qsizetype a = 0, e = text.size();
  while (a < e && text[a].unicode() <= 0x20) ++a;
  while (e > a && text[e - 1].unicode() <= 0x20) --e;
  return text.mid(a, e - a);
}

QString InApostrophen(const QString& s) { return "'" + s + "'"; }

QString Masse(double w, double h) { return Zahl_Schreiben(w) + "x" + Zahl_Schreiben(h); }

// The unknown name goes to the error handling and also back to the server after the error head, so
// the server sees which name failed.
QString Unbekannt(const QString& routine, const QString& name) {
  const QString text = "Einstellung " + InApostrophen(name) + " unbekannt.";
  QZFehlerbehandlung(routine, QString(), text);
  return kFehler + text;
}

void LogSet(const QString& text) { QZDebug_Log(kKategorie, kSetLog, text); }

}  // namespace

// Everything the handlers need, kept apart from CQZSettingsBefehle so that the registered lambdas
// can share ownership of it. ziele is const, so the targets stay as they were at construction.
struct CQZSettingsBefehle::Zustand {
  explicit Zustand(RQZSettingsZiele z) : ziele(std::move(z)) {}

  QString Set(const QStringList& args);
  QString Get(const QStringList& args);
  QString SetDbSystem(const QStringList& args);
  QString GetDbSystem(const QStringList& args);
  QString ResizeInfos();

  const RQZSettingsZiele ziele;
  std::mutex db_lock;  // one store operation sequence at a time
};

// Each known name is tried in turn, exact and case-sensitive. The first match handles the command
// and returns, and anything unmatched goes to Unbekannt. Later items are read only in the branch
// that needs them, so "LOGIN" without a value fails with EQZFehler, while a maintenance name needs
// only item 0.
QString CQZSettingsBefehle::Zustand::Set(const QStringList& args) {
  QZJumpMark mark(kSetRoutine);
  const QString& name = Arg(args, 0);

  if (name == QLatin1String("BEREINIGEN") || name == QLatin1String("DEINSTALL") ||
      name == QLatin1String("UPDATE") || name == QLatin1String("AUTOUPDATE")) {
    const QString r = ziele.DeinstallBereinigen
                          ? ziele.DeinstallBereinigen(name)
                          : "Wartungsfunktion " + InApostrophen(name) + " ist nicht verfügbar.";
    // The target answers "OK" on success. Any other text, the not-available text included, becomes
    // an error answer with kFehler in front.
    return r == kOK ? r : kFehler + r;
  }
  if (name == QLatin1String("QZ_SESSION_TIMEOUT")) {
    const int n = Ganzzahl(Arg(args, 1));
    // When the ping target is missing, the value is dropped and the answer is still OK.
    if (ziele.PingSetTimeout) ziele.PingSetTimeout(n);
    return kOK;
  }
  if (name == QLatin1String("SERVER_WAIT_TIMEOUT")) {
    const int n = Ganzzahl(Arg(args, 1));
    if (ziele.PingSetServerTimeout) ziele.PingSetServerTimeout(n);
    return kOK;
  }
  if (name == QLatin1String("QZ_SESSION_ID")) {
    const QString& id = Arg(args, 1);
    SetSessionID(id);
    LogSet("Session_ID: " + id);
    return kOK;
  }
  if (name == QLatin1String("QZCTRL_TextRKAutoExport")) {
    // Only an exact "J" switches the default on; any other value, "j" included, switches it off.
    const bool an = Arg(args, 1) == QLatin1String("J");
    // The toolkit reads its defaults on the main thread.
    QZTask_SyncToMain(kSetRoutine + "|RKExport", [an] { QZCtrl_SetTextRKAutoExport(an); });
    return kOK;
  }
  if (name == QLatin1String("QZ_SPRACHE")) {
    QZSprache_Laden(Arg(args, 1));
    LogSet("Sprache: " + QZSprache_Aktuell());
    return kOK;
  }
  if (name == QLatin1String("QZ_TESTUMGEBUNG")) {
    const QString& t = Arg(args, 1);
    QZMain_SetTestUmgebung(t);
    LogSet("-- Test-Umgebung: " + t + " --");
    return kOK;
  }
  if (name == QLatin1String("QZ_TESTMANDANT")) {
    const QString& t = Arg(args, 1);
    QZMain_SetTestMandant(t);
    LogSet("-- Test-Mandant: " + t + " --");
    return kOK;
  }
  if (name == QLatin1String("QZ_UMGEBUNGSINFO")) {
    const QString& t = Arg(args, 1);
    QZMain_SetUmgebungsinfo(t);
    LogSet("-- Umgebunginfo: " + t + " --");
    return kOK;
  }
  if (name == QLatin1String("SERVER_VERTPRG")) {
    const QString& t = Arg(args, 1);
    {
      std::lock_guard g(vertProg().lock);
      vertProg().text = t;
    }
    LogSet("-- Server-Verteilerprog: " + t + " --");
    return kOK;
  }
  if (name == QLatin1String("FID")) {
    const QString& fid = Arg(args, 1);
    CFileCtrl* fc = ziele.FileCtrl ? ziele.FileCtrl() : nullptr;
    if (!fc) throw EQZFehler(QStringLiteral("Kein Dateicontroller vorhanden"));
    fc->SetFID(fid);
    return kOK;
  }
  if (name == QLatin1String("LOGIN")) {
    SetUserLoggedIn(Arg(args, 1));
    return kOK;
  }
  if (name == QLatin1String("TCP_RECONNECT")) {
    const QString& art = Arg(args, 1);
    if (art == QLatin1String("INAKTIV")) {
      if (ziele.SetReconnect) ziele.SetReconnect(QString());
    } else if (art == QLatin1String("AKTIV")) {
      // The secure id is item 3 and item 2 is not read, so an AKTIV command needs four items. An
      // art other than INAKTIV or AKTIV changes nothing and still answers OK.
      const QString& sec_id = Arg(args, 3);
      // The reconnect id is the session's secure id.
      QZDebug_RegisterSecret(sec_id);
      if (ziele.SetReconnect) ziele.SetReconnect(sec_id);
    }
    return kOK;
  }
  if (name == QLatin1String("DB_SYSTEM")) return SetDbSystem(args);
  return Unbekannt(kSetRoutine, name);
}

// Item 1 is the key and item 2 the value. A key starting with DEVICE_ID updates the current
// device's id before the store is touched, so the device keeps the new id even when storing fails.
// Without a store the answer is the error text.
QString CQZSettingsBefehle::Zustand::SetDbSystem(const QStringList& args) {
  const QString& key = Arg(args, 1);
  const QString& wert = Arg(args, 2);
  if (key.startsWith(QLatin1String("DEVICE_ID"))) {
    if (CDeviceInfo* di = CDeviceInfo::Aktuell()) di->SetDeviceID(wert);
  }
  bool ok = false;
  if (CDatenbank* db = ziele.Datenbank ? ziele.Datenbank() : nullptr) {
    // The store is told the key and the record in separate calls, and WriteKey takes no arguments.
    // The lock therefore spans the whole sequence, so a second command cannot write its value
    // under this command's key or the reverse.
    std::lock_guard g(db_lock);
    db->SetKey(key);
    db->ReadKey();  // makes an existing key writable
    db->SetDatensatz(wert);
    ok = db->WriteKey();
  }
  const QString antwort =
      ok ? kOK
         : kFehler + "Wert zur Systemeinstellung " + InApostrophen(key) + " konnte nicht gespeichert werden!";
  LogSet(key + " = " + wert + " -> " + antwort);
  return antwort;
}

// Names are matched exactly, as in Set. A name known to only one of the two, such as LOGIN, ends
// in Unbekannt on the other.
QString CQZSettingsBefehle::Zustand::Get(const QStringList& args) {
  QZJumpMark mark(kGetRoutine);
  const QString& name = Arg(args, 0);
  QZJump_Info("Setting:" + name);

  if (name == QLatin1String("AutoLogin")) return HoleAutoLogin();
  if (name == QLatin1String("FirebaseToken")) {
    const CDeviceInfo* di = CDeviceInfo::Aktuell();
    const QString token = di ? di->FirebaseToken() : QString();
    // An empty token, which also comes back when there is no device info, is answered with the
    // marker <NO_TOKEN> instead of an empty item.
    return token.isEmpty() ? QStringLiteral("<NO_TOKEN>") : token;
  }
  if (name == QLatin1String("LOCAL_TIME")) return LocalTime(QDateTime::currentDateTime());
  if (name == QLatin1String("DEVICE_INFOS")) {
    const CDeviceInfo* di = CDeviceInfo::Aktuell();
    return di ? di->ListeText() : QString();
  }
  if (name == QLatin1String("DB_SYSTEM")) return GetDbSystem(args);
  if (name == QLatin1String("RESIZE_INFOS")) {
    // The ping target is told first, with false, and then the report is built. Without that target
    // only the report is sent back.
    if (ziele.PingSendResize) ziele.PingSendResize(false);
    return ResizeInfos();
  }
  return Unbekannt(kGetRoutine, name);
}

// The key is read under the same lock that SetDbSystem uses, and the record is trimmed. For
// DEVICE_ID keys an empty result becomes !NEUE_ID!, which is also passed to the device info and
// returned. For other keys an empty or unreadable value becomes the error text. Example:
// DEVICE_ID_X with no stored record answers !NEUE_ID!, while FOO answers the error head plus the
// "Keine Daten" text.
QString CQZSettingsBefehle::Zustand::GetDbSystem(const QStringList& args) {
  const QString& key = Arg(args, 1);
  QString antwort;
  if (CDatenbank* db = ziele.Datenbank ? ziele.Datenbank() : nullptr) {
    std::lock_guard g(db_lock);
    db->SetKey(key);
    if (db->ReadKey()) antwort = Beschnitten(db->Datensatz());
  }
  if (key.startsWith(QLatin1String("DEVICE_ID"))) {
    if (antwort.isEmpty()) antwort = QStringLiteral("!NEUE_ID!");
    if (CDeviceInfo* di = CDeviceInfo::Aktuell()) di->SetDeviceID(antwort);
  }
  if (antwort.isEmpty())
    antwort = kFehler + "Keine Daten zur Systemeinstellung " + InApostrophen(key) + " vorhanden!";
  QZDebug_Log(kKategorie, kGetLog, key + " = " + antwort);
  return antwort;
}

QString CQZSettingsBefehle::Zustand::ResizeInfos() {
  // The answer stays the bare error marker unless the lambda runs. The lambda writes antwort
  // through a reference, so the main-thread call must be finished before this function returns.
  QString antwort = QString::fromLatin1(kAntwortFehler);
  QZTask_SyncToMain(QStringLiteral("CTCP_vindra_Client.GetResizeInfos"), [this, &antwort] {
    const QChar zm(kZeilenMarke);
    QSize client;
    if (ziele.ClientSize) {
      client = ziele.ClientSize();
    } else if (const QWidget* form = EU_Hauptfenster()) {
      client = form->size();
    }
    // A default QSize is -1x-1, which is what remains when neither the target nor a main form
    // exists. qMax clamps that to "ClientSize=0x0".
    QString text = "ClientSize=" + QString::number(qMax(0, client.width())) + "x" +
                   QString::number(qMax(0, client.height())) + zm;
    if (const CDeviceInfo* di = CDeviceInfo::Aktuell()) {
      const QSizeF form = di->FormPixels();
      const QSizeF screen = di->Pixels();
      text += "ClientPixels=" + Masse(form.width(), form.height()) + zm;
      text += "ScreenPixels=" + Masse(screen.width(), screen.height()) + zm;
    }
    if (ziele.ObjProZeile) text += "Obj_Pro_Zeile=" + QString::number(ziele.ObjProZeile()) + zm;
    antwort = text;
  });
  return antwort;
}

// ------------------------------------------------------------------ class

CQZSettingsBefehle::CQZSettingsBefehle(RQZSettingsZiele ziele, CQZDispatcher* dispatcher)
    : z_(std::make_shared<Zustand>(std::move(ziele))),
      dispatcher_(dispatcher ? dispatcher : &CQZDispatcher::Instance()) {}

// Entfernen does nothing here when the handlers were never registered or were already removed.
CQZSettingsBefehle::~CQZSettingsBefehle() { Entfernen(); }

void CQZSettingsBefehle::Registrieren() {
  // The handlers hold the state, so a call still running when this object
  // goes keeps what it uses.
  std::shared_ptr<Zustand> z = z_;
  dispatcher_->Registriere(QStringLiteral("SET_SETTINGS"),
                           [z](const QStringList& args, IQZSendeVorgang*) { return z->Set(args); });
  dispatcher_->Registriere(QStringLiteral("GET_SETTINGS"),
                           [z](const QStringList& args, IQZSendeVorgang*) { return z->Get(args); });
  // The crash-report hook reads the static VertProg rather than the state, so it captures nothing
  // and stays valid after this object is gone.
  QZDiag_SetAbsturzInfo(QStringLiteral("settings"), [](RQZAbsturzInfo& info) { info.Verteiler = VertProg(); });
  registriert_ = true;
}

void CQZSettingsBefehle::Entfernen() {
  // registriert_ makes a second call do nothing, and the same holds for the destructor after an
  // explicit call. Passing an empty function clears the crash-report hook.
  if (!registriert_) return;
  registriert_ = false;
  dispatcher_->Entferne(QStringLiteral("SET_SETTINGS"));
  dispatcher_->Entferne(QStringLiteral("GET_SETTINGS"));
  QZDiag_SetAbsturzInfo(QStringLiteral("settings"), {});
}

// Takes the same path as the registered handler, without the dispatcher. The send operation is not
// used.
QString CQZSettingsBefehle::Befehl_Set_Settings(IQZSendeVorgang*, const QStringList& set_data) {
  return z_->Set(set_data);
}

QString CQZSettingsBefehle::Befehl_Get_Settings(IQZSendeVorgang*, const QStringList& get_data) {
  return z_->Get(get_data);
}

QString CQZSettingsBefehle::GetResizeInfos() { return z_->ResizeInfos(); }

// The user and the stored password come from the local INI file. An empty stored value skips
// decryption and gives the user, the line mark and an empty password. When QZAES_PasswortLesen
// hands back a stored form that differs from what was read, that form is written back, so the next
// read finds it.
QString CQZSettingsBefehle::HoleAutoLogin() {
  QZJumpMark mark(QStringLiteral("CTCP_vindra_Client.HoleAutoLogin"));
  const QString datei = QStringLiteral("vindra");
  const QString sektion = QStringLiteral("AutoLogin");
  const QString user = IniFileRead(datei, sektion, QStringLiteral("User"), QString(), kIniModusLokal);
  const QString gespeichert =
      IniFileRead(datei, sektion, QStringLiteral("Password"), QString(), kIniModusLokal);
  QString passwort;
  if (!gespeichert.isEmpty()) {
    const RQZPasswort p = QZAES_PasswortLesen(CQZInstallation::Instance().AutoLoginKey(), gespeichert, true);
    passwort = p.Klartext;
    // The answer carrying it is logged by the send operation.
    QZDebug_RegisterSecret(passwort);
    if (!p.Gespeichert.isEmpty() && p.Gespeichert != gespeichert)
      IniFileWrite(datei, sektion, QStringLiteral("Password"), p.Gespeichert, kIniModusLokal);
  }
  return user + QChar(kZeilenMarke) + passwort;
}

QString CQZSettingsBefehle::LocalTime(const QDateTime& zeit) {
  // Whole hours, truncated towards zero: +05:30 gives 5, -03:30 gives -3.
  return Zeitstempel(zeit) + "_" + QString::number(zeit.offsetFromUtc() / 3600);
}

QString CQZSettingsBefehle::VertProg() {
  // The lock ensures that a read never sees a text half-written by a concurrent SERVER_VERTPRG.
  std::lock_guard g(vertProg().lock);
  return vertProg().text;
}
