#pragma once
// The session client of the interactive mode: owns the connection (identifier
// "vindra", TLS) and the ping timer, opens the session with INIT, keeps the
// session's control flags, lets one send operation at a time use the
// connection (the active slot), numbers the operations, recovers the session
// after a lost connection when the server allowed it, gives the session up
// on reset and publishes the connection facts in the device information.
//
// Upward calls go through callbacks: the reconnect questions through the
// "ask" callback (SetFrage; none registered = the answer of a cancelled box,
// so the session ends), the session end and status through the main-form
// slots. Creating the client fills the session fields of the dispatcher's
// callbacks; destroying it empties them.
#include "comm/dispatcher.h"
#include "comm/tcp_nachricht.h"
#include "comm/tcp_vindra_empfang.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "runtime/task.h"

class CTCP_Client;
class CTCP_vindra_PingTimer;
class CTCP_vindra_SendeVorgang;

struct CTCP_ControlVar {
  bool connected = false;
  bool reconnect = false;          // the server allowed a reconnect (a secure id is known)
  bool IsReconnecting = false;
  QString reconnect_secure;
  int reconnect_timeout = 0;       // kept, not used
  bool reconnected = false;        // with reconnect: the session on this connection is confirmed
  bool IsTCPFunkProcessing = false;
  int comm_lfd = 0;
};

// A message box question: title, text, buttons ("RETRYCANCEL", "SYSTEM,..."),
// default button, picture -> the pressed button ("RETRY", "CANCEL", ...),
// empty when cancelled. Called on a task thread and waited for there.
using PTCP_Frage = std::function<QString(const QString& titel, const QString& text, const QString& buttons,
                                         int default_button, const QString& bild)>;

class CTCP_vindra_Client {
 public:
  static constexpr int kCommIdMax = 999999;
  static constexpr int kConnectTimeout = 3;  // seconds per connection try

  CTCP_vindra_Client();
  ~CTCP_vindra_Client();
  CTCP_vindra_Client(const CTCP_vindra_Client&) = delete;
  CTCP_vindra_Client& operator=(const CTCP_vindra_Client&) = delete;

  void SetFrage(PTCP_Frage frage);

  // Main thread: connects and runs the INIT exchange in a task.
  void Start();
  // Main thread: gives the session up (RELEASE when a secure id is known).
  void Reset();
  // Drops the connection; reconnects when allowed, else ends the session.
  void Disconnect();

  int GetNewCommID();
  bool GetTcpConnected(CTCP_vindra_Send_Typ check_type) const;
  bool GetTcpConnected_Release() const { return GetTcpConnected(CTCP_vindra_Send_Typ::tstRelease); }
  bool GetTryReconnect() const;
  bool GetIsReconnecting() const;
  bool GetIsTCPFunkProcessing() const;  // WaitForFunkAntw
  void SetIsTCPFunkProcessing(bool value);
  bool WaitForFunkAntw() const { return GetIsTCPFunkProcessing(); }
  QString GetReconnectSecID() const;
  void SetReconnect(const QString& SecID);
  CTCP_vindra_SendeVorgang* GetActiveVorgang() const;
  bool SetActiveVorgang(CTCP_vindra_SendeVorgang* vorgang, bool kz_setzen);
  bool KommuniziertGerade() const;
  void DevInfo_Aktualisieren();
  bool GetTimeout(int& sekunden) const;
  void SendPingNow();

  CTCP_Client& Client() { return *client_; }
  CTCP_vindra_PingTimer& PingTimer() { return *ping_timer_; }
  // Task of the session start (tests wait for it).
  IQZTask StartTask() const { return FStartTask; }

  // --- the connection, for the send operations ------------------------------
  enum class LeseStatus { Daten, Zeitlimit, Fehler };
  struct LeseFehler {
    QString klasse;
    QString meldung;
  };
  // Writes the bytes; raises what the connection raises.
  void Schreiben(const QByteArray& daten);
  // Up to `max` bytes that arrive within `timeout_ms` into the receive
  // buffer of the connection; `gelesen` counts them.
  LeseStatus Lesen(int timeout_ms, int max, qint64& gelesen, LeseFehler& fehler);
  // The next whole message of the receive buffer, without its end (bytes
  // after it wait).
  bool NaechsteNachricht(QByteArray& nachricht);
  // Fingerprint (SHA-256) and serial of the server certificate as the
  // connection reports them.
  QString ZertifikatFingerprint() const;
  QString ZertifikatSerial() const;
  QString ConnProtokoll() const;

  // The question of the reconnect loop; "" without a callback.
  QString Fragen(const QString& titel, const QString& text, const QString& buttons, int default_button,
                 const QString& bild);

 private:
  QString Verbinden();
  void Start_TCPInit();
  void TCPClientTryReconnect();
  void ReconnectLoop();
  void EmpfangLeeren();

  mutable std::shared_mutex ClientLock;
  CTCP_ControlVar CVar;
  CTCP_vindra_SendeVorgang* CurrentActiveVorgang = nullptr;
  IQZTask FStartTask;
  IQZTask FReconnectTask;
  std::unique_ptr<CTCP_Client> client_;
  std::unique_ptr<CTCP_vindra_PingTimer> ping_timer_;

  std::mutex frage_lock_;
  PTCP_Frage frage_;

  // Bytes read but not yet taken: they belong to the connection, not to the
  // operation that read them.
  std::mutex empfang_lock_;
  CTCP_vindra_Empfang empfang_;
};
