/*
 * Holds the home folder and the program folder behind one mutex; the program folder falls back to
 * the running application's folder until SetProgramDir is called.
 */
#include "services/work_dirs.h"

#include <QCoreApplication>

#include <mutex>

namespace {
std::mutex g_lock;
QString g_home;
QString g_program_dir;
bool g_program_dir_set = false;
}  // namespace

namespace QZWorkDirs {

QString Home() {
  std::lock_guard g(g_lock);
  return g_home;
}

void SetHome(const QString& path) {
  std::lock_guard g(g_lock);
  g_home = path;
}

QString ProgramDir() {
  {
    std::lock_guard g(g_lock);
    if (g_program_dir_set) return g_program_dir;
  }
  // The lock is released before this fallback, which is empty while no QCoreApplication exists.
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

void SetProgramDir(const QString& path) {
  std::lock_guard g(g_lock);
  g_program_dir = path;
  g_program_dir_set = true;
}

}  // namespace QZWorkDirs
