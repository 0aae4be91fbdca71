/*
 * Turns one server message into an action. ErsteFelder reads the head of the message without
 * splitting all of it, and tcp_process sorts the message into an exchange end, an unknown command
 * or a "FUNK" call. FunktionAufrufen then walks the fixed name tables to pick a registered
 * handler. Handlers, the callback set and the secret finder sit behind one shared_mutex; readers
 * copy what they need out of it, so handlers and callbacks run with no lock held. The callback set
 * is swapped as a whole and held as a snapshot for the length of one message, and the name of the
 * running call is kept per thread.
 */
#include "comm/dispatcher.h"

#include "base/error.h"
#include "base/text_utils.h"
#include "base/texts.h"
#include "comm/tcp_nachricht.h"
#include "comm/tcp_vindra_empfang.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"

#include <array>
#include <chrono>
#include <mutex>
#include <utility>
#include <thread>

namespace {

const QString kRoutine = QStringLiteral("CTCP_vindra_SendeVorgang.tcp_process");

// Dialog-box names: when their handler exists, FunktionAufrufen resets the object controller and
// the ping timer before calling it.
constexpr std::array kBoxen = {"AUSWAHL", "EINGABE", "MELDUNG"};
// Names that end the session: tcp_process ends it after the call and marks the result as Release,
// so no answer is sent.
constexpr std::array kReleaseGruppe = {"RELEASE", "MELDUNG_RELEASE", "RELEASE_KILL"};
// Tested in this order against the start of a name; the first prefix that matches decides, even
// when it has no handler.
constexpr std::array kObjektPrefixe = {"FENSTER_", "OBJEKT_", "OBJEKTCTRL_"};
constexpr std::array kEinstellungen = {"GET_SETTINGS", "SET_SETTINGS", "CLIPBOARD", "PRUEF_RESOURCES"};
// Tested one after another for any other name; "BT_" is a prefix.
constexpr std::array kKette = {"ORDNER_PRUEFEN", "ORDNER_LOESCHEN", "ORDNER_INHALT", "FILE_CHECK",
                               "FILE_DOWNLOAD",  "FILE_CHOOSE",     "FILE_OPEN",     "FILE_UPLOAD",
                               "FILE_DELETE",    "FILE_COPY",       "DEBUG",         "TESTFUNC",
                               "BT_",            "LOCATION",        "NOTIFICATION"};
// Reached only when the chain left the answer at kAntwortFehler.
constexpr std::array kErweiterungen = {"HAUPTMENUE", "FINGERAUTH"};
// All prefix slots. Registriere refuses them and RegistrierePrefix accepts only them, so "BT_",
// which kKette also tests, can only be registered as a prefix.
constexpr std::array kPrefixe = {"FENSTER_", "OBJEKT_", "OBJEKTCTRL_", "BT_"};

template <std::size_t N>
bool Enthalten(const std::array<const char*, N>& liste, const QString& name) {
  // The comparison is exact and case-sensitive.
  for (const char* n : liste)
    if (name == QLatin1String(n)) return true;
  return false;
}

bool IstPrefix(const QString& slot) { return Enthalten(kPrefixe, slot); }

bool IstName(const QString& slot) {
  // Prefixes are checked first, so "BT_" counts as no name although it is listed in kKette.
  if (IstPrefix(slot)) return false;
  return Enthalten(kBoxen, slot) || Enthalten(kEinstellungen, slot) || Enthalten(kKette, slot) ||
         Enthalten(kErweiterungen, slot);
}

// Fields of a message by the list rule, as views into it: the first `max`
// of them, and the number of all in `anzahl`. A message may be hundreds of
// megabytes: it is never split whole just to look at its head.
QList<QStringView> ErsteFelder(const QString& text, qsizetype max, qsizetype& anzahl) {
  QList<QStringView> felder;
  anzahl = 0;
  // Below two characters there is no separator with content before it; the result is no field and
  // anzahl 0.
  if (text.size() < 2) return felder;
  // The list rule takes the last character as the separator. Example with "|" as separator:
  // "FUNK|AB|xyz|" gives the views "FUNK", "AB" and "xyz", and anzahl 3.
  const QChar trenner = text.back();
  const QStringView v = QStringView(text).chopped(1);
  qsizetype pos = 0;
  for (;;) {
    const qsizetype e = v.indexOf(trenner, pos);
    // Fields past `max` are only counted; the last field runs to the end of v.
    if (anzahl < max) felder.append(v.sliced(pos, (e < 0 ? v.size() : e) - pos));
    ++anzahl;
    if (e < 0) return felder;
    pos = e + 1;
  }
}

// Field dumps of an error report: the first fields, each cut short.
constexpr qsizetype kBerichtFelder = 16;
constexpr qsizetype kBerichtFeldMax = 4096;

// Each stored field is dumped cut at kBerichtFeldMax; when fewer fields were stored than exist, a
// closing line gives the total.
QString Feldliste(const QList<QStringView>& felder, qsizetype anzahl) {
  QStringList zeilen;
  for (qsizetype i = 0; i < felder.size(); ++i)
    zeilen << "Feld " + QString::number(i) + ": " + QZTcp_Dump(felder[i], kBerichtFeldMax);
  if (anzahl > felder.size()) zeilen << "... (" + QString::number(anzahl) + " Felder)";
  return zeilen.join(QChar(kZeilenMarke));
}

bool IstFehlerAntwort(const QString& antwort) {
  return antwort.startsWith(QLatin1String(kAntwortFehler)) ||
         antwort.startsWith(QLatin1String(kAntwortFehlerDoppelpunkt));
}

// An empty std::function counts as a call that does nothing.
template <typename F>
void Rufe(const F& f) {
  if (f) f();
}
// An empty callback counts as "no".
template <typename F>
bool Frage(const F& f) {
  return f ? f() : false;
}

// Per thread, so messages dispatched on several threads at once each see their own name.
thread_local QString t_aktuelle_funktion;

}  // namespace

