// The main form's input and layout: global keys, navigation commands, the
// debounced re-layout after a size change, focus bookkeeping, the debug
// panel, the information bar, and the window's size and place.
#include "shell/main_form.h"

#include "services/installation.h"

#include "base/texts.h"
#include "comm/tcp_vindra_pingtimer.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "objects/main_menue.h"
#include "objects/navi_top.h"
#include "objects/qz_box.h"
#include "objects/qz_statusbox.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "services/ini_settings.h"
#include "services/installation.h"
#include "shell/debug_panel.h"
#include "shell/start_screen.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_text.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Every message from this file goes to the debug log under the source "TMain", with the category
// it is given.
void logMain(const QString& kategorie, const QString& text) {
  QZDebug_Log(kategorie, QStringLiteral("TMain"), text);
}

// GeometrieLaden and GeometrieMerken read and write this one entry, stored in the local ini file.
const QString kIniDatei = QStringLiteral("vindra");
const QString kIniSektion = QStringLiteral("Hauptfenster");
const QString kIniSchluessel = QStringLiteral("Geometrie");

#ifndef VINDRA_VERSION
#define VINDRA_VERSION "0"
#endif

// The program version as four numbers ("0.1.0" -> "0.1.0.0").
QString VersionVierteilig() {
  QStringList teile = QStringLiteral(VINDRA_VERSION).split(u'.');
  while (teile.size() < 4) teile << QStringLiteral("0");
  return teile.mid(0, 4).join(u'.');
}

// Returns true when w is oben or lies below it, found by walking up the parent widgets; a null w
// gives false.
bool Innerhalb(const QWidget* w, const QWidget* oben) {
  for (; w; w = w->parentWidget())
    if (w == oben) return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------------ showing

void TMain::ShowStart() {
  // No window is shown in this mode. Main_Activate is queued so it runs after the current call
  // returns, and only while Main_Init is still set.
  if (IsPushService) {
    // No window: the start sequence runs without the first activation.
    QMetaObject::invokeMethod(this, [this] { if (Main_Init) Main_Activate(); }, Qt::QueuedConnection);
    return;
  }
  // Turns on GeometrieLaden. The window first opens maximized over the screen's available area,
  // and a stored rectangle can replace that later.
  fenster_merken_ = true;
  if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  show();
}

// The stored form: "x,y,w,h" or "MAX" (maximized). Read once the home
// directory is known.
void TMain::GeometrieLaden() {
  // A bad entry keeps the maximized start. This covers the default "MAX" (one part), a part that
  // is not a number, and a width or height under 200. For example, "100,50,1024,768" gives x 100,
  // y 50 and a size of 1024 by 768.
  if (!fenster_merken_) return;
  const QString wert = IniFileRead(kIniDatei, kIniSektion, kIniSchluessel, QStringLiteral("MAX"), kIniModusLokal);
  const QStringList teile = wert.split(',');
  if (teile.size() != 4) return;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = teile[i].trimmed().toInt(&ok);
    if (!ok) return;
  }
  if (v[2] < 200 || v[3] < 200) return;
  QRect r(v[0], v[1], v[2], v[3]);
  // Never off every screen (a monitor that is gone).
  bool sichtbar = false;
  // The rectangle is used only if it overlaps the available area of at least one current screen.
  for (QScreen* s : QGuiApplication::screens()) sichtbar = sichtbar || s->availableGeometry().intersects(r);
  if (!sichtbar) return;
  // Clears the maximized state set by ShowStart, so the stored rectangle takes over.
  setWindowState(windowState() & ~Qt::WindowMaximized);
  setGeometry(r);
}

void TMain::GeometrieMerken() {
  // When the window is maximized only "MAX" is written, and GeometrieLaden treats that as no
  // rectangle. Otherwise the normal (not maximized) rectangle is preferred when Qt reports a valid
  // one.
  const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  const QString wert = isMaximized() ? QStringLiteral("MAX")
                                     : QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  IniFileWrite(kIniDatei, kIniSektion, kIniSchluessel, wert, kIniModusLokal);
}

