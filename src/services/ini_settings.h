#pragma once
// Single INI values, read and written one call at a time. Each call names the
// file, section, key and mode, and opens and closes the file itself.
//
// Modes: 0 = the file in the home directory unless its switch section
// "VERWENDE_ZENTRAL_INIS" sends this section to the central file;
// 1 = the home directory only; 2 = the central file in the program folder
// only (it must exist; the program never creates it). While the home
// directory is not known, 0 and 1 act as 2. A file name with a folder uses
// that folder in mode 1. ".ini" is appended unless the name has it.
#include "base/error.h"

#include <QString>

inline constexpr int kIniModusStandard = 0;  // local, switch may redirect
inline constexpr int kIniModusLokal = 1;     // home directory only
inline constexpr int kIniModusZentral = 2;   // program folder only

inline constexpr char kIniSchalterSektion[] = "VERWENDE_ZENTRAL_INIS";

class EQZFile_IniExc : public EQZFehler {
 public:
  using EQZFehler::EQZFehler;
};

// The central file is missing: reads fall back to their defaults.
class EQZFile_IniExc_ZentralOK : public EQZFile_IniExc {
 public:
  using EQZFile_IniExc::EQZFile_IniExc;
};

// The value, trimmed and cut before the first "** " (hints for the person
// editing the file). A missing key is first written with the default. Never
// raises: any error is logged and the default (in mode 0: the value already
// read from the local file) is returned.
QString IniFileRead(const QString& datei, const QString& sektion, const QString& schluessel,
                    const QString& standard, int modus);

// Writes one value; true when it was written. Never raises, logs nothing.
bool IniFileWrite(const QString& datei, const QString& sektion, const QString& schluessel,
                  const QString& wert, int modus);

// Where a call's file lives (the locating step of both operations).
struct RQZIniOrt {
  QString ordner;  // home directory, the name's own folder, or (mode 2) the program folder
  QString datei;   // file name with ".ini"
  int modus = kIniModusStandard;
};
// Raises EQZFile_IniExc "NoIniFile" / "NoIniSector" / "NoIniKey" for an empty
// argument and EQZFehler "NoIniPath" when no folder is known at all.
RQZIniOrt QZIni_Ort(const QString& datei, const QString& sektion, const QString& schluessel,
                    int modus);

// Path of the central file of that name. Raises EQZFile_IniExc
// "NoExeDirForZentralIni" without a program folder and
// EQZFile_IniExc_ZentralOK "ZentralIniNotExist>NoAutoCreate" when the file
// does not exist.
QString QZIni_ZentralePfad(const QString& datei_mit_ini);
