/*
 * Runs the main session connection. The constructor sets up a TLS client, the ping timer and the
 * dispatcher callbacks; the destructor tears them down in reverse. Start resets the flags and runs
 * Start_TCPInit in a task, which connects and sends INIT; on success the ping timer starts on the
 * main thread. Connection state lives in CVar under ClientLock, received bytes in empfang_ under
 * empfang_lock_, and the active send in CurrentActiveVorgang. Disconnect either hands over to a
 * reconnect task or ends the session, and Reset releases the session and disconnects for good.
 */
#include "comm/tcp_vindra_client.h"

#include "base/texts.h"
#include "comm/tcp_client.h"
#include "comm/tcp_vindra_pingtimer.h"
#include "comm/tcp_vindra_sendevorgang.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "platform/net/net_error.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "services/device_info.h"
#include "services/installation.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

const QString kKlasse = QStringLiteral("CTCP_vindra_Client");
const QChar kLM(kZeilenMarke);

// Blocks the calling thread.
void Schlafen(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Log(const QString& routine, const QString& text) {
  QZDebug_Log(QStringLiteral("TCP"), kKlasse + "." + routine, text);
}

}  // namespace

CTCP_vindra_Client::CTCP_vindra_Client() {
  QZJumpMark mark(kKlasse + ".Create");
  client_ = std::make_unique<CTCP_Client>(QStringLiteral("vindra"));
  client_->ConnectSSL = true;
  // The list as it is when the first cluster selection goes out, read there
  // (in the start task): here on the main thread it may still wait for the
  // program file's hash.
  if (CDeviceInfo::Aktuell()) {
    // Copies of the callable share one Einmal. call_once reads the list on the first call only,
    // and every later call returns that same text.
    struct Einmal {
      std::once_flag flag;
      QString text;
    };
    client_->ConnectClusterInfosQuelle = [einmal = std::make_shared<Einmal>()] {
      std::call_once(einmal->flag, [&] {
        if (const CDeviceInfo* di = CDeviceInfo::Aktuell()) einmal->text = di->ListeText();
      });
      return einmal->text;
    };
  }
  ping_timer_ = std::make_unique<CTCP_vindra_PingTimer>(*this);

  // The current callbacks are copied, changed and set back, so callbacks this class does not own
  // keep their values.
  RQZDispatchRueckrufe rr = CQZDispatcher::Instance().Rueckrufe();
  // Each callback captures this, so the destructor clears them before anything is freed.
  rr.KommuniziertGerade = [this] { return KommuniziertGerade(); };
  rr.GetIsTCPFunkProcessing = [this] { return GetIsTCPFunkProcessing(); };
  rr.SetIsTCPFunkProcessing = [this](bool v) { SetIsTCPFunkProcessing(v); };
  rr.SetReconnect = [this](const QString& id) { SetReconnect(id); };
  rr.PingResetTimer = [this] { ping_timer_->ResetTimer(); };
  rr.PingSendResizeAgain = [this] { ping_timer_->SendResizeAgain(); };
  CQZDispatcher::Instance().SetRueckrufe(std::move(rr));
}

CTCP_vindra_Client::~CTCP_vindra_Client() {
  QZJumpMark mark(kKlasse + ".Destroy");
  // Cleared first so the dispatcher can no longer reach this object while it is being torn down.
  RQZDispatchRueckrufe rr = CQZDispatcher::Instance().Rueckrufe();
  rr.KommuniziertGerade = nullptr;
  rr.GetIsTCPFunkProcessing = nullptr;
  rr.SetIsTCPFunkProcessing = nullptr;
  rr.SetReconnect = nullptr;
  rr.PingResetTimer = nullptr;
  rr.PingSendResizeAgain = nullptr;
  CQZDispatcher::Instance().SetRueckrufe(std::move(rr));

  // The timer stops first; it is freed only once no task can use it any more.
  ping_timer_->Stop();
  {
    std::unique_lock g(ClientLock);
    // With reconnect off, the Disconnect below starts no reconnect task.
    CVar.reconnect = false;
  }
  Disconnect();
  QZTask_WarteAufEnde(FStartTask, 0);
  QZTask_WarteAufEnde(FReconnectTask, 0);
  // Freed only after both tasks have been waited for, since they call into the timer and the
  // client.
  ping_timer_.reset();
  client_.reset();
}

