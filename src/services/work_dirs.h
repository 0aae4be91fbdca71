#pragma once
// Where the program's folders are: the home directory (chosen by the file
// controller at start-up; empty until then) and the program's own folder
// (home of the central INI file "vindra.ini"). Readable from any thread.
#include <QString>

namespace QZWorkDirs {
QString Home();                          // empty while not chosen yet
void SetHome(const QString& path);
QString ProgramDir();                    // the folder of the program file unless set
void SetProgramDir(const QString& path); // tests and special installations
}  // namespace QZWorkDirs
