/*
 * Thin handlers for FILE_DELETE, FILE_COPY and FILE_CHECK. Each takes its path and flag items from
 * the request, logs the path, and hands them to the file-system service; only the delete answer is
 * reshaped.
 */
#include "commands/befehl_file_ops.h"

#include "commands/lokale_hilfen.h"
#include "diag/debug.h"
#include "services/error_tags.h"
#include "services/file_system.h"

using namespace qzbefehl;

QString Befehl_File_Delete(const RQZLokaleZiele&, IQZSendeVorgang*, const QStringList& file_data) {
  QZJumpMark mark(QStringLiteral("CTCP_vindra_Client.Befehl_File_Delete"));
  const QString& datei = Arg(file_data, 0);
  QZJump_Info("Datei: " + datei);
  // With NV_OK; in item 1 a missing file is fine, so Datei_Loeschen receives the negation as its
  // second argument.
  const bool nv_ok = Flag(file_data.value(1), "NV_OK;");
  const QString antwort = Datei_Loeschen(datei, !nv_ok, 3000, false);
  // Only delete adds the FEHLER: prefix; copy and check return the service text unchanged.
  return antwort == kErgebnisOK ? antwort : "FEHLER:" + antwort;
}

QString Befehl_File_Copy(const RQZLokaleZiele&, IQZSendeVorgang*, const QStringList& file_data) {
  QZJumpMark mark(QStringLiteral("CTCP_vindra_Client.Befehl_File_Copy"));
  const QString& quelle = Arg(file_data, 0);
  const QString& ziel = Arg(file_data, 1);
  QZJump_Info("source: " + quelle);
  QZJump_Info("target: " + ziel);
  bool zahl = false;
  int sekunden = file_data.value(2).toInt(&zahl);
  // A negative or huge wait would hold the exchange; a day is the most.
  if (!zahl || sekunden < 0) sekunden = 3;
  // Example: "90000" becomes 86400 s, while "-5" or "abc" becomes 3 s. The wait is then passed in
  // milliseconds, and 86400 s gives 86,400,000 ms, which still fits in an int.
  sekunden = qMin(sekunden, 86400);
  return Datei_Kopieren(quelle, ziel, sekunden * 1000);
}

QString Befehl_Datei_Pruefen(const RQZLokaleZiele&, IQZSendeVorgang*, const QStringList& file_data) {
  QZJumpMark mark(QStringLiteral("CTCP_vindra_Client.Befehl_Datei_Pruefen"));
  QString datei = Arg(file_data, 0);
  QZJump_Info("Datei: " + datei);
  const QString& flags = file_data.value(1);
  // Both flags are looked up in the same item 1.
  return Datei_Pruefen(datei, !Flag(flags, "NV_OK;"), Flag(flags, "PRUEFE_WRITE_PERM;"));
}
