#pragma once
// Small helpers shared by the local-service command handlers.
#include "base/texts.h"
#include "commands/lokale_ziele.h"

#include <QString>
#include <QStringList>

namespace qzbefehl {

// "!FEHLER!" + item separator: the head of most error answers.
QString FehlerItem();
// Item i of the argument list; a missing item raises EQZFehler (the
// dispatcher answers "!FEHLER!").
const QString& Arg(const QStringList& args, qsizetype i);
// "'" + text + "'"
QString InApostrophen(const QString& text);
// An option flag ("REKURSIV;") stands anywhere in the text.
bool Flag(const QString& text, const char* flag);
// The file name part of a path (after the last "/" or "\").
QString NamensTeil(const QString& pfad);
// Discards the waiting OnChange events (the dispatcher's callback).
void OnChangeReset();
// The file controller; raises EQZFehler while there is none.
CFileCtrl& FileCtrl(const RQZLokaleZiele& ziele);
// Shows a message box through the targets, or logs the text without one.
void Meldung(const RQZLokaleZiele& ziele, const QString& routine, const QString& titel,
             const QString& text);

}  // namespace qzbefehl