QString CQZDispatcher::AktuelleFunktion() { return t_aktuelle_funktion; }

bool RQZTcpProzess::AntwortSenden() const {
  // STATUS answers kAntwortLeseErneut, which keeps this false, and calls of the release group
  // never send an answer.
  return art == Art::Funktion && !Release && Funktion_Antwort != QLatin1String(kAntwortLeseErneut);
}

// The set starts out present with every callback empty, so RueckrufeTeilen never hands out a null
// pointer.
CQZDispatcher::CQZDispatcher() : rueckrufe_(std::make_shared<RQZDispatchRueckrufe>()) {}

CQZDispatcher& CQZDispatcher::Instance() {
  static CQZDispatcher dispatcher;
  return dispatcher;
}

void CQZDispatcher::Registriere(const QString& name, PQZFunkHandler handler) {
  // The name is checked before the lock is taken; a refused name leaves the table unchanged.
  if (!IstName(name))
    throw EQZFehler("Funktion '" + name + "' gibt es in der Verteilertabelle nicht");
  std::unique_lock g(lock_);
  if (handler)
    handler_[name] = std::move(handler);
  else
    handler_.erase(name);
}

void CQZDispatcher::RegistrierePrefix(const QString& prefix, PQZFunkHandler handler) {
  if (!IstPrefix(prefix))
    throw EQZFehler("Präfix '" + prefix + "' gibt es in der Verteilertabelle nicht");
  std::unique_lock g(lock_);
  if (handler)
    handler_[prefix] = std::move(handler);
  else
    handler_.erase(prefix);
}

void CQZDispatcher::Entferne(const QString& name_oder_prefix) {
  std::unique_lock g(lock_);
  handler_.erase(name_oder_prefix);
}

bool CQZDispatcher::Registriert(const QString& name_oder_prefix) const {
  std::shared_lock g(lock_);
  return handler_.count(name_oder_prefix) != 0;
}

