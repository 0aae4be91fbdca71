#include "shell/application.h"

#include "diag/debug.h"
#include "runtime/main_handover.h"
#include "shell/main_form.h"

#include <QDebug>
#include <QIcon>

#include <cstdlib>
#include <exception>

namespace {

// An exception that nothing caught (e.g. one leaving a thread): report it and
// end at once; there is no safe way to continue.
[[noreturn]] void terminateHandler() {
  QString text = QStringLiteral("Unbehandelter Ausnahmefehler");
  if (std::current_exception()) {
    const QZExceptionInfo info = QZException_Aktuell();
    text = info.klasse + ": " + info.meldung;
  }
  qCritical().noquote() << text << "\n\nSehr kritischer Fehler!";
  std::_Exit(99);
}

}  // namespace

CQZApplication::CQZApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CQZApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const EQZAbort&) {
    return false;  // a silent abort ends the handler and nothing else
  } catch (...) {
    const QZExceptionInfo info = QZException_Aktuell();
    if (TMain* main = TMain::Instance())
      main->AppException(info);
    else
      qCritical().noquote() << info.klasse << info.meldung;
    return false;
  }
}

int VindraMain(int argc, char** argv) {
  std::set_terminate(terminateHandler);
  CQZApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vindra"));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/logo.png")));
  app.setQuitOnLastWindowClosed(true);

  int rc = 0;
  {
    TMain main_form(QCoreApplication::arguments().mid(1));
    main_form.show();
    rc = app.exec();
  }
  // The main form has waited for its tasks; what still arrives for the main
  // thread has nobody left to run it.
  QZMainHandOver::Shutdown();
  return rc;
}
