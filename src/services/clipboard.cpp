/*
 * Reads and writes the system clipboard's text by running the access on the main thread through
 * QZTask_SyncToMain. On the way in the euro sign is swapped for kEuroTransfer, and on the way out
 * it is swapped back. Both calls return early in the push service and answer either "OK" or
 * kNichtUnterstuetzt. CapsLockAktiv reads the brightness of the LED entries under /sys/class/leds
 * whose names end in "::capslock".
 */
#include "services/clipboard.h"

#include "base/texts.h"
#include "runtime/app_state.h"
#include "runtime/task.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

namespace {

const QString kNichtUnterstuetzt = QStringLiteral("ClipBoard wird nicht unterstützt");
constexpr char16_t kEuro = 0x20AC;

// Only a GUI application has a clipboard; call on the main thread.
QClipboard* SystemClipboard() {
  // A console or service process has no QGuiApplication and so no clipboard; nullptr makes both
  // callers keep the failure answer.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::clipboard();
}

}  // namespace

QString QZClipBoard_Read(QString& text) {
  QString status = kNichtUnterstuetzt;
  text.clear();
  if (IsPushService.load()) return status;
  // status turns "OK" only inside the lambda, so a run without a clipboard keeps
  // kNichtUnterstuetzt.
  QZTask_SyncToMain(QStringLiteral("QZClipBoard_Read|Sync"), [&] {
    if (QClipboard* cb = SystemClipboard()) {
      status = QStringLiteral("OK");
      text = cb->text();  // empty when the contents are no text
    }
  });
  // The swap runs after the main-thread step, so a "€" (0x20AC) on the clipboard reaches the
  // caller as kEuroTransfer.
  text.replace(QChar(kEuro), QChar(kEuroTransfer));
  return status;
}

QString QZClipBoard_Write(const QString& text) {
  QString status = kNichtUnterstuetzt;
  if (IsPushService.load()) return status;
  QString anzeige = text;
  anzeige.replace(QChar(kEuroTransfer), QChar(kEuro));
  QZTask_SyncToMain(QStringLiteral("QZClipBoard_Write|Sync"), [&] {
    if (QClipboard* cb = SystemClipboard()) {
      cb->setText(anzeige);
      status = QStringLiteral("OK");
    }
  });
  return status;
}

bool CapsLockAktiv() {
  const QDir leds(QStringLiteral("/sys/class/leds"));
  const QStringList namen = leds.entryList({QStringLiteral("*::capslock")},
                                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
  for (const QString& name : namen) {
    QFile helligkeit(leds.filePath(name + QStringLiteral("/brightness")));
    if (!helligkeit.open(QIODevice::ReadOnly)) continue;
    // Any LED with brightness above zero counts; entries that cannot be opened are skipped, and
    // finding none gives false.
    if (helligkeit.readAll().trimmed().toInt() > 0) return true;
  }
  return false;
}
