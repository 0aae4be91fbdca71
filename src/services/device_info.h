#pragma once
// The device information list: name/value entries the server may ask for
// (GET_SETTINGS "DEVICE_INFOS"), the device id the server assigns, and the
// screen metrics of the main window. One instance exists while the program
// runs; components below the shell reach it through Aktuell().
//
// This is the part other components use today; collecting the machine's
// facts at creation comes with the device-information work.
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <mutex>

class CDeviceInfo {
 public:
  CDeviceInfo();
  ~CDeviceInfo();
  CDeviceInfo(const CDeviceInfo&) = delete;
  CDeviceInfo& operator=(const CDeviceInfo&) = delete;

  // The program's instance, or null before it is created / after it is gone.
  static CDeviceInfo* Aktuell();

  // Device id as the settings store and the server hold it.
  QString DeviceID() const;
  void SetDeviceID(const QString& id);

  // Replaces the entry's line when the name exists, else appends it.
  void Setze(const QString& name, const QString& wert);
  // Value of the entry; empty when missing.
  QString Wert(const QString& name) const;
  // "name=value" entries in order.
  QStringList Liste() const;
  // Every entry followed by the byte 0x04 (the list as the server reads it).
  QString ListeText() const;

  // Main window client area and screen in pixels.
  QSizeF FormPixels() const;
  QSizeF Pixels() const;
  void SetBildschirm(const QSizeF& form_pixels, const QSizeF& screen_pixels);

  // Push token; the desktop program never obtains one.
  QString FirebaseToken() const;

  // Writes the list to the debug log (category "DEVINFO").
  void DbgDeviceInfos(const QString& grund) const;

 private:
  int Index(const QString& name) const;  // under lock_

  mutable std::mutex lock_;
  QStringList info_list_;
  QString device_id_;
  QString firebase_token_;
  QSizeF form_pixels_;
  QSizeF screen_pixels_;
};
