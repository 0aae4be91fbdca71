/*
 * Helpers that the local-service command handlers share. They build error heads and quoted names,
 * read arguments and the name part of paths, and reach the file controller and message box through
 * the targets. Each fails with EQZFehler where a required piece is missing.
 */
#include "commands/lokale_hilfen.h"

#include "base/error.h"
#include "comm/tcp_nachricht.h"
#include "diag/debug.h"

namespace qzbefehl {

QString FehlerItem() { return QString::fromLatin1(kAntwortFehler) + QChar(kTcpItem); }

const QString& Arg(const QStringList& args, qsizetype i) {
  if (i >= args.size())
    throw EQZFehler("Argument " + QString::number(i) + " fehlt (" + QString::number(args.size()) +
                    " vorhanden)");
  return args[i];
}

QString InApostrophen(const QString& text) { return "'" + text + "'"; }

bool Flag(const QString& text, const char* flag) { return text.contains(QLatin1String(flag)); }

QString NamensTeil(const QString& pfad) {
  // Whichever separator comes later wins, so mixed paths work: "a/b\c.txt" gives index 3 and
  // "c.txt". With no separator both searches give -1, and mid(0) returns the whole path.
  const qsizetype i = qMax(pfad.lastIndexOf(u'/'), pfad.lastIndexOf(u'\\'));
  return pfad.mid(i + 1);
}

void OnChangeReset() {
  const RQZDispatchRueckrufe rr = CQZDispatcher::Instance().Rueckrufe();
  if (rr.OnChangeReset) rr.OnChangeReset();
}

CFileCtrl& FileCtrl(const RQZLokaleZiele& ziele) {
  CFileCtrl* fc = ziele.FileCtrl ? ziele.FileCtrl() : nullptr;
  if (!fc) throw EQZFehler(QStringLiteral("Kein Dateicontroller vorhanden"));
  return *fc;
}

void Meldung(const RQZLokaleZiele& ziele, const QString& routine, const QString& titel,
             const QString& text) {
  // The line always reaches the log, even when a message box is also shown.
  QZDebug_Immer(QStringLiteral("DATEI"), routine, titel + QChar(kZeilenMarke) + text);
  if (ziele.Meldung) ziele.Meldung(titel, text);
}

}  // namespace qzbefehl
