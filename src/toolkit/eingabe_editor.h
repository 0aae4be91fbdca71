#pragma once
// Typing into a field that is edited key by key (masks, numbers, dates,
// times): text, caret and selection in, text, caret and selection out. No
// widget is involved; the input control hands each key over and shows the
// result.
#include "toolkit/eingabe_format.h"

#include <QString>

struct RQZEingabeText {
  QString text;
  int caret = 0;
  int sel_start = 0;
  int sel_len = 0;
};

class CQZEingabeEditor {
 public:
  // A typed character. Returns whether the text or the caret changed; a
  // character the position does not take changes nothing.
  static bool Zeichen(const CQZEingabeFormat& f, RQZEingabeText& t, QChar c);
  // Backspace (rueckwaerts) or Delete.
  static bool Loeschen(const CQZEingabeFormat& f, RQZEingabeText& t, bool rueckwaerts);
  // Pasted text at the caret (replacing the selection), laid over the mask
  // or formatted again.
  static void Einfuegen(const CQZEingabeFormat& f, RQZEingabeText& t, const QString& text);
};
