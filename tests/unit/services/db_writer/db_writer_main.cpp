// Child of the crash test: writes `anzahl` records into the settings database
// in <ordner> and, after each acknowledged write, prints its key on a line of
// standard output. Exits 2 on the first failed write.
//   db_writer <ordner> <schluessel> <anzahl>
#include "runtime/main_callbacks.h"
#include "services/datenbank.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: db_writer <ordner> <schluessel> <anzahl>\n");
    return 1;
  }
  QCoreApplication app(argc, argv);
  QZMain_Callbacks::SetBeenden([] { return false; });
  CDatenbank db(QStringLiteral("system"), QStringLiteral("settings"), QString::fromLocal8Bit(argv[1]),
                QString::fromLocal8Bit(argv[2]));
  if (!db.Connect()) {
    std::fprintf(stderr, "Connect: %s\n", qPrintable(db.Y8_ERR_MSG()));
    return 2;
  }
  const int anzahl = std::atoi(argv[3]);
  for (int i = 0; i < anzahl; ++i) {
    const QString key = QStringLiteral("K%1").arg(i, 4, 10, QChar(u'0'));
    db.SetKey(key);
    db.ReadKey();
    db.SetDatensatz("Wert " + key);
    if (!db.WriteKey()) {
      std::fprintf(stderr, "WriteKey %s: %s\n", qPrintable(key), qPrintable(db.Y8_ERR_MSG()));
      return 2;
    }
    // Unbuffered: the line leaves the process before the next write starts.
    const QByteArray zeile = key.toLatin1() + '\n';
    if (::write(STDOUT_FILENO, zeile.constData(), static_cast<size_t>(zeile.size())) != zeile.size())
      return 3;
  }
  return 0;
}
