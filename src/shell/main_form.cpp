/*
 * Builds and runs the program's main window, which serves either as the interactive client or,
 * when started with the single argument "-StartAsPushService", as the windowless notification
 * service. The constructor wires the callbacks and the first status. The first activation or show
 * queues Main_Start_Queue, which creates the file control, database, debug log, device info and,
 * outside the service, the object control, session client and command handlers. Session ends go
 * through Beende_Session to ResetSession and WillkommenShow, which either reopen the login or end
 * the program. The shared flags FMain_beenden, SessionRestart_ and the end message are read and
 * written under main_lock_. Main_Destroy tears everything down in dependency order.
 */
#include "shell/main_form.h"

#include "base/error.h"
#include "base/text_utils.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "comm/tcp_vindra_pingtimer.h"
#include "commands/befehl_fingerauth.h"
#include "commands/befehl_location.h"
#include "comm/tcp_vindra_sendevorgang.h"
#include "objects/datei_dialog.h"
#include "objects/fenster.h"
#include "objects/qz_box.h"
#include "objects/qz_box_befehle.h"
#include "objects/qz_statusbox.h"
#include "objects/main_menue.h"
#include "objects/navi_top.h"
#include "base/date_time.h"
#include "commands/befehl_notification.h"
#include "notify/notification.h"
#include "shell/debug_panel.h"
#include "toolkit/ctrl_text.h"
#include "services/file_paths.h"
#include "services/device_auth.h"
#include "services/home_dir.h"
#include "services/ini_settings.h"
#include "services/installation.h"
#include "services/file_lock.h"
#include "services/wartung.h"
#include "shell/application.h"
#include "shell/start_screen.h"
#include "toolkit/styles.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>

#include <mutex>
#include <thread>

namespace {

// The one live form: the constructor sets it, and the destructor clears it only while it still
// points at that form, so a second form's destruction cannot null out the first.
TMain* g_main = nullptr;

// Function-local statics are built on first call, so these hooks exist before any setter or caller
// uses them, whatever order the static initialisers run in.
std::function<void(const QString&)>& exceptionDisplay() {
  static std::function<void(const QString&)> display;
  return display;
}
std::function<void()>& appQuit() {
  static std::function<void()> quit;
  return quit;
}
std::function<void(CTCP_vindra_Client&)>& sessionStart() {
  static std::function<void(CTCP_vindra_Client&)> start;
  return start;
}

// An installed display hook takes over completely; without one the text goes to the critical log
// and, except on the headless "offscreen" and "minimal" platforms, also to a modal message box.
void zeigeAusnahme(const QString& text) {
  if (exceptionDisplay()) {
    exceptionDisplay()(text);
    return;
  }
  qCritical().noquote() << text;
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
    QMessageBox::critical(nullptr, QStringLiteral("vindra"), text);
}

// Log lines from the form carry an empty first field and the source "TMain".
void logMain(const QString& text) { QZDebug_Log(QString(), QStringLiteral("TMain"), text); }

// The language the platform reports, as a two-letter code ("--" when unknown).
QString plattformSprache() {
  // Examples: "de_DE" gives "de", "EN" gives "en", while "C", "" and single letters give "--".
  const QString name = QLocale::system().name();
  return name.size() >= 2 && name != QLatin1String("C") ? name.left(2).toLower()
                                                        : QStringLiteral("--");
}

}  // namespace

// Instance() must already work while Main_Create registers callbacks, so the pointer is set before
// creation starts.
TMain::TMain(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  g_main = this;
  Main_Create(arguments);
}

TMain::~TMain() {
  Main_Destroy();
  if (g_main == this) g_main = nullptr;
}

TMain* TMain::Instance() { return g_main; }

void TMain::SetExceptionDisplay(std::function<void(const QString&)> display) {
  exceptionDisplay() = std::move(display);
}
void TMain::SetAppQuit(std::function<void()> quit) { appQuit() = std::move(quit); }
void TMain::SetSessionStart(std::function<void(CTCP_vindra_Client&)> start) {
  sessionStart() = std::move(start);
}

// ------------------------------------------------------------------ creation

