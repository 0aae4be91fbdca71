// GoogleTest entry with a Qt application object on the main thread, so that
// tests can drive the real event loop.
#include <gtest/gtest.h>

#ifdef VINDRA_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApp app(argc, argv);
  return RUN_ALL_TESTS();
}
