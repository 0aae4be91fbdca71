#pragma once
// The server's local-service commands (clipboard, files and folders, debug
// log, test functions, notifications): their owner registers each handler
// with the dispatcher and takes them back when it goes.
#include "commands/lokale_ziele.h"

#include <memory>

class CQZLokaleBefehle {
 public:
  // dispatcher: where Registrieren() puts the handlers (null: the session's
  // dispatcher CQZDispatcher::Instance()).
  explicit CQZLokaleBefehle(RQZLokaleZiele ziele, CQZDispatcher* dispatcher = nullptr);
  // Removes the handlers. A handler running at that moment finishes with the
  // targets it started with.
  ~CQZLokaleBefehle();
  CQZLokaleBefehle(const CQZLokaleBefehle&) = delete;
  CQZLokaleBefehle& operator=(const CQZLokaleBefehle&) = delete;

  void Registrieren();
  void Entfernen();

  // The names this owner registers.
  static QStringList Namen();

 private:
  std::shared_ptr<const RQZLokaleZiele> ziele_;
  CQZDispatcher* dispatcher_;
  bool registriert_ = false;
};
