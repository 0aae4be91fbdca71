// "CLIPBOARD" against the desktop clipboard: the server's 8-bit text is
// Windows-1252, so the code page's characters above 0x7F survive both ways,
// and a character outside it reads as "?".
#include "comm/base64.h"
#include "comm/dispatcher.h"
#include "comm/tcp_nachricht.h"
#include "commands/lokale_befehle.h"
#include "runtime/main_callbacks.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

QString Aufruf(CQZDispatcher& d, const QStringList& items) {
  const QChar F(kTcpFeld);
  return d.tcp_process("FUNK" + QString(F) + "CLIPBOARD" + F + items.join(QChar(kTcpItem)) + QChar(kTcpItem) + F)
      .Funktion_Antwort;
}

TEST(ClipboardBefehl, CodePageCharactersSurviveBothWays) {
  QZMain_Callbacks::SetBeenden([] { return false; });
  CQZDispatcher d;
  CQZLokaleBefehle befehle(RQZLokaleZiele{}, &d);
  befehle.Registrieren();

  // "Grüße 12,50 €" and "–" as the server writes them: one byte each.
  const QByteArray gruss("Gr\xFC\xDF" "e 12,50 \x80", 13);
  const QByteArray strich("\x96", 1);
  EXPECT_EQ(Aufruf(d, {"WRITE", QZBase64_EncodeBytes(gruss)}), "OK");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Grüße 12,50 €"));
  EXPECT_EQ(Aufruf(d, {"READ"}), QZBase64_EncodeBytes(gruss));
  EXPECT_EQ(Aufruf(d, {"WRITE", QZBase64_EncodeBytes(strich)}), "OK");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("–"));

  QGuiApplication::clipboard()->setText(QString::fromUtf8("– Ω €"));
  EXPECT_EQ(Aufruf(d, {"READ"}), QZBase64_EncodeBytes(QByteArray("\x96 ? \x80", 5)));

  EXPECT_EQ(Aufruf(d, {"WRITE", ""}), "OK");
  EXPECT_EQ(Aufruf(d, {"READ"}), "<leer>");
  EXPECT_EQ(Aufruf(d, {"WRITE", "kein base64"}), "!FEHLER!");
  QZMain_Callbacks::Clear();
}

}  // namespace
