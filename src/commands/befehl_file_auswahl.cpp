/*
 * Maps the FILE_CHOOSE request to a dialog kind and lets the file controller of the local targets
 * show the file dialog, passing title and extension list or suggested name straight through.
 */
#include "commands/befehl_file_auswahl.h"

#include "commands/lokale_hilfen.h"
#include "diag/debug.h"
#include "services/file_ctrl.h"

using namespace qzbefehl;

QString Befehl_File_Auswahl(const RQZLokaleZiele& ziele, IQZSendeVorgang*, const QStringList& ausw_data) {
  QZJumpMark mark(QStringLiteral("CTCP_vindra_Client.Befehl_File_Auswahl"));
  const QString& art = Arg(ausw_data, 0);
  // Anything but WRITE or DIRECTORY, including an empty or misspelled kind, opens a read dialog.
  const CFileCtrl_ChooseFileType typ = art == QLatin1String("WRITE")       ? fcft_write
                                       : art == QLatin1String("DIRECTORY") ? fcft_dir
                                                                           : fcft_Read;
  const QString antwort = FileCtrl(ziele).Datei_Auswahl(typ, Arg(ausw_data, 1), Arg(ausw_data, 2));
  return antwort.isEmpty() ? QStringLiteral("!ABBRUCH!") : antwort;
}
