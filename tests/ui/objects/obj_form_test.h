#pragma once
// A form with a real object controller and its window "F1", as the object
// tests build them: the standard style, a home of its own, and the requests
// the controller's OnChange queue would send recorded.
#include "objects/fenster.h"
#include "objects/obj_ctrl.h"
#include "objects/obj_typen.h"
#include "runtime/main_callbacks.h"
#include "services/work_dirs.h"
#include "toolkit/ctrl_base.h"
#include "toolkit/styles.h"
#include "wait_until.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

class ObjFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    QZMain_Callbacks::SetBeenden([] { return false; });
    QZWorkDirs::SetHome(home_.path());
    QZStyle_Freigeben();
    QZStyle_Laden(QStringLiteral("STANDARD"));
    form_ = std::make_unique<QWidget>();
    // 1100 wide: (1100 - 20) / 350 rounds to 3, 3 x 350 + 10 <= 1080, so
    // three objects per row of width 350.
    form_->resize(1100, 800);
    RQZObjCtrl_Rueckrufe rr;
    rr.ClientGroesse = [this] { return form_->size(); };
    rr.OCSenden = [this](const QString& n) {
      std::lock_guard l(mu_);
      gesendet_.push_back(n);
      return true;
    };
    ctrl_ = std::make_unique<CQZObjCtrl>(form_.get(), rr);
    form_->show();
    ASSERT_EQ(ctrl_->TCPFunctions("FENSTER_ERSTELLEN", {"F1", "Test", ""}), "OK");
  }
  void TearDown() override {
    ctrl_.reset();
    form_.reset();
    QZCtrl_Flush();
    QZStyle_Freigeben();
    QZMain_Callbacks::SetBeenden({});
  }

  QZ_Fenster* Fenster(const QString& name = QStringLiteral("F1")) {
    const int i = ctrl_->Fenster_Index(name);
    return i < 0 ? nullptr : ctrl_->Window_Liste()[i];
  }
  // Creates one object; returns the logged failure text (empty: none).
  QString Def(const QStringList& def, const QString& fenster = QStringLiteral("F1")) {
    QString fehler;
    EXPECT_EQ(QZ_ObjektErstellen(Fenster(fenster), def, &fehler), "OK");
    return fehler;
  }
  void Anzeigen(const QString& name = QStringLiteral("F1")) {
    ASSERT_EQ(ctrl_->TCPFunctions("FENSTER_ANZEIGEN", {name}), "OK");
    QZCtrl_Flush();
  }
  template <typename T = QWidget>
  T* Obj(const QString& voll) {
    return qobject_cast<T*>(ctrl_->GetObjektByName(voll, Fenster()));
  }
  std::vector<QString> Gesendet() {
    std::lock_guard l(mu_);
    return gesendet_;
  }
  // Waits for n requests and returns them.
  std::vector<QString> WarteAuf(size_t n) {
    EXPECT_TRUE(WaitUntil([&] { return Gesendet().size() >= n; }, 5000)) << "waiting for " << n;
    return Gesendet();
  }

  static void Klick(QWidget* w) {
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    const QPointF g = w->mapToGlobal(p);
    QMouseEvent druck(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &druck);
    QMouseEvent los(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &los);
  }
  static void Taste(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = {}) {
    QKeyEvent druck(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &druck);
    QKeyEvent los(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &los);
  }

  QTemporaryDir home_;
  std::unique_ptr<QWidget> form_;
  std::unique_ptr<CQZObjCtrl> ctrl_;
  std::mutex mu_;
  std::vector<QString> gesendet_;
};