void CTCP_vindra_Client::SetFrage(PTCP_Frage frage) {
  // Fragen copies the callable under this lock and calls it outside the lock, so a long dialog
  // does not hold frage_lock_.
  std::lock_guard g(frage_lock_);
  frage_ = std::move(frage);
}

QString CTCP_vindra_Client::Fragen(const QString& titel, const QString& text, const QString& buttons,
                                   int default_button, const QString& bild) {
  PTCP_Frage f;
  {
    std::lock_guard g(frage_lock_);
    f = frage_;
  }
  return f ? f(titel, text, buttons, default_button, bild) : QString();
}

// ------------------------------------------------------------------ flags

int CTCP_vindra_Client::GetNewCommID() {
  std::unique_lock g(ClientLock);
  // Once kCommIdMax is reached, the next id is 1.
  CVar.comm_lfd = CVar.comm_lfd >= kCommIdMax ? 1 : CVar.comm_lfd + 1;
  return CVar.comm_lfd;
}

bool CTCP_vindra_Client::GetTcpConnected(CTCP_vindra_Send_Typ check_type) const {
  // While the program is ending, only the Release check can still report a connection.
  if (check_type != CTCP_vindra_Send_Typ::tstRelease && QZMain_Beenden()) return false;
  std::shared_lock g(ClientLock);
  bool r = CVar.connected;
  // For ordinary sends, the connection counts only once the session is resumed, which means
  // reconnected is also set whenever a reconnect id exists. Connect, Reconnect and Release checks
  // use the bare connected flag, so the reconnect request itself can go out first.
  if (check_type != CTCP_vindra_Send_Typ::tstConnect && check_type != CTCP_vindra_Send_Typ::tstReconnect &&
      check_type != CTCP_vindra_Send_Typ::tstRelease && CVar.reconnect)
    r = r && CVar.reconnected;
  return r;
}

bool CTCP_vindra_Client::GetTryReconnect() const {
  std::shared_lock g(ClientLock);
  return CVar.reconnect;
}

bool CTCP_vindra_Client::GetIsReconnecting() const {
  std::shared_lock g(ClientLock);
  return CVar.IsReconnecting;
}

bool CTCP_vindra_Client::GetIsTCPFunkProcessing() const {
  // Reports false while the program is ending, whatever the flag holds.
  if (QZMain_Beenden()) return false;
  std::shared_lock g(ClientLock);
  return CVar.IsTCPFunkProcessing;
}

void CTCP_vindra_Client::SetIsTCPFunkProcessing(bool value) {
  std::unique_lock g(ClientLock);
  CVar.IsTCPFunkProcessing = value;
}

QString CTCP_vindra_Client::GetReconnectSecID() const {
  std::shared_lock g(ClientLock);
  return CVar.reconnect_secure;
}

void CTCP_vindra_Client::SetReconnect(const QString& SecID) {
  // The secure id lets anyone resume the session: never in a log.
  QZDebug_RegisterSecret(SecID);
  {
    std::unique_lock g(ClientLock);
    // An empty id turns reconnecting off. A non-empty one allows reconnecting and also marks the
    // session as resumed.
    CVar.reconnect = !SecID.isEmpty();
    CVar.reconnected = CVar.reconnect;
    CVar.reconnect_secure = SecID;
  }
  Log(QStringLiteral("SetReconnect"), "Reconnect: " + QString(SecID.isEmpty() ? "False" : "True"));
}

CTCP_vindra_SendeVorgang* CTCP_vindra_Client::GetActiveVorgang() const {
  std::shared_lock g(ClientLock);
  return CurrentActiveVorgang;
}

