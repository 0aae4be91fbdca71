#pragma once
// Dialog boxes: panels laid over the active window. A box lives on the main
// thread; the task that asks for it waits for the answer in its own thread
// (WarteAufBoxAntwort_Async), never on the main thread. One box holds the
// active-box slot at a time; further requests wait their turn.
//
// CQZBox is the frame (title with picture, content, button row, timeout line,
// centring or snapping to a control, focus taken and given back); the box
// types size their content and buttons and read the keys.
#include "toolkit/ctrl_base.h"

#include <QPointer>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class CQZButton;
class CQZIcon;
class CQZText;

// The answer of one box, shared by the box (main thread) and the task that
// waits for it.
struct RQZBoxWarten {
  std::mutex m;
  std::condition_variable cv;
  QString antwort;  // empty while none
  double start = 0;  // program clock when the box was shown
  bool gezeigt = false;

  void Setzen(const QString& a);
  QString Lesen();
};

class CQZBox : public CQZCtrl_Base {
  Q_OBJECT

 public:
  // overlayed: the box covers the form with a dimming layer that catches
  // every click; otherwise only the frame is there.
  explicit CQZBox(QWidget* parent = nullptr, bool overlayed = true);
  ~CQZBox() override;

  // Keys while the box is active: a handler sets key to 0 when it used the
  // key. The base leaves every key to the focused control inside the box.
  virtual void BoxOnKeyDown(int& key, QString& zeichen, Qt::KeyboardModifiers mods);
  virtual void BoxOnKeyUp(int& key, QString& zeichen, Qt::KeyboardModifiers mods);

  void ShowBox();
  void DeleteBox();
  bool BoxIsVisible() const { return FBoxIsShown && !FBoxDeleting; }
  bool BoxDeleting() const { return FBoxDeleting; }
  void SetTitel(const QString& titel, const QString& bild);
  QString Titel() const { return FTitel; }
  // Waits in the calling task until the box is answered; refused on the main
  // thread.
  QString WarteAufBoxAntwort_Async();
  CQZButton* NeuerFooterButton(const QString& code, const QString& text,
                               Qt::Alignment ausrichtung = Qt::AlignHCenter);
  void SetBoxAntwort(const QString& antwort);
  QString BoxAntwort() const;
  void CheckFokus();
  void LogoutUpdate(const QString& text);
  // Lays the frame out for the parent's current size.
  void BoxLayout();

  bool IsSystemBox() const { return FIsSystemBox; }
  int Timeout() const { return FTimeout; }
  QString TimeoutText() const;
  CQZCtrl_Base* Rahmen() const { return FBoxRahmen; }
  CQZCtrl_Base* Inhalt() const { return FBoxInhalt; }
  QWidget* FirstFocusCtrl() const { return FFirstFocusCtrl; }
  const std::vector<CQZButton*>& FooterButtons() const { return FFooter; }
  CQZButton* FooterButton(const QString& code) const;
  void SetSnapToCtrl(QWidget* ctrl) { FSnapToCtrl = ctrl; }

  // What a screen reader says about the box: its text.
  virtual QString BoxText() const { return QString(); }
  RQZZugang QZ_Zugang() const override;

  QString BoxArt;
  bool ShowStatus = false;

 protected:
  virtual void FirstShow() {}
  virtual void AfterShow() {}
  // Sizes the content for a width within a height; returns its height.
  virtual float ResizeInhalt(float breite, float max_hoehe);
  // Width of one footer button for a row width and n buttons.
  virtual float FooterButtonBreite(float breite, int n) const;
  // After every layout (title row at its place: FTitelOben).
  virtual void NachLayout() {}
  void QZ_TeileBenennen() override;
  // The box lays its parts out itself (BoxLayout), also when the toolkit's
  // planner asks after a part changed.
  float QZ_DoResize() override;
  void paintEvent(QPaintEvent* ev) override;
  bool eventFilter(QObject* watched, QEvent* ev) override;
  void mousePressEvent(QMouseEvent* ev) override;

  QString FTitel;
  bool FBoxIsShown = false;
  bool FBoxDeleting = false;
  bool FDoFirstShow = true;
  bool FIsSystemBox = false;
  bool FOverlayed = true;
  bool FBoxRestoreLastFocus = true;
  int FTimeout = 0;
  int FTimeout_LastCheck = -1;
  bool FImLayout = false;
  float FTitelEinzug = 0;  // room left of the title when it has no picture
  float FTitelOben = 0;
  CQZIcon* FTitelIcon = nullptr;
  CQZText* FTitelLabel = nullptr;
  CQZText* FTimeoutLabel = nullptr;
  CQZCtrl_Base* FOverlay = nullptr;
  CQZCtrl_Base* FBoxRahmen = nullptr;
  CQZCtrl_Base* FBoxInhalt = nullptr;
  CQZCtrl_Base* FFooterLayout = nullptr;
  QPointer<QWidget> FFirstFocusCtrl;
  QPointer<QWidget> FSnapToCtrl;
  std::vector<CQZButton*> FFooter;
  std::vector<Qt::Alignment> FFooterAlign;
  std::shared_ptr<RQZBoxWarten> FWarten;

 private:
  friend void QZBox_TimeoutCheck(CQZBox* box, const std::shared_ptr<RQZBoxWarten>& w, int timeout,
                                 int& last);
  void TimeoutLabelSetzen(int left);
};

// ---- module operations (main thread unless noted)

// Takes the active-box slot for box when it is free or held by sender; frees
// it when box is none and sender holds it. Returns whether it changed hands.
// Any thread.
bool _QZBox_SetActive(CQZBox* sender, CQZBox* box);
// The active box if it is shown and not being removed.
CQZBox* _QZBox_GetActive();
// Any thread: a box holds the slot (the dispatcher's "a dialog is open").
bool QZBox_DialogOffen();
bool QZBox_BringToFront();
void QZBox_CheckResize();
// A focus check 100 ms later (one at a time): the active box's first-focus
// control gets the focus when nothing inside the box has it.
void QZBox_CheckFokus();
void QZBox_LogoutUpdate(const QString& text);

// Remembers the main form's focused control (when none is remembered yet) and
// takes the focus away; gives it back when no box needs it any more.
void QZBox_FokusMerken();
void QZBox_FokusZurueck();

// The keys of the program pass here first (an application-wide filter the
// boxes install); true while a box is active, so the main form leaves global
// keys alone.
bool QZBox_TastenFilterAktiv();

// ---- waiting box operations: from a background task only.
QString QZBox_Meldung(const QString& titel, const QString& text, const QString& optionen, int default_button,
                      const QString& bild);
QString QZBox_Eingabe(const QString& titel, const QString& text, const QString& format, const QString& init_wert,
                      const QString& prompt);
// snap: the control the box attaches to instead of centring (query buttons).
QString QZBox_Auswahl(const QString& titel, const QString& liste, const QString& eintrag, const QString& such_vorg,
                      QWidget* snap = nullptr);