void TMain::Main_Create(const QStringList& arguments) {
  // Paired with the QZJump_Leave at the start of Main_Destroy.
  QZJump_Enter(QStringLiteral("**APP**"));
  QZMain_Callbacks::SetBeendeSession(
      [this](const QString& titel, const QString& text, bool restart) { Beende_Session(titel, text, restart); });

  // Main_Init stays true until the first activation or show has queued the start sequence, which
  // then happens only once.
  Main_Init = true;
  {
    // The first WillkommenShow after the start sequence therefore opens the login instead of
    // ending the program.
    std::unique_lock g(main_lock_);
    SessionRestart_ = true;
  }
  // While StartLaeuft is true, SetStatus keeps the start screen up even for empty status texts.
  StartLaeuft = true;

  QZMain_Callbacks::SetStatus([this](const QString& s, const QString& a) { SetStatus(s, a); });
  QZMain_Callbacks::SetBeenden([this] { return Beenden(); });
  QZMain_Callbacks::SetRefresh([this] { RefreshScreen(); });
  QZMain_Callbacks::SetNotifBadge([this](const QString& c) { SetNotifBadge(c); });
  // A critical diagnostic end asks for no restart; a non-critical one restarts the session. The
  // call is dropped when the program is already ending.
  QZDiag_SetSessionEnd([this](const QString& titel, const QString& text, bool critical) {
    if (!Beenden()) Beende_Session(titel, text, !critical);
  });

  // Only logs "#### Will Terminate" (event 5) when the event loop is about to end.
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { HandleAppEvents(5); });

  {
    // Until this flag is set, Beenden() reports true, so session ends requested by the callbacks
    // registered above are ignored during construction.
    std::unique_lock g(main_lock_);
    main_lock_exists_ = true;
  }

  setWindowTitle(QStringLiteral("vindra"));
  // Exactly one argument, letter case as given: anything else is the terminal.
  IsPushService = arguments.size() == 1 && arguments.first() == QLatin1String("-StartAsPushService");
  if (IsPushService) {
    setWindowTitle(QStringLiteral("vindra - Benachrichtigungsdienst"));
    // The service has no window of its own: pop-ups come and go without
    // ending it.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      app->setQuitOnLastWindowClosed(false);
  }
  // The notification callbacks are handed over before the notification module is initialised.
  NotificationVerbinden();
  QZNotification_Init();

  QZMain_SetTestUmgebung(QString());
  QZMain_SetUmgebungsinfo(QString());

  EU_SetHauptfenster(this);
  // The service shows its form only in debug mode: the panels wait until
  // then (the debug log's text field alone loads every font of the system).
  if (!IsPushService) FlaecheErstellen();
  resize(1024, 768);
  // The writer may be called from any thread. Each line is queued to the main thread, and the
  // QPointer drops it when the form is gone by the time the queue runs.
  QZDiag_SetScreenWriter([this](const QString& kategorie, const QString& text) {
    QPointer<TMain> self(this);
    QZTask_QueueToMain(QStringLiteral("DebugLogWrite"), [self, kategorie, text] {
      if (self) self->DebugLogWrite(kategorie, text);
    });
  });
  QZDiag_SetOptionChanged([this](const CQZDebug_Option& opt) { DebugOptionsUpdate(opt); });
  // Bottom-info requests take the same queued, QPointer-guarded path as the log lines.
  QZMain_Callbacks::SetBottomInfo([this] {
    QPointer<TMain> self(this);
    QZTask_QueueToMain(QStringLiteral("TMain.BottomInfo"), [self] {
      if (self) self->BottomInfo();
    });
  });
  // Removed again in Main_Destroy, before the form's members go away.
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* neu) { Main_FocusChange(neu); });

  // The built-in table, so the first status is readable; the start sequence
  // loads it again with the replacement files once the folders exist.
  try {
    QZSprache_Laden(plattformSprache());
  } catch (const EQZFehler&) {
  }
  // Uses the table just loaded, or whatever the text function falls back to when that load failed.
  QZMain_SetStatus(QZSprache_Text(QStringLiteral("STARTING"), {QStringLiteral("App")}));
}

// Repeat calls do nothing once zentrale_ exists. The debug panel sits on top at its own height;
// the client area gets stretch 1 and takes the rest, with the start screen filling it.
void TMain::FlaecheErstellen() {
  if (zentrale_) return;
  zentrale_ = new QWidget(this);
  auto* stapel = new QVBoxLayout(zentrale_);
  stapel->setContentsMargins(0, 0, 0, 0);
  stapel->setSpacing(0);
  debug_panel_ = new CQZDebugPanel(zentrale_);
  debug_panel_->SetOptionGeaendert([this](const QString& kennung, bool an) {
    if (debug_) debug_->Option_Set(kennung, an);
  });
  stapel->addWidget(debug_panel_);
  client_area_ = new QWidget(zentrale_);
  client_area_->setObjectName(QStringLiteral("Flaeche"));
  auto* flaeche = new QVBoxLayout(client_area_);
  flaeche->setContentsMargins(0, 0, 0, 0);
  start_screen_ = new CStartScreen(client_area_);
  flaeche->addWidget(start_screen_);
  stapel->addWidget(client_area_, 1);
  setCentralWidget(zentrale_);
  start_screen_->setVisible(true);
  // The interactive client calls this from the constructor, before debug_ exists, so only the
  // service, which builds the surface on its first show, has to catch up here.
  if (!IsPushService) return;
  // Made late: what the panel and the start screen missed so far.
  if (debug_) {
    // Step -1 marks the panel as never shown, so DebugResize lays it out afresh; then every option
    // the debug controller already has is pushed into the list.
    debug_panel_->SetStufe(-1);
    for (const CQZDebug_Option& opt : debug_->Options()) debug_panel_->DebugOptionsUpdate(opt);
  }
  const RQZM_StatusData s = QZMain_GetStatus();
  QString text = s.text;
  // Rebuilds the current status as text, line mark, extra text. Example: "Start" and "X" give
  // "Start"+mark+"X", "" and "X" give just "X", and an extra text of "*" is left out.
  if (!s.zusatz.isEmpty() && s.zusatz != QLatin1String("*"))
    text += (text.isEmpty() ? QString() : QString(QChar(kZeilenMarke))) + s.zusatz;
  start_screen_->SetStatusText(AnzeigeText(text));
}

void TMain::setVisible(bool visible) {
  if (visible) {
    // The service's surface is built lazily on its first show; the service also gets the program
    // icon when none is set yet.
    FlaecheErstellen();
    if (IsPushService && QGuiApplication::windowIcon().isNull()) VindraFensterSymbol();
  }
  QMainWindow::setVisible(visible);
}

