#pragma once
// The start screen: the logo and one status line, shown while the program
// starts, between sessions and while it ends.
#include <QWidget>

class QLabel;

class CStartScreen : public QWidget {
  Q_OBJECT

 public:
  explicit CStartScreen(QWidget* parent = nullptr);

  void SetStatusText(const QString& display_text);
  QString StatusText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateLogo();

  QLabel* logo_ = nullptr;
  QLabel* status_ = nullptr;
};
