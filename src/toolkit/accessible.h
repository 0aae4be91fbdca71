#pragma once
// Screen readers and UI automation see every toolkit control with its role,
// name and value (a text with its text, a button with its caption, a picture
// with its name).
#include <QAccessible>
#include <QString>

// Installs the accessibility factory for the toolkit controls (once).
void QZ_Accessibility_Installieren();

// What a control reports; the controls override QZ_Zugang of CQZCtrl_Base.
struct RQZZugang {
  QAccessible::Role rolle = QAccessible::Pane;
  QString name;
  QString wert;
  bool druckbar = false;  // offers the "press" action
};