// What the notification service needs from the form: the service's debug
// file, its window in debug mode, and the form brought up by a click.
void TMain::NotificationVerbinden() {
  // Each callback reaches back into the form, so they capture this; Main_Destroy clears them with
  // QZNotification_SetRueckrufe({}).
  RQZNotifRueckrufe r;
  r.debug_datei = [this](bool an) {
    // Runs synchronously on the main thread; without a debug controller the request is ignored,
    // and a failing start or end is logged with QZDebug_Immer instead of propagating.
    QZTask_SyncToMain(QStringLiteral("TMain.NotificationDebugDatei"), [this, an] {
      if (!debug_) return;
      try {
        if (an)
          debug_->Debug_Start("WinNot_Service_" + Zeitstempel() + ".qzlog");
        else
          debug_->Debug_Ende();
      } catch (const EQZFehler& e) {
        QZDebug_Immer(QStringLiteral("SVCTASK"), QStringLiteral("TMain.NotificationDebugDatei"), e.Meldung());
      }
    });
  };
  r.fenster = [this](bool sichtbar) { setVisible(sichtbar); };
  // A minimised window is restored first, because show() alone leaves it minimised; raise and
  // activate then bring it to the front.
  r.vordergrund = [this] {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
  };
  QZNotification_SetRueckrufe(std::move(r));
}

// ------------------------------------------------------------------ activation

void TMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Every activation change is split into Main_Activate or Main_Deactivate by the resulting active
  // state.
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow())
      Main_Activate();
    else
      Main_Deactivate();
  }
}

// Some platforms (offscreen, a window manager that keeps the focus elsewhere)
// never activate the window; the start must not depend on it.
void TMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The call is queued so it runs after the show finishes. Main_Init is checked again inside
  // because a real activation may already have started the sequence in between.
  if (Main_Init) QMetaObject::invokeMethod(this, [this] { if (Main_Init) Main_Activate(); }, Qt::QueuedConnection);
}

// The first call clears Main_Init and starts a task that queues Main_Start_Queue back to the main
// thread. start_fehler clears StartLaeuft when either the task or the queued call fails. Later
// calls only bring the top window forward and ping the server.
void TMain::Main_Activate() {
  logMain(QStringLiteral("#### Became Active"));
  if (Main_Init) {
    Main_Init = false;
    StartLaeuft = true;
    auto start_fehler = [] { StartLaeuft = false; };
    QZTask_NeuerTask(
        FTask_Start, QStringLiteral("TMain.Main_Activate|WaitForMain"),
        [this, start_fehler] {
          QZTask_QueueToMain(QStringLiteral("TMain.Main_Activate|DelayedStart"),
                             [this] { Main_Start_Queue(); }, start_fehler);
        },
        start_fehler);
    return;
  }
  Main_ShowPriority();
  if (client_) client_->SendPingNow();
}

void TMain::Main_Deactivate() {
  if (main_menue_) main_menue_->HideMenue();
  logMain(QStringLiteral("#### Entered Background"));
}

bool TMain::HandleAppEvents(int event) {
  // Indexes 0 to 8 map to these log texts; only 1 (became active) and 2 (will become background)
  // also act, mirroring Main_Activate and Main_Deactivate.
  static const char* const texte[] = {"#### Finished Launching", "#### Became Active",
                                      "#### Will Become Background", "#### Entered Background",
                                      "#### Will Become Active", "#### Will Terminate",
                                      "#### Low Memory", "#### Time Change", "#### Open URL"};
  if (event == 1) {
    Main_ShowPriority();
    if (client_) client_->SendPingNow();
  } else if (event == 2 && main_menue_) {
    main_menue_->HideMenue();
  }
  // Example: 5 logs "#### Will Terminate", while -1 or 9 logs the unknown text; the result is true
  // in every case.
  logMain(event >= 0 && event <= 8 ? QString::fromLatin1(texte[event])
                                   : QStringLiteral("#### Uknown AppEvent()"));
  return true;
}

// Raises the window above the others (the server's windows and boxes are
// children of this form and are ordered there).
void TMain::Main_ShowPriority() {
  // The order is an open box first, then a visible status box, then the start screen, and only
  // then the object control's active window. The first hit stops the search.
  if (QZBox_BringToFront()) return;
  if (status_box_ && !status_box_->isHidden()) {
    status_box_->raise();
    return;
  }
  if (start_screen_ && !start_screen_->isHidden()) {
    start_screen_->raise();
    return;
  }
  if (obj_ctrl_) {
    if (QZ_Fenster* fenster = obj_ctrl_->GetActiveWindow()) fenster->raise();
  }
}

// ------------------------------------------------------------------ component wiring

RQZObjCtrl_Rueckrufe TMain::ObjCtrlRueckrufe() {
  // Components are created or reset after these callbacks are made, so each lambda checks its
  // target at call time. ClientGroesse relies on client_area_, which exists for the interactive
  // client from the constructor on.
  RQZObjCtrl_Rueckrufe rr;
  rr.ClientGroesse = [this] { return client_area_->size(); };
  rr.SetCaption = [this](const QString& caption) { setWindowTitle(caption); };
  rr.ShowPriority = [this] { Main_ShowPriority(); };
  // -1 when there is no client or it reports no timeout; otherwise the seconds GetTimeout filled
  // in.
  rr.RestSessionSekunden = [this] {
    int sekunden = 0;
    return client_ && client_->GetTimeout(sekunden) ? sekunden : -1;
  };
  rr.PingNeustart = [this] {
    if (client_) client_->PingTimer().ResetTimer();
  };
  rr.DeviceInfoSetzen = [this](const QString& name, const QString& wert) {
    if (device_info_) device_info_->Setze(name, wert);
  };
  rr.OCSenden = [this](const QString& nachricht) { return SendeOnChange(nachricht); };
  rr.NaviSetzen = [this](const RQZNaviZustand& z) {
    if (navi_top_) navi_top_->Setzen(z);
  };
  rr.NaviTopSichtbar = [this](bool sichtbar) {
    if (navi_top_) navi_top_->SetTopSichtbar(sichtbar);
  };
  rr.ZoomSetLevel = [this](float scale) {
    if (navi_top_) navi_top_->SetZoomLevel(scale);
  };
  rr.ZoomSetRange = [this](float min, float max) {
    if (navi_top_) navi_top_->SetZoomRange(min, max);
  };
  rr.MenueEintraege = [](bool logout, bool menu, bool settings) { QZMainMenue_SetButtons(logout, menu, settings); };
  rr.BoxLogoutUpdate = [](const QString& text) { QZBox_LogoutUpdate(text); };
  rr.MenueLogoutTimer = [](const QString& text) { QZMainMenue_UpdateLogoutTimer(text); };
  return rr;
}

