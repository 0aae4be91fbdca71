#pragma once
// A private X server (Xvfb) for one test, on a display number it picks
// itself, and xdotool to act on it as a person would.
#include <QProcess>
#include <QString>
#include <QStringList>

class CXvfbDisplay {
 public:
  ~CXvfbDisplay();
  // False with `fehler` when Xvfb or xdotool is missing or did not start.
  bool Start(QString* fehler);
  QString Display() const { return display_; }
  // Runs xdotool with these arguments on this display; its output.
  bool Xdotool(const QStringList& args, QString* ausgabe = nullptr, int limit_ms = 15000);
  // The first visible window whose title starts with "vindra", waiting for
  // it; empty when there is none.
  QString ProgrammFenster();

 private:
  QProcess xvfb_;
  QString display_;
};
