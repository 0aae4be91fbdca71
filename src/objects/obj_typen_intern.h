#pragma once
// Shared between the object type sources.
#include <QString>

class QObject;

// The one place where object types hand an event to the OnChange queue.
void QZObj_OCSenden(QObject* ctrl, const QString& daten);
