/*
 * Shows one status box while the server works. It has a title line, an arc that turns in the title
 * row, and a cancel button whose click or cancel keys run the status action. A file-level QPointer
 * holds the newest instance for Instanz, and the destructor clears it. SetStatus with a text shows
 * and raises the box; with an empty text it hides the box and gives the focus back. Taste filters
 * keys while the cancel button shows.
 */
#include "objects/qz_statusbox.h"

#include "diag/sprache.h"
#include "runtime/main_callbacks.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace {

QPointer<CQZStatusBox> g_statusbox;

// A turning arc while the server works.
class CQZIndicator : public QWidget {
 public:
  explicit CQZIndicator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(80);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      // Every 80 ms the arc turns 30 degrees, so it makes one full turn in 12 ticks, about a
      // second.
      winkel_ = (winkel_ + 30) % 360;
      update();
    });
  }
  void Start() { timer_.start(); }
  void Stop() { timer_.stop(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(34, 187, 170), 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    // Qt arc angles are in sixteenths of a degree, so this draws three quarters of a circle,
    // starting at minus winkel_.
    p.drawArc(r, -winkel_ * 16, 270 * 16);
  }

 private:
  QTimer timer_;
  int winkel_ = 0;
};

}  // namespace

CQZStatusBox::CQZStatusBox(QWidget* parent) : CQZBox(parent, true) {
  setObjectName(QStringLiteral("StatusBox"));
  BoxArt = QStringLiteral("Status");
  FTitelLabel->QZ_Text()->SetGroesse(QStringLiteral("0.95"));
  FTitelEinzug = 24;
  FIndicator = new CQZIndicator(FBoxRahmen);
  FIndicator->setFixedSize(20, 20);
  FAbbruch = NeuerFooterButton(QStringLiteral("CANCEL"), QZSprache_Text(QStringLiteral("CANCEL")));
  FAbbruch->QZ_Text()->SetZeilenBegrenzung(1);
  FAbbruch->SetOnButtonClick([](CQZButton*) { QZMain_StatusAction(); });
  FAbbruch->setProperty("qz_verborgen", true);
  FAbbruch->setVisible(false);
  FDoFirstShow = false;
  QZ_TeileBenennen();
  g_statusbox = this;
}

CQZStatusBox::~CQZStatusBox() {
  if (g_statusbox == this) g_statusbox = nullptr;
}

CQZStatusBox* CQZStatusBox::Instanz() { return g_statusbox; }

RQZZugang CQZStatusBox::QZ_Zugang() const {
  RQZZugang z = CQZBox::QZ_Zugang();
  z.rolle = QAccessible::StatusBar;
  return z;
}

void CQZStatusBox::SetStatus(const QString& text, const QString& action_text) {
  auto* ind = static_cast<CQZIndicator*>(FIndicator);
  if (!text.isEmpty()) {
    const bool aktion = !action_text.isEmpty();
    // Only a box with something to press takes the focus: a plain status
    // leaves it where the person is typing.
    if (aktion) QZBox_FokusMerken();
    ind->Start();
    SetTitel(text, QString());
    // The action text becomes the cancel button's caption. An empty text hides the button, and
    // then the box neither takes the focus nor handles keys.
    FAbbruch->SetQZ_Value(action_text);
    FAbbruch->setProperty("qz_verborgen", !aktion);
    FAbbruch->setVisible(aktion);
    setVisible(true);
    FBoxIsShown = true;
    BoxLayout();
    raise();
    // A box that asks the person stays in front.
    QZBox_BringToFront();
    if (aktion && !_QZBox_GetActive()) FAbbruch->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The focus goes back only when the box was visible, so hiding a box that is already hidden
  // leaves the focus alone.
  const bool war = !isHidden();
  setVisible(false);
  FBoxIsShown = false;
  ind->Stop();
  if (war) QZBox_FokusZurueck();
}

// The indicator sits at x 10, two pixels below the title's top edge.
void CQZStatusBox::NachLayout() { FIndicator->move(10, int(FTitelOben + 2)); }

bool CQZStatusBox::Taste(QKeyEvent* ev) {
  // Without a cancel button the keys go on to the control being typed into.
  if (isHidden() || _QZBox_GetActive() || FAbbruch->isHidden()) return false;
  const int key = ev->key();
  const bool auf_abbruch = QApplication::focusWidget() == FAbbruch && !FAbbruch->isHidden();
  // Return, Enter or Space on the focused cancel button pass through, so the button itself is
  // pressed.
  if (auf_abbruch && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) return false;
  const bool abbruch = key == Qt::Key_Escape || key == Qt::Key_F4 || key == Qt::Key_Back || key == Qt::Key_Pause;
  // The action runs once, on a release that is not an auto-repeat; the press and all other keys
  // are still swallowed.
  if (abbruch && ev->type() == QEvent::KeyRelease && !ev->isAutoRepeat() && !FAbbruch->isHidden())
    QZMain_StatusAction();
  return true;
}