// False without a client; otherwise one OnChange-data send with the last flag false, reporting the
// send's own result.
bool TMain::SendeOnChange(const QString& nachricht) {
  if (!client_) return false;
  CTCP_vindra_SendeVorgang vorgang(*client_, nachricht, CTCP_vindra_Send_Typ::tstOCDaten, false);
  return vorgang.Sende();
}

RQZSettingsZiele TMain::SettingsZiele() {
  // Built once for the settings commands; each lambda reads the current member, so a reset client
  // or object control is seen at the next call.
  RQZSettingsZiele z;
  z.Datenbank = [this] { return datenbank_.get(); };
  z.FileCtrl = [this] { return file_ctrl_.get(); };
  z.SetReconnect = [this](const QString& sec_id) {
    if (client_) client_->SetReconnect(sec_id);
  };
  z.PingSetTimeout = [this](int s) {
    if (client_) client_->PingTimer().SetTimeout(s);
  };
  z.PingSetServerTimeout = [this](int s) {
    if (client_) client_->PingTimer().SetServerTimeout(s);
  };
  z.PingSendResize = [this](bool resize) {
    if (client_) client_->PingTimer().SendResize(resize);
  };
  z.ClientSize = [this] { return client_area_->size(); };
  // Gives 0 without an object control, unlike the ping timer's callback, which falls back to 1.
  z.ObjProZeile = [this] { return obj_ctrl_ ? obj_ctrl_->Obj_Pro_Zeile() : 0; };
  z.DeinstallBereinigen = [this](const QString& aktion) {
    // Without a file control the caller gets this message text instead of the cleanup's result.
    return file_ctrl_ ? file_ctrl_->SET_DEINSTALL_BEREINIGEN(aktion)
                      : QStringLiteral("Dateiverwaltung nicht verfügbar");
  };
  return z;
}

RQZLokaleZiele TMain::LokaleZiele() {
  RQZLokaleZiele z;
  z.FileCtrl = [this] { return file_ctrl_.get(); };
  z.Debug = [this] { return debug_.get(); };
  z.ConnProtokoll = [this] { return client_ ? client_->ConnProtokoll() : QString(); };
  z.ReconnectAktiv = [this] { return client_ && client_->GetTryReconnect(); };
  z.Disconnect = [this] {
    if (client_) client_->Disconnect();
  };
  z.Meldung = [](const QString& titel, const QString& text) {
    QZBox_Meldung(titel, text, QStringLiteral("OK"), 1, QString());
  };
  return z;
}

RQZWartungRueckrufe TMain::WartungRueckrufe() {
  RQZWartungRueckrufe r;
  r.Titel = [this](const QString& titel) { setWindowTitle(titel); };
  // The start goes on while the person reads it.
  r.Meldung = [this](const QString& text) {
    // The previous maintenance message task is waited for first, then the box opens on a new task,
    // so the start sequence that raised it is not blocked.
    QZTask_WarteAufEnde(FTask_WartungMeld, 0);
    QZTask_NeuerTask(FTask_WartungMeld, QStringLiteral("TMain.Wartung|Meldung"), [text] {
      QZBox_Meldung(QStringLiteral("vindra"), text, QStringLiteral("SYSTEM,OK"), 0, QStringLiteral("I"));
    });
  };
  return r;
}

void TMain::WartungBeobachten() {
  // Runs once: a 2-second poll, started only for the service, stops itself at the first pending
  // maintenance and ends the session without restart. In the service that queues ForceKillApp.
  if (wartung_timer_) return;
  wartung_timer_ = new QTimer(this);
  wartung_timer_->setInterval(2000);
  connect(wartung_timer_, &QTimer::timeout, this, [this] {
    if (!WartungAnstehend()) return;
    wartung_timer_->stop();
    logMain(QStringLiteral("Wartung steht an: Benachrichtigungsdienst wird beendet"));
    QZMain_BeendeSession(QString(), QString(), false);
  });
  wartung_timer_->start();
}

// ------------------------------------------------------------------ start sequence