// ------------------------------------------------------------------ navigation bar and menu

void TMain::NaviErstellen() {
  navi_top_ = new CQZBox_Navi_Top(zentrale_);
  // Index 1 places the bar directly below the first item of the central vertical layout, keeping
  // the order: debug panel, bar, client area.
  static_cast<QVBoxLayout*>(zentrale_->layout())->insertWidget(1, navi_top_);
  navi_top_->Back()->SetOnButtonClick([this](CQZButton*) { Navi_Back(); });
  navi_top_->Top()->SetOnButtonClick([this](CQZButton*) { Navi_Top(); });
  navi_top_->Menu()->SetOnButtonClick([](CQZButton*) { QZMainMenue_ShowHide_Switch(); });
  // Zoom changes from the bar go to the object control's windows. They are dropped while there is
  // no object control.
  navi_top_->SetZoomLevelChangeProc([this](float wert) {
    if (obj_ctrl_) obj_ctrl_->Window_ChangeZoom(wert);
  });
  // Connects the global main menu: its toggle button, and navigation words sent back through
  // NaviBefehl. Then the menu instance is made active and registered.
  QZMainMenue_SetMenuButton(navi_top_->Menu());
  QZMainMenue_SetNaviCallback([this](const QString& wort) { NaviBefehl(wort); });
  QZMainMenue_SetButtons(false, false, false);
  QZMainMenue_SetFavVertPkt(QString());
  main_menue_ = new CQZMainMenue(this, QStringLiteral("vindra"));
  QZMainMenue_SetActive(main_menue_);
  QZMainMenue_Registrieren();

  // obj_ctrl_ is used here without a null check, so it must exist before NaviErstellen runs.
  RQZObjCtrl_Rueckrufe rr = ObjCtrlRueckrufe();
  obj_ctrl_->SetRueckrufe(rr);
}

// Back counts as available only when neither the bar nor its Back button is hidden.
bool TMain::NaviBackSichtbar() const { return navi_top_ && !navi_top_->isHidden() && !navi_top_->Back()->isHidden(); }

void TMain::NaviBefehl(const QString& wort) {
  // "LOGOUT" is handled here. Any other word goes to the active window as a change event, so
  // "BACK" becomes "*NAVI:BACK". Nothing is sent when there is no object control or no active
  // window.
  if (wort == QLatin1String("LOGOUT")) {
    Main_BeendenFrage();
    return;
  }
  if (!obj_ctrl_) return;
  if (QZ_Fenster* f = obj_ctrl_->GetActiveWindow()) obj_ctrl_->Ctrl_SendOnChangeEvent(f, "*NAVI:" + wort);
}

void TMain::Navi_Back() { NaviBefehl(QStringLiteral("BACK")); }

void TMain::Navi_Top() {
  if (obj_ctrl_) obj_ctrl_->Window_GoToTop();
}

// ------------------------------------------------------------------ keys

bool TMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // Only key presses and releases are handled here; all other events go to the base filter.
  if (t != QEvent::KeyPress && t != QEvent::KeyRelease) return QMainWindow::eventFilter(watched, event);
  auto* w = qobject_cast<QWidget*>(watched);
  // Keys of other top-level windows are left alone.
  if (!w || w->window() != this) return false;
  // A key travels up the parents while nobody takes it: look at it once.
  QWidget* erster = QApplication::focusWidget() ? QApplication::focusWidget() : this;
  if (w != erster) return false;
  // Dialog boxes, the status box and the open menu have the keys first.
  if (QZBox_TastenFilterAktiv()) return false;
  if (status_box_ && !status_box_->isHidden()) return false;
  if (main_menue_ && main_menue_->Offen() && Innerhalb(w, main_menue_)) return false;
  auto* k = static_cast<QKeyEvent*>(event);
  if (t == QEvent::KeyPress) return Main_KeyDown(k);
  // Auto-repeated releases are skipped, so a held key triggers its release action once.
  if (k->isAutoRepeat()) return false;
  return Main_KeyUp(k);
}

