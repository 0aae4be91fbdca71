/*
 * Binds the local command handlers to a dispatcher. A fixed table pairs each command name with its
 * handler function. Registrieren installs one lambda per entry that holds a shared pointer to the
 * local targets. Entfernen removes the same names again and also runs from the destructor. The
 * targets are stored once as shared const data, so every lambda sees the same values.
 */
#include "commands/lokale_befehle.h"

#include "commands/befehl_clipboard.h"
#include "commands/befehl_debug.h"
#include "commands/befehl_file_auswahl.h"
#include "commands/befehl_file_open.h"
#include "commands/befehl_file_ops.h"
#include "commands/befehl_file_transfer.h"
#include "commands/befehl_notification.h"
#include "commands/befehl_ordner.h"
#include "commands/befehl_testfunktionen.h"

#include <iterator>

namespace {

struct RBefehl {
  const char* name;
  PQZLokalerBefehl handler;
};

// Each command's handler lives in its own file.
constexpr RBefehl kBefehle[] = {
    {"CLIPBOARD", &Befehl_ClipBoard},
    {"DEBUG", &Befehl_Debug},
    {"TESTFUNC", &Befehl_Testfunktionen},
    {"NOTIFICATION", &Befehl_Notification},
    {"FILE_CHOOSE", &Befehl_File_Auswahl},
    {"FILE_DOWNLOAD", &Befehl_File_Download},
    {"FILE_OPEN", &Befehl_File_Open},
    {"FILE_UPLOAD", &Befehl_File_Upload},
    {"FILE_DELETE", &Befehl_File_Delete},
    {"FILE_COPY", &Befehl_File_Copy},
    {"FILE_CHECK", &Befehl_Datei_Pruefen},
    {"ORDNER_PRUEFEN", &Befehl_Ordner_Pruefen},
    {"ORDNER_LOESCHEN", &Befehl_Ordner_Loeschen},
    {"ORDNER_INHALT", &Befehl_Ordner_Inhalt},
    {"PRUEF_RESOURCES", &Befehl_Pruef_Resources},
};

}  // namespace

// A null dispatcher falls back to the process-wide instance; the targets are moved into shared
// const storage, and each registered lambda copies the pointer to it.
CQZLokaleBefehle::CQZLokaleBefehle(RQZLokaleZiele ziele, CQZDispatcher* dispatcher)
    : ziele_(std::make_shared<const RQZLokaleZiele>(std::move(ziele))),
      dispatcher_(dispatcher ? dispatcher : &CQZDispatcher::Instance()) {}

CQZLokaleBefehle::~CQZLokaleBefehle() { Entfernen(); }

void CQZLokaleBefehle::Registrieren() {
  for (const RBefehl& b : kBefehle) {
    // The handler holds the targets, so a call still running when the owner
    // goes keeps what it uses.
    dispatcher_->Registriere(QLatin1String(b.name),
                             [z = ziele_, h = b.handler](const QStringList& args, IQZSendeVorgang* v) {
                               return h(*z, v, args);
                             });
  }
  // Only this flag lets Entfernen remove anything.
  registriert_ = true;
}

void CQZLokaleBefehle::Entfernen() {
  // The flag is cleared first, so removal happens at most once per registration; a second call, or
  // the destructor after a manual call, does nothing.
  if (!registriert_) return;
  registriert_ = false;
  for (const RBefehl& b : kBefehle) dispatcher_->Entferne(QLatin1String(b.name));
}

// Read from the table alone, so the list is the same whether or not the handlers are registered.
QStringList CQZLokaleBefehle::Namen() {
  QStringList namen;
  for (const RBefehl& b : kBefehle) namen << QLatin1String(b.name);
  return namen;
}
