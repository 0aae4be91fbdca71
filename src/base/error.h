#pragma once
// The program's own exception: a German message as it is shown and logged.
#include <QString>

#include <stdexcept>

class EQZFehler : public std::runtime_error {
 public:
  explicit EQZFehler(const QString& meldung)
      : std::runtime_error(meldung.toStdString()), meldung_(meldung) {}

  // The message as text; what() carries it in UTF-8 for generic handlers.
  const QString& Meldung() const noexcept { return meldung_; }

 private:
  QString meldung_;
};
