/*
 * Checks the clipboard service. Writing turns the server's euro character into the shown euro sign
 * and reading turns it back. A picture on the clipboard reads as empty text with status OK. Calls
 * from another thread finish while the main thread pumps events. In push-service mode both calls
 * return the not-supported text, empty the read buffer and leave the clipboard untouched.
 */
#include "base/texts.h"
#include "runtime/app_state.h"
#include "services/clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const QString kNicht = QStringLiteral("ClipBoard wird nicht unterstützt");
// The server's euro character; 0x20AC is the Unicode euro sign as shown to the person.
const QString kEuroServer = QString(QChar(kEuroTransfer));
const QString kEuroAnzeige = QString(QChar(0x20AC));

TEST(ClipBoard, EuroSignRoundTrip) {
  EXPECT_EQ(QZClipBoard_Write("Preis 5" + kEuroServer + "\r\nZeile 2"), "OK");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Preis 5" + kEuroAnzeige + "\r\nZeile 2");

  QGuiApplication::clipboard()->setText(kEuroAnzeige + "1,50");
  QString text = "alt";
  EXPECT_EQ(QZClipBoard_Read(text), "OK");
  EXPECT_EQ(text, kEuroServer + "1,50");
}

TEST(ClipBoard, PictureGivesNoText) {
  QImage bild(4, 4, QImage::Format_ARGB32);
  bild.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(bild);
  QString text = "alt";
  EXPECT_EQ(QZClipBoard_Read(text), "OK");
  EXPECT_EQ(text, "");
}

TEST(ClipBoard, FromAnotherThreadThroughTheMainThread) {
  std::atomic<bool> fertig{false};
  QString status_schreiben, status_lesen, gelesen;
  std::thread t([&] {
    status_schreiben = QZClipBoard_Write("aus dem Task " + kEuroServer);
    status_lesen = QZClipBoard_Read(gelesen);
    fertig = true;
  });
  const QDeadlineTimer grenze(30000);  // guards against a hang only
  while (!fertig && !grenze.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  t.join();
  EXPECT_EQ(status_schreiben, "OK");
  EXPECT_EQ(status_lesen, "OK");
  EXPECT_EQ(gelesen, "aus dem Task " + kEuroServer);
}

TEST(ClipBoard, NotSupportedInPushService) {
  QGuiApplication::clipboard()->setText("bleibt");
  // The flag is set only around the two calls and cleared before the checks.
  IsPushService = true;
  QString text = "alt";
  const QString lesen = QZClipBoard_Read(text);
  const QString schreiben = QZClipBoard_Write("neu");
  IsPushService = false;
  EXPECT_EQ(lesen, kNicht);
  EXPECT_EQ(text, "");
  EXPECT_EQ(schreiben, kNicht);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "bleibt");
}

}  // namespace
