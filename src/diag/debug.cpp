#include "diag/debug.h"

#include "base/texts.h"
#include "diag/sprache.h"

#include <QDebug>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace {

struct Hooks {
  std::mutex lock;
  QZDiag_EndingTest ending;
  QZDiag_SessionEnd session_end;
  QZDiag_TestUmgebung test_umgebung;
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

bool programEnding() {
  QZDiag_EndingTest test;
  {
    std::lock_guard g(hooks().lock);
    test = hooks().ending;
  }
  return test ? test() : true;  // no main form registered yet counts as ending
}

QString demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                            std::free);
  return QString::fromLatin1(status == 0 && d ? d.get() : name);
}

}  // namespace

void QZDebug_Log(const QString&, const QString&, const QString&, bool) {}
void QZJump_Enter(const QString&, bool) {}
void QZJump_Leave(const QString&, bool) {}
void QZJump_Info(const QString&) {}

QZJumpMark::QZJumpMark(QString name, bool ohne_historie)
    : name_(std::move(name)), ohne_historie_(ohne_historie) {
  QZJump_Enter(name_, ohne_historie_);
}
QZJumpMark::~QZJumpMark() { QZJump_Leave(name_, ohne_historie_); }

QZExceptionInfo QZException_Aktuell() {
  try {
    throw;
  } catch (const std::exception& e) {
    return {demangle(typeid(e).name()), QString::fromUtf8(e.what())};
  } catch (...) {
    const std::type_info* t = abi::__cxa_current_exception_type();
    return {t ? demangle(t->name()) : QStringLiteral("unknown"), QStringLiteral("Unbekannte Ausnahme")};
  }
}

void QZLogException(const QString& kategorie, const QString& routine, const QZExceptionInfo& e,
                    bool show) {
  if (programEnding()) return;
  QZJumpMark mark(QStringLiteral("QZLogException"));
  QZDebug_Log(QStringLiteral("EXCEPTION"), routine, kategorie + " | " + e.klasse + " | " + e.meldung,
              true);
  if (show) {
    QZFehlerbehandlung(routine, QString(),
                       "Exception (Class: " + e.klasse + "): " + e.meldung + QChar(kZeilenMarke));
  }
}

void QZFehlerbehandlung(const QString& routine, const QString& titel_in, const QString& text_in) {
  if (programEnding()) return;
  QZJumpMark mark(QStringLiteral("QZFehlerbehandlung"));
  QZJump_Info("fehler_text=" + text_in);

  QString titel = titel_in;
  if (titel.isEmpty()) titel = QStringLiteral("Systemfehler");
  if (routine == QLatin1String("TMain.AppException")) titel = QStringLiteral("Unerwarteter Systemfehler");
  if (routine == QLatin1String("*QT*TMain.Main_Activate|DelayedStart"))
    titel = QStringLiteral("Fehler bei der App-Initialisierung");

  const QString technisch = text_in;
  QString text = text_in;
  text.replace(QChar(kZeilenMarke), QStringLiteral("\r\n"));
  // Crash-report files come with the debug controller; until then the report
  // goes to standard error so that it is not lost.
  qWarning().noquote() << "appcrash" << routine << "-" << titel << ":" << text;

  QZDiag_SessionEnd end;
  QZDiag_TestUmgebung test_umgebung;
  {
    std::lock_guard g(hooks().lock);
    end = hooks().session_end;
    test_umgebung = hooks().test_umgebung;
  }
  if (!end) return;
  titel += " (@" + routine + ")";
  if (!test_umgebung || test_umgebung().isEmpty()) {
    titel = QZSprache_Text(QStringLiteral("ERROR_SYSTEM"));
    text = QZSprache_Text(QStringLiteral("ERROR_MSG")) + QChar(kZeilenMarke);
  }
  const bool critical = routine == QLatin1String("*QT*TMain.Main_Activate|DelayedStart") ||
                        routine == QLatin1String("CFileCtrl.Create") ||
                        routine == QLatin1String("TMain.AppException");
  if (critical) {
    text += QChar(kZeilenMarke) +
            QZSprache_Text(QStringLiteral("ERROR_MSG_CRIT"), {routine, technisch});
  }
  end(titel, text, critical);
}

void QZDiag_SetEndingTest(QZDiag_EndingTest test) {
  std::lock_guard g(hooks().lock);
  hooks().ending = std::move(test);
}
void QZDiag_SetSessionEnd(QZDiag_SessionEnd end) {
  std::lock_guard g(hooks().lock);
  hooks().session_end = std::move(end);
}
void QZDiag_SetTestUmgebung(QZDiag_TestUmgebung getter) {
  std::lock_guard g(hooks().lock);
  hooks().test_umgebung = std::move(getter);
}
