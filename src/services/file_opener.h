#pragma once
// Opening a file or link with the program the desktop associates with it.
// The file controller goes through this interface, so tests can see what
// would be opened without starting a program.
#include <QUrl>

#include <memory>

class IQZDateiOeffner {
 public:
  virtual ~IQZDateiOeffner() = default;
  // Asks the desktop to open the URL (a local file or a link); false when
  // the desktop could not be asked. Called on the main thread.
  virtual bool Oeffnen(const QUrl& url) = 0;
};

// The opener in use: the desktop's (QDesktopServices, which starts
// xdg-open with the URL as its only argument, no shell) unless replaced.
std::shared_ptr<IQZDateiOeffner> QZDateiOeffner();
// Replaces it; null brings the desktop's back.
void QZDateiOeffner_Setzen(std::shared_ptr<IQZDateiOeffner> oeffner);