bool TMain::Main_KeyDown(QKeyEvent* k) {
  // Every key press is swallowed while the start sequence runs.
  if (StartLaeuft) return true;
  const bool shift = k->modifiers().testFlag(Qt::ShiftModifier);
  if (shift && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
    // The press sets zoom level -98 for Up or -99 for Down; the matching release sends -100.
    if (navi_top_) navi_top_->SetZoomLevel(k->key() == Qt::Key_Up ? -98 : -99);
    return true;
  }
  // Function keys and Escape act on release; their press goes nowhere else.
  const int key = k->key();
  // Returning true consumes these presses so no widget also reacts to them. Their action happens
  // in Main_KeyUp.
  return (key >= Qt::Key_F1 && key <= Qt::Key_F12) || key == Qt::Key_Escape || key == Qt::Key_Back;
}

bool TMain::Main_KeyUp(QKeyEvent* k) {
  const int key = k->key();
  // A release with neither a key code nor text is passed on unused.
  if (key == 0 && k->text().isEmpty()) return false;
  if (StartLaeuft) return true;
  const bool shift = k->modifiers().testFlag(Qt::ShiftModifier);

  // The Back key navigates back when Back is visible, but not while the client is communicating.
  // Otherwise it asks whether to end the session if a user is logged in. Otherwise it ends the
  // session with a restart and no closing message.
  if (key == Qt::Key_Back) {
    if (NaviBackSichtbar()) {
      if (!client_ || !client_->KommuniziertGerade()) Navi_Back();
    } else if (!UserLoggedIn().isEmpty()) {
      Main_BeendenFrage();
    } else {
      Beende_Session(QString(), QString(), true);
    }
    return true;
  }
  if (shift && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    if (navi_top_) navi_top_->SetZoomLevel(-100);
    return true;
  }
  // F4 is caught before the general function-key branch, so it only navigates back and is never
  // sent to the server.
  if (key == Qt::Key_F4) {
    if (NaviBackSichtbar()) NaviBefehl(QStringLiteral("BACK"));
    return true;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
    // n runs from 1 for F1 to 12 for F12. F5, for example, sends "*FTASTE:F5@" plus a control
    // name. The name is left empty unless focus is on the bar's Back or Menu button, or on a valid
    // active control other than the active window itself.
    const int n = key - Qt::Key_F1 + 1;
    QZ_Fenster* fenster = obj_ctrl_ ? obj_ctrl_->GetActiveWindow() : nullptr;
    QString name;
    if (QWidget* f = FokusCtrl()) {
      // When EU_Ctrl_QZCtrl returns a widget for f, that widget is checked and named instead of f.
      QWidget* ctrl = EU_Ctrl_QZCtrl(f) ? EU_Ctrl_QZCtrl(f) : f;
      const bool navi = navi_top_ && (ctrl == navi_top_->Back() || ctrl == navi_top_->Menu());
      if (navi || (obj_ctrl_ && obj_ctrl_->Ctrl_GueltigAktiv(ctrl) && ctrl != fenster)) name = ctrl->objectName();
    }
    logMain(QStringLiteral("OC"), "*FTaste* " + QString::number(n));
    // Without an active window nothing is sent, but the key still counts as used.
    if (fenster) obj_ctrl_->Ctrl_SendOnChangeEvent(fenster, "*FTASTE:F" + QString::number(n) + "@" + name);
    return true;
  }
  if (key == Qt::Key_Escape) {
    // When no user is logged in, Escape ends the session without a restart. Otherwise it toggles
    // the menu if both the bar and its menu button are shown, and in every other case it asks
    // whether to end the session.
    if (UserLoggedIn().isEmpty())
      Beende_Session(QString(), QString(), false);
    else if (navi_top_ && !navi_top_->Menu()->isHidden() && !navi_top_->isHidden())
      QZMainMenue_ShowHide_Switch();
    else
      Main_BeendenFrage();
    return true;
  }
  return false;
}

