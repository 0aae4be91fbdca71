/*
 * Holds the one object controller that turns server commands into windows and controls on the main
 * thread. The constructor stores the instance in a global pointer, registers the FENSTER_, OBJEKT_
 * and OBJEKTCTRL_ prefixes with the dispatcher and connects the event queue to the callbacks in
 * FRR. TCPFunctions then maps each command to a method, most of them run through
 * QZTask_SyncToMain. The window list, the name map and the active window are guarded by a
 * read/write lock that lets the writing thread read as well. Showing, hiding and deleting windows
 * also drive the navigation bar, the menu entries, the zoom, the virtual keyboard state and the
 * layout metrics worked out in Ctrl_CalcDimensions.
 */
#include "objects/obj_ctrl.h"

#include "base/clock.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/text_utils.h"
#include "base/texts.h"
#include "comm/dispatcher.h"
#include "diag/debug.h"
#include "objects/obj_interfaces.h"
#include "objects/obj_typen.h"
#include "objects/qz_auswahlbox.h"
#include "objects/types/typ_eingabe.h"
#include "objects/types/typ_hilfe.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QWidget>

#include <atomic>
#include <cmath>

namespace {

const QString kKlasse = QStringLiteral("CQZObjCtrl.");
const QChar kZm(kZeilenMarke);

// Set by the constructor and cleared by the destructor, but only if it still points to that
// object.
std::atomic<CQZObjCtrl*> g_instanz{nullptr};
// Layout metrics written by Ctrl_CalcDimensions and read through QZObj_Metriken.
RQZObjMetriken g_metriken;

QString Quote(const QString& s) { return "'" + s + "'"; }

template <typename F>
void Rufe(const F& f) {
  // Calls the std::function only when one is set.
  if (f) f();
}

QString ProgrammTitel() {
  return IsPushService.load() ? QStringLiteral("vindra - PushService") : QStringLiteral("vindra");
}

const QStringList kPrefixe = {QStringLiteral("FENSTER_"), QStringLiteral("OBJEKT_"), QStringLiteral("OBJEKTCTRL_")};

// Every widget shown posts a delayed update of itself; on the next paint Qt
// compares each updated widget with all its later siblings, which grows with
// the square of the objects in one container (a second for 10,000). One
// update of each shown top-level window covers them all. Main thread only.
void SpaeteUpdatesZusammenfassen() {
  QCoreApplication::removePostedEvents(nullptr, QEvent::UpdateLater);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->update();
}

}  // namespace

const RQZObjMetriken& QZObj_Metriken() { return g_metriken; }

// ------------------------------------------------------------------ lock

namespace {
// Reads a thread took while it held the write lock (they do not touch the
// underlying lock).
thread_local int t_lesen_im_schreiben = 0;
}  // namespace

void CQZObjCtrlLock::LockRead() {
  // A thread that holds the write lock does not take the underlying lock for reading; the read is
  // only counted.
  if (FWriter.load() == std::this_thread::get_id()) {
    ++t_lesen_im_schreiben;
    return;
  }
  FLock.lockForRead();
}

void CQZObjCtrlLock::UnlockRead() {
  // Reads counted on this thread are paired off first; only the remaining ones release the
  // underlying lock.
  if (t_lesen_im_schreiben > 0) {
    --t_lesen_im_schreiben;
    return;
  }
  FLock.unlock();
}

void CQZObjCtrlLock::LockWrite() {
  FLock.lockForWrite();
  // lockForWrite is taken at every nesting level. The writer id is set only on the outermost
  // level, and UnlockWrite clears it when the depth drops back to 0.
  if (FWriteDepth++ == 0) FWriter.store(std::this_thread::get_id());
}

void CQZObjCtrlLock::UnlockWrite() {
  if (--FWriteDepth == 0) FWriter.store(std::thread::id());
  FLock.unlock();
}

// ------------------------------------------------------------------ lifecycle

