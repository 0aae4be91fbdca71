/*
 * Keeps the values that the toolkit reads in module-level variables behind plain setters and
 * getters. The main form is held through a QPointer, so a destroyed form reads as null, and
 * EU_Hauptfenster then returns the active window, but only when the application is a QApplication.
 */
#include "toolkit/ui_context.h"

#include <QApplication>

namespace {
QPointer<QWidget> g_hauptfenster;
RQZFensterWerte g_werte;
bool g_rk_export = false;
bool g_aktivierung = false;
}  // namespace

void EU_SetHauptfenster(QWidget* form) { g_hauptfenster = form; }

QWidget* EU_Hauptfenster() {
  if (g_hauptfenster) return g_hauptfenster;
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) return QApplication::activeWindow();
  return nullptr;
}

const RQZFensterWerte& QZCtrl_FensterWerte() { return g_werte; }
void QZCtrl_SetFensterWerte(const RQZFensterWerte& werte) { g_werte = werte; }

bool QZCtrl_TextRKAutoExport() { return g_rk_export; }
void QZCtrl_SetTextRKAutoExport(bool an) { g_rk_export = an; }

bool QZCtrl_FensterAktivierung() { return g_aktivierung; }
void QZCtrl_SetFensterAktivierung(bool laeuft) { g_aktivierung = laeuft; }
