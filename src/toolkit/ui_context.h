#pragma once
// Values that the layers above publish for the toolkit: the main form, the
// window metrics of the object controller, the on-screen keyboard and the
// server's default for right-click copying. All read and written on the main
// thread.
#include <QPointer>
#include <QWidget>

// The main form: parent of the shared tooltip, receiver of the Tab key of
// EU_Ctrl_FocusNext. Without one the active window stands in.
void EU_SetHauptfenster(QWidget* form);
QWidget* EU_Hauptfenster();

struct RQZFensterWerte {
  double InhaltHoehe = 0;    // content height of the active window (0: unknown)
  int ObjProZeile = 1;       // objects per row ("Obj_Pro_Zeile")
  double ObjDefWidth = 350;  // default object width ("Obj_Def_Width")
  bool VKBSichtbar = false;  // on-screen keyboard shown
  double VKBHoehe = 0;       // its height
};
const RQZFensterWerte& QZCtrl_FensterWerte();
void QZCtrl_SetFensterWerte(const RQZFensterWerte& werte);

// Whether new text property sets allow right-click copying (server setting
// "QZCTRL_TextRKAutoExport"); off until the server says "J".
bool QZCtrl_TextRKAutoExport();
void QZCtrl_SetTextRKAutoExport(bool an);

// The main window is being activated or deactivated: focus events meanwhile
// are not the user's and are ignored by the controls.
bool QZCtrl_FensterAktivierung();
void QZCtrl_SetFensterAktivierung(bool laeuft);