CQZObjCtrl::CQZObjCtrl(QWidget* parent, RQZObjCtrl_Rueckrufe rueckrufe)
    : FParent(parent), FRR(std::move(rueckrufe)) {
  QZJumpMark mark(kKlasse + "Create");
  // The newest controller becomes the instance that Instance() returns.
  g_instanz.store(this);
  CQZDispatcher::Instance().SetGeheimnisSucher(QZEingabe_GeheimnisseSuchen);
  FQueue = std::make_unique<CQZOCQueue>();
  // Connects the queue to FRR, so FQueue must exist before this call.
  SetRueckrufe(FRR);
  Ctrl_CalcDimensions();
  if (FRR.DeviceInfoSetzen)
    FRR.DeviceInfoSetzen(QStringLiteral("Obj_Pro_Zeile"), QString::number(g_metriken.ObjProZeile));
  VKB_Reset();

  for (const QString& p : kPrefixe)
    CQZDispatcher::Instance().RegistrierePrefix(p, [](const QStringList& args, IQZSendeVorgang*) {
      CQZObjCtrl* c = CQZObjCtrl::Instance();
      const QString name = CQZDispatcher::AktuelleFunktion();
      if (!c) return "FEHLER:Objekt-Steuerungsbefehl " + Quote(name) + " nicht definiert!";
      return c->TCPFunctions(name, args);
    });
  QZAuswahlBox_Registrieren();
  // Crash reports get the names of the active and the previous window.
  QZDiag_SetAbsturzInfo(QStringLiteral("CQZObjCtrl"), [](RQZAbsturzInfo& info) {
    if (CQZObjCtrl* c = CQZObjCtrl::Instance()) {
      QZ_Fenster* f = c->GetActiveWindow();
      info.FensterAktiv = f ? f->Name() : QStringLiteral("-");
      info.FensterZuvor = c->Fenster_Zuvor_Name();
    }
  });
}

CQZObjCtrl::~CQZObjCtrl() {
  QZJumpMark mark(kKlasse + "Destroy");
  for (const QString& p : kPrefixe) CQZDispatcher::Instance().Entferne(p);
  QZAuswahlBox_Abmelden();
  CQZDispatcher::Instance().SetGeheimnisSucher(nullptr);
  QZDiag_SetAbsturzInfo(QStringLiteral("CQZObjCtrl"), nullptr);
  FQueue.reset();  // ends the event tasks first
  // Windows are deleted newest first.
  for (auto it = FWindow_Liste.rbegin(); it != FWindow_Liste.rend(); ++it) delete *it;
  FWindow_Liste.clear();
  FWindow_Namen.clear();
  Window_Aktiv = nullptr;
  CQZObjCtrl* ich = this;
  // Clears the global pointer only while it still holds this object, so a newer controller stays
  // registered.
  g_instanz.compare_exchange_strong(ich, nullptr);
}

CQZObjCtrl* CQZObjCtrl::Instance() { return g_instanz.load(); }

void CQZObjCtrl::SetRueckrufe(RQZObjCtrl_Rueckrufe rueckrufe) {
  FRR = std::move(rueckrufe);
  RQZOCQueue_Hooks h;
  // The hooks ask Instance() at the time of the call instead of capturing this.
  h.aktives_fenster = [] () -> QObject* {
    CQZObjCtrl* c = CQZObjCtrl::Instance();
    return c ? c->GetActiveWindow() : nullptr;
  };
  h.ctrl_gueltig = [](QObject* ctrl) {
    CQZObjCtrl* c = CQZObjCtrl::Instance();
    return c && c->Ctrl_GueltigAktiv(ctrl);
  };
  h.maus_gedrueckt = FRR.MausGedrueckt;
  h.sender = FRR.OCSenden;
  FQueue->SetHooks(std::move(h));
}

void CQZObjCtrl::Reset() {
  QZJumpMark mark(kKlasse + "Reset");
  // The write lock is held for the whole reset, so readers on other threads wait.
  // Fenster_LoeschenIdx and SetActiveWindow take the lock again on this thread.
  CQZSchreibSperre g(FLock);
  OC_ResetQueue();
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  EU_VKB_Verbergen();
  // Windows are deleted from the back, so erasing at idx leaves the lower indexes valid.
  for (int i = static_cast<int>(FWindow_Liste.size()) - 1; i >= 0; --i) Fenster_LoeschenIdx(i);
  SetActiveWindow(nullptr);
  FormCaption(QString());
}

void CQZObjCtrl::AlleFensterVerstecken() {
  QZJumpMark mark(kKlasse + "AlleFensterVerstecken");
  Window_Hide();
}

void CQZObjCtrl::FormCaption(const QString& zusatz) {
  if (!FRR.SetCaption) return;
  // Example: with zusatz "Kunden" the caption is the program title followed by " (Kunden)".
  FRR.SetCaption(zusatz.isEmpty() ? ProgrammTitel() : ProgrammTitel() + " (" + zusatz + ")");
}

// ------------------------------------------------------------------ commands

