#pragma once
// What the local-service commands reach outside the command layer. The owner
// (the main form) fills the targets it has; a missing target makes the
// commands that need it fail as a missing argument does ("!FEHLER!"), or, where
// noted, answer as the server expects for a service that is not there.
#include "comm/dispatcher.h"

#include <QString>
#include <QStringList>

#include <functional>

class CFileCtrl;
class CQZDebug;

struct RQZLokaleZiele {
  // The program's file controller and debug log; null while they do not exist.
  std::function<CFileCtrl*()> FileCtrl;
  std::function<CQZDebug*()> Debug;
  // Session client: the connection log, whether reconnecting is allowed, and
  // dropping the connection so that the reconnect runs.
  std::function<QString()> ConnProtokoll;
  std::function<bool()> ReconnectAktiv;
  std::function<void()> Disconnect;
  // A message box with the button "OK", waited for in the calling task.
  // Missing: the text goes to the log only.
  std::function<void(const QString& titel, const QString& text)> Meldung;
};

// One command: the targets, the running send operation (null outside one)
// and the argument items (from 0; at least one) -> the answer text.
using PQZLokalerBefehl = QString (*)(const RQZLokaleZiele& ziele, IQZSendeVorgang* vorgang,
                                     const QStringList& data);
