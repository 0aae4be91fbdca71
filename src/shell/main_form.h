#pragma once
// The main form: the program's one window and its lifecycle. It creates the
// long-lived components in a fixed order, starts the session, ends it with an
// optional closing message, resets and shuts the program down.
#include "comm/tcp_vindra_client.h"
#include "commands/lokale_befehle.h"
#include "commands/settings_befehle.h"
#include "diag/debug_ctrl.h"
#include "objects/obj_ctrl.h"
#include "runtime/task.h"
#include "services/datenbank.h"
#include "services/device_info.h"
#include "services/file_ctrl.h"
#include "services/bt_ctrl.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <shared_mutex>

class CStartScreen;
class CQZStatusBox;
class CQZBox_Navi_Top;
class CQZDebugPanel;
class CQZMainMenue;
class CQZText;
class QKeyEvent;
struct QZExceptionInfo;
struct RQZWartungRueckrufe;
class QTimer;

class TMain : public QMainWindow {
  Q_OBJECT

 public:
  // arguments: the command line without the program name.
  explicit TMain(const QStringList& arguments, QWidget* parent = nullptr);
  ~TMain() override;

  static TMain* Instance();

  // Lifecycle operations reached through the callback slots.
  void Beende_Session(const QString& titel, const QString& text, bool restart);
  bool Beenden() const;
  void Main_BeendenFrage();
  void GoToLogin();
  void SetStatus(const QString& stxt, const QString& atxt);
  void SetNotifBadge(const QString& count);
  void RefreshScreen();
  void ForceKillApp();
  void AppException(const QZExceptionInfo& e);
  bool HandleAppEvents(int event);

  // Test hooks: how the standard exception display shows a message, and how
  // the application is asked to terminate (default: quit the event loop).
  static void SetExceptionDisplay(std::function<void(const QString&)> display);
  static void SetAppQuit(std::function<void()> quit);
  // Test hook: how GoToLogin starts the session (default: the session
  // client's Start).
  static void SetSessionStart(std::function<void(CTCP_vindra_Client&)> start);

  // State for tests and the later parts of the form.
  bool StartScreenVisible() const;
  QString StartScreenStatus() const;
  QString ClosingTitle() const;
  QString ClosingText() const;
  bool SessionRestart() const;
  bool Systemfehler() const { return FMain_Systemfehler; }
  bool StartDone() const { return start_done_; }

  // Components (empty where not created in this mode).
  CFileCtrl* FileCtrl() const { return file_ctrl_.get(); }
  CDatenbank* Datenbank() const { return datenbank_.get(); }
  CTCP_vindra_Client* Client() const { return client_.get(); }
  CQZObjCtrl* ObjCtrl() const { return obj_ctrl_.get(); }
  // The status box (made on first use).
  CQZStatusBox* StatusBox();
  CQZBox_Navi_Top* NaviTop() const { return navi_top_; }
  CQZMainMenue* MainMenue() const { return main_menue_; }
  CQZDebugPanel* DebugPanel() const { return debug_panel_; }
  CQZText* BottomInfoCtrl() const { return bottom_info_; }

  // Shows the form as the program starts it: with the size and place it was
  // closed with, the first time maximized.
  void ShowStart();
  // Makes the panels first where they wait (the service's form).
  void setVisible(bool visible) override;

  // ---- input and layout
  // Navigation commands: "LOGOUT" asks whether to end the session, any other
  // word goes out as "*NAVI:" + word for the active window.
  void NaviBefehl(const QString& wort);
  void Navi_Back();
  void Navi_Top();
  // Re-lays out everything after a size change; counted for tests.
  void GoForResize();
  int GoForResizeAnzahl() const { return go_for_resize_anzahl_; }
  // The focused control when it is a live visual control.
  QWidget* FokusCtrl() const;
  // The on-screen keyboard of touch devices has no counterpart here.
  void Main_Keyboard_Show(const QRectF& bounds);
  void Main_Keyboard_Hide();
  void DebugResize();
  void DebugOptionsUpdate(const CQZDebug_Option& opt);
  // The one-line information bar at the bottom.
  void BottomInfo();
  CQZDebug* Debug() const { return debug_.get(); }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Main_Create(const QStringList& arguments);
  // The panels of the form: debug panel and client area with the start
  // screen (the service makes them when its form is first shown).
  void FlaecheErstellen();
  void NotificationVerbinden();
  void Main_Activate();
  void Main_Deactivate();
  void Main_Start_Queue();
  void Main_CloseQuery(bool& can_close);
  void Main_Destroy();
  void Main_ShowPriority();
  void ResetSession();
  void WillkommenShow();
  void WaitForTask(IQZTask& task, const char* name);
  // Keys of the form (after dialog boxes, status box and menu): true when used.
  bool Main_KeyDown(QKeyEvent* k);
  bool Main_KeyUp(QKeyEvent* k);
  void Main_Resize();
  void Main_FocusChange(QWidget* neu);
  void DebugLogWrite(const QString& kategorie, const QString& text);
  void NaviErstellen();
  void GeometrieLaden();
  void GeometrieMerken();
  bool NaviBackSichtbar() const;

  RQZObjCtrl_Rueckrufe ObjCtrlRueckrufe();
  RQZSettingsZiele SettingsZiele();
  RQZLokaleZiele LokaleZiele();
  RQZWartungRueckrufe WartungRueckrufe();
  // Push service: ends when maintenance waits for the next start, so that it
  // does not hold the instance lock against it.
  void WartungBeobachten();
  bool SendeOnChange(const QString& nachricht);

  // Top to bottom: debug panel, navigation bar, the client area (the start
  // screen and the server's windows fill it), the information bar.
  QWidget* zentrale_ = nullptr;
  QWidget* client_area_ = nullptr;
  CQZDebugPanel* debug_panel_ = nullptr;
  CQZBox_Navi_Top* navi_top_ = nullptr;
  CQZMainMenue* main_menue_ = nullptr;
  CQZText* bottom_info_ = nullptr;
  int go_for_resize_anzahl_ = 0;
  bool fenster_merken_ = false;
  CStartScreen* start_screen_ = nullptr;
  CQZStatusBox* status_box_ = nullptr;

  IQZTask FTask_Start;
  IQZTask FTask_Resize;
  IQZTask FTask_BeendenFrage;
  IQZTask FTask_ReleaseMeld;
  IQZTask FTask_WartungMeld;
  QTimer* wartung_timer_ = nullptr;

  // MainLock guards FMain_beenden, the closing message and SessionRestart.
  mutable std::shared_mutex main_lock_;
  bool main_lock_exists_ = false;
  bool FMain_beenden = false;
  QString Beenden_Meldung_Titel;
  QString Beenden_Meldung_Text;
  bool SessionRestart_ = true;

  bool FMain_Systemfehler = false;
  bool Main_Init = true;
  bool start_done_ = false;
  bool force_close_ = false;
  bool destroyed_ = false;

  std::unique_ptr<CFileCtrl> file_ctrl_;
  std::unique_ptr<CQZDebug> debug_;
  std::unique_ptr<CDeviceInfo> device_info_;
  std::unique_ptr<CDatenbank> datenbank_;
  std::unique_ptr<CQZObjCtrl> obj_ctrl_;
  std::unique_ptr<CTCP_vindra_Client> client_;
  std::unique_ptr<CQZSettingsBefehle> settings_;
  std::unique_ptr<CQZLokaleBefehle> lokale_;
  std::unique_ptr<CBT_Ctrl> bt_ctrl_;
};