void CQZDispatcher::SetRueckrufe(RQZDispatchRueckrufe rueckrufe) {
  // The new set is built outside the lock; messages already inside tcp_process keep the snapshot
  // they took until they finish.
  auto neu = std::make_shared<const RQZDispatchRueckrufe>(std::move(rueckrufe));
  std::unique_lock g(lock_);
  rueckrufe_ = std::move(neu);
}

RQZDispatchRueckrufe CQZDispatcher::Rueckrufe() const { return *RueckrufeTeilen(); }

std::shared_ptr<const RQZDispatchRueckrufe> CQZDispatcher::RueckrufeTeilen() const {
  std::shared_lock g(lock_);
  return rueckrufe_;
}

void CQZDispatcher::SetGeheimnisSucher(std::function<void(const QString&)> sucher) {
  std::unique_lock g(lock_);
  geheimnis_sucher_ = std::move(sucher);
}

void CQZDispatcher::GeheimnisseSuchen(const QString& nachricht) const {
  std::function<void(const QString&)> sucher;
  {
    std::shared_lock g(lock_);
    // Copied under the shared lock and called outside it, so the finder may call the dispatcher's
    // setters without deadlocking on lock_.
    sucher = geheimnis_sucher_;
  }
  if (sucher) sucher(nachricht);
}

void CQZDispatcher::SetEndeWartezeit(int ms) {
  std::unique_lock g(lock_);
  ende_wartezeit_ms_ = ms;
}

PQZFunkHandler CQZDispatcher::Handler(const QString& slot) const {
  std::shared_lock g(lock_);
  const auto it = handler_.find(slot);
  // A copy is returned, so the handler runs outside the lock and may be removed while it runs.
  return it == handler_.end() ? PQZFunkHandler() : it->second;
}

