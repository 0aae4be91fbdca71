#pragma once
// Device authentication: the server may let the device confirm the user
// instead of a password ("FINGERAUTH" with "FunctionCheck" / "DoAuth").
// The operating system's side is a back end (platform/sys, not available on
// the desktop) that can be replaced.
#include <QString>
#include <QStringList>

#include <functional>

struct RQZDevAuthBackend {
  std::function<QString()> verfuegbar;                         // "OK" or a failure text
  std::function<QString(const QString& grund)> authentifiziere;  // "OK", "CANCELED" or a failure text
};
// Empty functions restore the platform's own.
void QZDevAuth_SetBackend(RQZDevAuthBackend backend);

// Shows a message box with one "OK" button and waits (set by the shell; the
// boxes live above this layer). None set: the message is only logged.
using PQZDevAuthMeldung = std::function<void(const QString& titel, const QString& text)>;
void QZDevAuth_SetMeldung(PQZDevAuthMeldung meldung);

// "OK" or a failure text.
QString QZDevAuth_Verfuegbar();
// "OK" or "USE_PASSWORD" (the user was told why unless they cancelled).
// Not on the main thread: raises EQZFehler there.
QString QZDevAuth_Authentifiziere(const QString& grund);

// Answer to "FINGERAUTH": item 0 the sub-function; "DoAuth" takes the reason
// (item 1) and the server's challenge (item 2) and answers the challenge's
// digest on success. A missing item raises EQZFehler.
QString QZDevAuth_Befehl(const QString& name, const QStringList& items);
// The digest answered for a challenge: SHA-256 over the challenge framed by
// the two built-in texts, 64 upper-case hexadecimal digits.
QString QZDevAuth_Digest(const QString& challenge);
