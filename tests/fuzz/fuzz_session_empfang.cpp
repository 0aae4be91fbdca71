// The session client's receiving side: any byte stream, fed in reads of
// varying size, comes out as exactly the messages between its message ends;
// a download block decoded straight from the bytes must be what the general
// way (list rule, strict Base64) gives, so the quick path never accepts what
// the general one refuses.
#include "base/text_utils.h"
#include "comm/base64.h"
#include "comm/tcp_vindra_empfang.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

void Vergleichen(const QByteArray& m) {
  QByteArray schnell;
  if (!QZTcp_FilesendDaten(m, schnell)) return;
  const QStringList items = ListeAufteilen(QString::fromLatin1(m));
  Pruefe(items.value(0) == QLatin1String("FILESEND_DATEN"));
  QByteArray allgemein;
  try {
    allgemein = QZBase64_DecodeBytes(items.value(1));
  } catch (...) {
    Pruefe(false);
  }
  Pruefe(allgemein == schnell);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t schritt = 1 + data[0] % 64;
  const QByteArray strom(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  // Each message on its own is also tried as a download block.
  Vergleichen(strom);
  QByteArray mit_kopf = QByteArrayLiteral("FILESEND_DATEN\x02") + strom + '\x02';
  Vergleichen(mit_kopf);

  CTCP_vindra_Empfang e;
  QByteArray zusammen;
  QByteArray m;
  for (qsizetype p = 0; p < strom.size(); p += static_cast<qsizetype>(schritt)) {
    Pruefe(e.Anhaengen(strom.mid(p, static_cast<qsizetype>(schritt))));
    while (e.Naechste(m)) {
      Pruefe(!m.contains('\x01'));
      zusammen += m + '\x01';
      Vergleichen(m);
    }
  }
  const qsizetype letztes = strom.lastIndexOf('\x01');
  Pruefe(zusammen == strom.left(letztes + 1));
  Pruefe(e.Offen() == strom.size() - letztes - 1);
  return 0;
}