QString CQZObjCtrl::TCPFunctions(const QString& befehl, const QStringList& daten) {
  QZJumpMark mark(kKlasse + "TCPFunctions");
  // The default answer stays for any command that is not matched below.
  QString antwort = "FEHLER:Objekt-Steuerungsbefehl " + Quote(befehl) + " nicht definiert!";
  const QString origin = kKlasse + "TCPFunctions|" + befehl;
  // Runs f through QZTask_SyncToMain and stores its result in antwort; if the task never runs, the
  // default answer stays.
  auto main = [&](const std::function<QString()>& f) {
    QZTask_SyncToMain(origin, [&] { antwort = f(); }, {}, true);
  };
  if (befehl == QLatin1String("FENSTER_ERSTELLEN")) {
    main([&] { return Fenster_Erstellen(daten); });
  } else if (befehl == QLatin1String("FENSTER_ANZEIGEN")) {
    // The restart ping is called on the calling thread, before the work on the main thread.
    Rufe(FRR.PingNeustart);
    main([&] { return Fenster_Anzeigen(daten.value(0)); });
  } else if (befehl == QLatin1String("FENSTER_LOESCHEN")) {
    main([&] { return Fenster_Loeschen(daten.value(0)); });
  } else if (befehl == QLatin1String("FENSTER_OBJEKTE_ERSTELLEN")) {
    // These two commands reach the main thread themselves, so they are called here directly.
    antwort = Fenster_Objekte_Erstellen(daten);
  } else if (befehl == QLatin1String("OBJEKT_ERSTELLEN")) {
    antwort = Objekt_Erstellen(daten, false);
  } else if (befehl == QLatin1String("OBJEKT_AENDERN")) {
    main([&] { return Objekt_Aendern(daten); });
  } else if (befehl == QLatin1String("OBJEKT_SET_FOKUS")) {
    main([&] { return Objekt_Fokus(daten); });
  } else if (befehl == QLatin1String("OBJEKT_GET_INHALT")) {
    main([&] { return Objekt_Get_Inhalt(daten); });
  } else if (befehl == QLatin1String("OBJEKTCTRL_RESETOCQUEUE")) {
    main([&] {
      OC_ResetQueue();
      return QStringLiteral("OK");
    });
  }
  return antwort;
}

QString CQZObjCtrl::Fenster_Erstellen(const QStringList& args) {
  QZJumpMark mark(kKlasse + "Fenster_Erstellen");
  if (args.size() < 2) return QStringLiteral("FEHLER:Ungültige Übergabe");
  const QString name = args.value(0);
  if (Fenster_Index(name) >= 0) return "FEHLER:Fenster" + Quote(name) + " existiert bereits!";
  // The name becomes the component name of the window and the prefix of
  // every object name: an identifier.
  bool ok = !name.isEmpty() && !name.front().isDigit();
  // Example: "Kunden_1" passes, while "1Kunden" and "Kunden-1" fail and throw instead of
  // answering.
  for (const QChar c : name) ok = ok && (c.isLetterOrNumber() || c == u'_');
  if (!ok) throw EQZFehler("Ungültiger Fenstername " + Quote(name));
  // The window is created before the lock is taken; only the updates to the list and the map are
  // locked.
  auto* f = new QZ_Fenster(name, args.value(1), args.value(2), FParent);
  CQZSchreibSperre g(FLock);
  FWindow_Liste.push_back(f);
  FWindow_Namen.insert(name, f);
  return QStringLiteral("OK");
}

QString CQZObjCtrl::Fenster_Anzeigen(const QString& name) {
  QZJumpMark mark(kKlasse + "Fenster_Anzeigen");
  // Every show first hides the current window, so no window is active until the lookup succeeds,
  // and an unknown name leaves none active.
  OC_ResetQueue();
  Window_Hide();
  Navi_Update();
  const int idx = Fenster_Index(name);
  if (idx >= 0) {
    QZ_Fenster* f = FWindow_Liste[idx];
    SetActiveWindow(f);
    // A window that is still in an update batch ends it when it is shown.
    if (f->IsUpdating()) f->EndUpdate();
  }
  if (GetActiveWindow()) {
    Window_Show();
    return QStringLiteral("OK");
  }
  // Without a window the bar shows the error title, and the other navigation fields keep their
  // defaults.
  if (FRR.NaviSetzen) {
    RQZNaviZustand z;
    z.Titel = QStringLiteral("!FEHLER!");
    FRR.NaviSetzen(z);
  }
  return "FEHLER:Fenster " + Quote(name) + " existiert nicht!";
}

