#pragma once
// Desktop notifications over the session bus (org.freedesktop.Notifications)
// for desktops without a tray. Calls are asynchronous: the main thread never
// waits for the notification server.
#include <QObject>
#include <QString>

#include <functional>

class CQZNotDBus : public QObject {
  Q_OBJECT

 public:
  explicit CQZNotDBus(QObject* parent = nullptr);
  ~CQZNotDBus() override;

  // A session bus is reachable.
  static bool Verfuegbar();

  // Raises the notification, or replaces the one shown.
  void Zeigen(const QString& titel, const QString& text, const QString& anzahl);
  // Withdraws it.
  void Zuruecknehmen();
  // The person chose the notification (its default action).
  void SetOnKlick(std::function<void()> klick) { klick_ = std::move(klick); }

  // The server's id of the notification shown (0: none known yet).
  uint Id() const { return id_; }

 private slots:
  void AktionAusgeloest(uint id, const QString& aktion);
  void Geschlossen(uint id, uint grund);

 private:
  uint id_ = 0;
  bool zurueck_ = false;  // withdrawn before the server told the id
  std::function<void()> klick_;
};