void TMain::Main_Start_Queue() {
  // Exceptions thrown here, including EQZAbort, leave through the queued call started in
  // Main_Activate, whose error handler clears StartLaeuft.
  QZJumpMark mark(QStringLiteral("TMain.Main_Start_Queue"));
  // Language and style are loaded twice: first from the built-in tables, then again at the second
  // load below, after the folder paths are set and the resources folder's replacement files can be
  // found.
  const QString sprache = plattformSprache();
  QZSprache_Laden(sprache);
  QZStyle_Laden(QStringLiteral("STANDARD"));
  QZMain_SetStatus(QZSprache_Text(QStringLiteral("STARTING"), {QStringLiteral("App")}));

  QZWartung_SetRueckrufe(WartungRueckrufe());
  file_ctrl_ = std::make_unique<CFileCtrl>();
  // Maintenance ended the program with its own message (or quietly).
  if (file_ctrl_->Gestoppt()) throw EQZAbort();
  // An ending program or an unusable home both close the form and abort, but only the unusable
  // home logs the reason and sets the start-failure exit code.
  if (Beenden() || !file_ctrl_->Bereit()) {
    if (!file_ctrl_->Bereit()) {
      // Without a usable home there is no window to speak in: standard error,
      // a report in errorlog when it could be made, and a failing status.
      QZDebug_Immer(QStringLiteral("START"), QStringLiteral("TMain.Main_Start"),
                    "Fehler bei der App-Initialisierung: " + file_ctrl_->Fehler());
      VindraSetExitCode(kExitStartFehler);
    }
    close();
    throw EQZAbort();
  }
  if (IsPushService) WartungBeobachten();
  // The skipped working directory only becomes an extra status line; the start goes on with the
  // directory actually used.
  if (const QString u = QZHome_Uebergangen(); !u.isEmpty())
    QZMain_SetZusatz("Arbeitsverzeichnis nicht verwendbar: " + u);
  const RQZDateiPfade pfade = QZDateiPfade();
  QZSprache_SetResourcesDir(pfade.resources);
  QZDiag_SetDebugDir(pfade.debug);
  QZDiag_SetErrorDir(pfade.error);
  QZDiag_SetProgramDir(pfade.programm_ordner);
  // Window geometry is read only now, once the folder paths exist.
  GeometrieLaden();

  QZSprache_Laden(sprache);  // now with the replacement files of the Resources folder
  QZStyle_Laden(QStringLiteral("STANDARD"));
  QZMain_SetStatus(QZSprache_Text(QStringLiteral("STARTING"), {QStringLiteral("App")}));

  // Created after the debug, error and program folders are set. The panel is reset to step -1 so
  // its first layout reflects a controller that now exists.
  debug_ = std::make_unique<CQZDebug>();
  if (debug_panel_) debug_panel_->SetStufe(-1);
  logMain("App wird gestartet (ThreadId: " + QZJump_ThreadIdText() + ")...");

  device_info_ = std::make_unique<CDeviceInfo>();
  // The service sends only the device id from the store below; collecting
  // the machine's facts would load ICU's time zone data for nothing.
  if (!IsPushService) device_info_->Erfassen();

  datenbank_ = std::make_unique<CDatenbank>(QStringLiteral("system"), QStringLiteral("settings"),
                                            pfade.daten, CQZInstallation::Instance().DatabaseKey());
  // The error text is read before reset destroys the store. The lambda always throws, so the start
  // never continues past a failed check.
  auto datenbank_fehler = [this](const QString& meldung) {
    const QString grund = datenbank_->Y8_ERR_MSG();
    datenbank_.reset();
    throw EQZFehler(meldung + QChar(kZeilenMarke) + grund);
  };
  if (!datenbank_->Connect()) datenbank_fehler(QStringLiteral("Fehler bei der Datenbankinitialisierung!(1)"));
  // Write test: the store must take a write before anything relies on it.
  datenbank_->SetKey(QStringLiteral("QZ_TEST"));
  datenbank_->ReadKey();
  datenbank_->SetDatensatz(QString::number(QRandomGenerator::global()->bounded(1000)));
  if (!datenbank_->WriteKey()) datenbank_fehler(QStringLiteral("Fehler bei der Datenbankinitialisierung!(2)"));
  datenbank_->SetKey(QStringLiteral("DEVICE_ID"));
  // The stored device id is taken trimmed; when the key cannot be read, the device info keeps
  // whatever id it has.
  if (datenbank_->ReadKey()) device_info_->SetDeviceID(datenbank_->Datensatz().trimmed());

  if (!IsPushService) {
    // The long default text is what the setting returns when the ini file has no entry.
    const QString info_mail = IniFileRead(
        QStringLiteral("vindra"), QStringLiteral("Updater"), QStringLiteral("InfoMail"),
        QStringLiteral("** Angabe E-Mail-Adresse sendet Update-Benachrichtigung und deaktiviert "
                       "Updatefunktion für Benutzer **"),
        0);
    device_info_->Setze(QStringLiteral("UPDATER_INFOMAIL"), info_mail);
    // The object control draws into client_area_ and reaches the form only through the callbacks
    // made by ObjCtrlRueckrufe.
    obj_ctrl_ = std::make_unique<CQZObjCtrl>(client_area_, ObjCtrlRueckrufe());
    {
      // A dialog box that opens first discards the waiting OnChange events.
      RQZDispatchRueckrufe rr = CQZDispatcher::Instance().Rueckrufe();
      rr.OnChangeReset = [] {
        if (CQZObjCtrl* ctrl = CQZObjCtrl::Instance()) ctrl->OC_ResetQueue();
      };
      rr.DialogOffen = [] { return QZBox_DialogOffen(); };
      CQZDispatcher::Instance().SetRueckrufe(std::move(rr));
    }
    QZBox_Registrieren();
    QZDateiDialog_Registrieren();
    client_ = std::make_unique<CTCP_vindra_Client>();
    client_->SetFrage(QZBox_Meldung);
    // Three ping timer callbacks, in this order: update the logout display, report whether the
    // user is typing, and objects per row (1 without an object control).
    client_->PingTimer().SetRueckrufe(
        {[this] {
           if (obj_ctrl_) obj_ctrl_->Navi_Logout_Update();
         },
         [this] { return obj_ctrl_ && obj_ctrl_->IsUserTyping(); },
         [this] { return obj_ctrl_ ? obj_ctrl_->Obj_Pro_Zeile() : 1; }});
    settings_ = std::make_unique<CQZSettingsBefehle>(SettingsZiele());
    settings_->Registrieren();
    lokale_ = std::make_unique<CQZLokaleBefehle>(LokaleZiele());
    lokale_->Registrieren();
    Befehl_Location_Registrieren();
    Befehl_FingerAuth_Registrieren();
    QZDevAuth_SetMeldung([](const QString& titel, const QString& text) {
      QZBox_Meldung(titel, text, QStringLiteral("OK"), 0, QString());
    });
    Befehl_Notification_SetHandler({QZNotification_Push, QZNotification_SetService});
    bt_ctrl_ = std::make_unique<CBT_Ctrl>();
    CQZDispatcher::Instance().RegistrierePrefix(
        QStringLiteral("BT_"), [bt = bt_ctrl_.get()](const QStringList& args, IQZSendeVorgang*) {
          return bt->TCPFunctions(CQZDispatcher::AktuelleFunktion(), args);
        });
    // Re-stores a password typed in plain text in its encrypted form.
    CQZSettingsBefehle::HoleAutoLogin();
    NaviErstellen();
    QZMain_SetStatus(QStringLiteral("*"));
    WillkommenShow();
  }
  // Clearing StartLaeuft lets SetStatus hide the start screen again on empty status texts.
  StartLaeuft = false;
  start_done_ = true;
  if (!IsPushService) BottomInfo();
  // What the start freed goes back to the system: the service idles for hours.
  if (IsPushService) malloc_trim(0);
}

