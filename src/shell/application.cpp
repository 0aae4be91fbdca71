#include "shell/application.h"

#include "diag/debug.h"
#include "runtime/main_handover.h"
#include "shell/command_line.h"
#include "shell/main_form.h"

#include <QDebug>
#include <QIcon>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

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

std::atomic<int> g_exit_code{0};

// The push service idles in the background for hours and takes no typing:
// no input method plugin (it loads the keyboard's compose table, or talks to
// an input method daemon). Returns the user's value, for DienstSchlankEnde.
std::optional<QByteArray> DienstSchlank() {
  std::optional<QByteArray> alt;
  if (qEnvironmentVariableIsSet("QT_IM_MODULE")) alt = qgetenv("QT_IM_MODULE");
  qputenv("QT_IM_MODULE", "none");
  return alt;
}

// Once the platform is up: the client a click starts gets the user's value.
void DienstSchlankEnde(const std::optional<QByteArray>& alt) {
  if (alt)
    qputenv("QT_IM_MODULE", *alt);
  else
    qunsetenv("QT_IM_MODULE");
}

}  // namespace

void VindraSetExitCode(int code) { g_exit_code = code; }

void VindraFensterSymbol() { QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/logo.png"))); }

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
  const QString programm = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QStringLiteral("vindra");
  QStringList roh;
  for (int i = 1; i < argc; ++i) roh << QString::fromLocal8Bit(argv[i]);
  // Help, version and wrong options before the application object: they
  // need no display.
  const RQZKommandozeile kz = QZKommandozeile_Lesen(QZKommandozeile_OhneQtOptionen(roh));
  if (kz.art == TQZStartArt::Hilfe || kz.art == TQZStartArt::Version) {
    const QString text = kz.art == TQZStartArt::Hilfe ? QZKommandozeile_Hilfe(programm) : QZKommandozeile_Version();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (kz.art == TQZStartArt::Fehler) {
    std::fputs(QStringLiteral("%1: unknown option '%2'\n\n").arg(programm, kz.unbekannt).toLocal8Bit().constData(),
               stderr);
    std::fputs(QZKommandozeile_Hilfe(programm).toLocal8Bit().constData(), stderr);
    return 2;
  }

  const bool dienst = kz.art == TQZStartArt::PushService;
  std::optional<QByteArray> im_modul;
  if (dienst) im_modul = DienstSchlank();
  CQZApplication app(argc, argv);
  if (dienst) DienstSchlankEnde(im_modul);
  QCoreApplication::setApplicationName(QStringLiteral("vindra"));
  // The service's form shows only in debug mode: its icon comes with it
  // (the picture decoded here stays in memory, 1.2 MB).
  if (!dienst) VindraFensterSymbol();
  app.setQuitOnLastWindowClosed(true);

  int rc = 0;
  {
    TMain main_form(QCoreApplication::arguments().mid(1));
    main_form.ShowStart();
    rc = app.exec();
  }
  if (rc == 0) rc = g_exit_code;
  // The main form has waited for its tasks; what still arrives for the main
  // thread has nobody left to run it.
  QZMainHandOver::Shutdown();
  return rc;
}
