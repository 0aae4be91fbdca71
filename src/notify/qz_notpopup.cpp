/*
 * A frameless always-on-top pop-up that slides from below the screen to the bottom right of the
 * work area, with one process-wide instance run by QZNotPopUp_Show and QZNotPopUp_Close. DoPopUp
 * sets the texts, sizes the window to them and animates its position to the target. The hide
 * timer, started by the first DoPopUp and not restarted by later ones, calls ClosePopUp, which
 * clears aktiv_ and slides the window below the screen; the animation's finished handler then
 * hides it. A left click closes it and runs the click hook later from the event loop.
 */
#include "notify/qz_notpopup.h"

#include "notify/notif_symbol.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The one pop-up; the QPointer turns null when the window is destroyed.
QPointer<TQZNotPopUp> g_popup;
// Read at click time through the pop-up's lambda, so a later QZNotPopUp_SetKlick also reaches a
// pop-up already shown.
std::function<void()> g_klick;

constexpr int kFensterRand = 5;   // window padding
constexpr int kRahmenLR = 15;     // frame padding left and right
constexpr int kRahmenOU = 5;      // frame padding top and bottom
constexpr double kRahmenStrich = 1.5;
constexpr double kEckenRadius = 15;

QFont Skaliert(const QFont& basis, double faktor, bool fett) {
  QFont f = basis;
  // pointSizeF is -1 for a font sized in pixels; 10 pt is then the base, so 1.5 gives 15 pt.
  f.setPointSizeF((basis.pointSizeF() > 0 ? basis.pointSizeF() : 10) * faktor);
  f.setBold(fett);
  return f;
}

}  // namespace

TQZNotPopUp::TQZNotPopUp(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("QZNotPopUp"));
  setWindowTitle(QStringLiteral("vindra - Info"));
  // The service gives its program no icon (the full picture stays in memory):
  // window lists show the small logo.
  if (QGuiApplication::windowIcon().isNull()) setWindowIcon(QZNotif_Symbol(QString()));
  // Lets the corners outside the rounded frame show what lies behind.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(kFensterRand + kRahmenLR, kFensterRand + kRahmenOU, kFensterRand + kRahmenLR,
                          kFensterRand + kRahmenOU);
  lay->setSpacing(0);
  titel_ = new QLabel(this);
  titel_->setObjectName(QStringLiteral("NotTitle"));
  titel_->setFont(Skaliert(font(), 1.5, true));
  titel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  titel_->setWordWrap(true);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("NotText"));
  text_->setFont(Skaliert(font(), 1.2, false));
  text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  text_->setWordWrap(true);
  for (QLabel* l : {titel_, text_}) {
    l->setTextFormat(Qt::PlainText);
    // Clicks on the texts pass through to the window's mousePressEvent.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x10, 0x30, 0x40));
    l->setPalette(p);
  }
  lay->addWidget(titel_);
  lay->addWidget(text_);
  lay->addStretch(1);

  ani_ = new QPropertyAnimation(this, "pos", this);
  ani_->setDuration(kAnimationMs);
  ani_->setEasingCurve(QEasingCurve::OutCubic);
  connect(ani_, &QPropertyAnimation::finished, this, [this] {
    // After a slide-in aktiv_ is true and the window stays; after a close slide it is hidden.
    if (!aktiv_) hide();
  });

  hide_timer_ = new QTimer(this);
  hide_timer_->setSingleShot(true);
  hide_timer_->setInterval(kHideDelayMs);
  connect(hide_timer_, &QTimer::timeout, this, [this] { ClosePopUp(); });

  resize(kBreite, kMinHoehe);
  // Starts just below the screen's bottom, right-aligned to the work area.
  move(Arbeitsbereich().right() + 1 - kBreite, Bildschirm().bottom() + 1);
}

TQZNotPopUp::~TQZNotPopUp() {
  // Children go with the window; stopping first keeps a last animation
  // step from landing in a half-destroyed widget.
  ani_->stop();
  hide_timer_->stop();
}

