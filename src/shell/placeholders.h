#pragma once
// Stand-ins for the components the main form creates whose real classes are
// not built yet. Each one only marks its place in the start sequence and the
// shutdown order; none of them does any of the real component's work. A
// component's real class replaces its stand-in here.
#include <QMap>
#include <QString>

// Bluetooth LE bridge. Stand-in.
class CBT_Ctrl {};

// Navigation bar and main menu. Stand-ins.
class CQZNaviTopBox {};
class CQZMainMenue {
 public:
  void Verstecken() {}
};

// Message box. Stand-in: there are no dialog boxes yet, so no box is shown and
// the answer is the one a cancelled box gives (empty).
inline QString QZBox_Meldung(const QString& /*titel*/, const QString& /*text*/,
                             const QString& /*buttons*/, int /*default_button*/,
                             const QString& /*bild*/) {
  return QString();
}

// Push-notification service. Stand-ins: no service runs.
inline void QZNotification_PlatformInit() {}
inline void QZNotification_Reset() {}
