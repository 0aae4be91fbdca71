/*
 * Builds the report text for a failed system call. A header holds the code and the call's name,
 * and after it comes the system's message for the code or, when there is none, a second line
 * saying so.
 */
#include "base/os_error.h"

#include "base/texts.h"

#include <cerrno>
#include <cstring>

namespace {

// strerror_r comes in two forms: GNU returns the text, XSI an error number.
[[maybe_unused]] const char* StrErrorText(const char* text, const char*) { return text; }
// Overload resolution on strerror_r's return type picks this form or the one above. The XSI form
// fills the buffer and returns 0 on success; otherwise there is no text.
[[maybe_unused]] const char* StrErrorText(int rc, const char* puffer) {
  return rc == 0 ? puffer : nullptr;
}

QString ApiName(const QString& api) {
  if (api == u"System.SysUtils.DeleteFile") return QStringLiteral("DeleteFile@kernel32.dll");
  if (api == u"System.SysUtils.CreateDir") return QStringLiteral("CreateDirectory@kernel32.dll");
  return api;
}

}  // namespace

QString OS_Fehlertext(const QString& api, int code) {
  char puffer[512] = {};
  const char* text = StrErrorText(strerror_r(code, puffer, sizeof puffer), puffer);
  const QString kopf = "Technischer OS-Fehlercode = " + QString::number(code) + " (" +
                       ApiName(api) + "):" + QChar(kZeilenMarke);
  if (text == nullptr || *text == '\0')
    return kopf + QChar(kZeilenMarke) + " Exc:" + "Kein Systemtext für Fehlercode " +
           QString::number(code);
  return kopf + QString::fromLocal8Bit(text);
}

QString OS_Fehlertext(const QString& api) {
  // errno is copied at once, before any other call can change it.
  const int code = errno;
  return OS_Fehlertext(api, code);
}
