/*
 * Sends batches of QZ-TCP frames over a one-shot connection and parses the answer frames.
 * MeldeDaten appends built frames to FDaten. Senden may wrap the whole batch in an outer "*SEND*"
 * frame, then connects, writes, reads the answer through ClientEmpfangen when a handler is set,
 * and disconnects on every path. ClientEmpfangen reads in short slices under several limits and
 * passes the collected text to QZTcp_AntwortVerarbeiten, which parses frame after frame. Abbruch
 * is checked between slices.
 */
#include "comm/tcp_qztcp_client.h"

#include "comm/qztcp_protokoll.h"
#include "diag/debug.h"
#include "platform/net/net_error.h"
#include "platform/net/socket.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/installation.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

const QString kKat = QStringLiteral("TCP");
const QString kSendenOrigin = QStringLiteral("CTCP_qztcp_Client.Senden");
const QString kEmpfangOrigin = QStringLiteral("CTCP_qztcp_Client.ClientEmpfangen");
// A batch longer than this many characters is compressed even without Sendung_Komprimieren.
constexpr int kGesammeltKomprimierenAb = 1024;
// Waits are cut into slices so that a program or task that ends is noticed.
constexpr int kScheibeMs = 250;

// True when the program is ending or the current task, if there is one, has its end flag set.
bool Abbruch() {
  if (QZMain_Beenden()) return true;
  const IQZTask task = TQZTask::CurrentTask();
  return task && task->GetEndFlag();
}

// Log form of a flag: "-1" for true, "0" for false.
QString Flag(bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); }

// How much of `text` from `pos` a frame parse needs to see: the frame and the
// three characters after it (they tell a following frame from garbage). The
// parse gives the same verdict on this window as on the whole rest, without
// copying the rest for every frame.
qsizetype FrameFenster(const QString& text, qsizetype pos) {
  // Fewer than 12 characters is less than a header, so the whole rest goes to the parser.
  const qsizetype rest = text.size() - pos;
  if (rest < 12) return rest;
  qint64 laenge = 0;
  // The six characters at pos+4..pos+9 are read as a decimal length. For example, "000120" gives
  // 120 and a window of 123. Any non-digit leaves the whole rest to the parser.
  for (qsizetype i = pos + 4; i < pos + 10; ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return rest;
    laenge = laenge * 10 + (c - u'0');
  }
  // With length zero, the window ends three characters past the first "*QZ#" found from pos, or
  // takes the whole rest when there is none.
  if (laenge == 0) {
    const qsizetype t = text.indexOf(QStringLiteral("*QZ#"), pos);
    return t < 0 ? rest : std::min<qsizetype>(rest, t - pos + 4 + 3);
  }
  return std::min<qsizetype>(rest, laenge + 3);
}

}  // namespace

QString QZTcp_AntwortVerarbeiten(const QString& empfangen, const QString& frame_passwort,
                                 const PQZTCP_Verarbeitung& handler) {
  QZTcpProt_Datensatz d(frame_passwort);
  qsizetype pos = 0;
  while (pos < empfangen.size()) {
    // Init clears the record between frames, so no field of the previous frame carries over.
    d.Init();
    const int l = d.DatensatzAufloesen(empfangen.mid(pos, FrameFenster(empfangen, pos)), false);
    // A result of zero or less ends the parse with the record's error. Frames already handed to
    // the handler stay handled; the rest is dropped.
    if (l <= 0) return d.Fehler;
    QZDebug_Log(kKat, kEmpfangOrigin,
                "QZ-TCP-Datensatz erhalten (len=" + QString::number(l) + " crypted=" +
                    Flag(d.Verschluesseln) + " comp=" + Flag(d.Komprimieren) + "): " + d.Befehl);
    pos += l;
    // Without a handler every frame is still parsed, so a damaged answer still yields its error.
    if (!handler) continue;
    try {
      handler(d.Befehl, d.Daten);
    } catch (...) {
      // One frame's handling must not lose the frames after it.
      QZLogException(QStringLiteral("EXCEPTION"), kEmpfangOrigin, QZException_Aktuell(), false);
    }
  }
  return QString();
}

