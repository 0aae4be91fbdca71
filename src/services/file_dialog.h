#pragma once
// The file dialogs the file controller shows for the server (choose files to
// read, a file name to write). They are boxes of the main form, so the layer
// that owns the main form registers the slot that runs them; without it the
// choice is not available.
#include <QString>
#include <QStringList>

#include <functional>

enum class QZDateiDialogArt { Oeffnen, Speichern };

struct RQZDateiDialog {
  QZDateiDialogArt art = QZDateiDialogArt::Oeffnen;
  QString titel;
  QString ordner;       // start folder
  QStringList filter;   // name filters as Qt writes them ("Bilder (*.png *.jpg)"); empty: any file
  bool mehrere = false; // several files may be chosen (open dialog)
  QString dateiname;    // save dialog: the suggested name
  QString endung;       // save dialog: default extension, without the dot
};

// Shows the dialog and waits for it in the calling task (never on the main
// thread). Returns the chosen absolute paths in order; empty when cancelled.
using PQZDateiDialog = std::function<QStringList(const RQZDateiDialog& dialog)>;
// A message box with the button "OK", waited for in the calling task.
using PQZDateiMeldung = std::function<void(const QString& titel, const QString& text)>;

// Registered by the owner of the main form; empty slots unregister.
void QZDateiDialog_Setzen(PQZDateiDialog dialog, PQZDateiMeldung meldung);
PQZDateiDialog QZDateiDialog_Dialog();
PQZDateiMeldung QZDateiDialog_Meldung();
