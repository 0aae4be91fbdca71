// Typing into a mask: a mask (first line), then keys; "\b" is Backspace,
// "\x7f" Delete, "\x16" a paste of the rest of the line, "\x01" a
// selection of the next two bytes' range. The text always fits the mask.
#include "toolkit/eingabe_editor.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString alles = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype nl = alles.indexOf(u'\n');
  if (nl < 0) return 0;
  CQZEingabeFormat f(RQZEingabeTrenner{u',', u'.'});
  f.Setzen(alles.left(nl));
  if (!f.IstMaske()) return 0;
  const qsizetype laenge = f.Format().FormatInput.size();
  RQZEingabeText t;
  t.text = f.Maskieren(QString());
  const QString tasten = alles.mid(nl + 1);
  for (qsizetype i = 0; i < tasten.size(); ++i) {
    const QChar c = tasten[i];
    if (c == u'\b') {
      CQZEingabeEditor::Loeschen(f, t, true);
    } else if (c == QChar(0x7f)) {
      CQZEingabeEditor::Loeschen(f, t, false);
    } else if (c == QChar(0x16)) {
      CQZEingabeEditor::Einfuegen(f, t, tasten.mid(i + 1, 12));
      i += 12;
    } else if (c == QChar(0x01) && i + 2 < tasten.size()) {
      t.sel_start = tasten[i + 1].unicode() % 64;
      t.sel_len = tasten[i + 2].unicode() % 64;
      t.caret = t.sel_start;
      i += 2;
      continue;  // only a selection; the next key brings it into range
    } else {
      CQZEingabeEditor::Zeichen(f, t, c);
    }
    if (t.text.size() != laenge || t.caret < 0 || t.caret > laenge) __builtin_trap();
    if (f.Maskieren(t.text) != t.text) __builtin_trap();  // laying it again changes nothing
  }
  f.AnzeigeZuServer(t.text);
  return 0;
}
