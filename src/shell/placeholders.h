#pragma once
// Stand-ins for the components the main form creates whose real classes are
// not built yet. Each one only marks its place in the start sequence and the
// shutdown order; none of them does any of the real component's work. A
// component's real class replaces its stand-in here.
#include <QMap>
#include <QString>

// Bluetooth LE bridge. Stand-in.
class CBT_Ctrl {};