QString CQZObjCtrl::Fenster_Loeschen(const QString& name) {
  QZJumpMark mark(kKlasse + "Fenster_Loeschen");
  const int idx = Fenster_Index(name);
  if (idx < 0) return "FEHLER:Fenster " + Quote(name) + " existiert nicht!";
  Fenster_LoeschenIdx(idx);
  return QStringLiteral("OK");
}

void CQZObjCtrl::Fenster_LoeschenIdx(int idx) {
  QZJumpMark mark(kKlasse + "Fenster_LoeschenIdx");
  if (idx < 0 || idx >= static_cast<int>(FWindow_Liste.size())) return;
  QZ_Fenster* f = FWindow_Liste[idx];
  // The window is marked first, so Objekt_Get_Inhalt refuses it while it is being removed.
  f->SetWirdGeloescht(true);
  const bool war_aktiv = f == GetActiveWindow();
  // For the active window, the queued events, the focus, the keyboard and the display are taken
  // down before deletion.
  if (war_aktiv) {
    OC_ResetQueue();
    if (QWidget* fokus = QApplication::focusWidget()) fokus->clearFocus();
    EU_VKB_Verbergen();
    Window_Hide();
    SetActiveWindow(nullptr);
  }
  const QString name = f->Name();
  {
    CQZSchreibSperre g(FLock);
    FWindow_Liste.erase(FWindow_Liste.begin() + idx);
    FWindow_Namen.remove(name);
  }
  // The keyboard must not keep pointing at the deleted window.
  if (VKB_Window == f) VKB_Window = nullptr;
  try {
    // A widget deleted with an event still queued for it makes Qt search the
    // whole queue: tens of thousands of objects then cost seconds. Polish
    // requests are dropped (a widget is polished when shown anyway), delayed
    // updates delivered; both in one pass over the queue.
    QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    delete f;
  } catch (...) {
    QZExceptionInfo e = QZException_Aktuell();
    e.meldung = "Fenster " + Quote(name) + (war_aktiv ? " .. war aktiv" : "") + kZm + e.meldung;
    QZLogException(QStringLiteral("EXCEPTION"), kKlasse + "Fenster_Loeschen", e, false);
  }
}

void CQZObjCtrl::ProgressStatus(const QString& typ) {
  const double jetzt = Sekundenzaehler();
  // Limits how often the status line is written. The interval starts at 0.5 s, becomes 1 s after
  // the first message shown and 2 s after the next; values above 1 stay as they are.
  if (jetzt - create_last_tick <= create_tick_check) return;
  // create_last_tick is 0 outside a batch, so a single object reports its type instead of the
  // batch progress.
  if (create_last_tick == 0) create_last_info = "Einzeln: " + typ;
  QZMain_SetStatus("Anzeige wird erstellt" + QString(kZm) + create_last_info);
  create_last_tick = jetzt;
  if (create_tick_check == 1)
    create_tick_check = 2;
  else if (create_tick_check <= 0.5)
    create_tick_check = 1;
}

QString CQZObjCtrl::Objekt_Erstellen(const QStringList& def, bool im_main, QString* fehler) {
  QZJumpMark mark(kKlasse + "Objekt_Erstellen");
  const QString fname = def.value(0);
  const QString typ = def.value(1);
  const QString fehlt = "FEHLER:Fenster " + Quote(fname) + " nicht vorhanden!";
  if (Fenster_Index(fname) < 0) return fehlt;
  ProgressStatus(typ);
  QString antwort = QStringLiteral("OK");
  auto erstellen = [&] {
    // Looked up again on the main thread: a window may go in between.
    const int idx = Fenster_Index(fname);
    if (idx < 0) {
      antwort = fehlt;
      return;
    }
    antwort = QZ_ObjektErstellen(FWindow_Liste[idx], def, fehler);
  };
  if (im_main) {
    erstellen();
  } else {
    // This stays the answer if the task on the main thread does not run; the task sets it to OK
    // first.
    antwort = "FEHLER:Objekt-Steuerungsbefehl " + Quote(QStringLiteral("OBJEKT_ERSTELLEN")) + " nicht definiert!";
    QString f;
    // Without a buffer from the caller, the failure goes to the local f so it can still be
    // reported.
    if (!fehler) fehler = &f;
    QZTask_SyncToMain(kKlasse + "Objekt_Erstellen|T:" + typ, [&] {
      antwort = QStringLiteral("OK");
      erstellen();
    }, {}, true);
    // The server hears "OK" either way; the failure is not lost.
    if (!fehler->isEmpty()) ErstellFehlerMelden(1, 1, *fehler);
  }
  return antwort;
}

