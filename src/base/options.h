#pragma once
// Option lists of windows, objects and dialog boxes: flags and NAME=value
// pairs separated by ";" ("TAB;BADGE=3;QUERY=\"a;b\"").
#include <QString>

// NAME stands as a flag with ";" directly before and after it (letter case
// counts). An empty list holds nothing.
bool Opt_Flag(const QString& liste, const QString& name);

// The value after ";NAME=" (or, when there is none, ";NAME:") up to the next
// ";". A value that begins with a double quote runs to the next double quote
// and may hold ";"; without a closing quote it ends at the next ";".
// Not found: empty.
QString Opt_Wert(const QString& liste, const QString& name);

// Opt_Wert read as a number in the user's notation and rounded; empty or
// unreadable: 0.
int Opt_Zahl(const QString& liste, const QString& name);
