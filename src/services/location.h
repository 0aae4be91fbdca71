#pragma once
// One position fix for the server: the request switches a position source on
// (on the main thread), waits up to the time limit while the status line
// offers a cancel action, and answers the position or a fixed failure text.
//
// Answers: latitude + "|" + longitude (shortest decimal text, the user's
// decimal separator), or "!*F*!UNKNOWN" (another request runs),
// "!*F*!ERROR-CREATE_SENSOR", "!*F*!NO_SENSOR", "!*F*!NO_AUTH",
// "!*F*!ERROR-SENSOR", "!*F*!TIMEOUT", "!*F*!USER_CANCEL",
// "!*F*!ERROR-" + class + "-" + message, "!*F*!ERROR-EXCEPTION".
#include "platform/location/positions_quelle.h"

#include <QString>

#include <memory>
#include <shared_mutex>

// Blocks the calling thread (never the main thread, which must serve the
// source) until a fix, a failure, the cancel action or the time limit.
QString QZLoc_GetCurrentLocation();

// Where the requests get their source (default QZPosition_SystemQuelle); an
// empty function restores the default. Called on the main thread; a factory
// that returns null is a failed creation.
void QZLoc_SetFabrik(PQZPositionsFabrik fabrik);

// Time limit of a fix, restart interval (0: no restarts) and the time a
// sensor in an access-denied or error state is given before that counts
// (30, 10, 10 seconds). For tests.
struct RQZLocZeiten {
  int zeitlimit_s = 30;
  int neustart_s = 10;
  int schonfrist_s = 10;
};
void QZLoc_SetZeiten(const RQZLocZeiten& zeiten);
RQZLocZeiten QZLoc_Zeiten();

// The coordinates of one request. Shared by the request, the source's
// callbacks and the cancel action, so none of them outlives what it writes.
struct RQZLocErgebnis {
  std::shared_mutex lock;
  QString Koordinaten;  // empty while nothing arrived
  QString zustand;      // the source's state word, mirrored from the main thread
};

class CQZLocationSensor {
 public:
  // On the main thread. Null source: no operating-system sensor.
  explicit CQZLocationSensor(std::unique_ptr<IQZPositionsQuelle> quelle);
  // On the main thread; switches the source off.
  ~CQZLocationSensor();
  CQZLocationSensor(const CQZLocationSensor&) = delete;
  CQZLocationSensor& operator=(const CQZLocationSensor&) = delete;

  // Waits for the fix on the calling thread (not the main thread).
  QString LocationShot();
  // The status line's cancel action; any thread.
  void LocationShotCancel();
  std::shared_ptr<RQZLocErgebnis> Ergebnis() const { return ergebnis_; }

 private:
  void LocationShotRcvChange(double breite, double laenge);
  void StateChanged();
  // Switches the source on the main thread and waits: "OK" or a failure answer.
  QString SetActive(bool an);
  QString StateText() const;

  std::unique_ptr<IQZPositionsQuelle> quelle_;
  std::shared_ptr<RQZLocErgebnis> ergebnis_ = std::make_shared<RQZLocErgebnis>();
  bool hat_sensor_ = false;
};
