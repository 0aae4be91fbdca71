/*
 * Shows a logo centred above a word-wrapping status line, on a fixed light background. The
 * constructor builds both labels and the layout. The stretches of 3 above and 4 below place the
 * pair a little above the middle. Each resize rescales the logo from its resource to the widget's
 * new size, while SetStatusText and StatusText write and read the status label.
 */
#include "shell/start_screen.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
const char* const kLogo = ":/pictures/logo.png";
}

CStartScreen::CStartScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RStart"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xF8));
  pal.setColor(QPalette::WindowText, QColor(0x33, 0x3B, 0x45));
  setPalette(pal);

  logo_ = new QLabel(this);
  logo_->setObjectName(QStringLiteral("IStart"));
  logo_->setAlignment(Qt::AlignCenter);
  logo_->setAccessibleName(QStringLiteral("vindra"));

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("LStart"));
  status_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  status_->setWordWrap(true);
  QFont f = status_->font();
  // The status text is drawn 15 % larger than the label's default font.
  f.setPointSizeF(f.pointSizeF() * 1.15);
  status_->setFont(f);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->setSpacing(24);
  layout->addStretch(3);
  layout->addWidget(logo_);
  layout->addWidget(status_);
  layout->addStretch(4);
}

void CStartScreen::SetStatusText(const QString& display_text) {
  status_->setText(display_text);
  // The accessible name follows the text, so assistive tools read out the current status.
  status_->setAccessibleName(display_text);
}

QString CStartScreen::StatusText() const { return status_->text(); }

void CStartScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateLogo();
}

// The logo takes at most 40 % of the width and a third of the height, drawn
// at the screen's pixel density so it stays sharp on high-DPI screens.
void CStartScreen::UpdateLogo() {
  QPixmap source(QString::fromLatin1(kLogo));
  // When the resource cannot be loaded, the logo label is left as it is.
  if (source.isNull()) return;
  // Example: a 1000×600 screen gives room for 400×200. At a pixel ratio of 2 the image is scaled
  // into 800×400 pixels and marked as ratio 2, so it draws at 400×200. The max(1, …) keeps the
  // target size from being zero on a tiny widget.
  const QSize room(std::max(1, width() * 2 / 5), std::max(1, height() / 3));
  const qreal dpr = devicePixelRatioF();
  QPixmap scaled = source.scaled(room * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  scaled.setDevicePixelRatio(dpr);
  logo_->setPixmap(scaled);
}
