// The file controller's file dialogs.
#include "services/file_dialog.h"

#include "base/texts.h"
#include "diag/debug.h"
#include "services/error_tags.h"
#include "services/file_ctrl.h"
#include "services/path_guard.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <mutex>

namespace {

// Guards both slots; the getters return copies, so a dialog runs without holding the mutex.
std::mutex g_lock;
PQZDateiDialog g_dialog;
PQZDateiMeldung g_meldung;

// Returned for a cancelled dialog and for a choice that leaves nothing.
const QString kAbbruch = QStringLiteral("!ABBRUCH!");

QString StartOrdner() {
  const QString dokumente = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The documents folder when it exists, otherwise the user's home.
  return !dokumente.isEmpty() && QFileInfo(dokumente).isDir() ? dokumente : QDir::homePath();
}

QString BilderFilter() {
  QStringList muster;
  // Formats png and jpg give "Bilder (*.png *.jpg)".
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    muster << "*." + QString::fromLatin1(format);
  return "Bilder (" + muster.join(u' ') + ")";
}

// The entries of an extension list (".PDF;.JPG;"), as written.
QStringList Erweiterungen(const QString& ext_def) {
  // ".PDF; .JPG;" gives ".PDF" and ".JPG"; entries of only spaces become empty when trimmed and
  // are removed next.
  QStringList liste = ext_def.split(u';', Qt::SkipEmptyParts);
  for (QString& e : liste) e = e.trimmed();
  liste.removeAll(QString());
  return liste;
}

// A file's extension as the list writes it: dot and upper case; empty
// without one.
QString Erweiterung(const QString& pfad) {
  const QString suffix = QFileInfo(pfad).suffix();
  // Only the part after the last dot counts: "a/b.tar.gz" gives ".GZ".
  return suffix.isEmpty() ? QString() : "." + suffix.toUpper();
}

QString Lesen(const PQZDateiDialog& dialog, const PQZDateiMeldung& meldung, const QString& titel,
              const QString& ext_def_in) {
  const QChar lf(kZeilenMarke);
  RQZDateiDialog d;
  d.art = QZDateiDialogArt::Oeffnen;
  d.titel = titel;
  d.ordner = StartOrdner();
  QString ext_def = ext_def_in;
  if (ext_def.contains(QLatin1String("MULTI;"))) {
    d.mehrere = true;
    // Removed before parsing, so the flag never counts as an extension.
    ext_def.remove(QStringLiteral("MULTI;"));
  }
  // With this filter set the extension check below is skipped; the dialog's filter does the
  // choosing.
  if (ext_def == QLatin1String("NUR_BILDER")) d.filter << BilderFilter();
  // Exact entries: ".PDF" must stand as written, so a lower-case entry takes
  // nothing, and a file without an extension never passes a list.
  const QStringList erlaubt = Erweiterungen(ext_def);
  // Repeats until a cancel or a choice without rejected files; after a rejection the message is
  // shown and the dialog opens again.
  for (;;) {
    const QStringList gewaehlt = dialog(d);
    if (gewaehlt.isEmpty()) return kAbbruch;
    QString ergebnis, abgelehnt;
    QStringList angenommen;
    for (const QString& datei : gewaehlt) {
      // An empty definition accepts any file.
      if (d.filter.isEmpty() && !ext_def.isEmpty()) {
        const QString erw = Erweiterung(datei);
        if (erw.isEmpty() || !erlaubt.contains(erw)) {
          abgelehnt += QFileInfo(datei).fileName() + "(Erw.:" + erw + ")" + lf;
          continue;
        }
      }
      angenommen << datei;
      ergebnis += datei;
      // With several files each path ends with the line mark; a single path has none.
      if (gewaehlt.size() > 1) ergebnis += lf;
    }
    if (abgelehnt.isEmpty()) {
      if (ergebnis.isEmpty()) return kAbbruch;
      // Files are allowed only when the whole choice was accepted.
      for (const QString& datei : angenommen) QZPfad_ErlaubeGewaehlteDatei(datei);
      return ergebnis;
    }
    const QString titel_m = QStringLiteral("Ungültige Datei-Erweitungen");
    const QString text = "Vorgabe: " + ext_def + lf + "Folgende Datei(en) enthalten ungültige Erweiterungen:" +
                         lf + abgelehnt;
    QZDebug_Log(QStringLiteral("DATEI"), QStringLiteral("CFileCtrl.Datei_Auswahl"), titel_m + lf + text);
    // Without a message slot the dialog simply opens again.
    if (meldung) meldung(titel_m, text);
  }
}

QString Schreiben(const PQZDateiDialog& dialog, const QString& titel, const QString& vorschlag) {
  RQZDateiDialog d;
  d.art = QZDateiDialogArt::Speichern;
  d.titel = titel;
  d.ordner = StartOrdner();
  // Only the name: a suggested folder is not the server's to choose.
  const QFileInfo info(QString(vorschlag).replace(u'\\', u'/'));
  d.dateiname = info.completeBaseName();
  d.endung = info.suffix();
  if (!d.endung.isEmpty()) {
    const QString erw = "." + d.endung;
    d.filter << "Dateityp vorgegeben (" + erw + ") (*" + erw + ")";
  }
  const QStringList gewaehlt = dialog(d);
  // Anything but one absolute path counts as a cancel.
  if (gewaehlt.size() != 1 || !gewaehlt[0].startsWith(u'/')) return kAbbruch;
  QZPfad_ErlaubeZielDatei(gewaehlt[0]);
  return gewaehlt[0];
}

}  // namespace

void QZDateiDialog_Setzen(PQZDateiDialog dialog, PQZDateiMeldung meldung) {
  std::lock_guard g(g_lock);
  g_dialog = std::move(dialog);
  g_meldung = std::move(meldung);
}

PQZDateiDialog QZDateiDialog_Dialog() {
  std::lock_guard g(g_lock);
  return g_dialog;
}

PQZDateiMeldung QZDateiDialog_Meldung() {
  std::lock_guard g(g_lock);
  return g_meldung;
}

QString CFileCtrl::Datei_Auswahl(CFileCtrl_ChooseFileType typ, const QString& Titel, const QString& ext_def) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.Datei_Auswahl"));
  const QString nicht_umgesetzt = "FEHLER:Die Funktion der Datei-Auswahl(Typ:" + QString::number(int(typ)) +
                                  ") ist noch nicht vollständig umgesetzt.";
  // Only reading and writing are handled; other types get this error text.
  if (typ != fcft_Read && typ != fcft_write) return nicht_umgesetzt;
  const PQZDateiDialog dialog = QZDateiDialog_Dialog();
  // Without a registered dialog slot the choice is not available.
  if (!dialog) return QStringLiteral("FEHLER:Die Datei-Auswahl ist nicht verfügbar.");
  return typ == fcft_Read ? Lesen(dialog, QZDateiDialog_Meldung(), Titel, ext_def)
                          : Schreiben(dialog, Titel, ext_def);
}