void CQZObjCtrl::ErstellFehlerMelden(int fehlgeschlagen, int gesamt, const QString& erster) {
  QZDebug_Immer(QStringLiteral("OC"), kKlasse + "Objekt_Erstellen",
                QString::number(fehlgeschlagen) + " von " + QString::number(gesamt) +
                    " Objektdefinitionen ohne Objekt; erster Fehler: " + erster);
}

QString CQZObjCtrl::Fenster_Objekte_Erstellen(const QStringList& items) {
  QZJumpMark mark(kKlasse + "Fenster_Objekte_Erstellen");
  // The batch starts the status clock now, so the first status line waits at least 0.5 s.
  create_last_tick = Sekundenzaehler();
  create_tick_check = 0.5;
  QString fehler;
  bool gelaufen = false;
  int fehlgeschlagen = 0;
  QString erster_fehler;
  QZTask_SyncToMain(QStringLiteral("CObjCtrl.Fenster_Objekte_Erstellen"), [&] {
    const int n = static_cast<int>(items.size());
    for (int a = 1; a <= n; ++a) {
      // Example: item 3 of 8 shows "3/8 (38 %)".
      create_last_info = QString::number(a) + "/" + QString::number(n) + " (" +
                         QString::number(static_cast<qint64>(std::nearbyint(double(a) / n * 100))) + " %)";
      QString def_fehler;
      const QString r = Objekt_Erstellen(ListeAufteilen(items[a - 1]), true, &def_fehler);
      // Answers other than OK go into the reply; definition errors are counted separately, and
      // only the first text is kept.
      if (r != QLatin1String("OK")) fehler += r + kZm;
      if (!def_fehler.isEmpty() && ++fehlgeschlagen == 1) erster_fehler = def_fehler;
    }
    SpaeteUpdatesZusammenfassen();  // the batch's controls in a shown window
    gelaufen = true;
  }, {}, true);
  // The server hears "OK"; one line that is always written keeps the
  // failures findable.
  if (fehlgeschlagen > 0) ErstellFehlerMelden(fehlgeschlagen, int(items.size()), erster_fehler);
  create_last_tick = 0;
  create_tick_check = 0.5;
  // gelaufen stays false only if the task never ran; with no collected errors, that gives the
  // not-defined answer.
  if (!gelaufen && fehler.isEmpty())
    return "FEHLER:Objekt-Steuerungsbefehl " + Quote(QStringLiteral("FENSTER_OBJEKTE_ERSTELLEN")) + " nicht definiert!";
  if (fehler.isEmpty()) return QStringLiteral("OK");
  return "Beim Erstellen folgender Objekte traten Fehler auf:" + QString(kZm) + fehler;
}

// ------------------------------------------------------------------ active window

void CQZObjCtrl::SetActiveWindow(QZ_Fenster* fenster) {
  CQZSchreibSperre g(FLock);
  // The name of the window being replaced is kept for Fenster_Zuvor_Name, and it is recorded even
  // when the new value is null.
  if (Window_Aktiv) FZuvorName = Window_Aktiv->Name();
  Window_Aktiv = fenster;
  FAktivName = fenster ? fenster->Name() : QStringLiteral("-");
}

QZ_Fenster* CQZObjCtrl::GetActiveWindow() const {
  CQZLeseSperre g(FLock);
  return Window_Aktiv;
}

QString CQZObjCtrl::Fenster_Aktiv_Name() const {
  CQZLeseSperre g(FLock);
  return Window_Aktiv ? Window_Aktiv->Name() : QStringLiteral("- kein aktives Fenster -");
}

QString CQZObjCtrl::Fenster_Zuvor_Name() const {
  CQZLeseSperre g(FLock);
  return FZuvorName;
}

int CQZObjCtrl::Fenster_Index(const QString& name) const {
  CQZLeseSperre g(FLock);
  // The map decides whether the window exists; the list is then searched from the back for its
  // index.
  QZ_Fenster* f = FWindow_Namen.value(name);
  if (!f) return -1;
  // Newer windows are asked for more often.
  for (size_t i = FWindow_Liste.size(); i-- > 0;)
    if (FWindow_Liste[i] == f) return static_cast<int>(i);
  return -1;
}

