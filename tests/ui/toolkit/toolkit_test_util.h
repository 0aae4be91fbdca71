#pragma once
// Shared set-up of the toolkit's widget tests: the built-in style sheet, a
// home without Resources folder, and a shown, active window.
#include "services/work_dirs.h"
#include "toolkit/ctrl_base.h"
#include "toolkit/styles.h"
#include "toolkit/ui_context.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QWidget>

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QZWorkDirs::SetHome(QString());
    QZStyle_Freigeben();
    QZStyle_Laden(QStringLiteral("STANDARD"));
    QZCtrl_SetFensterWerte(RQZFensterWerte());
  }
  void TearDown() override {
    QZCtrl_Flush();
    QZStyle_Freigeben();
  }
  // Shows a top-level widget, makes it active and settles pending layouts.
  static void Zeigen(QWidget* w) {
    // Away from the pointer, so that showing the window does not hover it.
    QCursor::setPos(QPoint(0, 0));
    w->move(100, 100);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return w->isActiveWindow(); }, 3000));
    QZCtrl_Flush();
  }
  // The widget as rendered now, in device pixels at ratio 1.
  static QImage Bild(QWidget* w) {
    QZCtrl_Flush();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
};
