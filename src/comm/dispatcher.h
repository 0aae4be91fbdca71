#pragma once
// The dispatcher of server messages: ends of exchanges, the release group,
// STATUS, and function calls handed by name to the handlers their owners
// register. Names are tested in a fixed order; a name whose handler is not
// registered (its owner does not exist yet) falls through the remaining tests
// as an unknown name does and is answered "!FEHLER_NO_RESULT!" (LOCATION and
// NOTIFICATION: "!FEHLER!").
//
// The dispatcher knows no layer above comm. What it needs of the session
// client, the ping timer and the dialog boxes it asks through callbacks;
// a missing callback counts as "no" / does nothing.
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>

// Kinds of send operations.
enum class CTCP_vindra_Send_Typ {
  tstClusterSelect,
  tstConnect,
  tstReconnect,
  tstOCDaten,
  tstFunkAntwort,
  tstRelease,
  tstPing,
  tstPingAntwort,
  tstStream
};

// What the dispatcher and the session handlers see of the running send
// operation.
class IQZSendeVorgang {
 public:
  virtual ~IQZSendeVorgang() = default;
  virtual CTCP_vindra_Send_Typ SendeTyp() const = 0;
  // Drops an open upload stream of the operation.
  virtual void stream_reset() = 0;
  // The temporary file of a download the operation received, taken over by
  // the caller (the operation no longer deletes it); empty when there is none.
  virtual QString StreamDateiUebernehmen() { return QString(); }
  // Hands an open file to the operation: its bytes go to the server after the
  // answer "FILESTREAM". False when the operation cannot send a stream.
  virtual bool SetUploadStream(std::unique_ptr<QIODevice> datei) {
    (void)datei;
    return false;
  }
};

// A handler: the argument items (from 0; at least one, maybe empty) and the
// running operation (null outside one) -> the answer text.
using PQZFunkHandler = std::function<QString(const QStringList& args, IQZSendeVorgang* vorgang)>;

struct RQZDispatchRueckrufe {
  // Session client.
  std::function<bool()> KommuniziertGerade;          // an operation holds the connection
  std::function<bool()> GetIsTCPFunkProcessing;      // WaitForFunkAntw
  std::function<void(bool)> SetIsTCPFunkProcessing;
  std::function<void(const QString& sec_id)> SetReconnect;  // empty: no reconnect
  // Ping timer.
  std::function<void()> PingResetTimer;
  std::function<void()> PingSendResizeAgain;
  // Object controller and dialog boxes.
  std::function<void()> OnChangeReset;               // before a dialog box opens
  std::function<bool()> DialogOffen;                 // a dialog box is open
};

// Result of one server message.
struct RQZTcpProzess {
  enum class Art {
    Ignoriert,          // no 0x02, or 0x02 first: nothing happens
    AustauschEnde,      // "Ign" / "*": the exchange is finished
    UnbekannterBefehl,  // reported as a system error
    Funktion            // a function call: answer Funktion_Antwort
  };
  Art art = Art::Ignoriert;
  QString Funktion;
  QString Funktion_Antwort;
  bool Release = false;  // the session was ended; the answer is never delivered

  // A "FUNK" answer is to be sent (not for the release group or STATUS).
  bool AntwortSenden() const;
};

class CQZDispatcher {
 public:
  CQZDispatcher();

  // The dispatcher of the program's session.
  static CQZDispatcher& Instance();

  // Exact names of the dispatch table: "AUSWAHL", "EINGABE", "MELDUNG",
  // "GET_SETTINGS", "SET_SETTINGS", "CLIPBOARD", "PRUEF_RESOURCES",
  // "ORDNER_PRUEFEN", "ORDNER_LOESCHEN", "ORDNER_INHALT", "FILE_CHECK",
  // "FILE_DOWNLOAD", "FILE_CHOOSE", "FILE_OPEN", "FILE_UPLOAD",
  // "FILE_DELETE", "FILE_COPY", "DEBUG", "TESTFUNC", "LOCATION",
  // "NOTIFICATION", "HAUPTMENUE", "FINGERAUTH". Prefixes: "FENSTER_",
  // "OBJEKT_", "OBJEKTCTRL_", "BT_". Any other name raises EQZFehler (a
  // handler the table never calls is a wiring fault). An empty handler
  // removes the registration.
  void Registriere(const QString& name, PQZFunkHandler handler);
  void RegistrierePrefix(const QString& prefix, PQZFunkHandler handler);
  void Entferne(const QString& name_oder_prefix);
  bool Registriert(const QString& name_oder_prefix) const;
  // Name of the function call whose handler runs on the calling thread
  // (a prefix handler serves several names); empty outside a handler.
  static QString AktuelleFunktion();

  void SetRueckrufe(RQZDispatchRueckrufe rueckrufe);
  RQZDispatchRueckrufe Rueckrufe() const;

  // Pause at the end of an exchange before the status is cleared (100 ms).
  void SetEndeWartezeit(int ms);

  // Looks for secrets in a server message before any log line shows it
  // (the object controller knows its password inputs). Empty: none.
  void SetGeheimnisSucher(std::function<void(const QString& nachricht)> sucher);
  void GeheimnisseSuchen(const QString& nachricht) const;

  // One server message (without its message end). Runs the handler on the
  // calling thread. A message handed over by move is taken apart in place
  // (a big one is not copied whole on its way to the handler).
  RQZTcpProzess tcp_process(QString nachricht, IQZSendeVorgang* vorgang = nullptr);

 private:
  PQZFunkHandler Handler(const QString& name) const;  // exact or prefix slot
  void AustauschEnde(bool nach_stern, IQZSendeVorgang* vorgang);
  void FunktionAufrufen(const RQZDispatchRueckrufe& rr, const QString& name, const QStringList& args,
                        IQZSendeVorgang* vorgang, QString& antwort);
  std::shared_ptr<const RQZDispatchRueckrufe> RueckrufeTeilen() const;

  mutable std::shared_mutex lock_;
  std::map<QString, PQZFunkHandler> handler_;  // slot name (prefixes with their "_")
  std::shared_ptr<const RQZDispatchRueckrufe> rueckrufe_;
  std::function<void(const QString&)> geheimnis_sucher_;
  int ende_wartezeit_ms_ = 100;
};