void CQZObjCtrl::Window_Show() {
  QZJumpMark mark(kKlasse + "Window_Show");
  QZ_Fenster* f = GetActiveWindow();
  if (!f) return;
  Navi_Update();
  f->FuelleParent();
  // Laid out while still hidden: moving thousands of visible controls would
  // mark each one dirty for the next paint.
  f->QZ_ResizeNow(false);
  f->show();
  // After show, the delayed updates posted by the shown controls are folded into one update for
  // each top-level window.
  SpaeteUpdatesZusammenfassen();
  f->raise();
  Rufe(FRR.ShowPriority);
  Ctrl_CalcDimensions();
  // The keyboard offset is worked out again by the next VKB_Check.
  VKB_NeedOffsetChange = true;
  f->Fenster_Restore();
}

void CQZObjCtrl::Window_Hide() {
  QZJumpMark mark(kKlasse + "Window_Hide");
  QZ_Fenster* f = GetActiveWindow();
  // The active window is cleared before the window is saved and hidden.
  SetActiveWindow(nullptr);
  if (f) {
    f->Fenster_Save();
    // The focus must not stay on a control nobody sees (keys would reach it).
    if (QWidget* fokus = QApplication::focusWidget())
      if (f->isAncestorOf(fokus)) fokus->clearFocus();
    f->hide();
  }
  if (FRR.NaviSetzen) FRR.NaviSetzen(RQZNaviZustand());
  // With no window, the menu loses its logout, menu and settings entries.
  if (FRR.MenueEintraege) FRR.MenueEintraege(false, false, false);
  last_input_ctrl = nullptr;
}

void CQZObjCtrl::Window_Resize() {
  QZJumpMark mark(kKlasse + "Window_Resize");
  Ctrl_CalcDimensions();
  QZ_Fenster* f = GetActiveWindow();
  if (!f) return;
  f->FuelleParent();
  f->QZ_ResizeNow(false);
  VKB_NeedOffsetChange = true;
  if (QWidget* fokus = QApplication::focusWidget())
    if (f->isAncestorOf(fokus)) Ctrl_Check_View_Pos(fokus);
}

void CQZObjCtrl::Window_ChangeZoom(float scale) {
  if (QZ_Fenster* f = GetActiveWindow()) f->SetZoomScale(scale);
}

void CQZObjCtrl::Window_GoToTop() {
  if (QZ_Fenster* f = GetActiveWindow()) f->ScrollToTop();
}

void CQZObjCtrl::ZoomSetLevel(float scale) {
  if (FRR.ZoomSetLevel) FRR.ZoomSetLevel(scale);
}

void CQZObjCtrl::ZoomSetRange(float min, float max) {
  if (FRR.ZoomSetRange) FRR.ZoomSetRange(min, max);
}

void CQZObjCtrl::Ctrl_CalcDimensions() {
  // The client size comes from the callback, otherwise from the parent, otherwise it is an empty
  // size.
  QSize client = FRR.ClientGroesse ? FRR.ClientGroesse() : (FParent ? FParent->size() : QSize());
  const double W = client.width();
  double H = client.height();
  double N = 0;
  const int navi = FRR.NaviHoehe ? FRR.NaviHoehe() : -1;
  // A negative navigation or bottom height means that part is absent, and nothing is taken off.
  if (navi >= 0) {
    H -= navi;
    N = navi + 3;
  }
  const int unten = FRR.BottomInfoHoehe ? FRR.BottomInfoHoehe() : -1;
  if (unten >= 0) H -= unten;
  // Example: client 1024x768, navigation 40, bottom 20 give H = 768-40-20-4 = 704 and N = 43, and
  // E = 1004 is the width the objects may fill.
  H = std::trunc(H - 4);
  double E = W - 20;
  if (E < 200) E = 200;
  // n starts as the rounded number of standard widths in E and drops until n widths plus n-1 gaps
  // fit; at least one column is kept.
  int n = static_cast<int>(std::nearbyint(E / Obj_Std_Width));
  while (n > 0 && n * double(Obj_Std_Width) + (n - 1) * double(kQZObjAbstand) > E) --n;
  if (n == 0) n = 1;
  double def = Obj_Std_Width;
  // Only a single column narrower than the standard width shrinks the default width to E, which is
  // never below 200.
  if (n == 1 && E < Obj_Std_Width) def = E;
  g_metriken.ObjProZeile = n;
  g_metriken.ObjDefWidth = static_cast<float>(def);
  g_metriken.VerfBreite = static_cast<float>(W);
  g_metriken.VerfHoehe = static_cast<float>(H);
  g_metriken.NaviHoehe = static_cast<float>(N);
  RQZFensterWerte fw = QZCtrl_FensterWerte();
  fw.ObjProZeile = n;
  fw.ObjDefWidth = def;
  fw.InhaltHoehe = std::max(0.0, H);
  QZCtrl_SetFensterWerte(fw);
}

