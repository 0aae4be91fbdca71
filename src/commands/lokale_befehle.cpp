#include "commands/lokale_befehle.h"

#include "commands/befehl_notification.h"

#include <iterator>

namespace {

struct RBefehl {
  const char* name;
  PQZLokalerBefehl handler;
};

// Each command's handler lives in its own file.
constexpr RBefehl kBefehle[] = {
    {"NOTIFICATION", &Befehl_Notification},
};

}  // namespace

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
  registriert_ = true;
}

void CQZLokaleBefehle::Entfernen() {
  if (!registriert_) return;
  registriert_ = false;
  for (const RBefehl& b : kBefehle) dispatcher_->Entferne(QLatin1String(b.name));
}

QStringList CQZLokaleBefehle::Namen() {
  QStringList namen;
  for (const RBefehl& b : kBefehle) namen << QLatin1String(b.name);
  return namen;
}
