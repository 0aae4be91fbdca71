// Child of the lock-file tests: takes a lock file in <home> with our own
// operation, prints "1" (held) or "0" (refused) on a line, then keeps the
// hold until standard input closes or the process is killed.
//   lock_holder <home> <datei> <modus>
#include "runtime/main_callbacks.h"
#include "services/file_lock.h"
#include "services/work_dirs.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lock_holder <home> <datei> <modus>\n");
    return 1;
  }
  QCoreApplication app(argc, argv);
  QZMain_Callbacks::SetBeenden([] { return false; });
  QZWorkDirs::SetHome(QString::fromLocal8Bit(argv[1]));
  CQZFileLock hold;
  const bool ok = CheckFileLock(hold, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), QString(), false);
  const char* zeile = ok ? "1\n" : "0\n";
  if (::write(STDOUT_FILENO, zeile, 2) != 2) return 3;
  char c;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
  return 0;
}