// With kz_setzen it claims the single slot: true when the slot is free or already held by this
// operation, false when another holds it. Otherwise it releases the slot only for the holder. For
// example, a release with a different pointer returns false and leaves the slot as it was.
bool CTCP_vindra_Client::SetActiveVorgang(CTCP_vindra_SendeVorgang* vorgang, bool kz_setzen) {
  std::unique_lock g(ClientLock);
  if (kz_setzen) {
    if (CurrentActiveVorgang) return CurrentActiveVorgang == vorgang;
    CurrentActiveVorgang = vorgang;
    return true;
  }
  if (CurrentActiveVorgang != vorgang) return false;
  CurrentActiveVorgang = nullptr;
  return true;
}

bool CTCP_vindra_Client::KommuniziertGerade() const {
  std::shared_lock g(ClientLock);
  return CurrentActiveVorgang != nullptr;
}

bool CTCP_vindra_Client::GetTimeout(int& sekunden) const { return ping_timer_->GetTimeLeft(sekunden); }

void CTCP_vindra_Client::SendPingNow() { ping_timer_->SendPingNow(); }

// ------------------------------------------------------------------ connection

void CTCP_vindra_Client::EmpfangLeeren() {
  std::lock_guard g(empfang_lock_);
  empfang_.Leeren();
}

void CTCP_vindra_Client::Schreiben(const QByteArray& daten) { client_->WriteBytes(daten); }

// Maps each outcome to a status. A read timeout gives Zeitlimit. Any other exception, or a pending
// message over the limit, gives Fehler with class and message. Otherwise it gives Daten, with
// gelesen set to the byte count. The read runs outside empfang_lock_, so a waiting read does not
// block NaechsteNachricht.
CTCP_vindra_Client::LeseStatus CTCP_vindra_Client::Lesen(int timeout_ms, int max, qint64& gelesen,
                                                         LeseFehler& fehler) {
  gelesen = 0;
  QByteArray daten;
  try {
    daten = client_->ReadSome(max, timeout_ms);
  } catch (const ENetReadTimeout&) {
    return LeseStatus::Zeitlimit;
  } catch (const ENetFehler& e) {
    fehler.klasse = e.Klassenname();
    fehler.meldung = e.Meldung();
    return LeseStatus::Fehler;
  } catch (...) {
    const QZExceptionInfo e = QZException_Aktuell();
    fehler.klasse = e.klasse;
    fehler.meldung = e.meldung;
    return LeseStatus::Fehler;
  }
  std::lock_guard g(empfang_lock_);
  // Fails when bytes without a message end exceed the receiver's limit.
  if (!empfang_.Anhaengen(daten)) {
    fehler.klasse = QStringLiteral("EQZFehler");
    fehler.meldung = QStringLiteral("Nachricht ohne Ende überschreitet die Höchstgröße");
    return LeseStatus::Fehler;
  }
  gelesen = daten.size();
  return LeseStatus::Daten;
}

bool CTCP_vindra_Client::NaechsteNachricht(QByteArray& nachricht) {
  std::lock_guard g(empfang_lock_);
  return empfang_.Naechste(nachricht);
}

QString CTCP_vindra_Client::ZertifikatFingerprint() const { return client_->SSLInfo().x509_fingerprint; }
QString CTCP_vindra_Client::ZertifikatSerial() const { return client_->SSLInfo().x509_serial; }
QString CTCP_vindra_Client::ConnProtokoll() const { return client_->ConnProtokoll(); }

QString CTCP_vindra_Client::Verbinden() {
  client_->ConnProtokollReset();
  // Emptied before the connect, so no bytes of an earlier connection are taken as part of the new
  // one.
  EmpfangLeeren();
  const QString r = client_->ClientVerbinden(true, kConnectTimeout);
  if (r == QLatin1String("OK")) {
    EmpfangLeeren();
    {
      std::unique_lock g(ClientLock);
      CVar.connected = true;
    }
    // Publishes the new TLS, certificate and proxy details.
    DevInfo_Aktualisieren();
  }
  return r;
}