void TMain::WillkommenShow() {
  bool restart;
  {
    std::shared_lock g(main_lock_);
    // Read under the shared lock because Beende_Session writes it from other threads. A restart of
    // false means the last session end asked for the program to stop.
    restart = SessionRestart_;
  }
  if (!restart) {
    QZMain_SetStatus(QZSprache_Text(QStringLiteral("STOPPING"), {QStringLiteral("App")}));
    ForceKillApp();
    return;
  }
  setWindowTitle("vindra (" + QZSprache_Text(QStringLiteral("WELCOME")) + ")");
  GoToLogin();
}

// The end flag and message are cleared first so the new session can be ended again. The checks
// then run in order, and the first one that fails ends the session with restart true and its own
// code.
void TMain::GoToLogin() {
  {
    std::unique_lock g(main_lock_);
    FMain_beenden = false;
    Beenden_Meldung_Titel.clear();
    Beenden_Meldung_Text.clear();
  }
  static const QString kNeustart =
      QStringLiteral("Die App hat sich nicht ordentlich gestartet und muss zwingend neugestartet werden.");
  if (FMain_Systemfehler) {
    Beende_Session(QStringLiteral("Systemfehler(SF)"),
                   QStringLiteral("Die App hatte einen schwerwiegenden Systemfehler und muss zwingend "
                                  "neugestartet werden."),
                   true);
  } else if (!file_ctrl_) {
    Beende_Session(QStringLiteral("Systemfehler(ASF)"), kNeustart, true);
  } else if (!client_) {
    Beende_Session(QStringLiteral("Systemfehler(AST)"), kNeustart, true);
  } else if (!datenbank_ || !datenbank_->Connect()) {
    // Connect is called again, so a store that lost its connection also counts as a failure.
    Beende_Session(QStringLiteral("Systemfehler(ASD)"), kNeustart, true);
  } else if (sessionStart()) {
    // An installed session-start hook replaces the client's own Start.
    sessionStart()(*client_);
  } else {
    client_->Start();
  }
}

// ------------------------------------------------------------------ session end

bool TMain::Beenden() const {
  // True both before the constructor has set main_lock_exists_ and after Main_Destroy has cleared
  // it, so callbacks outside those bounds take the ending path.
  std::shared_lock g(main_lock_);
  return !main_lock_exists_ || FMain_beenden;
}

void TMain::Beende_Session(const QString& titel, const QString& text, bool restart) {
  // The unlocked check is a fast exit; the check under the unique lock below decides between
  // callers racing on other threads.
  if (Beenden()) return;
  if (!IsPushService) {
    {
      std::unique_lock g(main_lock_);
      if (FMain_beenden) return;  // a concurrent end won the race
      Beenden_Meldung_Titel = titel;
      Beenden_Meldung_Text = text;
      FMain_beenden = true;
      // A session that may restart goes back to the start screen and opens a
      // new one; the program ends only where the session end says so.
      SessionRestart_ = restart;
    }
    // The reset itself always runs later on the main thread, whatever thread asked for the end.
    QZTask_QueueToMain(QStringLiteral("TMain.Beende_Session|Reset"), [this] { ResetSession(); });
    return;
  }
  // In the service a session end with restart true does nothing; only restart false marks the end
  // and closes the program.
  if (!restart) {
    {
      std::unique_lock g(main_lock_);
      FMain_beenden = true;
    }
    // The service's window is hidden: closing it alone would not end the
    // event loop.
    QZTask_QueueToMain(QStringLiteral("TMain.Beende_Session|CloseService"), [this] { ForceKillApp(); });
  }
}

