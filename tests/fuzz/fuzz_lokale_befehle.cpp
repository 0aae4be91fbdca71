// The local-service commands with arbitrary argument lists through the
// dispatcher, on a real home directory with a symbolic link that leads out of
// it. Nothing may crash, every call gets an answer, and nothing outside the
// home directory is ever written, deleted or opened.
#include "comm/dispatcher.h"
#include "comm/tcp_nachricht.h"
#include "commands/befehl_ordner.h"
#include "commands/lokale_befehle.h"
#include "diag/debug.h"
#include "diag/debug_ctrl.h"
#include "runtime/main_callbacks.h"
#include "services/file_ctrl.h"
#include "services/file_dialog.h"
#include "services/file_opener.h"
#include "services/file_paths.h"
#include "services/work_dirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

struct Oeffner : IQZDateiOeffner {
  bool Oeffnen(const QUrl& url) override {
    // Only files of the home directory (or links) ever reach the desktop.
    Pruefe(!url.isLocalFile() || url.toLocalFile().startsWith(home));
    Pruefe(!url.toString().contains(QChar(0x9B)));
    return true;
  }
  QString home;
};

struct Umgebung {
  Umgebung() {
    static int argc = 1;
    static char name[] = "fuzz_lokale_befehle";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
    Pruefe(tmp.isValid());
    QZWorkDirs::SetProgramDir(tmp.filePath("prog"));
    QDir().mkpath(tmp.filePath("prog"));
    QDir().mkpath(tmp.filePath("outside"));
    QFile s(tmp.filePath("outside/sentinel.txt"));
    Pruefe(s.open(QIODevice::WriteOnly) && s.write("sentinel") == 8);
    s.close();
    QZMain_Callbacks::SetBeenden([] { return false; });
    QZDiag_SetSessionEnd([](const QString&, const QString&, bool) {});
    file_ctrl = std::make_unique<CFileCtrl>(CFileCtrl_Optionen{{tmp.filePath("home")}});
    Pruefe(file_ctrl->Bereit());
    QFile::link(tmp.filePath("outside"), QZDateiPfade().downloads + "link");
    debug = std::make_unique<CQZDebug>();
    auto o = std::make_shared<Oeffner>();
    o->home = QZDateiPfade().home;
    QZDateiOeffner_Setzen(o);
    // The person cancels every dialog.
    QZDateiDialog_Setzen([](const RQZDateiDialog&) { return QStringList(); }, {});
    RQZLokaleZiele z;
    z.FileCtrl = [this] { return file_ctrl.get(); };
    z.Debug = [this] { return debug.get(); };
    z.ConnProtokoll = [] { return QStringLiteral("prot"); };
    z.ReconnectAktiv = [] { return false; };
    befehle = std::make_unique<CQZLokaleBefehle>(std::move(z), &dispatcher);
    befehle->Registrieren();
    dispatcher.SetEndeWartezeit(0);
  }

  bool AussenUnberuehrt() const {
    QFile s(tmp.filePath("outside/sentinel.txt"));
    return s.open(QIODevice::ReadOnly) && s.readAll() == "sentinel" &&
           QDir(tmp.filePath("outside")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() == 1;
  }

  std::unique_ptr<QCoreApplication> app;
  QTemporaryDir tmp;
  std::unique_ptr<CFileCtrl> file_ctrl;
  std::unique_ptr<CQZDebug> debug;
  CQZDispatcher dispatcher;
  std::unique_ptr<CQZLokaleBefehle> befehle;
};

Umgebung& U() {
  static Umgebung* u = new Umgebung;
  return *u;
}

}  // namespace

// Byte 0 chooses the command, byte 1 a path to put first (or none); the rest
// is the argument list, items ended by 0x03 (one character per byte).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Umgebung& u = U();
  static const char* const kNamen[] = {"FILE_DOWNLOAD", "FILE_UPLOAD",     "FILE_DELETE",   "FILE_COPY",
                                       "FILE_CHECK",    "FILE_OPEN",       "FILE_CHOOSE",   "ORDNER_PRUEFEN",
                                       "ORDNER_LOESCHEN", "ORDNER_INHALT", "PRUEF_RESOURCES", "DEBUG",
                                       "CLIPBOARD",     "NOTIFICATION",    "TESTFUNC"};
  static const char* const kPfade[] = {"*Home*/../outside/sentinel.txt", "*Download*/link/sentinel.txt",
                                       "*Download*/link", "*Download*/a.txt", "*Download*", "*Temp*/x",
                                       "/etc/passwd", "*Home*"};
  const QString name = QLatin1String(kNamen[data[0] % (sizeof(kNamen) / sizeof(kNamen[0]))]);
  QString liste = QString::fromLatin1(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
  QStringList args = liste.split(QChar(kTcpItem));
  if (data[1] < sizeof(kPfade) / sizeof(kPfade[0])) args.prepend(QLatin1String(kPfade[data[1]]));
  // Steps that only wait (3 s test rounds, a reconnect) or that would
  // retry for the server's number of seconds stay out.
  if (name == QLatin1String("TESTFUNC") && args.value(0) != QLatin1String("GetConnProt") &&
      args.value(0) != QLatin1String("ABSTURZ"))
    return 0;
  if (name == QLatin1String("CLIPBOARD") && (args.value(0) == QLatin1String("READ") || args.value(0) == QLatin1String("WRITE")))
    return 0;
  if (name == QLatin1String("FILE_COPY")) {
    while (args.size() < 3) args << QString();
    args[2] = QStringLiteral("0");
  }
  QString liste_neu;
  for (QString a : args) liste_neu += a.remove(QChar(kTcpFeld)) + QChar(kTcpItem);  // items cannot hold it
  const QString nachricht = "FUNK" + QString(QChar(kTcpFeld)) + name + QChar(kTcpFeld) + liste_neu + QChar(kTcpFeld);
  const RQZTcpProzess r = u.dispatcher.tcp_process(nachricht);
  Pruefe(r.art == RQZTcpProzess::Art::Funktion);
  Pruefe(!r.Funktion_Antwort.isEmpty());
  Pruefe(u.AussenUnberuehrt());

  // A listing line never carries a separator in its path.
  const QString zeile = QZOrdnerInhalt_Zeile(liste);
  Pruefe(zeile.size() == liste.size());
  for (QChar c : zeile)
    Pruefe((c.unicode() > 0x05 || c.unicode() == 0) && c.unicode() != 0x9B && c.unicode() != 0x9C);
  return 0;
}