RQZTcpProzess CQZDispatcher::tcp_process(QString nachricht, IQZSendeVorgang* vorgang) {
  RQZTcpProzess r;
  // No separator, or a separator at position 0, leaves the result at Art::Ignoriert.
  if (nachricht.indexOf(QChar(kTcpFeld)) <= 0) return r;

  qsizetype anzahl = 0;
  // Only the first kBerichtFelder views are kept; anzahl counts all fields.
  const QList<QStringView> felder = ErsteFelder(nachricht, kBerichtFelder, anzahl);
  const QStringView erstes = felder.value(0);
  // "*" ends the exchange under the stricter status rule of AustauschEnde.
  if (erstes == QLatin1String("Ign") || erstes == QLatin1String("*")) {
    r.art = RQZTcpProzess::Art::AustauschEnde;
    AustauschEnde(erstes == QLatin1String("*"), vorgang);
    return r;
  }

  const QChar zm(kZeilenMarke);
  if (erstes != QLatin1String("FUNK")) {
    r.art = RQZTcpProzess::Art::UnbekannterBefehl;
    QZDebug_Log(QStringLiteral("TCP"), kRoutine,
                "Unbekannter TCP-Befehl:" + QString(zm) + QZTcp_Dump(erstes, kBerichtFeldMax));
    QZFehlerbehandlung(kRoutine, QString(),
                       "Client hat einen unbekannten TCP-Befehl erhalten." + QString(zm) +
                           "Meist liegt es daran, dass der TCP-Befehl nicht richtig aufgelöst werden kann." +
                           zm + "Bitte prüfen, ob irgend eine Elementangabe mit $01$, $02$, $03$ gemacht wurde!" +
                           zm + Feldliste(felder, anzahl) + zm + "TCP-Daten:" + zm + QZTcp_Dump(nachricht));
    return r;
  }

  r.art = RQZTcpProzess::Art::Funktion;
  // One snapshot serves the whole message, so SetIsTCPFunkProcessing(true) and (false) reach the
  // same set even if SetRueckrufe runs meanwhile.
  const auto rueckrufe = RueckrufeTeilen();
  const RQZDispatchRueckrufe& rr = *rueckrufe;
  if (rr.SetIsTCPFunkProcessing) rr.SetIsTCPFunkProcessing(true);
  // With a single field the name is empty. An empty name finds no handler, and its answer ends up
  // empty instead of kAntwortKeinErgebnis.
  const QString name = felder.value(1).toString();
  // What an error report shows of the message, taken while it is whole
  // (bounded, so cheap for any size).
  const QString bericht_daten =
      Feldliste(felder, anzahl) + zm + "TCP-Daten:" + zm + QZTcp_Dump(nachricht);
  // The starting answer; paths that call no handler, such as the release group or MELDUNG with too
  // few items, keep it.
  QString antwort = QLatin1String(kAntwortFehler);
  const QString marke = kRoutine + "|Func|" + name;
  // Both catch blocks swallow the exception, so the matching QZJump_Leave and the reset of the
  // processing flag are always reached.
  QZJump_Enter(marke);
  QStringList args;
  try {
    // Only a message with exactly three fields carries an argument list; with two, or four and
    // more, args stay empty.
    if (anzahl == 3) {
      // The argument field is cut out of the message in place; the field
      // views are not used after this.
      const qsizetype von = felder[0].size() + felder[1].size() + 2;
      const qsizetype laenge = felder[2].size();
      nachricht.truncate(von + laenge);
      nachricht.remove(0, von);
      QString liste = QZTcp_Entpacken(nachricht);
      // The message buffer is released before the handler runs.
      nachricht = QString();
      if (!liste.isEmpty()) args = ListeAufteilenVerbrauchend(liste);
    }
    if (args.isEmpty()) args << QString();
    // The destructor puts the previous name back on any exit, including by exception, so a nested
    // dispatch on the same thread restores the outer name.
    struct Name {
      QString alt = std::exchange(t_aktuelle_funktion, QString());
      ~Name() { t_aktuelle_funktion = alt; }
    } merker;
    t_aktuelle_funktion = name;
    FunktionAufrufen(rr, name, args, vorgang, antwort);
    if (!name.isEmpty() && antwort.isEmpty()) antwort = QLatin1String(kAntwortKeinErgebnis);
  } catch (const EQZAbort&) {
    // Already reported where it was abandoned.
    antwort = QLatin1String(kAntwortFehler);
  } catch (...) {
    // The report carries the name, the cut exception text and the field dump that was taken before
    // the message was cut apart.
    antwort = QLatin1String(kAntwortFehler);
    QZExceptionInfo e = QZException_Aktuell();
    e.meldung = "Funktion: " + Text_Gekuerzt(name, kBerichtFeldMax) + zm + Text_Gekuerzt(e.meldung, kDumpMax) +
                zm + zm + bericht_daten;
    QZLogException(QStringLiteral("TCP"), kRoutine, e, true);
  }
  if (rr.SetIsTCPFunkProcessing) rr.SetIsTCPFunkProcessing(false);
  QZJump_Leave(marke);
  // An error answer may quote what the server sent; it goes back cut short.
  if (antwort.size() > kDumpMax && IstFehlerAntwort(antwort)) antwort = Text_Gekuerzt(antwort, kDumpMax);
  r.Funktion = name;
  r.Funktion_Antwort = antwort;

  if (Enthalten(kReleaseGruppe, name)) {
    r.Release = true;
    if (rr.SetReconnect) rr.SetReconnect(QString());
    // The third item "1" or the name RELEASE_KILL passes false as the last argument of
    // QZMain_BeendeSession. SetReconnect with an empty text means no reconnect.
    const bool kill = args.value(2) == QLatin1String("1") || name == QLatin1String("RELEASE_KILL");
    QZMain_BeendeSession(args.value(0), args.value(1), !kill);
  }
  return r;
}