void TMain::ResetSession() {
  QZJumpMark mark(QStringLiteral("TMain.ResetSession"));
  QString titel, text;
  {
    std::shared_lock g(main_lock_);
    titel = Beenden_Meldung_Titel;
    text = Beenden_Meldung_Text;
  }
  // The end message is read under the lock; the reset then works only from these copies.
  logMain("Sitzung wird beendet... (T: " + titel + " - Txt: " + text + ")");
  // The current language is reloaded and the test and environment settings are cleared, so the
  // next session starts from the plain tables.
  if (obj_ctrl_) obj_ctrl_->AlleFensterVerstecken();
  QZSprache_Laden(QZSprache_Aktuell());
  QZMain_SetTestUmgebung(QString());
  QZMain_SetTestMandant(QString());
  QZMain_SetUmgebungsinfo(QString());

  QZMain_SetStatus(QStringLiteral("*"));
  start_screen_->setVisible(true);
  start_screen_->raise();
  // Taken before SetUserLoggedIn clears the name: a session with a user shows the stopping and
  // logout texts; one without shows "*" and then a single space.
  const bool war_angemeldet = !UserLoggedIn().isEmpty();
  QZMain_SetStatus(war_angemeldet
                       ? QZSprache_Text(QStringLiteral("STOPPING"), {QZSprache_Text(QStringLiteral("SESSION"))})
                       : QStringLiteral("*"));
  // Paints the stopping status before the resets below, which may take a while on the main thread.
  RefreshScreen();
  SetSessionID(QString());
  if (obj_ctrl_) obj_ctrl_->Reset();
  if (client_) client_->Reset();
  if (file_ctrl_) file_ctrl_->FID_Leeren();
  if (debug_) debug_->SessionBeenden();
  QZNotification_Reset_Platform();
  QZMainMenue_SetButtons(false, false, false);
  QZMainMenue_SetFavVertPkt(QString());
  QZMain_SetStatus(war_angemeldet
                       ? QZSprache_Text(QStringLiteral("LOGOUT_SUCC")) + QChar(kZeilenMarke) + QLatin1Char(' ')
                       : QStringLiteral(" "));
  SetUserLoggedIn(QString());

  if (!titel.isEmpty() && !text.isEmpty()) {
    // With both a title and a text, the message box runs on its own task; WillkommenShow is queued
    // back to the main thread only after the person closes it. Otherwise the welcome follows at
    // once.
    QZTask_WarteAufEnde(FTask_ReleaseMeld, 0);
    QZTask_NeuerTask(FTask_ReleaseMeld, QStringLiteral("TMain.ResetSession|ReleaseMeldung"), [this, titel, text] {
      logMain(QStringLiteral("-> BeendenMeldung"));
      QZBox_Meldung(titel, text, QStringLiteral("SYSTEM,OK"), 0, QStringLiteral("I"));
      logMain(QStringLiteral("-> WillkommenShow"));
      QZTask_QueueToMain(QStringLiteral("TMain.ResetSession|Willkommen"), [this] { WillkommenShow(); });
    });
  } else {
    WillkommenShow();
  }
  logMain(QStringLiteral("-> ResetSession vollständig eingeleitet!"));
}

void TMain::Main_BeendenFrage() {
  // At most one logout question runs at a time; a finished task is reset before a new one starts.
  // Only the answer "YES" ends the session, without restart.
  if (QZTask_IstAktiv(FTask_BeendenFrage)) return;
  FTask_BeendenFrage.reset();
  QZTask_NeuerTask(FTask_BeendenFrage, QStringLiteral("TMain.Main_BeendenFrage|MsgBox"), [this] {
    const QString antwort = QZBox_Meldung(QZSprache_Text(QStringLiteral("LOGOUT")) + "?",
                                          QZSprache_Text(QStringLiteral("LOGOUT_FRAGE")),
                                          QStringLiteral("YESNO"), 2, QStringLiteral("?"));
    if (antwort == QLatin1String("YES")) Beende_Session(QString(), QString(), false);
  });
}

// ------------------------------------------------------------------ closing

void TMain::closeEvent(QCloseEvent* event) {
  bool can_close = true;
  // ForceKillApp sets force_close_, so its own close() passes without asking again.
  if (!force_close_) Main_CloseQuery(can_close);
  if (can_close)
    event->accept();
  else
    event->ignore();
}

void TMain::Main_CloseQuery(bool& can_close) {
  // The service and a form without a client always close.
  if (IsPushService || !client_) return;
  const bool angemeldet = !UserLoggedIn().isEmpty();
  // A logged-in user blocks the close and gets the logout question. A connection without a user
  // also blocks it, but falls through to end the session without restart, so ResetSession,
  // WillkommenShow and ForceKillApp close the form later. With neither, the close goes ahead and
  // the session end is still recorded.
  if (angemeldet || client_->GetTcpConnected_Release()) {
    can_close = false;
    if (angemeldet) {
      Main_BeendenFrage();
      return;
    }
  }
  Beende_Session(QString(), QString(), false);
}