// ------------------------------------------------------------------ navigation

void CQZObjCtrl::Navi_Update() {
  QZJumpMark mark(kKlasse + "Navi_Update");
  QZ_Fenster* f = GetActiveWindow();
  if (!f) {
    if (FRR.NaviSetzen) FRR.NaviSetzen(RQZNaviZustand());
    if (FRR.MenueEintraege) FRR.MenueEintraege(false, false, false);
    return;
  }
  Ctrl_CalcDimensions();
  FormCaption(f->Titel);
  if (FRR.MenueEintraege) FRR.MenueEintraege(f->Navi_LOGOUT(), f->Navi_MENU(), f->Navi_SETTINGS());
  if (FRR.NaviSetzen) {
    RQZNaviZustand z;
    z.Sichtbar = true;
    z.Titel = f->Titel;
    z.Back = f->Navi_BACK();
    // To-top is offered only when the window is scrolled away from the top.
    z.Top = f->Navi_TOP() && f->ScrollPosition().y() != 0;
    z.Zoom = f->ZoomActive();
    FRR.NaviSetzen(z);
  }
  Navi_Logout_Update();
}

void CQZObjCtrl::NaviTopSichtbar(bool sichtbar) {
  if (FRR.NaviTopSichtbar) FRR.NaviTopSichtbar(sichtbar);
}

void CQZObjCtrl::Navi_Logout_Update() {
  if (!FRR.RestSessionSekunden) return;  // no session client
  // A negative rest gives an empty text; an empty duration text for a rest of zero or more becomes
  // !TIMEOUT.
  const int rest = FRR.RestSessionSekunden();
  QString text;
  if (rest >= 0) {
    // The second argument is true when no test environment is set.
    text = Dauer_Text(rest, QZMain_TestUmgebung().isEmpty());
    if (text.isEmpty()) text = QStringLiteral("!TIMEOUT");
  }
  if (FRR.BoxLogoutUpdate) FRR.BoxLogoutUpdate(text);
  if (FRR.MenueLogoutTimer) FRR.MenueLogoutTimer(text);
}

// ------------------------------------------------------------------ keyboard

void CQZObjCtrl::VKB_Set(const QRectF& bounds) {
  VKB_Bounds = bounds;
  FVKBSichtbar = true;
  FVKBHoehe = static_cast<float>(bounds.height());
  RQZFensterWerte fw = QZCtrl_FensterWerte();
  fw.VKBSichtbar = true;
  fw.VKBHoehe = bounds.height();
  QZCtrl_SetFensterWerte(fw);
  VKB_NeedOffsetChange = true;
  // VKB_Check runs at once, because the offset was just marked as out of date.
  VKB_Check();
  if (QWidget* fokus = QApplication::focusWidget()) Ctrl_Check_View_Pos(fokus);
}

void CQZObjCtrl::VKB_Reset() {
  VKB_Bounds = QRectF();
  FVKBSichtbar = false;
  FVKBHoehe = 0;
  RQZFensterWerte fw = QZCtrl_FensterWerte();
  fw.VKBSichtbar = false;
  fw.VKBHoehe = 0;
  QZCtrl_SetFensterWerte(fw);
  VKB_NeedOffsetChange = true;
  VKB_Check();
  if (QWidget* fokus = QApplication::focusWidget()) Ctrl_Check_View_Pos(fokus);
}

void CQZObjCtrl::VKB_Check() {
  // Nothing happens until a change has marked the offset as out of date. The flag stays set while
  // no window is active, so the adjustment waits for the next window.
  if (!VKB_NeedOffsetChange) return;
  QZ_Fenster* f = GetActiveWindow();
  if (!f) return;
  VKB_Window = f;
  f->VKB_AdjustContent();
  VKB_NeedOffsetChange = false;
}

void CQZObjCtrl::VKB_RecalcBounds() {
  if (!FVKBSichtbar) return;
  QWidget* fokus = QApplication::focusWidget();
  if (!fokus) return;
  // The keyboard is hidden and shown again for the focused widget, so its bounds are taken anew.
  EU_VKB_Verbergen();
  EU_VKB_Zeigen(fokus);
}

// ------------------------------------------------------------------ controls

