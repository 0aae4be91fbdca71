#pragma once
// The desktop's file dialogs as boxes of the main form: registered with the
// file controller, which asks for them from a task and waits there.
#include "services/file_dialog.h"

// Any thread: shows the dialog (window-modal over the main form) and waits
// in the calling task for the person's choice. Empty when cancelled, when
// the program ends meanwhile, and when called on the main thread (which must
// never wait for a dialog).
QStringList QZDateiDialog_Zeigen(const RQZDateiDialog& dialog);

// Fills the file controller's dialog slots (dialog and message box) / empties them.
void QZDateiDialog_Registrieren();
void QZDateiDialog_Abmelden();