// ------------------------------------------------------------------ resize

void TMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Main_Resize();
}

void TMain::Main_Resize() {
  // During initialisation and the start sequence, the re-layout runs at once instead of being
  // delayed.
  if (Main_Init || StartLaeuft) {
    GoForResize();
    return;
  }
  // A burst of size changes gives one re-layout 250 ms after the last.
  if (QZTask_WarteErneut(FTask_Resize)) return;
  QZTask_WarteAufEnde(FTask_Resize, 0);
  // The QPointer lets the delayed call skip GoForResize if the form has been destroyed in the
  // meantime.
  QPointer<TMain> self(this);
  QZTask_NeuerTask(
      FTask_Resize, QStringLiteral("TMain.Main_Resize|WaitTask"),
      [self] {
        // The task only hands GoForResize over to the main thread, because Qt widgets may be
        // changed only there.
        QZTask_SyncToMain(QStringLiteral("TMain.Main_Resize"), [self] {
          if (self) self->GoForResize();
        });
      },
      {}, false, 250);
}

void TMain::GoForResize() {
  ++go_for_resize_anzahl_;
  // Keeps a minimum size of 200×200; for example, 150×600 becomes 200×600.
  if (width() < 200 || height() < 200) resize(std::max(200, width()), std::max(200, height()));
  if (device_info_) {
    const QSizeF bildschirm = screen() ? QSizeF(screen()->size()) : QSizeF();
    // client_area_ is used without a null check whenever device_info_ exists.
    device_info_->SetBildschirm(QSizeF(client_area_->size()), bildschirm);
  }
  DebugResize();
  logMain(QStringLiteral("RESIZE"), QStringLiteral("GoForResize %1x%2").arg(width()).arg(height()));
  // The information bar's height follows its text, laid out at the width of the central widget.
  if (bottom_info_) bottom_info_->setFixedHeight(int(bottom_info_->QZ_Resize(zentrale_->width(), 0)));
  if (obj_ctrl_) {
    obj_ctrl_->VKB_RecalcBounds();
    obj_ctrl_->Navi_Update();
    obj_ctrl_->Window_Resize();
  }
  QZBox_CheckResize();
  // The server is told about the resize through the ping timer.
  if (client_) client_->PingTimer().SendResize(true);
}

// ------------------------------------------------------------------ focus

QWidget* TMain::FokusCtrl() const {
  QWidget* f = QApplication::focusWidget();
  // Returns null when focus is in another window, on no widget, or on a widget that
  // EU_Ctrl_Gueltig rejects.
  if (!f || f->window() != this || !EU_Ctrl_Gueltig(f)) return nullptr;
  return f;
}

void TMain::Main_FocusChange(QWidget* neu) {
  // Once the program is ending and the form is destroyed, focus changes are only logged.
  if (Beenden() && destroyed_) {
    logMain(QStringLiteral("FOC_CHANGE"), QStringLiteral("!!! MainWillEnd"));
    return;
  }
  if (!neu || neu->window() != this) return;
  QWidget* ctrl = EU_Ctrl_Control(neu);
  if (ctrl && EU_Ctrl_Gueltig(ctrl)) {
    logMain(QStringLiteral("FOC_CHANGE"), "Ctrl (TabOrder=" + QString::number(ctrl->focusPolicy()) + ") " +
                                            ctrl->metaObject()->className() + " " + ctrl->objectName());
  } else {
    logMain(QStringLiteral("FOC_CHANGE"), "??? Unbekanntes Control " + neu->objectName());
  }
  QZBox_CheckFokus();
}

// The on-screen keyboard of touch devices: a desktop has none, the hooks stay.
void TMain::Main_Keyboard_Show(const QRectF& bounds) {
  logMain(QStringLiteral("VKB"), "----> Keyboard anzeigen: " + QString::number(bounds.height()));
}

void TMain::Main_Keyboard_Hide() { logMain(QStringLiteral("VKB"), QStringLiteral("----> Keyboard verstecken: 0")); }