QObject* CQZObjCtrl::GetObjektByName(const QString& name, QZ_Fenster* fenster) const {
  // A null window means the active one; if there is none, the search is still logged and the
  // result is null.
  if (!fenster) fenster = GetActiveWindow();
  const bool log = QZDebug_Aktiv(QStringLiteral("GETOBJ"));
  if (log) QZDebug_Log(QStringLiteral("GETOBJ"), kKlasse + "GetObjektByName", "Suche " + Quote(name));
  if (!fenster) return nullptr;
  // Only the window's own list: a part of a control may carry the same name.
  QObject* treffer = QZObjTyp_Namen(fenster)->Objekt(name);
  if (log)
    QZDebug_Log(QStringLiteral("GETOBJ"), kKlasse + "GetObjektByName",
                Quote(name) + (treffer ? " GEFUNDEN" : " Kein Erfolg"));
  return treffer;
}

bool CQZObjCtrl::Ctrl_Gueltig(const QObject* ctrl) { return EU_Ctrl_Gueltig(ctrl); }

bool CQZObjCtrl::Ctrl_GueltigAktiv(const QObject* ctrl) const {
  if (!Ctrl_Gueltig(ctrl)) return false;
  QZ_Fenster* f = GetActiveWindow();
  if (!f || !Ctrl_Gueltig(f)) return false;
  if (ctrl == f) return true;
  const QString name = ctrl->objectName();
  // The navigation bar's back and menu buttons count as part of the active window for queued
  // events.
  if (name == QLatin1String("Navi_Back") || name == QLatin1String("Navi_Menu")) return true;
  // Otherwise ctrl must have the active window among its ancestors.
  for (const QObject* p = ctrl->parent(); p; p = p->parent())
    if (p == f) return true;
  return false;
}

bool CQZObjCtrl::Ctrl_SendOnChangeEvent(QObject* ctrl, const QString& daten) {
  return FQueue && FQueue->Ctrl_SendOnChangeEvent(ctrl, daten);
}

void CQZObjCtrl::OC_ResetQueue() {
  if (FQueue) FQueue->OC_ResetQueue();
}

void CQZObjCtrl::Ctrl_SetParent(QZ_Fenster* fenster, QWidget* ctrl) {
  if (!fenster || !ctrl) return;
  const bool verborgen = EU_Verborgen(ctrl);
  // Removing the parent hides a widget, so its earlier visibility is read first and restored
  // before QZ_AddChild.
  ctrl->setParent(nullptr);
  if (!verborgen) ctrl->show();
  fenster->QZ_AddChild(ctrl);  // routed into the current container
}

void CQZObjCtrl::Ctrl_Check_View_Pos(QWidget* ctrl) {
  if (!EU_Ctrl_Gueltig(ctrl)) return;
  if (CQZCtrl_Base* c = EU_Ctrl_QZCtrl(ctrl)) c->QZ_CheckIfChildIsInView(ctrl);
}

void CQZObjCtrl::SetInputControl(QWidget* ctrl) {
  last_input_ctrl = ctrl;
  last_input_time = Sekundenzaehler();
  last_input_value.clear();
}

bool CQZObjCtrl::IsUserTyping() {
  // Off the main thread the check runs again there; r stays true if that does not happen.
  if (!IstMainThread()) {
    bool r = true;
    QZTask_SyncToMain(kKlasse + "IsUserTyping", [&] { r = IsUserTyping(); }, {}, true);
    return r;
  }
  QWidget* c = last_input_ctrl;
  if (!c) return false;
  const double jetzt = Sekundenzaehler();
  // Any input within 3 s of the last change or of SetInputControl counts as typing.
  if (jetzt - last_input_time < 3) return true;
  QString wert;
  // Buttons have no value, so an empty one is compared.
  if (dynamic_cast<CQZButton*>(c)) {
    wert.clear();
  } else if (auto* t = dynamic_cast<IQZObj_Tippen*>(c)) {
    wert = t->QZObj_Tippstand();
  } else if (auto* e = dynamic_cast<IQZObj_Inhalt*>(c)) {
    wert = e->QZObj_Inhalt();
  } else {
    QZFehlerbehandlung(kKlasse + "IsUserTyping", QString(),
                       "GetValue für Klasse " + Quote(QString::fromLatin1(c->metaObject()->className())) +
                           " nicht definiert!");
    // A control with no readable value is taken to be in use.
    return true;
  }
  // A changed value restarts the clock; an unchanged value counts as typing until 5 s have passed.
  if (wert != last_input_value) {
    last_input_time = jetzt;
    last_input_value = wert;
    return true;
  }
  return !(jetzt - last_input_time > 5);
}
