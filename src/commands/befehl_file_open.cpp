/*
 * Opens a file or link on the desktop through the file controller for FILE_OPEN. On failure it
 * shows a message box naming the file, then answers with the error item.
 */
#include "commands/befehl_file_open.h"

#include "commands/lokale_hilfen.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "services/file_ctrl.h"

using namespace qzbefehl;

QString Befehl_File_Open(const RQZLokaleZiele& ziele, IQZSendeVorgang*, const QStringList& file_data) {
  const QString routine = QStringLiteral("CTCP_vindra_Client.Befehl_File_Open");
  QZJumpMark mark(routine);
  OnChangeReset();
  const QString& datei = Arg(file_data, 0);
  QZJump_Info("Datei: " + datei);
  const QString antwort = FileCtrl(ziele).Datei_Oeffnen(datei);
  // Checked before the controller's answer: once the program is ending, the session-end error goes
  // back whatever the controller returned.
  if (QZMain_Beenden()) return FehlerItem() + QStringLiteral("Session wird beendet!");
  if (antwort == QLatin1String("OK")) return antwort;
  // Only the text before the first kListenEnde, after which parameters may follow, is used for the
  // file name in the message.
  const QString name = NamensTeil(datei.section(QChar(kListenEnde), 0, 0));
  Meldung(ziele, routine, "Öffnen der Datei " + InApostrophen(name) + " fehlgeschlagen!", antwort);
  return FehlerItem() + antwort;
}