void CTCP_vindra_Client::Disconnect() {
  QZJumpMark mark(kKlasse + ".Disconnect");
  Log(QStringLiteral("Disconnect"), QStringLiteral("!!!-> Disconnect"));
  client_->ClientTrennen();
  {
    std::unique_lock g(ClientLock);
    // reconnected is cleared too, so ordinary sends wait until a reconnect request succeeds.
    CVar.connected = false;
    CVar.reconnected = false;
  }
  DevInfo_Aktualisieren();
  // With reconnecting allowed, this starts the reconnect. Otherwise the session ends with a
  // disconnect text, unless the program is already ending.
  if (GetTryReconnect()) {
    TCPClientTryReconnect();
  } else {
    Log(QStringLiteral("Disconnect"), QStringLiteral(" !! keine erneute Verbindung"));
    if (!QZMain_Beenden())
      QZMain_BeendeSession(QZSprache_Text(QStringLiteral("DISCONNECTED")) + " (OnDisc)",
                           QZSprache_Text(QStringLiteral("LOGOUT_DISC")), true);
  }
}

void CTCP_vindra_Client::DevInfo_Aktualisieren() {
  CDeviceInfo* di = CDeviceInfo::Aktuell();
  // Nothing happens without device info or while client_ is gone.
  if (!di || !client_) return;
  const CTCP_SSL_Info ssl = client_->SSLInfo();
  di->Setze(QStringLiteral("TCP_CONNECT_Protocol"), client_->ConnProtokoll());
  di->Setze(QStringLiteral("SSL_Active"), ssl.active);
  di->Setze(QStringLiteral("SSL_Protocol"), ssl.protocol);
  di->Setze(QStringLiteral("SSL_Cipher"), ssl.cipher);
  di->Setze(QStringLiteral("SSL_SessionID"), ssl.session_id);
  di->Setze(QStringLiteral("SSL_X509_Serial"), ssl.x509_serial);
  di->Setze(QStringLiteral("SSL_X509_Subject"), ssl.x509_subject);
  di->Setze(QStringLiteral("SSL_X509_Issuer"), ssl.x509_issuer);
  di->Setze(QStringLiteral("SSL_X509_GueltigAb"), ssl.x509_gueltig_ab);
  di->Setze(QStringLiteral("SSL_X509_GueltigBis"), ssl.x509_gueltig_bis);
  di->Setze(QStringLiteral("SSL_X509_KeyType"), ssl.x509_keytype);
  di->Setze(QStringLiteral("SSL_X509_Fingerprint"), ssl.x509_fingerprint);
  di->Setze(QStringLiteral("SSL_X509_PublicKeyHash"), ssl.x509_publickeyhash);
  di->Setze(QStringLiteral("Proxy_Protocol"), client_->Proxy().ProtokollText());
  di->DbgDeviceInfos(QStringLiteral("TCP-Infos Update"));
}

// ------------------------------------------------------------------ start

void CTCP_vindra_Client::Start() {
  QZJumpMark mark(kKlasse + ".Start");
  {
    std::unique_lock g(ClientLock);
    CVar.connected = false;
    CVar.reconnect = false;
    CVar.reconnected = false;
    CVar.IsTCPFunkProcessing = false;
  }
  QZTask_NeuerTask(FStartTask, kKlasse + ".Start|Init", [this] { Start_TCPInit(); });
}