CTCP_qztcp_Client::CTCP_qztcp_Client(const QList<quint16>& ports)
    : FTCPClient(std::make_unique<CTCP_Client>(QStringLiteral("qztcp"), ports)),
      passwort_(CQZInstallation::Instance().FramePassword()) {
  FTCPClient->ConnectSSL = false;
}

CTCP_qztcp_Client::~CTCP_qztcp_Client() { FTCPClient->ClientTrennen(); }

QString CTCP_qztcp_Client::MeldeDaten(const QString& Befehl, const QString& Daten, bool sammeln) {
  QZJumpMark jm(QStringLiteral("CTCP_qztcp_Client.MeldeDaten"));
  QZTcpProt_Datensatz d(passwort_);
  d.Init();
  const QString frame = d.DatensatzErstellen(Befehl, Daten);
  // An empty frame means building failed. Its error text is returned and FDaten stays unchanged.
  if (frame.isEmpty()) return d.Fehler;
  FDaten += frame;
  // Senden sends everything collected so far, including frames added earlier with sammeln.
  return sammeln ? QStringLiteral("OK") : Senden();
}

QString CTCP_qztcp_Client::Senden() {
  QZJumpMark jm(kSendenOrigin);
  if (FDaten.isEmpty()) return QString();
  QZDebug_Log(kKat, kSendenOrigin, QStringLiteral("** QZTCP-Kommunikation gestartet"));
  if (StatusAusgabe) QZMain_SetStatus(QStringLiteral("** QZTCP-Kommunikation **"));

  // For example, a batch of 1500 characters goes out compressed inside "*SEND*" even with both
  // flags false.
  const bool lang = FDaten.size() > kGesammeltKomprimierenAb;
  if (Sendung_Verschluesseln || Sendung_Komprimieren || lang) {
    QZTcpProt_Datensatz aussen(passwort_);
    aussen.Init();
    aussen.Verschluesseln = Sendung_Verschluesseln;
    aussen.Komprimieren = Sendung_Komprimieren || lang;
    const QString frame = aussen.DatensatzErstellen(QStringLiteral("*SEND*"), FDaten);
    if (frame.isEmpty()) return aussen.Fehler;
    // From here on, FDaten holds only the wrapper frame, not the separate frames.
    FDaten = frame;
  }

  QString r = FTCPClient->ClientVerbinden(StatusAusgabe, Zeiten.verbinden_s);
  // The write happens only after a connect reported "OK"; otherwise r keeps the connection's error
  // text.
  if (r == QLatin1String("OK")) {
    const QString info = "Sende QZTCP-Daten (Daten: " + QString::number(FDaten.size()) + ")";
    QZDebug_Log(kKat, kEmpfangOrigin, info);
    if (StatusAusgabe) QZMain_SetZusatz(info);
    try {
      const std::shared_ptr<CNetSocket> sock = FTCPClient->TCPClient();
      if (!sock) throw ENetNotConnected(QStringLiteral("Keine Verbindung zum Server"));
      sock->Write(QZTcp_Bytes(FDaten), Zeiten.schreiben_ms);
    } catch (const ENetFehler& e) {
      r = "Fehler beim Senden der QZ-TCP-Datensätze: " + e.Meldung();
    }
  }
  // The answer is read only when a handler is set; without one, "OK" after the write is the
  // result.
  if (r == QLatin1String("OK") && FVerarbeitung) r = ClientEmpfangen();
  // Reached on every path, so the connection is closed after success and after errors alike.
  FTCPClient->ClientTrennen();

  QZDebug_Log(kKat, kSendenOrigin, ">> QZTCP-Kommunikation zu Ende: " + r);
  if (StatusAusgabe) QZMain_SetStatus(QStringLiteral("*"));
  return r;
}

