#pragma once
// Shared between the object type sources.
#include <QString>

class QObject;

// The one place where object types hand an event to the OnChange queue.
// Returns whether the queue took it.
bool QZObj_OCSenden(QObject* ctrl, const QString& daten);
