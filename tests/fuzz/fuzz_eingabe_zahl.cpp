// Number fields: a number format (first line), then keys ("\b" Backspace,
// "\x7f" Delete, "\x01" selects all). After every key the text is a
// formatted number within the format's digits and reads back the same.
#include "toolkit/eingabe_editor.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString alles = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype nl = alles.indexOf(u'\n');
  if (nl < 0) return 0;
  const bool deutsch = size > 0 && (data[0] & 1);
  CQZEingabeFormat f(deutsch ? RQZEingabeTrenner{u',', u'.'} : RQZEingabeTrenner{u'.', u','});
  f.Setzen(alles.left(nl));
  if (f.Typ() != TQZEingabeFormatType::teef_number) return 0;
  const RQZEingabe_Nummer& n = f.Nummer();
  RQZEingabeText t;
  t.text = f.ZahlFormatieren(alles.mid(nl + 1, 40));
  const QString tasten = alles.mid(nl + 1);
  for (QChar c : tasten) {
    if (c == u'\b') {
      CQZEingabeEditor::Loeschen(f, t, true);
    } else if (c == QChar(0x7f)) {
      CQZEingabeEditor::Loeschen(f, t, false);
    } else if (c == QChar(0x01)) {
      t.sel_start = 0;
      t.sel_len = static_cast<int>(t.text.size());
    } else {
      CQZEingabeEditor::Zeichen(f, t, c);
    }
    if (t.caret < 0 || t.caret > t.text.size()) __builtin_trap();
    int ziffern = 0;
    for (QChar z : t.text) ziffern += z.isDigit() ? 1 : 0;
    if (ziffern > n.anz_vorkomma + n.anz_dec) __builtin_trap();
    // Committing: the formatted text reads back as the same value.
    const QString normal = f.ZahlFormatieren(t.text);
    if (!f.WerteGleich(f.AnzeigeZuServer(normal), f.AnzeigeZuServer(t.text), false)) __builtin_trap();
    if (f.ServerZuAnzeige(f.AnzeigeZuServer(normal)) != normal) __builtin_trap();
  }
  return 0;
}