QString CTCP_qztcp_Client::ClientEmpfangen() {
  QZJumpMark jm(kEmpfangOrigin);
  auto log = [](const QString& t) { QZDebug_Log(kKat, kEmpfangOrigin, t); };
  QString result;
  QByteArray empfangen;
  if (StatusAusgabe) QZMain_SetZusatz(QStringLiteral("Warte auf Rückmeldung.."));

  const std::shared_ptr<CNetSocket> sock = FTCPClient->TCPClient();
  QElapsedTimer uhr;
  uhr.start();
  // The first read waits for exactly 12 bytes under erste_antwort_ms. After any data, reads take
  // what is there, and a silence of stille_ms ends the answer.
  bool kopf = true;      // the 12-byte header is still to come
  qint64 gewartet = 0;   // on the current read
  for (;;) {
    if (Abbruch()) {
      result = QString::fromUtf8(kQZTcp_SessionEnde);
      break;
    }
    // The overall limit also stops a peer that keeps sending small pieces just inside the silence
    // limit.
    if (uhr.elapsed() > Zeiten.antwort_gesamt_ms) {
      log("Rückmeldung dauert zu lange (" + QString::number(uhr.elapsed()) + " ms) - Empfang abgebrochen");
      break;
    }
    if (empfangen.size() >= Zeiten.antwort_max_bytes) {
      log("Rückmeldung zu groß (" + QString::number(empfangen.size()) + " Bytes) - Empfang abgebrochen");
      break;
    }
    const int limit = kopf ? Zeiten.erste_antwort_ms : Zeiten.stille_ms;
    // The slice is the time left of the current limit, clamped to 1..250. For example, with
    // stille_ms 1000 and 900 already waited, the slice is 100.
    const int scheibe = int(std::min<qint64>(kScheibeMs, std::max<qint64>(1, limit - gewartet)));
    QByteArray teil;
    try {
      if (!sock) throw ENetNotConnected(QStringLiteral("Keine Verbindung zum Server"));
      // ReadSome asks for at most the bytes left under antwort_max_bytes, and never more than 64
      // KiB per read.
      teil = kopf ? sock->ReadExact(12, scheibe)
                  : sock->ReadSome(std::min(64 * 1024, Zeiten.antwort_max_bytes - int(empfangen.size())), scheibe);
    } catch (const ENetReadTimeout& e) {
      // A slice timeout only adds to gewartet. A full silence after data ends with result empty,
      // which becomes "OK". Without data the loop ends at the timeout text below.
      gewartet += scheibe;
      if (gewartet < limit) continue;
      // One silence of the full limit is the normal end of an answer.
      log("Exception: " + e.Klassenname() + " - " + e.Meldung());
      break;
    } catch (const ENetClosedByPeer& e) {
      log("Exception: " + e.Klassenname() + " - " + e.Meldung());
      result = QString::fromUtf8(kQZTcp_Getrennt);
      break;
    } catch (const ENetFehler& e) {
      log("Exception: " + e.Klassenname() + " - " + e.Meldung());
      result = "Fehler bei der Kommunikation zum QZ-TCP-Host(" + e.Klassenname() + "): " + e.Meldung();
      break;
    }
    // Any data ends the header phase and restarts the silence count.
    kopf = false;
    gewartet = 0;
    log(QStringLiteral("Rückmeldung empfangen"));
    if (StatusAusgabe) QZMain_SetZusatz(QStringLiteral("Rückmeldung wird empfangen..."));
    empfangen += teil;
  }

  // The timeout text applies only when nothing arrived and no other reason was recorded.
  if (empfangen.isEmpty() && result.isEmpty()) result = QString::fromUtf8(kQZTcp_Timeout);
  const QString laenge = QString::number(empfangen.size());
  log("Empfang zu Ende (Daten: " + laenge + ")");
  if (StatusAusgabe)
    QZMain_SetZusatz("Alle Daten empfangen - Verarbeite Rückmeldung (Daten: " + laenge + ")");
  // Received bytes take precedence. After a peer close or an abort that followed data, the result
  // becomes the outcome of parsing those bytes.
  if (!empfangen.isEmpty()) result = QZTcp_AntwortVerarbeiten(QZTcp_Text(empfangen), passwort_, FVerarbeitung);
  return result.isEmpty() ? QStringLiteral("OK") : result;
}
