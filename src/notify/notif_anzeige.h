#pragma once
// Where a notification shows besides the pop-up: the notification tray icon
// (with the count on it and a balloon), or, on a desktop without a tray, a
// desktop notification over the session bus. Main thread only.
#include <QObject>
#include <QString>

#include <functional>

class QSystemTrayIcon;
class CQZNotDBus;

class CQZNotAnzeige : public QObject {
  Q_OBJECT

 public:
  explicit CQZNotAnzeige(QObject* parent = nullptr);
  ~CQZNotAnzeige() override;

  // Creates the tray icon when there is none (or raises the desktop
  // notification) and shows title, text and count.
  void Zeigen(const QString& titel, const QString& text, const QString& anzahl);
  // Frees the tray icon / withdraws the desktop notification.
  void Zuruecknehmen();
  // A click on the icon or the notification.
  void SetOnKlick(std::function<void()> klick) { klick_ = std::move(klick); }

  QSystemTrayIcon* TrayIcon() const { return tray_; }
  CQZNotDBus* DBus() const { return dbus_; }
  const QString& Anzahl() const { return anzahl_; }

  // Tests: whether a tray counts as available (default: the platform's word).
  static void SetTrayVerfuegbar(int verfuegbar);  // -1 platform, 0 no, 1 yes

 private:
  void Klick();

  QSystemTrayIcon* tray_ = nullptr;
  CQZNotDBus* dbus_ = nullptr;
  QString anzahl_;
  std::function<void()> klick_;
};

// The texts of a notification of new messages.
inline constexpr char kNotifTitel[] = "vindra-Benachrichtigung";
inline constexpr char kNotifText[] = "Neue Benachrichtigung eingetroffen.";
