/*
 * Folder handlers: checking, deleting and listing folders through the file-system service, plus
 * resource checks through the file controller. Deletion first asks whether the folder is the home
 * directory or a work folder; if so, the folder itself is kept. Listing collects lines from
 * Ordner_Inhalt and rewrites each with QZOrdnerInhalt_Zeile, then ends each line with kListenEnde.
 * Errors, thrown or returned, become the FEHLER answer.
 */
#include "commands/befehl_ordner.h"

#include "base/clock.h"
#include "base/error.h"
#include "commands/lokale_hilfen.h"
#include "diag/debug.h"
#include "services/error_tags.h"
#include "services/file_ctrl.h"
#include "services/file_paths.h"
#include "services/file_system.h"
#include "services/path_guard.h"

using namespace qzbefehl;

namespace {

// True for 0x01 to 0x05 and the three marker characters; each would split a message or list if
// left inside a name.
bool IstTrenner(char16_t c) {
  return (c >= 0x01 && c <= 0x05) || c == kZeilenMarke || c == kListenEnde || c == kListenTrenner;
}

// The home directory or one of its work folders (canonical, without "/").
bool IstArbeitsordner(const QString& ordner) {
  const RQZDateiPfade p = QZDateiPfade();
  QString pfad = ordner;
  try {
    // A slash is appended unless "/" or "\" already ends the path, so "home" and "home/" resolve
    // alike.
    pfad = HoleUndBereinigePfad(ordner.endsWith(u'/') || ordner.endsWith(u'\\') ? ordner : ordner + u'/');
  } catch (const EQZFehler&) {
    return false;  // refused by the folder operation itself
  }
  const QString k = QZPfad_Kanonisch(pfad);
  // Canonical forms are compared, so two spellings of the same folder still match; unset paths are
  // skipped.
  for (const QString& a : {p.home, p.error, p.daten, p.bin, p.resources, p.debug, p.tmp, p.downloads})
    if (!a.isEmpty() && QZPfad_Kanonisch(a) == k) return true;
  return false;
}

}  // namespace

QString QZOrdnerInhalt_Zeile(const QString& zeile) {
  // The path is the first field; the listing already replaced separators in
  // names, this keeps any other text from breaking the answer.
  QString out = zeile;
  // Only the text before the first kZeilenMarke is the path. Example: "a/b" + marke + "x/y"
  // becomes "a\b" + marke + "x/y".
  const qsizetype ende = out.indexOf(QChar(kZeilenMarke));
  const qsizetype n = ende < 0 ? out.size() : ende;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const char16_t c = out[i].unicode();
    // kZeilenMarke itself is kept, as it separates the fields; every other separator, in the path
    // or later fields, becomes "_".
    if (i < n && c == u'/')
      out[i] = u'\\';
    else if (c != kZeilenMarke && IstTrenner(c))
      out[i] = u'_';
  }
  return out;
}

QString Befehl_Ordner_Pruefen(const RQZLokaleZiele&, IQZSendeVorgang*, const QStringList& data) {
  QZJumpMark mark(QStringLiteral("CTCP_vindra_Client.Befehl_Ordner_Pruefen"));
  QString ordner = Arg(data, 0);
  QZJump_Info("Ordner: " + ordner);
  const QString& flags = data.value(1);
  return Ordner_Pruefen(ordner, Flag(flags, "AUTOANLAGE;"), Flag(flags, "PRUEFE_WRITE_PERM;"));
}

QString Befehl_Ordner_Loeschen(const RQZLokaleZiele&, IQZSendeVorgang*, const QStringList& data) {
  QZJumpMark mark(QStringLiteral("CTCP_vindra_Client.Befehl_Ordner_Loeschen"));
  const QString& ordner = Arg(data, 0);
  QZJump_Info("Ordner: " + ordner);
  const QString& flags = data.value(1);
  // Without its work folders the program cannot go on: they are emptied at most.
  const bool ordner_loeschen = !Flag(flags, "ORDNER_BEHALTEN;") && !IstArbeitsordner(ordner);
  // REKURSIV; is passed independently, so a work folder asked for recursively still has its
  // content deleted recursively while the folder remains.
  return Ordner_Loeschen(ordner, ordner_loeschen, Flag(flags, "REKURSIV;"), 0);
}

QString Befehl_Ordner_Inhalt(const RQZLokaleZiele&, IQZSendeVorgang*, const QStringList& data) {
  QZJumpMark mark(QStringLiteral("CTCP_vindra_Client.Befehl_Ordner_Inhalt"));
  const QString& ordner = Arg(data, 0);
  QZJump_Info("Ordner: " + ordner);
  const QString& flags = data.value(1);
  // -1 for STATUS_IMMER;, the current second counter for STATUS;, else 0; STATUS_IMMER; wins when
  // both are set.
  const double status = Flag(flags, "STATUS_IMMER;") ? -1 : Flag(flags, "STATUS;") ? Sekundenzaehler() : 0;
  try {
    QStringList liste;
    const QString antwort = Ordner_Inhalt(liste, ordner, Flag(flags, "REKURSIV;"), Flag(flags, "FILEINFO;"), status);
    // A non-OK answer is thrown so that it takes the same logging and FEHLER path as an exception
    // from the listing.
    if (antwort != kErgebnisOK) throw EQZFehler(antwort);
    if (liste.isEmpty()) return QStringLiteral("*EMPTY*");
    QString text;
    qsizetype laenge = 0;
    // Each line plus one list end; the rewrite keeps every line's length, so one reservation
    // covers the whole answer.
    for (const QString& z : liste) laenge += z.size() + 1;
    text.reserve(laenge);
    for (const QString& z : liste) text += QZOrdnerInhalt_Zeile(z) + QChar(kListenEnde);
    return text;
  } catch (...) {
    const QZExceptionInfo info = QZException_Aktuell();
    QZLogException(QStringLiteral("EXCEPTION"), QStringLiteral("CFileCtrl.Ordner_Inhalt"), info, false);
    return "FEHLER:" + QString(kLF) + info.meldung;
  }
}

QString Befehl_Pruef_Resources(const RQZLokaleZiele& ziele, IQZSendeVorgang*, const QStringList& data) {
  return FileCtrl(ziele).Pruefe_Resources(data);
}
