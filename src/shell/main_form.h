#pragma once
// The main form: the program's one window and its lifecycle. It creates the
// long-lived components in a fixed order, starts the session, ends it with an
// optional closing message, resets and shuts the program down.
#include "comm/tcp_vindra_client.h"
#include "commands/settings_befehle.h"
#include "diag/debug_ctrl.h"
#include "objects/obj_ctrl.h"
#include "runtime/task.h"
#include "services/datenbank.h"
#include "services/device_info.h"
#include "services/file_ctrl.h"
#include "shell/placeholders.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <shared_mutex>

class CStartScreen;
struct QZExceptionInfo;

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

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Main_Create(const QStringList& arguments);
  void Main_Activate();
  void Main_Deactivate();
  void Main_Start_Queue();
  void Main_CloseQuery(bool& can_close);
  void Main_Destroy();
  void Main_ShowPriority();
  void ResetSession();
  void WillkommenShow();
  void WaitForTask(IQZTask& task, const char* name);

  RQZObjCtrl_Rueckrufe ObjCtrlRueckrufe();
  RQZSettingsZiele SettingsZiele();
  bool SendeOnChange(const QString& nachricht);

  // The client area: the start screen and the server's windows fill it.
  QWidget* client_area_ = nullptr;
  CStartScreen* start_screen_ = nullptr;

  IQZTask FTask_Start;
  IQZTask FTask_Resize;
  IQZTask FTask_BeendenFrage;
  IQZTask FTask_ReleaseMeld;

  // MainLock guards FMain_beenden, the closing message and SessionRestart.
  mutable std::shared_mutex main_lock_;
  bool main_lock_exists_ = false;
  bool FMain_beenden = false;
  QString Beenden_Meldung_Titel;
  QString Beenden_Meldung_Text;
  bool SessionRestart_ = true;

  bool FMain_Systemfehler = false;
  bool FDebugOptionsSichtbar = false;
  int FDebugAnzeigeSize = -1;
  int FDebugMerkeSize = 0;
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
  std::unique_ptr<CBT_Ctrl> bt_ctrl_;
  std::unique_ptr<CQZNaviTopBox> navi_top_;
  std::unique_ptr<CQZMainMenue> main_menue_;
};