QRect TQZNotPopUp::Arbeitsbereich() const {
  // Without any screen a fixed 1024x768 area is assumed.
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect TQZNotPopUp::Bildschirm() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

QString TQZNotPopUp::Titel() const { return titel_->text(); }
QString TQZNotPopUp::Text() const { return text_->text(); }

void TQZNotPopUp::DoPopUp(const QString& titel, const QString& text, const QString& anzahl) {
  // Not restarted while running: a series of updates still closes kHideDelayMs after the first.
  if (!hide_timer_->isActive()) hide_timer_->start();
  // An active, visible window moves on from where it is instead of sliding in again from below.
  const bool war_oben = aktiv_ && isVisible();
  aktiv_ = true;
  titel_->setText(titel);
  text_->setText(text);
  anzahl_ = anzahl;

  const int innen = kBreite - 2 * (kFensterRand + kRahmenLR);
  const int h_titel = titel_->heightForWidth(innen);
  const int h_text = text.isEmpty() ? 0 : text_->heightForWidth(innen);
  // Padding and text heights plus one: title 30 and text 40 give 20 + 70 + 1 = 91, at least
  // kMinHoehe.
  const int hoehe =
      std::max(kMinHoehe, int(std::lround(2 * kFensterRand + 2 * kRahmenOU + h_titel + h_text)) + 1);
  resize(kBreite, hoehe);

  const QRect wa = Arbeitsbereich();
  // Bottom edge 5 px above the work area's bottom.
  const QPoint ziel(wa.right() + 1 - kBreite, wa.bottom() + 1 - hoehe - 5);
  ani_->stop();
  ani_->setStartValue(war_oben ? pos() : QPoint(ziel.x(), Bildschirm().bottom() + 1));
  ani_->setEndValue(ziel);
  // A hidden window is placed at the start point before it shows, so it does not flash at the
  // target.
  if (!isVisible()) {
    move(ani_->startValue().toPoint());
    show();
  }
  update();
  ani_->start();
}

void TQZNotPopUp::ClosePopUp() {
  aktiv_ = false;
  hide_timer_->stop();
  ani_->stop();
  // Nothing to slide when already hidden; aktiv_ is false either way.
  if (!isVisible()) return;
  ani_->setStartValue(pos());
  ani_->setEndValue(QPoint(x(), Bildschirm().bottom() + 1 + 5));
  ani_->start();
}

void TQZNotPopUp::OnFrameClick() {
  ClosePopUp();
  // Later, from the event loop: what the click starts may free this window,
  // which must not happen inside its own event handler.
  if (klick_) QMetaObject::invokeMethod(qApp, klick_, Qt::QueuedConnection);
}

void TQZNotPopUp::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    event->accept();
    OnFrameClick();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TQZNotPopUp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by the padding plus half the stroke, so the pen stays inside the window.
  const QRectF r = QRectF(rect()).adjusted(kFensterRand + kRahmenStrich / 2, kFensterRand + kRahmenStrich / 2,
                                           -kFensterRand - kRahmenStrich / 2, -kFensterRand - kRahmenStrich / 2);
  QLinearGradient g(r.bottomLeft(), r.topLeft());
  g.setColorAt(0, QColor(0x1F, 0xBB, 0xA6));
  g.setColorAt(1, QColor(0xF0, 0xF8, 0xFF));  // alice blue
  QPainterPath pfad;
  pfad.addRoundedRect(r, kEckenRadius, kEckenRadius);
  p.fillPath(pfad, g);
  p.setPen(QPen(QColor(0x13, 0x7A, 0x6C), kRahmenStrich));
  p.drawPath(pfad);

  if (anzahl_.isEmpty()) return;
  // The count as a badge at the frame's top right corner.
  QFont f = font();
  f.setBold(true);
  f.setPointSizeF((f.pointSizeF() > 0 ? f.pointSizeF() : 10) * 1.1);
  p.setFont(f);
  const QFontMetrics fm(f);
  // At least as wide as tall, so a single digit gets a circle.
  const int d = std::max(fm.height() + 6, fm.horizontalAdvance(anzahl_) + 12);
  const QRectF badge(r.right() - d - 6, r.top() + 6, d, fm.height() + 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xD3, 0x2F, 0x2F));
  p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
  p.setPen(Qt::white);
  p.drawText(badge, Qt::AlignCenter, anzahl_);
}

void QZNotPopUp_Show(const QString& titel, const QString& text, const QString& anzahl) {
  // The title "<CLOSE>" serves as a close order.
  if (titel == QLatin1String("<CLOSE>")) {
    QZNotPopUp_Close();
    return;
  }
  // An active pop-up only gets new texts, without a new window.
  if (g_popup && g_popup->PopUp_Active()) {
    g_popup->DoPopUp(titel, text, anzahl);
    return;
  }
  // An inactive one, e.g. sliding out, is destroyed before the new one is made.
  QZNotPopUp_Close();
  g_popup = new TQZNotPopUp();
  g_popup->SetOnKlick([] {
    if (g_klick) g_klick();
  });
  g_popup->DoPopUp(titel, text, anzahl);
}

void QZNotPopUp_Close() {
  if (!g_popup) return;
  TQZNotPopUp* p = g_popup;
  // Cleared first, so nothing reaches the window while it goes; it is deleted at once, so its
  // slide-out does not run to the end.
  g_popup = nullptr;
  p->ClosePopUp();
  delete p;
}

TQZNotPopUp* QZNotPopUp_Instanz() { return g_popup; }

void QZNotPopUp_SetKlick(std::function<void()> klick) { g_klick = std::move(klick); }