void CTCP_vindra_Client::Start_TCPInit() {
  const QString r = Verbinden();
  // When the program is ending, no error dialog is raised.
  if (QZMain_Beenden()) return;
  if (r != QLatin1String("OK")) {
    // A configured proxy selects the proxy message template and adds the proxy's description.
    const bool proxy = client_->Proxy().ProxyCtrl().has_value();
    QString r2 = r;
    // Socket and resolve errors get a hint about the network and the target port.
    if (r.contains(QLatin1String("ENetSocketError")) || r.contains(QLatin1String("ENetResolveError")))
      r2 += QString(kLM) + kLM + ">> Keine Internetverbindung o. DNS-Server falsch konfiguriert." + kLM +
            ">> Ziel-Port nicht erreichbar!";
    const QString text =
        QZSprache_Text(proxy ? QStringLiteral("CONNECT_ERR_PRX") : QStringLiteral("CONNECT_ERR"),
                       {CQZInstallation::Instance().ServerDescription(), QStringLiteral("20110-20130"), r2,
                        proxy ? client_->Proxy().GetProxyInfo() : QString()});
    QZMain_BeendeSession(QZSprache_Text(QStringLiteral("COMM_ERR"), {QStringLiteral("Connect-1")}), text, true);
    return;
  }
  {
    std::unique_lock g(ClientLock);
    CVar.connected = true;
  }
  QZMain_SetStatus(QZSprache_Text(QStringLiteral("INITIALIZING"), {QStringLiteral("SESSION")}));
  bool ok = false;
  try {
    // Sent as tstConnect, so the connection check does not wait for reconnected.
    CTCP_vindra_SendeVorgang init(*this, QStringLiteral("INIT") + QChar(kTcpFeld) + "vindra_app" + QChar(kTcpFeld),
                                  CTCP_vindra_Send_Typ::tstConnect, true);
    ok = init.Ergebnis();
  } catch (...) {
    QZLogException(QStringLiteral("TCP"), kKlasse + ".Start_TCPInit", QZException_Aktuell(), false);
  }
  if (QZMain_Beenden()) return;
  if (ok) {
    // The ping timer is started on the main thread.
    QZTask_SyncToMain(QStringLiteral("PingTimer_Start"), [this] { ping_timer_->Start(); });
  } else {
    QZMain_BeendeSession(QZSprache_Text(QStringLiteral("COMM_ERR"), {QStringLiteral("Connect-2")}),
                         QStringLiteral("Sitzung konnte nicht initialisiert werden!"), true);
  }
}

// ------------------------------------------------------------------ reconnect

void CTCP_vindra_Client::TCPClientTryReconnect() {
  {
    std::unique_lock g(ClientLock);
    // IsReconnecting is claimed under the lock. A second Disconnect during a running reconnect
    // therefore returns here.
    if (!CVar.reconnect || CVar.IsReconnecting) return;
    if (QZMain_Beenden()) return;
    CVar.IsReconnecting = true;
  }
  bool gestartet = false;
  QZTask_SyncToMain(
      kKlasse + ".TCPClientTryReconnect|SyncTask",
      [this, &gestartet] {
        // An earlier reconnect task is waited for before FReconnectTask is reused.
        QZTask_WarteAufEnde(FReconnectTask, 500);
        QZTask_NeuerTask(
            FReconnectTask, kKlasse + ".TCPClientTryReconnect", [this] { ReconnectLoop(); },
            [this] {
              std::unique_lock g(ClientLock);
              CVar.IsReconnecting = false;
            });
        gestartet = true;
      },
      {}, true);
  if (!gestartet) {
    // The hand-over did not run (the calling task is ending): nobody reconnects.
    std::unique_lock g(ClientLock);
    CVar.IsReconnecting = false;
  }
}

