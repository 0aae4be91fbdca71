#pragma once
// CQZObjCtrl: the object controller. Keeps the server's windows (one shown,
// the others hidden with their objects, scroll position and focus), runs the
// window and object commands ("FENSTER_", "OBJEKT_", "OBJEKTCTRL_") that the
// dispatcher hands it on a send operation's task, publishes the layout
// metrics, and holds the OnChange queue.
//
// One instance, created by the main form on the main thread; it registers its
// command prefixes with the dispatcher and removes them when destroyed. Every
// widget is touched on the main thread only.
#include "objects/fenster.h"
#include "objects/onchange_queue.h"

#include <QPointer>
#include <QReadWriteLock>
#include <QRectF>
#include <QSize>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class IQZSendeVorgang;

// Multi-reader/single-writer lock whose writer may re-enter it, also for
// reading (the controller's calls nest: Reset holds it while deleting
// windows, which read the active window). QReadWriteLock alone does not let
// its writer read.
class CQZObjCtrlLock {
 public:
  void LockRead();
  void UnlockRead();
  void LockWrite();
  void UnlockWrite();

 private:
  QReadWriteLock FLock{QReadWriteLock::Recursive};
  std::atomic<std::thread::id> FWriter{};
  int FWriteDepth = 0;  // only the writer touches it
};

class CQZLeseSperre {
 public:
  explicit CQZLeseSperre(CQZObjCtrlLock& l) : FL(l) { FL.LockRead(); }
  ~CQZLeseSperre() { FL.UnlockRead(); }
  CQZLeseSperre(const CQZLeseSperre&) = delete;
  CQZLeseSperre& operator=(const CQZLeseSperre&) = delete;

 private:
  CQZObjCtrlLock& FL;
};

class CQZSchreibSperre {
 public:
  explicit CQZSchreibSperre(CQZObjCtrlLock& l) : FL(l) { FL.LockWrite(); }
  ~CQZSchreibSperre() { FL.UnlockWrite(); }
  CQZSchreibSperre(const CQZSchreibSperre&) = delete;
  CQZSchreibSperre& operator=(const CQZSchreibSperre&) = delete;

 private:
  CQZObjCtrlLock& FL;
};

// Horizontal gap between objects.
inline constexpr float kQZObjAbstand = 5.0f;

// Layout metrics published by the controller (main thread). The toolkit's
// copy (QZCtrl_FensterWerte) carries objects per row, default width and the
// available height as InhaltHoehe.
struct RQZObjMetriken {
  int ObjProZeile = 1;
  float ObjDefWidth = 350;
  float VerfBreite = 0;  // available width (client width of the main form)
  float VerfHoehe = 0;   // available height below the navigation bar
  float NaviHoehe = 0;   // navigation bar height + 3, 0 without a bar
};
const RQZObjMetriken& QZObj_Metriken();

// What the navigation bar shows for the active window.
struct RQZNaviZustand {
  bool Sichtbar = false;
  QString Titel;
  bool Back = false;
  bool Top = false;   // the to-top button (Navi_TOP and not scrolled to the top)
  bool Zoom = false;  // the window may be zoomed
};

// What the controller tells the main form, the navigation bar, the main menu,
// the session and the dialog boxes. Every slot may stay empty (no-op, or the
// default noted). All but OCSenden are called on the main thread.
struct RQZObjCtrl_Rueckrufe {
  // Main form. Client size of the form; default: the parent widget's size.
  std::function<QSize()> ClientGroesse;
  // Height of the navigation bar, < 0 when there is none (default none).
  std::function<int()> NaviHoehe;
  // Height of the bottom info line, < 0 when there is none (default none).
  std::function<int()> BottomInfoHoehe;
  std::function<void(const QString& caption)> SetCaption;
  // Status box, start screen or active window in front.
  std::function<void()> ShowPriority;
  // Navigation bar: contents and visibility; the to-top button alone while
  // the user scrolls; zoom display.
  std::function<void(const RQZNaviZustand& zustand)> NaviSetzen;
  std::function<void(bool sichtbar)> NaviTopSichtbar;
  std::function<void(float scale)> ZoomSetLevel;
  std::function<void(float min, float max)> ZoomSetRange;
  // Main menu entries allowed by the active window (all false: cleared).
  std::function<void(bool logout, bool menu, bool settings)> MenueEintraege;
  // Logout countdown: remaining session seconds (< 0: none reported); unset:
  // there is no session client.
  std::function<int()> RestSessionSekunden;
  // The countdown text for the open dialog box and for the main menu.
  std::function<void(const QString& text)> BoxLogoutUpdate;
  std::function<void(const QString& text)> MenueLogoutTimer;
  // FENSTER_ANZEIGEN restarts the ping timer first.
  std::function<void()> PingNeustart;
  // A shown status box forgets the focus it would give back.
  std::function<void()> StatusBoxFokusVergessen;
  // Device information list entry ("Obj_Pro_Zeile").
  std::function<void(const QString& name, const QString& wert)> DeviceInfoSetzen;
  // OnChange queue: sends "OC\x02" + data + "\x02" (tstOCDaten, direct) on
  // the calling task and returns when the exchange is processed.
  std::function<bool(const QString& nachricht)> OCSenden;
  // A mouse button is held on a control (default: any mouse button down).
  std::function<bool()> MausGedrueckt;
};

class CQZObjCtrl {
 public:
  // parent: the main form's area below the navigation bar; windows fill it.
  explicit CQZObjCtrl(QWidget* parent, RQZObjCtrl_Rueckrufe rueckrufe = {});
  ~CQZObjCtrl();
  CQZObjCtrl(const CQZObjCtrl&) = delete;
  CQZObjCtrl& operator=(const CQZObjCtrl&) = delete;