// ------------------------------------------------------------------ debug panel

void TMain::DebugResize() {
  if (!debug_panel_) return;
  // The panel gets the height below its top edge; a hidden panel counts from 0. For example, a
  // window height of 900 with the panel at y 40 gives 860.
  const int oben = debug_panel_->isHidden() ? 0 : debug_panel_->y();
  debug_panel_->DebugResize(height() - oben, debug_ && debug_->Aktiv());
}

void TMain::DebugLogWrite(const QString& kategorie, const QString& text) {
  // FlaecheErstellen runs first so that debug_panel_ exists before it is used.
  FlaecheErstellen();
  debug_panel_->LogZeile(kategorie.isEmpty() ? text : kategorie + ": " + text);
  // When debugging is active and the panel's level is below 0, the level is raised to 1 and the
  // panel is laid out again.
  if (debug_panel_->Stufe() < 0 && debug_ && debug_->Aktiv()) {
    debug_panel_->SetStufe(1);
    DebugResize();
  }
}

void TMain::DebugOptionsUpdate(const CQZDebug_Option& opt) {
  QPointer<TMain> self(this);
  // The update runs on the main thread with opt captured by copy. The self check skips it if the
  // form is already gone.
  QZTask_SyncToMain(QStringLiteral("TMain.DebugOptionsUpdate"), [self, opt] {
    if (!self) return;
    if (self->debug_panel_) self->debug_panel_->DebugOptionsUpdate(opt);
    // Switching DEVINFO on also writes out the device information.
    if (opt.Kennung == QLatin1String("DEVINFO") && opt.Aktiv && self->device_info_)
      self->device_info_->DbgDeviceInfos(QStringLiteral("DEVINFO"));
  });
}

// ------------------------------------------------------------------ bottom line

void TMain::BottomInfo() {
  QStringList zeilen;
  QString farbe;
  // A test environment or a test client sets a fill colour for the bar; otherwise farbe stays
  // empty.
  if (!QZMain_TestUmgebung().isEmpty()) {
    zeilen << "Testumgebung: " + QZMain_TestUmgebung();
    farbe = QStringLiteral("RGB:220 020 060");
  }
  if (!QZMain_TestMandant().isEmpty()) {
    zeilen << QZMain_TestMandant();
    farbe = QStringLiteral("RGB:220 020 060");
  }
  if (!QZMain_Umgebungsinfo().isEmpty()) zeilen << QZMain_Umgebungsinfo();
  QString programm = QStringLiteral("vindra ") + VersionVierteilig() + QStringLiteral("(64 Bit)");
  const QString web = CQZInstallation::Instance().WebAddress();
  if (!web.isEmpty()) programm += QStringLiteral(" (") + web + u')';
  zeilen << programm;
  // The bar is created once and added as the last layout item, below the client area. Later calls
  // only refresh its text, colour and height.
  if (!bottom_info_) {
    bottom_info_ = new CQZText(zentrale_);
    bottom_info_->setObjectName(QStringLiteral("BottomInfo"));
    bottom_info_->QZ_SetStyleName(QStringLiteral("Navi"));
    bottom_info_->QZ_Text()->SetGroesse(QStringLiteral("0.8"));
    bottom_info_->QZ_Text()->SetAusrichtung(QStringLiteral("C"));
    bottom_info_->QZ_Text()->SetFarbe(QStringLiteral("255 255 255"));
    zentrale_->layout()->addWidget(bottom_info_);
  }
  bottom_info_->QZ_Text()->SetRK_Export(QZCtrl_TextRKAutoExport());
  bottom_info_->QZ_Frame()->SetFuellFarbe(farbe);
  // The lines are joined with kZeilenMarke into one text.
  bottom_info_->QZ_Text()->SetText(zeilen.join(QChar(kZeilenMarke)));
  bottom_info_->setFixedHeight(int(bottom_info_->QZ_Resize(zentrale_->width(), 0)));
  bottom_info_->setVisible(true);
}