void CTCP_vindra_Client::ReconnectLoop() {
  const IQZTask self = TQZTask::CurrentTask();
  // The guard clears IsReconnecting on every exit from the loop, including an exception.
  struct Ende {
    CTCP_vindra_Client* c;
    ~Ende() {
      std::unique_lock g(c->ClientLock);
      c->CVar.IsReconnecting = false;
    }
  } ende{this};
  const QString routine = QStringLiteral("ReconnectLoop");
  QZMain_SetStatus(QZSprache_Text(QStringLiteral("RECOVERING"), {QStringLiteral("SESSION")}));
  auto task_ende = [&] { return self && self->GetEndFlag(); };
  while (!task_ende() && !QZMain_Beenden()) {
    // Reset and the destructor turn reconnecting off, which stops the loop on its next check.
    if (!GetTryReconnect()) break;
    Log(routine, QStringLiteral("Versuche Reconnect..."));
    const QString r = Verbinden();
    if (QZMain_Beenden() || !GetTryReconnect()) break;
    if (r != QLatin1String("OK")) {
      // When the connect fails, the user chooses: RETRY loops to connect again, and any other
      // answer ends the session.
      const QString a = Fragen(QZSprache_Text(QStringLiteral("COMM_ERR"), {QStringLiteral("DISCONNECTED")}),
                               QZSprache_Text(QStringLiteral("TRY_RECONNECT"), {r}), QStringLiteral("RETRYCANCEL"),
                               1, QString());
      if (a == QLatin1String("RETRY")) continue;
      QZMain_BeendeSession(QString(), QString(), true);
      break;
    }
    // Polls every 100 ms until the connected flag is set. The tstReconnect check does not require
    // reconnected.
    while (!GetTcpConnected(CTCP_vindra_Send_Typ::tstReconnect) && !QZMain_Beenden() && !task_ende())
      Schlafen(100);
    // The request is the command, the session id and the program version, each ended by the line
    // mark.
    const QString anfrage = QStringLiteral("TALMORAPP_RECONNECT") + kLM + SessionID() + kLM +
                            client_->ProgrammVersion + kLM;
    bool ok = false;
    try {
      CTCP_vindra_SendeVorgang rec(*this, anfrage, CTCP_vindra_Send_Typ::tstReconnect, true);
      ok = rec.Ergebnis();
    } catch (...) {
      QZLogException(QStringLiteral("TCP"), kKlasse + "." + routine, QZException_Aktuell(), false);
    }
    if (ok || QZMain_Beenden()) break;
    const QString a = Fragen(
        QZSprache_Text(QStringLiteral("COMM_ERR"),
                       {QZSprache_Text(QStringLiteral("RECOVERING"), {QStringLiteral("SESSION")})}),
        QZSprache_Text(QStringLiteral("TRY_RECONNECT"), {QStringLiteral("DISCONNECTED")}),
        QStringLiteral("SYSTEM,RETRYCANCEL"), 1, QString());
    if (a == QLatin1String("RETRY")) {
      // Disconnect here finds reconnecting still on and calls TCPClientTryReconnect. That call
      // returns at once because this loop holds IsReconnecting, so the loop itself retries.
      if (GetTcpConnected(CTCP_vindra_Send_Typ::tstReconnect)) Disconnect();
      continue;
    }
    if (!QZMain_Beenden()) QZMain_BeendeSession(QString(), QString(), true);
    break;
  }
}

// ------------------------------------------------------------------ reset

void CTCP_vindra_Client::Reset() {
  QZJumpMark mark(kKlasse + ".Reset");
  // Stopped first so no ping goes out around the release.
  ping_timer_->Stop();
  // The id is read before SetReconnect clears it. A non-empty id means there is a session to
  // release. Clearing it turns reconnecting off, so the Disconnect below does not reconnect.
  const QString sec = GetReconnectSecID();
  SetReconnect(QString());
  if (!sec.isEmpty() && GetTcpConnected(CTCP_vindra_Send_Typ::tstRelease)) {
    {
      std::unique_lock g(ClientLock);
      CVar.IsTCPFunkProcessing = false;
    }
    // One TLS session serves one thread at a time: RELEASE is not written
    // while another operation still reads. With the program ending that
    // operation gives the slot up within a second; RELEASE waits for it
    // (SlotNehmen) and is left out when it does not come.
    bool gesendet = false;
    try {
      CTCP_vindra_SendeVorgang release(*this, QStringLiteral("RELEASE"), CTCP_vindra_Send_Typ::tstRelease, true);
      gesendet = release.Ergebnis();
    } catch (...) {
      QZLogException(QStringLiteral("TCP"), kKlasse + ".Reset", QZException_Aktuell(), false);
    }
    // After a sent RELEASE, the connection stays open for one more second before it is closed.
    if (gesendet) Schlafen(1000);
  }
  // With reconnecting off, this ends the session unless the program is already ending.
  Disconnect();
  QZTask_WarteAufEnde(FStartTask, 500);
  QZTask_WarteAufEnde(FReconnectTask, 500);
  // The client is reset only after both tasks have been waited for.
  client_->ClientReset();
}