void TMain::ForceKillApp() {
  // The steps are: forced close, then an installed quit hook, else a queued quit of the event
  // loop, and only when the application is missing or already shutting down, an immediate
  // _Exit(99).
  force_close_ = true;
  close();
  if (appQuit()) {
    appQuit()();
    return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (app && !QCoreApplication::closingDown()) {
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    return;
  }
  // Orderly termination is not possible (any more): end the process now.
  std::_Exit(99);
}

void TMain::AppException(const QZExceptionInfo& e) {
  // The first exception only marks a system error and reports it, and GoToLogin then ends the
  // session with "SF". A second one, or one while the program is ending, shows its text and kills
  // the program.
  if (Beenden() || FMain_Systemfehler) {
    zeigeAusnahme(e.meldung + "\n\nSehr kritischer Fehler!\n" +
                  "Fehler-Report zum ursprünglichen Fehler war ggf. nicht möglich!");
    ForceKillApp();
    return;
  }
  FMain_Systemfehler = true;
  QZLogException(QString(), QStringLiteral("TMain.AppException"), e, true);
}

// ------------------------------------------------------------------ status and screen

void TMain::SetStatus(const QString& stxt, const QString& atxt) {
  // Nothing shows before the surface exists, which in the service is its first show.
  if (!start_screen_) return;
  QZJumpMark mark(QStringLiteral("TMain.SetStatus"), true);
  // A non-empty text, an ending program or a running start all show the status. An ending program
  // clears the status box and brings the start screen forward first.
  if (!stxt.isEmpty() || Beenden() || StartLaeuft) {
    if (Beenden()) {  // the status box goes with the session
      if (status_box_) status_box_->SetStatus(QString(), QString());
      start_screen_->setVisible(true);
      start_screen_->raise();
    }
    // A visible start screen takes the text, and an action is run at once because the screen has
    // no button. Otherwise the text and action go to the status box, which is created on first
    // use.
    if (!start_screen_->isHidden()) {
      start_screen_->SetStatusText(AnzeigeText(stxt));
      if (!atxt.isEmpty()) QZMain_StatusAction();  // the start screen has no button
    } else {
      if (status_box_ && !status_box_->isHidden()) logMain(QStringLiteral("Status-Änderung -ENDE-"));
      StatusBox()->SetStatus(AnzeigeText(stxt), atxt);
    }
  } else if (!IsPushService) {
    if (!start_screen_->isHidden()) {
      start_screen_->setVisible(false);
      start_screen_->SetStatusText(QString());
    }
    if (status_box_) status_box_->SetStatus(QString(), QString());
  }
}

CQZStatusBox* TMain::StatusBox() {
  // Parented to the form, so Qt deletes it with the form.
  if (!status_box_) status_box_ = new CQZStatusBox(this);
  return status_box_;
}

void TMain::SetNotifBadge(const QString&) { /* the menu button comes with the navigation bar */ }

// Paints what is pending (layout and repaint requests) without running other
// queued work, so a long job on the main thread shows its status first.
void TMain::RefreshScreen() {
  // Layout requests are sent first so the start screen has its size when it repaints; the final 1
  // ms sleep gives the window system a moment before the caller's long work continues.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (start_screen_ && start_screen_->isVisible()) start_screen_->repaint();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool TMain::StartScreenVisible() const { return start_screen_ && !start_screen_->isHidden(); }
QString TMain::StartScreenStatus() const { return start_screen_ ? start_screen_->StatusText() : QString(); }
QString TMain::ClosingTitle() const {
  // The getters read the end message and restart flag under the shared lock, because
  // Beende_Session writes them from other threads.
  std::shared_lock g(main_lock_);
  return Beenden_Meldung_Titel;
}
QString TMain::ClosingText() const {
  std::shared_lock g(main_lock_);
  return Beenden_Meldung_Text;
}
bool TMain::SessionRestart() const {
  std::shared_lock g(main_lock_);
  return SessionRestart_;
}

// ------------------------------------------------------------------ shutdown

void TMain::WaitForTask(IQZTask& task, const char* name) {
  // Task handles that were never started are skipped. For started ones, the wait is logged by name
  // before blocking until the task ends.
  if (!task) return;
  logMain(QStringLiteral("**Warte auf Task(%1)...**").arg(QLatin1String(name)));
  QZTask_WarteAufEnde(task, 0);
}

void TMain::Main_Destroy() {
  // Runs once, whether it is called from the destructor or earlier.
  if (destroyed_) return;
  destroyed_ = true;
  QZJump_Leave(QStringLiteral("**APP**"));
  {
    std::unique_lock g(main_lock_);
    // Setting the end flag first makes Beenden() true for every running task and callback before
    // anything is torn down.
    FMain_beenden = true;
  }
  Befehl_Notification_SetHandler({});
  QZBox_Abmelden();
  QZDateiDialog_Abmelden();
  QZMainMenue_Abmelden();
  // Hooks into the form are removed before its tasks are awaited, so no new log line, option
  // change or filtered event reaches a form being destroyed.
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
  QZDiag_SetScreenWriter(nullptr);
  QZDiag_SetOptionChanged(nullptr);
  if (fenster_merken_) GeometrieMerken();
  WaitForTask(FTask_BeendenFrage, "FTask_BeendenFrage");
  WaitForTask(FTask_Resize, "FTask_Resize");
  WaitForTask(FTask_Start, "FTask_Start");
  WaitForTask(FTask_ReleaseMeld, "FTask_ReleaseMeld");
  WaitForTask(FTask_WartungMeld, "FTask_WartungMeld");
  // After the form's own tasks: waiting here runs pending hand-overs, which
  // must not meet a form that still opens boxes.
  QZNotification_Ende();
  QZNotification_SetRueckrufe({});

  // Event tasks send through the session client: they end before it goes
  // (the program-ending flag makes a running exchange give up).
  if (obj_ctrl_) obj_ctrl_->OCQueue().OC_Beenden(-1);
  settings_.reset();
  lokale_.reset();
  Befehl_Location_Entfernen();
  Befehl_FingerAuth_Entfernen();
  QZDevAuth_SetMeldung(nullptr);
  client_.reset();
  // The "BT_" prefix goes before bt_ctrl_, whose raw pointer its handler holds.
  CQZDispatcher::Instance().Entferne(QStringLiteral("BT_"));
  bt_ctrl_.reset();
  obj_ctrl_.reset();
  device_info_.reset();
  datenbank_.reset();
  // The menu's references to the button and navigation are cleared before main_menue_ and
  // navi_top_ are deleted.
  QZMainMenue_SetActive(nullptr);
  QZMainMenue_SetMenuButton(nullptr);
  QZMainMenue_SetNaviCallback(nullptr);
  delete main_menue_;
  main_menue_ = nullptr;
  delete navi_top_;
  navi_top_ = nullptr;
  // The debug controller and file control go only after the components above have been torn down.
  debug_.reset();
  file_ctrl_.reset();
  EU_Modul_Beenden();
  EU_SetHauptfenster(nullptr);
  QZStyle_Freigeben();

  QZMain_Callbacks::Clear();
  QZDiag_SetSessionEnd(nullptr);
  // Main_lock_exists_ is cleared last, after a 500 ms pause, under the unique lock. From then on
  // Beenden() stays true.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::unique_lock g(main_lock_);
  main_lock_exists_ = false;
}
