// The server's byte stream: cut into messages at the message end (in reads
// of varying size) and handed to the dispatcher with stub handlers in every
// slot. Nothing may crash; every function call gets an answer in one of the
// known forms.
#include "comm/dispatcher.h"
#include "comm/tcp_nachricht.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

// Aborting makes the fuzzer report the input that broke a rule.
void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

// A send operation whose type the input chooses; it has no stream to reset.
struct Vorgang : IQZSendeVorgang {
  CTCP_vindra_Send_Typ typ = CTCP_vindra_Send_Typ::tstOCDaten;
  CTCP_vindra_Send_Typ SendeTyp() const override { return typ; }
  void stream_reset() override {}
};

CQZDispatcher& Dispatcher() {
  static CQZDispatcher* d = [] {
    auto* x = new CQZDispatcher;
    x->SetEndeWartezeit(0);
    int i = 0;
    // Handlers that answer, answer nothing, fail, or raise.
    auto stub = [&i]() -> PQZFunkHandler {
      switch (i++ % 4) {
        case 0:
          return [](const QStringList& a, IQZSendeVorgang*) { return a.join(QLatin1Char('|')); };
        case 1:
          return [](const QStringList&, IQZSendeVorgang*) { return QString(); };
        case 2:
          return [](const QStringList&, IQZSendeVorgang*) { return QStringLiteral("!FEHLER!"); };
        default:
          return [](const QStringList& a, IQZSendeVorgang*) -> QString {
            // Throws when the first item has an odd length: "abc" throws, while "ab" gives OK.
            if (a.value(0).size() % 2) throw std::runtime_error("stub");
            return QStringLiteral("OK");
          };
      }
    };
    for (const char* n : {"AUSWAHL", "EINGABE", "MELDUNG", "GET_SETTINGS", "SET_SETTINGS", "CLIPBOARD",
                          "PRUEF_RESOURCES", "ORDNER_PRUEFEN", "ORDNER_LOESCHEN", "ORDNER_INHALT",
                          "FILE_CHECK", "FILE_DOWNLOAD", "FILE_CHOOSE", "FILE_OPEN", "FILE_UPLOAD",
                          "FILE_DELETE", "FILE_COPY", "DEBUG", "TESTFUNC", "LOCATION", "NOTIFICATION",
                          "HAUPTMENUE"})  // FINGERAUTH stays unregistered
      x->Registriere(n, stub());
    // The count goes on after the 22 names: FENSTER_ gets kind 2 (!FEHLER!), OBJEKT_ kind 3
    // (throwing) and BT_ kind 0 (echo).
    for (const char* p : {"FENSTER_", "OBJEKT_", "BT_"}) x->RegistrierePrefix(p, stub());
    return x;
  }();
  return *d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte sets the read size to 1 to 64; 0x41 gives 65 % 64 + 1 = 2.
  const size_t schritt = 1 + data[0] % 64;
  Vorgang vorgang;
  // The second byte picks one of send types 0 to 8.
  vorgang.typ = static_cast<CTCP_vindra_Send_Typ>(data[1] % 9);
  data += 2;
  size -= 2;

  CQZTcpEmpfang empfang(1 << 20);
  QString nachricht;
  for (size_t pos = 0; pos < size; pos += schritt) {
    const size_t n = std::min(schritt, size - pos);
    // When a chunk is refused, the input ends there.
    if (!empfang.Anhaengen(reinterpret_cast<const char*>(data + pos), qsizetype(n))) return 0;
    // Every complete message is taken after each chunk, so a message split across reads is put
    // back together first.
    while (empfang.Naechste(nachricht)) {
      Pruefe(!nachricht.contains(QChar(kTcpEnde)));
      const RQZTcpProzess r = Dispatcher().tcp_process(nachricht, &vorgang);
      // Results that are not function calls must never ask for an answer.
      if (r.art != RQZTcpProzess::Art::Funktion) {
        Pruefe(!r.AntwortSenden());
        continue;
      }
      Pruefe(r.Funktion.isEmpty() || !r.Funktion_Antwort.isEmpty());
      // The reply is built only to run the formatting; its text is discarded.
      if (r.AntwortSenden()) (void)QZTcp_FunkAntwort(r.Funktion, r.Funktion_Antwort);
    }
  }
  return 0;
}
