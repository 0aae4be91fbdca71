/*
 * Lets a worker task show a file dialog on the main thread and wait for the result.
 * QZDateiDialog_Zeigen queues Oeffnen to the main thread and then blocks on a shared RWarten.
 * Oeffnen builds a window-modal QFileDialog whose finished and destroyed signals both report into
 * RWarten::Setzen. The wait wakes every 100 ms so that a program shutdown can cancel it.
 * Registrieren hands the function and a message box to the file controller.
 */
#include "objects/datei_dialog.h"

#include "diag/debug.h"
#include "objects/qz_box.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "toolkit/ui_context.h"

#include <QFileDialog>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

const QString kRoutine = QStringLiteral("QZDateiDialog_Zeigen");

// Shared by the waiting task and the main thread through a shared_ptr, so it stays alive for late
// dialog signals after the task has returned.
struct RWarten {
  std::mutex m;
  std::condition_variable cv;
  bool fertig = false;
  QStringList dateien;
  QPointer<QFileDialog> dialog;  // main thread only

  void Setzen(const QStringList& d) {
    std::lock_guard g(m);
    // The first answer wins. Finished is followed by destroyed (WA_DeleteOnClose), and the
    // shutdown path also calls Setzen, so every later call is ignored.
    if (fertig) return;
    dateien = d;
    fertig = true;
    cv.notify_all();
  }
};

void Oeffnen(const RQZDateiDialog& d, const std::shared_ptr<RWarten>& w) {
  auto* dlg = new QFileDialog(EU_Hauptfenster(), d.titel, d.ordner);
  dlg->setObjectName(QStringLiteral("QZDateiDialog"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowModality(Qt::WindowModal);
  if (!d.filter.isEmpty()) dlg->setNameFilters(d.filter);
  if (d.art == QZDateiDialogArt::Speichern) {
    // Asks before overwriting (Qt's default); the folder must exist.
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    if (!d.endung.isEmpty()) dlg->setDefaultSuffix(d.endung);
    if (!d.dateiname.isEmpty()) dlg->selectFile(d.dateiname + (d.endung.isEmpty() ? QString() : "." + d.endung));
  } else {
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    dlg->setFileMode(d.mehrere ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  w->dialog = dlg;
  QObject::connect(dlg, &QFileDialog::finished, dlg, [w, dlg](int ergebnis) {
    w->Setzen(ergebnis == QDialog::Accepted ? dlg->selectedFiles() : QStringList());
  });
  // Closed without an answer (the form goes): counts as cancelled.
  QObject::connect(dlg, &QObject::destroyed, [w] { w->Setzen({}); });
  dlg->open();
}

}  // namespace

QStringList QZDateiDialog_Zeigen(const RQZDateiDialog& d) {
  QZJumpMark mark(kRoutine);
  if (IstMainThread()) {
    QZDebug_Immer(QStringLiteral("DATEI"), kRoutine, QStringLiteral("Dateidialog auf dem Hauptthread abgelehnt"));
    return {};
  }
  auto w = std::make_shared<RWarten>();
  QZTask_QueueToMain(kRoutine + "|Oeffnen", [d, w] { Oeffnen(d, w); });
  std::unique_lock g(w->m);
  // Waits in 100 ms slices so that QZMain_Beenden is checked even when no answer comes.
  while (!w->fertig) {
    if (QZMain_Beenden()) {
      // The lock is released before queuing, so the main thread is never blocked on it.
      g.unlock();
      QZTask_QueueToMain(kRoutine + "|Schliessen", [w] {
        if (w->dialog) w->dialog->reject();
      });
      // Ends the wait at once and makes the later finished and destroyed reports no-ops.
      w->Setzen({});
      return {};
    }
    w->cv.wait_for(g, std::chrono::milliseconds(100));
  }
  return w->dateien;
}

void QZDateiDialog_Registrieren() {
  QZDateiDialog_Setzen(&QZDateiDialog_Zeigen, [](const QString& titel, const QString& text) {
    QZBox_Meldung(titel, text, QStringLiteral("OK"), 1, QString());
  });
}

void QZDateiDialog_Abmelden() { QZDateiDialog_Setzen({}, {}); }
