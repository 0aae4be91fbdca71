#pragma once
// A source of geographic positions: the system's location service through
// QtPositioning, or an NMEA log replayed in its own time.
//
// A source is created, switched and freed on the main thread; its callbacks
// run there too (QtPositioning delivers to the thread that owns the source).
#include <QString>

#include <functional>
#include <memory>

class IQZPositionsQuelle {
 public:
  virtual ~IQZPositionsQuelle() = default;

  // Whether an operating-system sensor stands behind the source.
  virtual bool HatSensor() const = 0;
  // False once the system refused the program access.
  virtual bool Berechtigt() const = 0;
  // Switches updates on or off; switching on an active source changes nothing.
  virtual void Aktivieren(bool an) = 0;
  virtual bool Aktiv() const = 0;
  // "Added", "Removed", "Initializing", "Ready", "NoData", "AccessDenied",
  // "Error" (only meaningful with a sensor).
  virtual QString Zustand() const = 0;
  // The source's name for the log.
  virtual QString Beschreibung() const = 0;

  // Latitude and longitude of a fix.
  std::function<void(double breite, double laenge)> BeiPosition;
  std::function<void()> BeiZustand;
};

using PQZPositionsFabrik = std::function<std::unique_ptr<IQZPositionsQuelle>()>;

// The system's default source; one without a sensor when the system has none.
std::unique_ptr<IQZPositionsQuelle> QZPosition_SystemQuelle();
// The fixes of an NMEA log file, replayed with the time steps of their
// sentences. A file that cannot be opened gives a source without a sensor.
std::unique_ptr<IQZPositionsQuelle> QZPosition_NmeaQuelle(const QString& datei);
