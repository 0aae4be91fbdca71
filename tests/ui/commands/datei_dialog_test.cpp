// The file dialogs as the person meets them: the file controller asks from a
// task, a real QFileDialog opens over the main form, the test picks like a
// person would, and the pick comes back and is allowed.
#include "objects/datei_dialog.h"

#include "base/texts.h"
#include "runtime/main_callbacks.h"
#include "runtime/task.h"
#include "services/file_ctrl.h"
#include "services/path_guard.h"
#include "services/work_dirs.h"
#include "wait_until.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// Each test gets a fresh temporary directory, a file controller rooted at "home", and two empty
// PDFs under "pick" for the open dialog to accept; the dialog hook is registered here and removed
// in TearDown.
class DateiDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    // The end-program callback reads beenden_, so a test can switch it on while a dialog is open.
    QZMain_Callbacks::SetBeenden([this] { return beenden_.load(); });
    QZWorkDirs::SetProgramDir(tmp_.filePath("prog"));
    QDir().mkpath(tmp_.filePath("prog"));
    ctrl_ = std::make_unique<CFileCtrl>(CFileCtrl_Optionen{{tmp_.filePath("home")}});
    // No dialog may be asked of a controller that is not ready; the assertion stops the test
    // there.
    ASSERT_TRUE(ctrl_->Bereit());
    QDir().mkpath(tmp_.filePath("pick"));
    for (const char* n : {"a.pdf", "b.pdf"}) {
      QFile f(tmp_.filePath(QString("pick/") + n));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Clears the chosen-file list so QZPfad_IstGewaehlteDatei sees only this test's picks.
    QZPfad_GewaehlteDateienLeeren();
    QZDateiDialog_Registrieren();
  }
  void TearDown() override {
    // The hook goes before the controller is destroyed and the callbacks are cleared, the reverse
    // of SetUp.
    QZDateiDialog_Abmelden();
    ctrl_.reset();
    QZMain_Callbacks::Clear();
  }

  // Datei_Auswahl in a task, as a server command runs it.
  void Starten(CFileCtrl_ChooseFileType typ, const QString& ext) {
    // Datei_Auswahl runs on a task while the test thread keeps the event loop turning in
    // WaitUntil, so the dialog can open; the answer is stored under m_ before fertig_ is set.
    QZTask_NeuerTask(task_, "test|Datei_Auswahl", [this, typ, ext] {
      const QString a = ctrl_->Datei_Auswahl(typ, "Titel", ext);
      std::lock_guard g(m_);
      antwort_ = a;
      fertig_ = true;
    });
  }
  // Polls the top-level widgets for a visible QFileDialog; gives nullptr after WaitUntil's default
  // limit, which each test asserts against.
  QFileDialog* Dialog() {
    QFileDialog* gefunden = nullptr;
    WaitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) gefunden = d;
      return gefunden != nullptr;
    });
    return gefunden;
  }
  QString Antwort() {
    // Reads antwort_ under the mutex the task wrote it under, once fertig_ shows it is there.
    EXPECT_TRUE(WaitUntil([&] { return fertig_.load(); }));
    std::lock_guard g(m_);
    return antwort_;
  }

  QTemporaryDir tmp_;
  std::unique_ptr<CFileCtrl> ctrl_;
  IQZTask task_;
  std::mutex m_;
  QString antwort_;
  std::atomic<bool> fertig_{false};
  std::atomic<bool> beenden_{false};
};

TEST_F(DateiDialog, PickedFilesComeBackAndMayBeRead) {
  Starten(fcft_Read, "MULTI;.PDF;");
  QFileDialog* d = Dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), "Titel");
  EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
  d->setDirectory(tmp_.filePath("pick"));
  d->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.pdf\" \"b.pdf\"");
  static_cast<QDialog*>(d)->accept();  // as the dialog's own button does
  // Each chosen path is followed by kZeilenMarke, the last one too.
  const QChar lf(kZeilenMarke);
  EXPECT_EQ(Antwort(), tmp_.filePath("pick/a.pdf") + lf + tmp_.filePath("pick/b.pdf") + lf);
  EXPECT_TRUE(QZPfad_IstGewaehlteDatei(tmp_.filePath("pick/b.pdf")));
}

TEST_F(DateiDialog, SaveDialogSuggestsTheNameAndCancelIsAbbruch) {
  Starten(fcft_write, "Bericht.pdf");
  QFileDialog* d = Dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
  // The suggested "Bericht.pdf" gives the default suffix and the single filter for its extension.
  EXPECT_EQ(d->defaultSuffix(), "pdf");
  EXPECT_EQ(d->nameFilters(), QStringList{"Dateityp vorgegeben (.pdf) (*.pdf)"});
  EXPECT_EQ(d->findChild<QLineEdit*>("fileNameEdit")->text(), "Bericht.pdf");
  d->setDirectory(tmp_.filePath("pick"));
  d->findChild<QLineEdit*>("fileNameEdit")->setText("neu");  // the default extension follows
  static_cast<QDialog*>(d)->accept();  // as the dialog's own button does
  EXPECT_EQ(Antwort(), tmp_.filePath("pick/neu.pdf"));

  // Without this reset Antwort would return at once with the first dialog's result.
  fertig_ = false;
  Starten(fcft_Read, "");
  d = Dialog();
  ASSERT_NE(d, nullptr);
  d->reject();
  EXPECT_EQ(Antwort(), "!ABBRUCH!");
}

TEST_F(DateiDialog, ProgramEndClosesTheDialog) {
  Starten(fcft_Read, "");
  // QPointer turns null if the dialog is deleted as it closes, so the final check stays valid.
  QPointer<QFileDialog> d = Dialog();
  ASSERT_NE(d, nullptr);
  // From now on the Beenden callback answers true; the open dialog must close and the call answer
  // "!ABBRUCH!".
  beenden_ = true;
  EXPECT_EQ(Antwort(), "!ABBRUCH!");
  EXPECT_TRUE(WaitUntil([&] { return !d || !d->isVisible(); }));
}

}  // namespace
