#pragma once
// One client request over the session connection and the whole exchange that
// follows: write the message (in blocks, or as a file stream), read the
// server's messages, let the dispatcher carry out function calls, answer them
// as new operations, and return when the server ends the exchange. A failed
// user-facing send waits for the session client's reconnect and repeats its
// message with "REPEAT\x02" in front.
//
// Messages carry no request id: an incoming message belongs to the operation
// that holds the client's active slot, so only one exchange uses the
// connection at a time.
#include "comm/dispatcher.h"

#include <QIODevice>
#include <QString>

#include <memory>

class CTCP_vindra_Client;

enum class CTCP_vindra_FileStream_Typ { tfstNone, tfstUpload, tfstDownload };

QString QZTcp_SendeTypName(CTCP_vindra_Send_Typ typ);

class CTCP_vindra_SendeVorgang final : public IQZSendeVorgang {
 public:
  // Time limits and block sizes of the exchange.
  static constexpr double kLeseZeitlimit = 30;
  static constexpr double kLeseZeitlimitUpload = 90;
  static constexpr double kLeseZeitlimitReconnect = 180;
  static constexpr int kBlockStart = 1024;
  static constexpr int kBlockSchritt = 10240;
  static constexpr int kBlockMin = 1024;
  static constexpr int kBlockMax = 204800;

  // Raises EQZFehler "Keine Daten für Übertragung angegeben!" for empty data.
  // With direct_send, Sende runs at once (its result: Ergebnis()).
  CTCP_vindra_SendeVorgang(CTCP_vindra_Client& client, const QString& daten, CTCP_vindra_Send_Typ stype,
                           bool direct_send = false);
  ~CTCP_vindra_SendeVorgang() override;
  CTCP_vindra_SendeVorgang(const CTCP_vindra_SendeVorgang&) = delete;
  CTCP_vindra_SendeVorgang& operator=(const CTCP_vindra_SendeVorgang&) = delete;

  // Runs the exchange; true on success (a skipped ping counts as success).
  bool Sende();
  bool Ergebnis() const { return ergebnis_; }

  // Takes over an open stream for an upload (read from position 0 on every
  // send) or a download. fs_datei names a file that stream_reset deletes
  // (empty: none).
  void SetStreamData(CTCP_vindra_FileStream_Typ fstype, std::unique_ptr<QIODevice> fs,
                     const QString& fs_datei);
  // No stream any more; the file named by the stream is deleted.
  void stream_reset() override;
  CTCP_vindra_Send_Typ SendeTyp() const override { return send_type; }

  QString DebugBez() const;
  int Nummer() const { return send_lfd; }
  const QString& Daten() const { return send_data; }
  bool Fehler() const { return fehler; }
  const QString& FehlerMeldung() const { return fehler_meld; }
  const QString& Funktion() const { return Funktion_; }
  const QString& Funktion_Antwort() const { return Funktion_Antwort_; }
  CTCP_vindra_FileStream_Typ StreamTyp() const { return file_stream_type; }
  // A received download: the temporary file, closed after "FILESEND_ENDE".
  const QString& StreamDatei() const { return file_stream_datei; }
  // Takes the download file away (the caller moved it), so stream_reset
  // does not delete it.
  QString StreamDateiUebernehmen() override;
  bool SetUploadStream(std::unique_ptr<QIODevice> datei) override;

 private:
  bool Senden_Intern();
  bool ZertifikatPruefen();
  void SessionEnde(const QString& meldung);
  bool SlotNehmen(bool warten);
  void SlotFreigeben();
  bool tcp_send(const QString& text);
  bool Schreiben(const QString& text, bool stream);
  bool tcp_read();
  bool NachrichtLesen(QByteArray& nachricht, double& start, double limit);
  enum class Strom { KeinStrom, Weiter, Fehler };
  // `roh` is taken over (emptied) when it is no stream piece.
  Strom DownloadNachricht(QByteArray& roh, QString& nachricht);
  void Fortschritt_Zeigen(const QString& text);
  void Fortschritt_Ende();

  CTCP_vindra_Client& client_;
  CTCP_vindra_Send_Typ send_type;
  bool send_was_stream = false;
  int send_lfd = 0;
  QString send_data;
  QString send_state;
  bool fehler = false;
  QString fehler_meld;
  QString Funktion_;
  QString Funktion_Antwort_;
  bool antwort_senden_ = false;  // the last message was a call to be answered
  qint64 read_Paket_Size = 0;
  qint64 download_angekuendigt_ = 0;  // size named by FILESEND_START (0: none)
  qint64 download_geschrieben_ = 0;
  CTCP_vindra_FileStream_Typ file_stream_type = CTCP_vindra_FileStream_Typ::tfstNone;
  std::unique_ptr<QIODevice> file_stream;
  QString file_stream_datei;
  bool ergebnis_ = false;
  // Answers of a chain run by the first operation: an answer operation leaves
  // the next call to it instead of nesting one operation per call.
  bool folge_extern_ = false;
  bool folge_offen_ = false;
  bool folge_fehler_ = false;  // a later operation of the chain failed (and ended the session)
  bool fortschritt_gezeigt_ = false;
  QString exc_;  // class and message of an exception, for DebugBez
};
