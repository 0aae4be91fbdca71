#pragma once
// One-shot request client of the notification port: collects QZ-TCP frames,
// connects (server table, cluster selection, proxy as the session does, but
// plain TCP: the frames carry their own encryption), writes them, reads the
// answer frames until the line falls silent or closes, hands each frame to
// the answer handler and disconnects. No session: one client per request.
//
// Every step has a time limit: connecting (per try), writing, the first
// answer bytes, the silence that ends the answer, and the answer as a whole
// (a peer that trickles bytes cannot hold the client); the answer's size is
// bounded too. Failures come back as the result text, nothing is raised
// except a frame too long for its length field.
#include "comm/tcp_client.h"

#include <QString>

#include <functional>
#include <memory>

// Receives the command and the clear data of one answer frame.
using PQZTCP_Verarbeitung = std::function<void(const QString& befehl, const QString& Daten)>;

// Limits of one request. Tests shorten them; the defaults are the protocol's.
struct RQZTcp_Zeiten {
  int verbinden_s = 3;               // connect time limit per try
  int schreiben_ms = 10000;          // the whole write
  int erste_antwort_ms = 29000;      // for the answer's 12-byte header
  int stille_ms = 1000;              // silence that ends the answer
  int antwort_gesamt_ms = 60000;     // the whole answer, from the first read
  int antwort_max_bytes = 4 << 20;   // more is not read; the frames before still count
};

// Result texts of a request besides "OK" and the connection's own.
inline constexpr char kQZTcp_Timeout[] = "TIMEOUT: Keine Rückmeldung erhalten";
inline constexpr char kQZTcp_Getrennt[] = "Verbindung wurde serverseitig getrennt!";
inline constexpr char kQZTcp_SessionEnde[] = "Session-Ende";

class CTCP_qztcp_Client {
 public:
  // `ports` replaces the installation's notification ports when not empty.
  // Raises EQZFehler when the installation's table is inconsistent.
  explicit CTCP_qztcp_Client(const QList<quint16>& ports = {});
  ~CTCP_qztcp_Client();
  CTCP_qztcp_Client(const CTCP_qztcp_Client&) = delete;
  CTCP_qztcp_Client& operator=(const CTCP_qztcp_Client&) = delete;

  // Builds one frame and adds it to the batch; unless `sammeln`, sends at
  // once. "OK" (collected), the frame error, or the result of Senden.
  QString MeldeDaten(const QString& Befehl, const QString& Daten, bool sammeln);
  // Connects, writes the batch, reads and dispatches the answer (only with a
  // handler), disconnects: "OK" or an error text. Empty with nothing to send.
  QString Senden();

  void SetRueckmeld_Verarbeitung(PQZTCP_Verarbeitung handler) { FVerarbeitung = std::move(handler); }
  const PQZTCP_Verarbeitung& Rueckmeld_Verarbeitung() const { return FVerarbeitung; }

  bool Sendung_Verschluesseln = false;
  bool Sendung_Komprimieren = false;
  bool StatusAusgabe = false;
  RQZTcp_Zeiten Zeiten;

  // The connection, for its log and for tests (its waits may be shortened).
  CTCP_Client& TCPClient() { return *FTCPClient; }
  const QString& GesammelteDaten() const { return FDaten; }

 private:
  QString ClientEmpfangen();

  std::unique_ptr<CTCP_Client> FTCPClient;
  QString FDaten;
  PQZTCP_Verarbeitung FVerarbeitung;
  QString passwort_;
};

// Splits the received answer into frames and hands each to `handler` in
// order: empty when every byte was a whole frame, else the frame error of the
// first one that could not be read (the rest is dropped). Never raises.
QString QZTcp_AntwortVerarbeiten(const QString& empfangen, const QString& frame_passwort,
                                 const PQZTCP_Verarbeitung& handler);
