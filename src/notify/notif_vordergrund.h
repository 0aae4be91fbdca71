#pragma once
// Bringing a running interactive client to the front from the service: the
// client listens on a local socket named after its user and installation
// (in the user's runtime folder, owner-only), and a click on one of the
// service's notifications sends "raise" there before it would start a second
// client. The client answers only peers of its own user, and only the exact
// order.
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

class CQZNotVordergrund : public QObject {
  Q_OBJECT

 public:
  // `vordergrund` runs on this object's thread for every order.
  explicit CQZNotVordergrund(std::function<void()> vordergrund, QObject* parent = nullptr);
  ~CQZNotVordergrund() override;

  // Takes the name (a file left by a client that died is replaced; one that
  // another live client holds is not). False when it is not ours.
  bool Lauschen();
  bool Lauscht() const;

  // The socket for the current home directory.
  static QString Name();
  // Service side, any thread: true when a client took the order within
  // `limit_ms`.
  static bool Anfordern(int limit_ms = 1000);

 private:
  void Verbunden();

  std::function<void()> vordergrund_;
  QLocalServer* server_ = nullptr;
};

inline constexpr char kNotifVordergrundBefehl[] = "raise\n";
inline constexpr char kNotifVordergrundAntwort[] = "OK\n";
