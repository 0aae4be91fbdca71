// Window and object commands with arguments from the server: each input line
// is one command, its first byte choosing the command and the rest its
// argument list (last character separates the items). Real (offscreen)
// widgets; every answer must be "OK", a value or a clear error text.
#include "base/texts.h"
#include "comm/dispatcher.h"
#include "diag/debug.h"
#include "objects/obj_ctrl.h"
#include "toolkit/ctrl_base.h"
#include "toolkit/styles.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char* const kBefehle[] = {
    "FENSTER_ERSTELLEN", "FENSTER_ANZEIGEN",  "FENSTER_LOESCHEN",  "FENSTER_OBJEKTE_ERSTELLEN",
    "OBJEKT_ERSTELLEN",  "OBJEKT_AENDERN",    "OBJEKT_SET_FOKUS",  "OBJEKT_GET_INHALT",
    "OBJEKTCTRL_RESETOCQUEUE", "OBJEKTCTRL_X", "FENSTER_",        "OBJEKT_UNBEKANNT",
};

CQZObjCtrl* g_ctrl = nullptr;

bool AntwortKlar(const QString& a) {
  return !a.isEmpty();  // the dispatcher turns an empty answer into "!FEHLER_NO_RESULT!"
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static auto* app = new QApplication(*argc, *argv);
  (void)app;
  // Reports of failed changes write crash reports: into a scratch folder.
  const QString tmp = QDir::tempPath() + "/fuzz_objctrl";
  QDir().mkpath(tmp);
  QZDiag_SetErrorDir(tmp);
  QZDiag_SetDebugDir(tmp);
  QZDiag_SetProgramDir(tmp);
  QZStyle_Laden(QStringLiteral("STANDARD"));
  static auto* client = new QWidget;
  client->resize(640, 480);
  g_ctrl = new CQZObjCtrl(client);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const QString& zeile : text.split(u'\n')) {
    if (zeile.isEmpty()) continue;
    const QString name = QLatin1String(kBefehle[zeile.front().unicode() % std::size(kBefehle)]);
    const QString nachricht = "FUNK\x02" + name + "\x02" + zeile.mid(1) + "\x02";
    const RQZTcpProzess r = CQZDispatcher::Instance().tcp_process(nachricht);
    if (r.art == RQZTcpProzess::Art::Funktion && !AntwortKlar(r.Funktion_Antwort)) abort();
  }
  QZCtrl_Flush();
  // Keep the registry small: every input starts from no windows.
  g_ctrl->Reset();
  return 0;
}
