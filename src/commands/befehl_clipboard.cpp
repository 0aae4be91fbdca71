/*
 * Serves the server's clipboard command on the desktop text clipboard. READ fetches the text,
 * converts it to Windows-1252 bytes and Base64-encodes them. WRITE decodes Base64 back to text and
 * stores it. Each clipboard service call reports "OK" or an error text, which is passed on behind
 * the error item.
 */
#include "commands/befehl_clipboard.h"

#include "comm/base64.h"
#include "comm/compression.h"
#include "commands/lokale_hilfen.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "services/clipboard.h"

#include <chrono>
#include <thread>

using namespace qzbefehl;

namespace {
const QString kRoutine = QStringLiteral("CTCP_vindra_Client.Befehl_ClipBoard");
}

QString Befehl_ClipBoard(const RQZLokaleZiele&, IQZSendeVorgang*, const QStringList& CB_Data) {
  QZJumpMark mark(kRoutine);
  const QString& name = Arg(CB_Data, 0);
  if (name == QLatin1String("READ")) {
    QString text;
    const QString status = QZClipBoard_Read(text);
    if (status != QLatin1String("OK")) return FehlerItem() + status;
    if (text.isEmpty()) return QStringLiteral("<leer>");
    // Characters outside Windows-1252 are only counted here so they can be logged; the encoding
    // below still sends them, as '?'.
    if (const qsizetype n = QZText_NichtWindows1252(text); n > 0)
      QZDebug_Immer(QStringLiteral("TCP"), kRoutine,
                    QString::number(n) + " Zeichen der Zwischenablage sind nicht übertragbar und werden als '?' gesendet");
    return QZBase64_EncodeBytes(QZText_Windows1252(text));
  }
  if (name == QLatin1String("WRITE")) {
    const QString& b64 = Arg(CB_Data, 1);
    // An empty item skips decoding altogether and writes an empty text.
    const QString text = b64.isEmpty() ? QString() : QZText_AusWindows1252(QZBase64_DecodeBytes(b64));
    const QString status = QZClipBoard_Write(text);
    if (status != QLatin1String("OK")) return FehlerItem() + status;
    // The desktop takes the new content over asynchronously.
    if (!QZMain_Beenden()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return status;
  }
  // The unknown-action text is returned without the error item in front.
  return "ClipBoard-Funktion " + InApostrophen(name) + " unbekannt.";
}
