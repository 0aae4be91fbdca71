#pragma once
// The notification pop-up: a small borderless window that slides up at the
// bottom right of the screen's work area with a title, a text and the count
// of waiting notifications, stays on top, and slides away after 10 seconds
// or when clicked. One at most; main thread only.
//
// The window owns its animation and its hide timer, so freeing the window
// while it slides (in or out) stops them with it: nothing runs afterwards
// against a window that is gone.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPropertyAnimation;
class QTimer;

class TQZNotPopUp : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHideDelayMs = 10000;
  static constexpr int kAnimationMs = 1000;
  static constexpr int kBreite = 400;
  static constexpr int kMinHoehe = 80;

  explicit TQZNotPopUp(QWidget* parent = nullptr);
  ~TQZNotPopUp() override;

  // Shows or updates the window. A hide timer that runs already is not
  // restarted: an update does not extend the display time.
  void DoPopUp(const QString& titel, const QString& text, const QString& anzahl);
  // Slides the window out of view (it stays, hidden, until freed).
  void ClosePopUp();

  bool PopUp_Active() const { return aktiv_; }
  QString Titel() const;
  QString Text() const;
  QString Anzahl() const { return anzahl_; }
  QPropertyAnimation* NotAni() const { return ani_; }
  QTimer* HideTimer() const { return hide_timer_; }

  // The click on the window (after it starts to close).
  void SetOnKlick(std::function<void()> klick) { klick_ = std::move(klick); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void OnFrameClick();
  QRect Arbeitsbereich() const;
  QRect Bildschirm() const;

  QLabel* titel_ = nullptr;
  QLabel* text_ = nullptr;
  QString anzahl_;
  QPropertyAnimation* ani_ = nullptr;
  QTimer* hide_timer_ = nullptr;
  bool aktiv_ = false;
  std::function<void()> klick_;
};

// Shows or updates the pop-up; the title "<CLOSE>" closes it instead.
void QZNotPopUp_Show(const QString& titel, const QString& text, const QString& anzahl = QString());
// Hides and frees the pop-up at once (also in the middle of its animation).
void QZNotPopUp_Close();
// The pop-up while it exists (tests, screenshots).
TQZNotPopUp* QZNotPopUp_Instanz();
// What a click on any pop-up does besides closing it (empty: nothing).
void QZNotPopUp_SetKlick(std::function<void()> klick);
