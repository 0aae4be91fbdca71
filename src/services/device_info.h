#pragma once
// The device information list: name/value entries the server may ask for
// (GET_SETTINGS "DEVICE_INFOS"), the device id the server assigns, and the
// screen metrics of the main window. One instance exists while the program
// runs; components below the shell reach it through Aktuell().
//
// Erfassen() collects the machine's facts into the list and derives the
// device id; values never carry the message's separator bytes, and the
// values of environment variables whose names look like secrets are left out.
// The program file's hash ("CLIENT_HASH") is kept in the Daten folder with the
// file's path, size, time and inode; when any differs it is made again in a
// task: reading the list (Liste, ListeText, Wert of that entry) waits for it,
// nothing else does.
#include "platform/sys/mounts.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <future>
#include <mutex>

// Where Erfassen() looks; empty fields take the running program's own.
struct RQZDeviceQuellen {
  QString programm;           // program file (hashed for "CLIENT_HASH")
  QStringList argumente;      // command-line arguments without the program
  bool argumente_gesetzt = false;
  QStringList umgebung;       // "NAME=value" in the system's order
  bool umgebung_gesetzt = false;
  QString home;               // home directory
  QString mounts;             // mount table
  RQZVolumeQuellen volumes;
  QStringList machine_id;     // machine-id files
  QString id_datei;           // where a generated id is kept when there is no other
  QString hash_datei;         // where the program file's hash is kept for the next start
};

class CDeviceInfo {
 public:
  CDeviceInfo();
  ~CDeviceInfo();
  CDeviceInfo(const CDeviceInfo&) = delete;
  CDeviceInfo& operator=(const CDeviceInfo&) = delete;

  // The program's instance, or null before it is created / after it is gone.
  static CDeviceInfo* Aktuell();

  // Builds the list (replacing any earlier one) and the device id. Never
  // fails for want of an id: volume UUID of the root, home or program file
  // system, else an id derived from the machine id, else a generated one
  // kept in the Daten folder.
  void Erfassen(const RQZDeviceQuellen& quellen = {});
  // The plain device id the hash "DEVID" is made from; empty before Erfassen.
  QString Dev_ID() const;

  // Device id as the settings store and the server hold it.
  QString DeviceID() const;
  void SetDeviceID(const QString& id);

  // Replaces the entry's line when the name exists, else appends it.
  void Setze(const QString& name, const QString& wert);
  // Adds a value to a multi-value entry (each value followed by the line
  // mark), unless it is there already.
  void Anhaengen(const QString& name, const QString& wert);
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

  // Whether an environment variable's value must not leave the machine.
  static bool IstGeheimerName(const QString& name);
  // The text as it may stand in an entry: the message's separator bytes
  // (0x00-0x05) become "?".
  static QString Bereinigt(const QString& text);

  // "TIME_ID", "TIME_NAME", "TIME_UTC_OFFSET" (whole hours, minutes
  // dropped), "TIME_GMT", "TIME_DAYLIGHT" of a zone at a moment.
  static QList<QPair<QString, QString>> ZeitzonenEintraege(const QTimeZone& zone, const QDateTime& zeit);

  // Writes the list to the debug log (category "DEVINFO").
  void DbgDeviceInfos(const QString& grund) const;

 private:
  static int Index(const QStringList& liste, const QString& name);
  static void SetzeIn(QStringList& liste, const QString& name, const QString& wert);
  static void AnhaengenIn(QStringList& liste, const QString& name, const QString& wert);
  // Puts the program file's hash into the list once its task has it.
  void HashEinsetzen() const;

  mutable std::mutex lock_;
  mutable QStringList info_list_;
  // The hash task's result while it is not in the list yet; a newer
  // Erfassen (number) replaces an older one's.
  mutable std::shared_future<QString> hash_;
  mutable bool hash_offen_ = false;
  unsigned hash_nr_ = 0;
  QString device_id_;
  QString dev_id_klartext_;
  QString firebase_token_;
  QSizeF form_pixels_;
  QSizeF screen_pixels_;
};
