#pragma once
// The choice box: a choice list with its search box always shown and a
// cancel button, laid over the main form. The server's AUSWAHL and the query
// buttons of choice controls open it; the asking task waits for the answer
// (never the main thread): the chosen key ("*AC_NO_VALUE*" for the empty
// key), "CANCEL" (button, Escape, F4) or "!RELEASE!" (the task was told to
// end, the program ends). One box at a time; further requests wait.
#include "toolkit/ctrl_base.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>

class CQZAuswahl;
class CQZButton;
class CQZText;

struct RQZAuswahlBoxAntwort {
  std::mutex m;
  QString antwort;  // empty while none
  void Setzen(const QString& a) {
    std::lock_guard l(m);
    if (antwort.isEmpty()) antwort = a;
  }
  QString Lesen() {
    std::lock_guard l(m);
    return antwort;
  }
};

class CQZAuswahlBox : public CQZCtrl_Base {
  Q_OBJECT
 public:
  // snap: the control the box attaches below (no title then), or none.
  CQZAuswahlBox(QWidget* parent, const QString& titel, const QString& liste, const QString& eintrag,
                const QString& such_vorg, QWidget* snap = nullptr);
  ~CQZAuswahlBox() override;

  void ShowBox();
  // Hides the box and gives the focus back.
  void DeleteBox();
  CQZAuswahl* AuswahlListe() const { return FAuswahlListe; }
  CQZButton* AbbruchButton() const { return FAbbruch; }
  QString Titel() const { return ausw_titel; }
  const std::shared_ptr<RQZAuswahlBoxAntwort>& Antwort() const { return FAntwort; }

 protected:
  // The box lays out its own frame (the planner's layout lands here).
  float QZ_DoResize() override {
    BoxLayout();
    return static_cast<float>(height());
  }
  void paintEvent(QPaintEvent* ev) override;
  void keyPressEvent(QKeyEvent* ev) override;
  void mousePressEvent(QMouseEvent* ev) override;
  bool eventFilter(QObject* watched, QEvent* ev) override;

 private:
  void BoxLayout();

  QString ausw_titel;
  QString ausw_such_vorg;
  CQZFrame* FRahmen = nullptr;
  CQZText* FTitel = nullptr;
  CQZAuswahl* FAuswahlListe = nullptr;
  CQZButton* FAbbruch = nullptr;
  QPointer<QWidget> FSnap;
  QPointer<QWidget> FLetzterFokus;
  std::shared_ptr<RQZAuswahlBoxAntwort> FAntwort = std::make_shared<RQZAuswahlBoxAntwort>();
};

// Opens the box and waits for its answer; refused on the main thread.
QString QZBox_Auswahl(const QString& titel, const QString& liste, const QString& eintrag, const QString& such_vorg,
                      QWidget* snap = nullptr);

// "AUSWAHL" at the dispatcher, and the box for the query buttons of choice
// controls; the object controller registers them while it exists.
void QZAuswahlBox_Registrieren();
void QZAuswahlBox_Abmelden();