  // The one instance, or none.
  static CQZObjCtrl* Instance();

  void SetRueckrufe(RQZObjCtrl_Rueckrufe rueckrufe);
  QWidget* ParentWidget() const { return FParent; }

  // ---- server commands (any thread; widget work on the main thread)
  QString TCPFunctions(const QString& befehl, const QStringList& befehl_daten);

  // ---- lifecycle (main thread)
  // Clears the queue, drops the focus, deletes every window (last first),
  // sets the program title as caption.
  void Reset();
  // Hides the active window (the start screen or a closing message shows).
  void AlleFensterVerstecken();

  // ---- windows (main thread unless noted)
  void Window_Show();
  void Window_Hide();
  void Window_Resize();
  void Window_ChangeZoom(float scale);
  void Window_GoToTop();
  void ZoomSetLevel(float scale);
  void ZoomSetRange(float min, float max);
  void VKB_Set(const QRectF& bounds);
  void VKB_Reset();
  void VKB_RecalcBounds();
  void Navi_Update();
  void Navi_Logout_Update();
  // The to-top button while the user scrolls the active window.
  void NaviTopSichtbar(bool sichtbar);
  void Ctrl_CalcDimensions();

  // Any thread (read lock).
  QZ_Fenster* GetActiveWindow() const;
  QZ_Fenster* Fenster_Aktiv() const { return GetActiveWindow(); }
  QString Fenster_Aktiv_Name() const;
  QString Fenster_Zuvor_Name() const;
  // Index in Window_Liste, -1 if none (exact name).
  int Fenster_Index(const QString& name) const;
  const std::vector<QZ_Fenster*>& Window_Liste() const { return FWindow_Liste; }
  int Window_Anz() const { return static_cast<int>(FWindow_Liste.size()); }

  // The object of that full name in the window's name list (default: the
  // active window); never a part of a control.
  QObject* GetObjektByName(const QString& name, QZ_Fenster* fenster = nullptr) const;

  // The control exists and is not being destroyed.
  static bool Ctrl_Gueltig(const QObject* ctrl);
  // ... and belongs to the active window (or is it, or a navigation button).
  bool Ctrl_GueltigAktiv(const QObject* ctrl) const;

  // ---- for the object types
  // Whether the queue took the event (it refuses beyond its limit).
  bool Ctrl_SendOnChangeEvent(QObject* ctrl, const QString& daten);
  void Ctrl_SetParent(QZ_Fenster* fenster, QWidget* ctrl);
  void Ctrl_Check_View_Pos(QWidget* ctrl);
  void SetInputControl(QWidget* ctrl);
  bool IsUserTyping();
  int Obj_Pro_Zeile() const { return QZObj_Metriken().ObjProZeile; }
  float Obj_Def_Width() const { return QZObj_Metriken().ObjDefWidth; }
  static constexpr float Obj_Std_Width = 350;

  // ---- OnChange queue
  void OC_ResetQueue();
  CQZOCQueue& OCQueue() { return *FQueue; }

  // ---- change, focus and content queries (main thread)
  QString Objekt_Aendern(const QStringList& args);
  QString Objekt_Fokus(const QStringList& args);
  QString Objekt_Get_Inhalt(const QStringList& args);
  void Ctrl_SetValue(QObject* ctrl, const QString& wert);
  void Ctrl_SetBild(QObject* ctrl, const QString& wert);
  void Ctrl_SetTextColor(QObject* ctrl, const QString& wert);
  void Ctrl_SetBackColor(QObject* ctrl, const QString& wert);
  void Ctrl_SetBadge(QObject* ctrl, const QString& wert);

  // The lock over the active window and the windows' deletion flags; its
  // writer may re-enter.
  CQZObjCtrlLock& Lock() const { return FLock; }

  // Progress status of object creation (tests).
  double CreateTickCheck() const { return create_tick_check; }

 private:
  QString Fenster_Erstellen(const QStringList& args);
  QString Fenster_Anzeigen(const QString& name);
  QString Fenster_Loeschen(const QString& name);
  QString Fenster_Objekte_Erstellen(const QStringList& items);
  // `fehler`: the failure text of a definition that made no object (the
  // answer stays "OK").
  QString Objekt_Erstellen(const QStringList& def, bool im_main, QString* fehler = nullptr);
  void ErstellFehlerMelden(int fehlgeschlagen, int gesamt, const QString& erster);
  void Fenster_LoeschenIdx(int idx);
  void SetActiveWindow(QZ_Fenster* fenster);
  void VKB_Check();
  void ProgressStatus(const QString& typ);
  void CtrlSetzenFehler(const QString& was, QObject* ctrl, const QString& routine);
  void FormCaption(const QString& zusatz);

  QWidget* FParent = nullptr;
  RQZObjCtrl_Rueckrufe FRR;
  mutable CQZObjCtrlLock FLock;

  QRectF VKB_Bounds;
  bool VKB_NeedOffsetChange = false;
  QPointer<QZ_Fenster> VKB_Window;
  bool FVKBSichtbar = false;
  float FVKBHoehe = 0;
  std::vector<QZ_Fenster*> FWindow_Liste;  // owned
  QHash<QString, QZ_Fenster*> FWindow_Namen;  // the same windows by name
  QZ_Fenster* Window_Aktiv = nullptr;      // under FLock
  QString FAktivName = QStringLiteral("-");
  QString FZuvorName;
  std::unique_ptr<CQZOCQueue> FQueue;
  double create_last_tick = 0;
  double create_tick_check = 0.5;
  QString create_last_info;
  QPointer<QWidget> last_input_ctrl;
  QString last_input_value;
  double last_input_time = 0;
  class Filter;
  Filter* FFilter = nullptr;
};
