/*
 * Carries one exchange on the session connection. An operation takes the client's single active
 * slot and writes its text, or a file upload in Base64 blocks, ended by 0x01. It reads messages
 * until one needs processing and hands that to the dispatcher's tcp_process. When an answer is
 * due, Senden_Intern chains one new operation per answer. Sende adds the certificate pin check,
 * repeats repeatable kinds with a REPEAT prefix after a reconnect, and ends the session on
 * failure. The read side also writes FILESEND downloads into a temp file and runs the reconnect
 * handshake.
 */
#include "comm/tcp_vindra_sendevorgang.h"

#include "base/bytes_hash.h"
#include "base/clock.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/numbers.h"
#include "base/text_utils.h"
#include "base/texts.h"
#include "comm/base64.h"
#include "comm/tcp_nachricht.h"
#include "comm/tcp_vindra_empfang.h"
#include "comm/tcp_vindra_client.h"
#include "comm/tcp_vindra_pingtimer.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "runtime/main_callbacks.h"
#include "services/file_paths.h"
#include "services/installation.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

namespace {

const QString kKlasse = QStringLiteral("CTCP_vindra_SendeVorgang");
const QChar kLM(kZeilenMarke);
const QChar kFeld(kTcpFeld);
const QString kRepeat = QStringLiteral("REPEAT") + QChar(kTcpFeld);
// The exact text of an upload answer. tcp_send streams the file when the text, stripped of REPEAT
// prefixes, equals it.
const QString kFileUpload = QStringLiteral("FUNK") + QChar(kTcpFeld) + "FILE_UPLOAD" + QChar(kTcpFeld) +
                            "FILESTREAM" + QChar(kTcpFeld);
constexpr int kLeseBlock = 64 * 1024;  // bytes taken from the connection per read
constexpr int kLeseWarteMs = 1000;     // one read waits at most this long, then the loop looks again

void Schlafen(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool IstPing(CTCP_vindra_Send_Typ t) {
  return t == CTCP_vindra_Send_Typ::tstPing || t == CTCP_vindra_Send_Typ::tstPingAntwort;
}

// Kinds whose failed send waits for a reconnect and is repeated.
bool Wiederholbar(CTCP_vindra_Send_Typ t) {
  switch (t) {
    case CTCP_vindra_Send_Typ::tstClusterSelect:
    case CTCP_vindra_Send_Typ::tstConnect:
    case CTCP_vindra_Send_Typ::tstReconnect:
    case CTCP_vindra_Send_Typ::tstRelease:
      return false;
    default:
      return true;
  }
}

QString JaNein(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Progress shows after this delay: 10 s while a status text is on screen, else 3 s.
double FortschrittVerzoegerung() { return QZMain_GetStatus().text.isEmpty() ? 3.0 : 10.0; }

// Log excerpt: a text over 300 characters becomes its first 300 plus "...".
QString Kurz(const QString& text) { return text.size() > 300 ? text.left(300) + "..." : text; }

// A secure id the server hands over (reconnect confirmation, TCP_RECONNECT
// setting) is registered as a secret before the message reaches a log line.
void GeheimnisMerken(const QString& nachricht) {
  CQZDispatcher::Instance().GeheimnisseSuchen(nachricht);
  const QString ok = QStringLiteral("RECONNECT") + QChar(kTcpFeld) + "OK" + QChar(kTcpFeld);
  if (nachricht.startsWith(ok)) {
    // The secure id is everything after the RECONNECT/OK prefix.
    QZDebug_RegisterSecret(nachricht.mid(ok.size()));
    return;
  }
  const QString set = QStringLiteral("FUNK") + QChar(kTcpFeld) + "SET_SETTINGS" + QChar(kTcpFeld);
  // Only a SET_SETTINGS call that mentions TCP_RECONNECT is split. Its third item, unless it
  // starts with kQZComp, is split again. Item 3 is registered when item 0 is TCP_RECONNECT.
  if (!nachricht.startsWith(set) || !nachricht.contains(QLatin1String("TCP_RECONNECT"))) return;
  const QStringList felder = ListeAufteilen(nachricht);
  if (felder.size() != 3 || felder[2].startsWith(QLatin1String(kQZComp))) return;
  const QStringList args = ListeAufteilen(felder[2]);
  if (args.value(0) == QLatin1String("TCP_RECONNECT")) QZDebug_RegisterSecret(args.value(3));
}

// Colons and spaces are removed and the text lower-cased, so "AB:CD" matches the pin "abcd".
QString ZertifikatBereinigt(QString wert) {
  wert.remove(u':');
  wert.remove(u' ');
  return wert.toLower();
}

}  // namespace

QString QZTcp_SendeTypName(CTCP_vindra_Send_Typ typ) {
  switch (typ) {
    case CTCP_vindra_Send_Typ::tstClusterSelect: return QStringLiteral("tstClusterSelect");
    case CTCP_vindra_Send_Typ::tstConnect: return QStringLiteral("tstConnect");
    case CTCP_vindra_Send_Typ::tstReconnect: return QStringLiteral("tstReconnect");
    case CTCP_vindra_Send_Typ::tstOCDaten: return QStringLiteral("tstOCDaten");
    case CTCP_vindra_Send_Typ::tstFunkAntwort: return QStringLiteral("tstFunkAntwort");
    case CTCP_vindra_Send_Typ::tstRelease: return QStringLiteral("tstRelease");
    case CTCP_vindra_Send_Typ::tstPing: return QStringLiteral("tstPing");
    case CTCP_vindra_Send_Typ::tstPingAntwort: return QStringLiteral("tstPingAntwort");
    case CTCP_vindra_Send_Typ::tstStream: return QStringLiteral("tstStream");
  }
  return QStringLiteral("?");
}

CTCP_vindra_SendeVorgang::CTCP_vindra_SendeVorgang(CTCP_vindra_Client& client, const QString& daten,
                                                   CTCP_vindra_Send_Typ stype, bool direct_send)
    : client_(client), send_type(stype) {
  // An empty text throws before an id is drawn, so no number is used up.
  if (daten.isEmpty()) throw EQZFehler(QStringLiteral("Keine Daten für Übertragung angegeben!"));
  send_lfd = client_.GetNewCommID();
  send_data = daten;
  send_state = QStringLiteral("Create");
  QZDebug_Log(QStringLiteral("TCP"), kKlasse + ".Create", "SendeVorgang erstellt: " + DebugBez());
  // With direct_send the whole exchange runs inside the constructor, and the result is kept in
  // ergebnis_.
  if (direct_send) ergebnis_ = Sende();
}

CTCP_vindra_SendeVorgang::~CTCP_vindra_SendeVorgang() {
  // Removes a temp file the operation still owns, and releases the slot in case this operation
  // still holds it.
  stream_reset();
  client_.SetActiveVorgang(this, false);
}

QString CTCP_vindra_SendeVorgang::DebugBez() const {
  QString s = QString::number(send_lfd) + "-" + QZTcp_SendeTypName(send_type);
  if (!Funktion_.isEmpty())
    s += "F(" + Funktion_ + "):" + QString::number(Funktion_Antwort_.size());
  else
    s += "/D:" + QString::number(send_data.size());
  s += "/S:" + send_state + "**";
  if (!exc_.isEmpty()) s += "/Exc(" + exc_;
  return s;
}

void CTCP_vindra_SendeVorgang::SetStreamData(CTCP_vindra_FileStream_Typ fstype, std::unique_ptr<QIODevice> fs,
                                             const QString& fs_datei) {
  // Any earlier stream is dropped first, together with its temp file.
  stream_reset();
  file_stream_type = fstype;
  file_stream = std::move(fs);
  file_stream_datei = fs_datei;
}

void CTCP_vindra_SendeVorgang::stream_reset() {
  file_stream_type = CTCP_vindra_FileStream_Typ::tfstNone;
  file_stream.reset();
  if (!file_stream_datei.isEmpty()) {
    QFile::remove(file_stream_datei);
    file_stream_datei.clear();
  }
}

bool CTCP_vindra_SendeVorgang::SetUploadStream(std::unique_ptr<QIODevice> datei) {
  if (!datei || !datei->isReadable()) return false;
  SetStreamData(CTCP_vindra_FileStream_Typ::tfstUpload, std::move(datei), QString());
  return true;
}

// Hands the temp file's path to the caller, so stream_reset no longer deletes that file.
QString CTCP_vindra_SendeVorgang::StreamDateiUebernehmen() {
  QString d = file_stream_datei;
  file_stream_datei.clear();
  return d;
}

// ------------------------------------------------------------------ Sende

bool CTCP_vindra_SendeVorgang::SlotNehmen(bool warten) {
  const bool release = send_type == CTCP_vindra_Send_Typ::tstRelease;
  // RELEASE comes from Reset on the main thread: it waits for a reading
  // operation to give the slot up, but never without end.
  int release_rest = 2500;
  // Polls every 100 ms. RELEASE gives up after 25 tries, about 2.5 s; other kinds give up only
  // when the program ends. Without warten there is a single try.
  for (;;) {
    if (client_.SetActiveVorgang(this, true)) return true;
    if (!warten) return false;
    if (release) {
      if (release_rest <= 0) return false;
      release_rest -= 100;
    } else if (QZMain_Beenden()) {
      return false;
    }
    Schlafen(100);
  }
}

void CTCP_vindra_SendeVorgang::SlotFreigeben() { client_.SetActiveVorgang(this, false); }

void CTCP_vindra_SendeVorgang::SessionEnde(const QString& meldung) {
  QZMain_BeendeSession(QStringLiteral("Verbindung zum Server getrennt(OnSend)"),
                       QStringLiteral("Aus Sicherheitsgründen wurde Ihre Sitzung automatisch beendet!") + kLM +
                           "Letzter Kommunikationsfehler:" + kLM + meldung,
                       true);
}

bool CTCP_vindra_SendeVorgang::ZertifikatPruefen() {
  // The connection checks the pins during the handshake; this check before
  // each send keeps a connection that changed underneath from being used.
  const QStringList pins = CQZInstallation::Instance().CertPins();
  if (pins.isEmpty()) return true;  // no pins: the trust store and host name checked the server
  const QString roh_fp = client_.ZertifikatFingerprint();
  const QString fp = ZertifikatBereinigt(roh_fp);
  // A matching fingerprint passes.
  if (!fp.isEmpty() && pins.contains(fp)) return true;
  // A lost connection is not reported as a certificate fault here; the send that follows finds the
  // missing connection.
  if (!client_.GetTcpConnected(send_type)) return true;
  const QString roh_serial = client_.ZertifikatSerial();
  QZDebug_Log(QStringLiteral("TCP"), kKlasse + ".Sende",
              "Serverzertifikat ungültig! serial='" + roh_serial + "'->'" + ZertifikatBereinigt(roh_serial) +
                  "' fingerpint='" + roh_fp + "'->'" + fp + "'");
  return false;
}

bool CTCP_vindra_SendeVorgang::Sende() {
  const QString routine = kKlasse + ".Sende(" + QString::number(send_lfd) + ")";
  QZJumpMark mark(routine);
  send_state = QStringLiteral("SendV");
  const bool release = send_type == CTCP_vindra_Send_Typ::tstRelease;
  // While the program ends, only RELEASE still goes out.
  if (QZMain_Beenden() && !release) return false;

  bool ergebnis = false;
  bool ende_schon = false;  // the session end was already triggered
  try {
    // Pings and RELEASE skip the pin check. A mismatch ends the session at once, without sending
    // anything.
    if (!release && send_type != CTCP_vindra_Send_Typ::tstPing && !ZertifikatPruefen()) {
      SlotFreigeben();
      fehler = true;
      fehler_meld = QStringLiteral("Serverzertifikat ungültig!");
      SessionEnde(fehler_meld);
      return false;
    }
    bool nochmal = false;
    for (;;) {
      const bool ping = send_type == CTCP_vindra_Send_Typ::tstPing;
      const bool hat_slot = SlotNehmen(!ping);
      if ((QZMain_Beenden() && !release) || !hat_slot) {
        // A ping does not wait. When another operation holds the slot, the ping is skipped and
        // counted as a success, so no session end follows.
        if (ping && !hat_slot) {
          QZDebug_Log(QStringLiteral("TCP"), routine, DebugBez() + " Ping übersprungen (Verbindung belegt)");
          ergebnis = true;
        }
        break;
      }
      QZDebug_Log(QStringLiteral("TCP"), routine,
                  DebugBez() + " Sende Daten (nochmal?" + JaNein(nochmal) + ")...");
      // Only real traffic resets the idle time, so the idle count keeps running through pings and
      // ping answers.
      if (!IstPing(send_type)) client_.PingTimer().ResetTimer();
      const bool ok = Senden_Intern();
      // The slot is freed after each try, so the reconnect operation can take it.
      SlotFreigeben();
      if (QZMain_Beenden() && !release) {
        fehler_meld = QStringLiteral("Session-Ende");
        break;
      }
      if (ok) {
        ergebnis = true;
        break;
      }
      if (folge_fehler_) {
        // A later answer of this exchange failed and was dealt with there;
        // this message itself arrived (the server answered it).
        ende_schon = true;
        break;
      }
      // Cluster select, connect, reconnect and RELEASE are never repeated.
      if (!Wiederholbar(send_type)) break;

      send_state = QStringLiteral("SendV_Wait4Rec");
      QZDebug_Log(QStringLiteral("TCP"), routine, DebugBez() + " >> Fehler >> Wait4Reconnect...");
      Schlafen(100);
      // Drops a connection that still reports itself connected. Disconnect then starts the
      // reconnect or ends the session.
      if (client_.GetTcpConnected(CTCP_vindra_Send_Typ::tstConnect)) client_.Disconnect();
      // Without reconnect permission the loop ends, and the session end below follows.
      if (!client_.GetTryReconnect()) break;
      // Wait while a reconnect runs; once it gave up nobody will reconnect.
      while (!client_.GetTcpConnected(send_type) && !QZMain_Beenden() && client_.GetIsReconnecting())
        Schlafen(100);
      if (!client_.GetTcpConnected(send_type) || QZMain_Beenden()) break;
      QZDebug_Log(QStringLiteral("TCP"), routine, DebugBez() + " >> Connected again >> Send REPEAT");
      Schlafen(500);
      // Each repeat adds one more REPEAT prefix. tcp_send strips all of them to recognise an
      // upload.
      send_data = kRepeat + send_data;
      nochmal = true;
    }
  } catch (...) {
    QZExceptionInfo e = QZException_Aktuell();
    exc_ = e.klasse + "):" + e.meldung;
    // The user's message carries both connection states. A fehler_meld set earlier takes
    // precedence over the exception text.
    e.meldung = "TCP-Verbunden?: " + JaNein(client_.GetTcpConnected(send_type)) + kLM +
                "TCP-Verbunden(Rec)?: " + JaNein(client_.GetTcpConnected(CTCP_vindra_Send_Typ::tstConnect)) + kLM +
                e.meldung;
    if (fehler_meld.isEmpty()) fehler_meld = e.meldung;
    QZLogException(QStringLiteral("TCP"), routine, e, true);
    ergebnis = false;
  }
  SlotFreigeben();
  // A failure ends the session unless the end was already triggered, the program is ending, or the
  // kind is cluster select or reconnect.
  if (!ergebnis && !ende_schon && !QZMain_Beenden() && send_type != CTCP_vindra_Send_Typ::tstClusterSelect &&
      send_type != CTCP_vindra_Send_Typ::tstReconnect)
    SessionEnde(fehler_meld);
  return ergebnis;
}

// ------------------------------------------------------------------ tcp_send

bool CTCP_vindra_SendeVorgang::Senden_Intern() {
  // Clears the chain flags for this try.
  folge_fehler_ = false;
  folge_offen_ = false;
  if (!tcp_send(send_data)) return false;
  // Answer operations (folge_extern_) return to the loop of the operation that created them. A
  // message that needs no answer ends the exchange.
  if (folge_extern_ || !antwort_senden_) return true;

  // The answers of this exchange, one operation each, run one after another
  // here: each answer operation stops after reading the next call.
  CTCP_vindra_SendeVorgang* vorher = this;
  std::unique_ptr<CTCP_vindra_SendeVorgang> aktuell;
  for (;;) {
    // An answer within a ping exchange is typed tstPingAntwort, so it does not reset the idle time
    // either.
    const CTCP_vindra_Send_Typ typ = IstPing(vorher->send_type) ? CTCP_vindra_Send_Typ::tstPingAntwort
                                                                 : CTCP_vindra_Send_Typ::tstFunkAntwort;
    // Built without sending, so the stream can be moved in before Sende runs.
    auto neu = std::make_unique<CTCP_vindra_SendeVorgang>(
        client_, QZTcp_FunkAntwort(vorher->Funktion_, vorher->Funktion_Antwort_), typ, false);
    neu->Funktion_ = vorher->Funktion_;
    neu->Funktion_Antwort_ = vorher->Funktion_Antwort_;
    neu->folge_extern_ = true;
    // An upload answer takes over the open upload stream and its file.
    if (vorher->Funktion_Antwort_ == QLatin1String("FILESTREAM") &&
        vorher->file_stream_type == CTCP_vindra_FileStream_Typ::tfstUpload) {
      neu->file_stream_type = CTCP_vindra_FileStream_Typ::tfstUpload;
      neu->file_stream = std::move(vorher->file_stream);
      neu->file_stream_datei = vorher->file_stream_datei;
      vorher->file_stream_datei.clear();
      vorher->file_stream_type = CTCP_vindra_FileStream_Typ::tfstNone;
    } else if (vorher->file_stream_type == CTCP_vindra_FileStream_Typ::tfstDownload && !vorher->file_stream &&
               !vorher->file_stream_datei.isEmpty()) {
      // A received file whose FILE_DOWNLOAD comes after other calls: freeing
      // this operation below must not take the file with it. The exchange's
      // end or the next stream removes it if nobody asks.
      neu->file_stream_type = CTCP_vindra_FileStream_Typ::tfstDownload;
      neu->file_stream_datei = vorher->file_stream_datei;
      vorher->file_stream_datei.clear();
      vorher->file_stream_type = CTCP_vindra_FileStream_Typ::tfstNone;
    }
    // The assignment frees the previous answer operation, whose destructor would delete any temp
    // file it still owned. That is why the file was moved over first.
    aktuell = std::move(neu);
    // A failed answer already ran its own session end in its Sende. folge_fehler_ tells this
    // operation's Sende not to run it again.
    if (!aktuell->Sende()) {
      folge_fehler_ = true;
      fehler = true;
      fehler_meld = aktuell->fehler_meld;
      return false;
    }
    // folge_offen_ is set by tcp_send when this answer's reply again needs an answer.
    if (!aktuell->folge_offen_) return true;
    vorher = aktuell.get();
  }
}

bool CTCP_vindra_SendeVorgang::tcp_send(const QString& text) {
  send_was_stream = false;
  send_state = QStringLiteral("SendV_send");
  fehler = false;
  fehler_meld.clear();
  antwort_senden_ = false;
  const QString routine = kKlasse + ".tcp_send";
  if (QZDebug_Aktiv(QStringLiteral("TCP")))
    QZDebug_Log(QStringLiteral("TCP"), routine, DebugBez() + "C-->S " + Kurz(text));
  if (!client_.GetTcpConnected(send_type)) {
    fehler = true;
    fehler_meld = QStringLiteral("Keine Verbindung");
    return false;
  }

  // A file upload answer, also when repeated (one or more "REPEAT" in front).
  QString kern = text;
  while (kern.startsWith(kRepeat)) kern = kern.mid(kRepeat.size());
  const bool stream = kern == kFileUpload;
  if (stream && (file_stream_type != CTCP_vindra_FileStream_Typ::tfstUpload || !file_stream)) {
    QZFehlerbehandlung(routine, QString(), QStringLiteral("FILESTREAM, aber kein oder falscher Stream geöffnet"));
    fehler = true;
    fehler_meld = QStringLiteral("FILESTREAM, aber kein oder falscher Stream geöffnet");
    return false;
  }

  const CTCP_vindra_Send_Typ typ_vorher = send_type;
  // send_type is tstStream only while writing and is restored afterwards, even after a failure.
  if (stream) send_type = CTCP_vindra_Send_Typ::tstStream;
  bool ok;
  try {
    ok = Schreiben(text, stream);
  } catch (...) {
    const QZExceptionInfo e = QZException_Aktuell();
    fehler_meld = e.meldung;
    QZDebug_Log(QStringLiteral("TCP"), routine, DebugBez() + " Schreibfehler(" + e.klasse + "): " + e.meldung);
    ok = false;
  }
  send_type = typ_vorher;
  Fortschritt_Ende();
  if (!ok) {
    fehler = true;
    if (fehler_meld.isEmpty()) fehler_meld = QStringLiteral("Keine Verbindung");
    return false;
  }
  send_was_stream = stream;
  // RELEASE is not followed by a read.
  if (send_type == CTCP_vindra_Send_Typ::tstRelease || QZMain_Beenden()) return true;

  for (;;) {
    if (!tcp_read()) return false;
    // kAntwortLeseErneut from the dispatcher means "read again". The slot that tcp_read freed is
    // taken back (pings take it without waiting) and the next message is read.
    if (Funktion_Antwort_ == QLatin1String(kAntwortLeseErneut)) {
      Funktion_Antwort_.clear();
      antwort_senden_ = false;
      SlotNehmen(send_type != CTCP_vindra_Send_Typ::tstPing);
      continue;
    }
    break;
  }
  // Only chained answer operations flag that a further answer is due. The first operation's
  // Senden_Intern uses antwort_senden_ directly.
  if (antwort_senden_ && folge_extern_) folge_offen_ = true;
  return true;
}

bool CTCP_vindra_SendeVorgang::Schreiben(const QString& text, bool stream) {
  const bool mit_fortschritt = !IstPing(send_type);
  // total is the file size for an upload, otherwise the text length.
  const qint64 total = stream ? file_stream->size() : text.size();
  qint64 p = 0;
  int b = kBlockStart;
  int B = kBlockMax;
  int upgrades = 0;
  double mess_start = Sekundenzaehler();
  qint64 mess_bytes = 0;
  double naechste_anzeige = mess_start + FortschrittVerzoegerung();
  double rate = 0;
  if (stream) {
    if (!file_stream->seek(0)) throw EQZFehler(QStringLiteral("Upload-Datei lässt sich nicht zurücksetzen"));
    // FILESEND_START goes first. The file then follows in FILESEND_DATEN: blocks of Base64, and
    // FILESEND_ENDE closes it, carrying the answer text itself.
    client_.Schreiben(QByteArrayLiteral("FILESEND_START\x01"));
  }
  for (;;) {
    if (!client_.GetTcpConnected(send_type)) {
      fehler_meld = QStringLiteral("Keine Verbindung");
      return false;
    }
    QByteArray block;
    bool fertig = false;
    qint64 nutz = 0;
    if (stream) {
      if (p >= total) {
        block = QByteArrayLiteral("FILESEND_ENDE\x01") + Text_Bytes(text) + '\x01';
        fertig = true;
      } else {
        const QByteArray bytes = file_stream->read(qMin<qint64>(b, total - p));
        // An empty read before the size is reached throws, so a file that shrank does not loop
        // forever.
        if (bytes.isEmpty()) throw EQZFehler("Upload-Datei lässt sich nicht lesen: " + file_stream->errorString());
        // Standard alphabet with padding, as QZBase64_EncodeBytes, straight into bytes.
        const QByteArray b64 = bytes.toBase64();
        block.reserve(15 + b64.size() + 1);
        block.append("FILESEND_DATEN:", 15).append(b64).append('\x01');
        nutz = bytes.size();
      }
    } else {
      // Text goes out in slices of b. The slice that reaches the end gets the 0x01 end byte.
      block = Text_Bytes(text.mid(p, b));
      nutz = block.size();
      if (p + nutz >= total) {
        block += '\x01';
        fertig = true;
      }
    }
    const double t0 = Sekundenzaehler();
    client_.Schreiben(block);
    const double t1 = Sekundenzaehler();
    p += nutz;
    mess_bytes += nutz;
    if (fertig) break;
    // Pings skip block sizing and progress.
    if (!mit_fortschritt) continue;

    // The block size adapts. A write under 0.1 s grows b by kBlockSchritt up to B. A slower write
    // shrinks b and caps B there. After more than two growth steps in all, B returns to kBlockMax.
    if (t1 - t0 < 0.1) {
      if (b < B) {
        b = qMin(b + kBlockSchritt, B);
        ++upgrades;
        QZDebug_Log(QStringLiteral("TCP"), kKlasse + ".tcp_send",
                    "Block-Upgrade: " + QString::number(b) + " / " + QString::number(B) + " / " +
                        QString::number(upgrades));
        if (upgrades > 2 && B < kBlockMax) B = kBlockMax;
      }
    } else {
      b = qMax(b - kBlockSchritt, kBlockMin);
      B = b;
      QZDebug_Log(QStringLiteral("TCP"), kKlasse + ".tcp_send",
                  "Block-Downgrade: " + QString::number(b) + " / " + QString::number(B));
    }
    // Progress first shows after FortschrittVerzoegerung (3 s or 10 s) and then each second. It
    // gives the rate over the last interval and the remaining time derived from it.
    if (t1 >= naechste_anzeige) {
      if (t1 > mess_start) rate = mess_bytes / (t1 - mess_start);
      mess_start = t1;
      mess_bytes = 0;
      naechste_anzeige = t1 + 1.0;
      QString z;
      if (QZMain_GetStatus().text.isEmpty()) z += QStringLiteral("Sende Daten...") + kLM;
      if (rate > 0)
        z += "Restzeit: " + Dauer_Text(static_cast<qint64>((total - p) / rate), false) + " (@ " +
             Groesse_Text(static_cast<qint64>(rate)) + "/s)" + kLM;
      z += Groesse_Text(p) + "/" + Groesse_Text(total);
      Fortschritt_Zeigen(z);
    }
  }
  return true;
}

void CTCP_vindra_SendeVorgang::Fortschritt_Zeigen(const QString& text) {
  fortschritt_gezeigt_ = true;
  QZMain_SetZusatz(text);
}

void CTCP_vindra_SendeVorgang::Fortschritt_Ende() {
  if (!fortschritt_gezeigt_) return;
  fortschritt_gezeigt_ = false;
  if (!QZMain_Beenden()) QZMain_SetZusatz(QStringLiteral("*"));
}

// ------------------------------------------------------------------ tcp_read

bool CTCP_vindra_SendeVorgang::NachrichtLesen(QByteArray& nachricht, double& start, double limit) {
  const QString routine = kKlasse + ".tcp_read";
  qint64 empfangen = 0;
  double mess_start = Sekundenzaehler();
  qint64 mess_bytes = 0;
  double naechste_anzeige = mess_start + FortschrittVerzoegerung();
  double letzte_daten = mess_start;
  double rate = 0;
  // Reads until the client's buffer yields a whole message.
  while (!client_.NaechsteNachricht(nachricht)) {
    if (QZMain_Beenden()) {
      fehler_meld = QStringLiteral("Session-Ende");
      return false;
    }
    const double jetzt = Sekundenzaehler();
    // The limit counts from start, not from the last data, so a long single message can time out
    // while bytes still arrive. tcp_read moves start only between stream messages.
    if (jetzt - start > limit) {
      QZDebug_Log(QStringLiteral("TCP"), routine, QStringLiteral("**R READ_TIMEOUT"));
      fehler_meld = QStringLiteral("Zeitüberschreitung beim Empfangen der Daten");
      return false;
    }
    if (jetzt >= naechste_anzeige) {
      if (jetzt > mess_start) rate = mess_bytes / (jetzt - mess_start);
      const bool nichts_neues = mess_bytes == 0;
      mess_start = jetzt;
      mess_bytes = 0;
      naechste_anzeige = jetzt + 1.0;
      QString z;
      // The rate shows once more than 1 KiB has arrived. Otherwise the wait text shows after an
      // upload, when no status text is on screen, or after 5 s without data. After 10 s without
      // data the seconds left are added.
      if (empfangen > 1024 && rate > 0) {
        z = "Empfange Daten @ " + Groesse_Text(static_cast<qint64>(rate)) + "/s" + kLM + Groesse_Text(empfangen);
        if (read_Paket_Size > 0) z += "/" + Groesse_Text(read_Paket_Size);
      } else if (send_was_stream || QZMain_GetStatus().text.isEmpty() ||
                 (nichts_neues && jetzt - start > 5)) {
        z = QZSprache_Text(QStringLiteral("WAIT_FOR_SERVER"));
      }
      if (nichts_neues && jetzt - letzte_daten > 10)
        z += QString(kLM) + "Timeout in " + QString::number(qRound(limit - (jetzt - start))) + " Sekunden";
      if (!z.isEmpty()) Fortschritt_Zeigen(z);
    }
    // Each read waits for the time left, clamped to 1..1000 ms, so the loop rechecks the end and
    // the limit at least once a second. Example: 0.4 s left gives a 400 ms wait.
    const int warte = static_cast<int>(qBound(1.0, (limit - (jetzt - start)) * 1000.0, double(kLeseWarteMs)));
    CTCP_vindra_Client::LeseFehler lf;
    qint64 n = 0;
    const auto st = client_.Lesen(warte, kLeseBlock, n, lf);
    if (st == CTCP_vindra_Client::LeseStatus::Zeitlimit) continue;  // this step's limit only
    if (st == CTCP_vindra_Client::LeseStatus::Fehler) {
      const bool connect = send_type == CTCP_vindra_Send_Typ::tstConnect;
      fehler_meld = (connect ? QStringLiteral("Unerwarteter Fehler bei Verbindungsanfrage.")
                             : QStringLiteral("Unerwarteter Fehler beim Empfangen der Daten.")) +
                    kLM + "Fehler: " + lf.meldung + "(C:" + lf.klasse + ")";
      // A connect failure adds the connection-setup log.
      if (connect)
        fehler_meld += QString(kLM) + kLM + "Verbindungsaufbau-Protokoll:" + kLM + client_.ConnProtokoll();
      return false;
    }
    empfangen += n;
    mess_bytes += n;
    letzte_daten = Sekundenzaehler();
  }
  return true;
}

CTCP_vindra_SendeVorgang::Strom CTCP_vindra_SendeVorgang::DownloadNachricht(QByteArray& roh,
                                                                           QString& nachricht) {
  const bool offen = file_stream_type == CTCP_vindra_FileStream_Typ::tfstDownload && file_stream;
  const bool upload = file_stream_type == CTCP_vindra_FileStream_Typ::tfstUpload;
  // A message counts as no stream message when no download is open and an upload is set, a
  // TCP_PAKET size is pending, or the bytes do not start with FILESEND. It then becomes text and
  // roh is emptied.
  if (!offen && (upload || read_Paket_Size != 0 || !roh.startsWith("FILESEND"))) {
    nachricht = QZTcp_TextVerbrauchend(roh);
    return Strom::KeinStrom;
  }
  const QString routine = kKlasse + ".tcp_read";
  // A download never grows beyond the size it announced: the rest of the
  // stream is refused and the partial file goes with the operation.
  auto zu_gross = [&](qint64 dazu) {
    // With no announced size (0 or not a number) there is no limit.
    if (download_angekuendigt_ <= 0 || download_geschrieben_ + dazu <= download_angekuendigt_) return false;
    fehler_meld = "FILESEND: mehr Daten als angekündigt (" + QString::number(download_angekuendigt_) + " Bytes)";
    QZDebug_Immer(QStringLiteral("TCP"), routine, fehler_meld);
    return true;
  };
  if (offen) {
    // The bulk of a download, decoded straight from the received bytes.
    QByteArray daten;
    // Fast path. If the message does not parse or the write comes up short, the general parse
    // below handles it.
    if (QZTcp_FilesendDaten(roh, daten)) {
      if (zu_gross(daten.size())) return Strom::Fehler;
      if (file_stream->write(daten) == daten.size()) {
        download_geschrieben_ += daten.size();
        return Strom::Weiter;
      }
    }
  }
  // One character per byte; roh is kept.
  nachricht = QString::fromLatin1(roh);
  auto ungueltig = [&] {
    QZDebug_Log(QStringLiteral("TCP"), routine, QStringLiteral("**R FILESEND !Ungültige Daten erhalten!"));
    fehler_meld = "Ungültige TCP-Daten beim Vorgang 'FILESEND..' erhalten!!!";
    return Strom::Fehler;
  };
  const QStringList items = ListeAufteilen(nachricht);
  const QString art = items.value(0);
  try {
    // START counts only while no download is open. A START during an open download falls through
    // to ungueltig.
    if (art == QLatin1String("FILESEND_START") && !offen) {
      stream_reset();
      const QString ordner = QZDateiPfade().tmp;
      if (ordner.isEmpty()) throw EQZFehler(QStringLiteral("Kein Temp-Ordner"));
      QString datei = QDir(ordner).filePath("TCP_TMP_" + Zeitstempel());
      // Two downloads within one millisecond must not share a file.
      for (int i = 1; QFile::exists(datei); ++i)
        datei = QDir(ordner).filePath("TCP_TMP_" + Zeitstempel() + "_" + QString::number(i));
      auto f = std::make_unique<QFile>(datei);
      if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EQZFehler("Datei '" + datei + "' lässt sich nicht anlegen: " + f->errorString());
      file_stream_type = CTCP_vindra_FileStream_Typ::tfstDownload;
      file_stream = std::move(f);
      file_stream_datei = datei;
      bool zahl = false;
      // A size that is not a number becomes 0, which means no limit.
      read_Paket_Size = items.value(1).toLongLong(&zahl);
      if (!zahl) read_Paket_Size = 0;
      download_angekuendigt_ = read_Paket_Size;
      download_geschrieben_ = 0;
      QZDebug_Log(QStringLiteral("TCP"), routine, "**R FILESEND gestartet: " + QString::number(read_Paket_Size));
      return Strom::Weiter;
    }
    if (art == QLatin1String("FILESEND_DATEN") && offen) {
      const QByteArray bytes = QZBase64_DecodeBytes(items.value(1));
      if (zu_gross(bytes.size())) return Strom::Fehler;
      if (file_stream->write(bytes) != bytes.size())
        throw EQZFehler("Schreibfehler: " + file_stream->errorString());
      download_geschrieben_ += bytes.size();
      return Strom::Weiter;
    }
    if (art == QLatin1String("FILESEND_ENDE") && offen) {
      // The open download stream is the QFile created by FILESEND_START. file_stream_datei stays,
      // so the caller can take the file.
      auto* f = static_cast<QFile*>(file_stream.get());
      const bool ok = f->flush();
      f->close();
      file_stream.reset();
      read_Paket_Size = 0;
      if (!ok) throw EQZFehler(QStringLiteral("Schreibfehler beim Schließen"));
      QZDebug_Log(QStringLiteral("TCP"), routine, QStringLiteral("**R FILESEND gestoppt"));
      return Strom::Weiter;
    }
  } catch (...) {
    // Any exception (temp folder, file creation, write) is logged and then reported as invalid
    // data.
    QZLogException(QStringLiteral("TCP"), routine, QZException_Aktuell(), false);
  }
  // Also reached when a FILESEND kind does not fit the state, e.g. DATEN without START.
  return ungueltig();
}

bool CTCP_vindra_SendeVorgang::tcp_read() {
  const QString routine = kKlasse + ".tcp_read";
  send_state = QStringLiteral("SendV_read");
  fehler = false;
  Funktion_Antwort_.clear();
  antwort_senden_ = false;
  // An upload gets kLeseZeitlimitUpload and a reconnect kLeseZeitlimitReconnect; everything else
  // gets kLeseZeitlimit.
  const double limit = send_was_stream                                    ? kLeseZeitlimitUpload
                       : send_type == CTCP_vindra_Send_Typ::tstReconnect ? kLeseZeitlimitReconnect
                                                                          : kLeseZeitlimit;
  double start = Sekundenzaehler();
  QString nachricht;
  QByteArray roh;
  for (;;) {
    nachricht.clear();
    const bool ok = NachrichtLesen(roh, start, limit);
    if (ok) {
      const Strom s = DownloadNachricht(roh, nachricht);
      if (s == Strom::Weiter) {
        // Each stream message restarts the time limit.
        start = Sekundenzaehler();
        continue;
      }
      if (s == Strom::Fehler) {
        fehler = true;
        read_Paket_Size = 0;
        stream_reset();  // a partial download does not stay
        Fortschritt_Ende();
        return false;
      }
    }
    Fortschritt_Ende();
    if (!ok) {
      read_Paket_Size = 0;
      fehler = true;
      QZDebug_Log(QStringLiteral("TCP"), routine, DebugBez() + " " + fehler_meld);
      return false;
    }

    // Secrets are registered before any log line prints the message.
    GeheimnisMerken(nachricht);
    if (send_type == CTCP_vindra_Send_Typ::tstReconnect) {
      QZDebug_Log(QStringLiteral("TCP"), routine, "<-S (REC) " + Kurz(nachricht));
      if (nachricht.startsWith(QStringLiteral("RECONNECT") + kFeld)) {
        if (nachricht.contains(kFeld + QStringLiteral("STATUS") + kFeld)) {
          // STATUS shows a wait text with the part after its 17-character prefix ("RECONNECT",
          // separator, "STATUS", separator), then reads on.
          QZMain_SetZusatz(QZSprache_Text(QStringLiteral("WAITING_FOR"), {nachricht.mid(17)}));
          continue;
        }
        if (nachricht.contains(kFeld + QStringLiteral("GET_SECURE_ID") + kFeld)) {
          const QString sec = client_.GetReconnectSecID();
          // tcp_send writes the id and reads the server's next reply.
          return tcp_send(sec.isEmpty() ? QStringLiteral("<NO_SEC_ID>") : sec);
        }
        if (nachricht.contains(kFeld + QStringLiteral("OK") + kFeld)) {
          SlotFreigeben();
          QZMain_SetZusatz(QStringLiteral("*"));
          QZMain_SetStatus(QZSprache_Text(QStringLiteral("RECOVERED"), {QStringLiteral("SESSION")}));
          // The id is the text after the 13-character prefix ("RECONNECT", separator, "OK",
          // separator).
          client_.SetReconnect(nachricht.mid(13));
          return true;
        }
      }
      const QString f = QStringLiteral("FUNK") + kFeld;
      // A RELEASE-group call in reply to a reconnect is processed like a normal call below.
      // Anything else fails the reconnect.
      const bool release_gruppe = nachricht.startsWith(f + "RELEASE" + kFeld) ||
                                  nachricht.startsWith(f + "MELDUNG_RELEASE" + kFeld) ||
                                  nachricht.startsWith(f + "RELEASE_KILL" + kFeld);
      if (!release_gruppe) {
        fehler = true;
        fehler_meld = "Unerwartete Antwort auf die Reconnect-Anfrage: " + Kurz(QZTcp_Dump(nachricht));
        return false;
      }
    } else if (nachricht.size() <= 20) {
      if (nachricht == QLatin1String("*")) {
        QZDebug_Log(QStringLiteral("TCP"), routine, QStringLiteral("C<--S * (Alive-Ping vom Server)"));
        continue;
      }
      if (nachricht.startsWith(QStringLiteral("TCP_PAKET") + kFeld)) {
        // The size of the next message, for the progress display.
        bool zahl = false;
        // The number after the 10-character prefix ("TCP_PAKET", separator), up to the next
        // separator.
        read_Paket_Size = nachricht.mid(10).section(kFeld, 0, 0).toLongLong(&zahl);
        if (!zahl) read_Paket_Size = 0;
        QZDebug_Log(QStringLiteral("TCP"), routine, "C<--S @ TCP_Paket (" + QString::number(read_Paket_Size) + ")");
        continue;
      }
    }
    // An announced size applies only to the next message.
    read_Paket_Size = 0;

    send_state = QStringLiteral("SendV_process");
    if (QZDebug_Aktiv(QStringLiteral("TCP")))
      QZDebug_Log(QStringLiteral("TCP"), routine, "C<--S " + Kurz(nachricht));
    // The slot is freed before processing, so other operations can take the connection while the
    // dispatcher runs.
    SlotFreigeben();
    if (QZMain_Beenden()) return true;
    // A finished upload's stream is dropped before processing.
    if (file_stream_type == CTCP_vindra_FileStream_Typ::tfstUpload) stream_reset();
    const RQZTcpProzess p = CQZDispatcher::Instance().tcp_process(std::move(nachricht), this);
    Funktion_ = p.Funktion;
    Funktion_Antwort_ = p.Funktion_Antwort;
    // The dispatcher's result decides whether Senden_Intern sends an answer.
    antwort_senden_ = p.AntwortSenden();
    return true;
  }
}