void CQZDispatcher::AustauschEnde(bool nach_stern, IQZSendeVorgang* vorgang) {
  int warten = 0;
  {
    std::shared_lock g(lock_);
    warten = ende_wartezeit_ms_;
  }
  if (warten > 0) std::this_thread::sleep_for(std::chrono::milliseconds(warten));
  const auto rueckrufe = RueckrufeTeilen();
  const RQZDispatchRueckrufe& rr = *rueckrufe;
  // The status returns to "*" only when the program is not ending, no operation holds the
  // connection and no status action is pending. After "*", no function may also be running and no
  // dialog box may be open.
  if (!QZMain_Beenden() && !Frage(rr.KommuniziertGerade) && !QZMain_HasStatusAction()) {
    if (!nach_stern || (!Frage(rr.GetIsTCPFunkProcessing) && !Frage(rr.DialogOffen)))
      QZMain_SetStatus(QStringLiteral("*"));
  }
  if (vorgang) vorgang->stream_reset();
  // An exchange that ends inside a ping operation leaves the ping timer running; any other end
  // resets it.
  const bool ping = vorgang && (vorgang->SendeTyp() == CTCP_vindra_Send_Typ::tstPing ||
                                vorgang->SendeTyp() == CTCP_vindra_Send_Typ::tstPingAntwort);
  if (!ping) Rufe(rr.PingResetTimer);
  Rufe(rr.PingSendResizeAgain);
}

void CQZDispatcher::FunktionAufrufen(const RQZDispatchRueckrufe& rr, const QString& name,
                                     const QStringList& args, IQZSendeVorgang* vorgang, QString& antwort) {
  // The first table; a name whose handler is missing goes on like any other.
  if (Enthalten(kBoxen, name)) {
    if (const PQZFunkHandler h = Handler(name)) {
      // These two callbacks run before the MELDUNG check, so they also run when MELDUNG is then
      // refused.
      Rufe(rr.OnChangeReset);
      Rufe(rr.PingResetTimer);
      if (name == QLatin1String("MELDUNG") && args.size() < 4) return;  // stays "!FEHLER!"
      antwort = h(args, vorgang);
      // The substitution keeps an empty EINGABE answer from being turned into kAntwortKeinErgebnis
      // by tcp_process.
      if (name == QLatin1String("EINGABE") && antwort.isEmpty()) antwort = QLatin1String(kAntwortLeer);
      return;
    }
  } else if (Enthalten(kReleaseGruppe, name)) {
    return;  // the session ends after the call
  } else if (name == QLatin1String("STATUS")) {
    Rufe(rr.PingResetTimer);
    QZMain_SetStatus(args.value(0));
    antwort = QLatin1String(kAntwortLeseErneut);
    return;
  } else if (Enthalten(kEinstellungen, name)) {
    if (const PQZFunkHandler h = Handler(name)) {
      antwort = h(args, vorgang);
      return;
    }
  } else {
    for (const char* p : kObjektPrefixe) {
      if (!name.startsWith(QLatin1String(p))) continue;
      if (const PQZFunkHandler h = Handler(QLatin1String(p))) {
        antwort = h(args, vorgang);
        return;
      }
      // A matching prefix without a handler goes on to the chain, which matches no object name, so
      // the answer ends as kAntwortKeinErgebnis.
      break;
    }
  }

  // Any other name.
  for (const char* slot : kKette) {
    const QLatin1String s(slot);
    // "BT_" is matched as a start and every other entry exactly; the first match ends the loop
    // whether or not it has a handler.
    const bool passt = s == QLatin1String("BT_") ? name.startsWith(s) : name == s;
    if (!passt) continue;
    if (const PQZFunkHandler h = Handler(s)) antwort = h(args, vorgang);
    break;
  }
  // LOCATION and NOTIFICATION keep kAntwortFehler when no handler is registered.
  if (name == QLatin1String("LOCATION") || name == QLatin1String("NOTIFICATION")) return;
  if (antwort != QLatin1String(kAntwortFehler)) return;
  // A kAntwortFehler from any path, a missing handler or a handler answering it, is cleared here.
  // Example: "AUSWAHL" with no handler matches nothing in the chain, is cleared, and tcp_process
  // then answers kAntwortKeinErgebnis.
  antwort.clear();
  if (Enthalten(kErweiterungen, name)) {
    if (const PQZFunkHandler h = Handler(name)) antwort = h(args, vorgang);
  }
}
