/*
 * Applies single keystrokes and pastes to a field's text, caret and selection, according to its
 * format, without touching any widget. Mask formats overwrite input positions in place and skip
 * literal characters. Number formats are taken apart by Zerlegen into sign, integer digits,
 * fraction digits and caret place, changed in that form, and rebuilt by Setzen, which formats the
 * text and puts the caret back. Each public entry first clamps caret and selection into the text,
 * so the helpers start from positions inside it.
 */
#include "toolkit/eingabe_editor.h"

#include <QList>

#include <algorithm>

namespace {

bool IstZiffer(QChar c) { return c >= u'0' && c <= u'9'; }

bool AlleNullen(const QString& s) {
  return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c == u'0'; });
}

// Counts the integer digits that are not leading zeros; "007" gives 1.
qsizetype Signifikant(const QString& ganz) {
  qsizetype i = 0;
  while (i < ganz.size() && ganz[i] == u'0') ++i;
  return ganz.size() - i;
}

void Normalisieren(RQZEingabeText& t) {
  const int n = static_cast<int>(t.text.size());
  t.caret = std::clamp(t.caret, 0, n);
  t.sel_start = std::clamp(t.sel_start, 0, n);
  // The selection length is cut to what remains after its start; with a text of 5, start 3 and
  // length 9, the length becomes 2.
  t.sel_len = std::clamp(t.sel_len, 0, n - t.sel_start);
}

// True only when the selection covers the whole text, which number typing treats as starting a new
// value.
bool AllesMarkiert(const RQZEingabeText& t) { return t.sel_len > 0 && t.sel_len >= t.text.size(); }

// ------------------------------------------------------------------ masks

void MaskeLeeren(const CQZEingabeFormat& f, RQZEingabeText& t) {
  // Only input positions are reset to their placeholder; literals inside the selection stay.
  for (int i = t.sel_start; i < t.sel_start + t.sel_len; ++i)
    if (f.IstEingabePos(i)) t.text[i] = f.Platzhalter(i);
  t.caret = t.sel_start;
  t.sel_len = 0;
}

bool MaskeZeichen(const CQZEingabeFormat& f, RQZEingabeText& t, QChar c) {
  const int n = static_cast<int>(t.text.size());
  bool geaendert = false;
  if (t.sel_len > 0) {
    MaskeLeeren(f, t);
    geaendert = true;
  }
  // A caret standing on a literal moves on to the next input position before the character is
  // tried.
  int q = t.caret;
  while (q < n && !f.IstEingabePos(q)) ++q;
  // A rejected character still reports a change when it cleared a selection.
  if (q >= n || !f.Nimmt(q, c)) return geaendert;
  t.text[q] = f.Zeigen(q, c);
  // The caret then skips the literals that follow, so in "00.00.0000" typing the second day digit
  // leaves it on the first month digit.
  t.caret = q + 1;
  while (t.caret < n && !f.IstEingabePos(t.caret)) ++t.caret;
  return true;
}

bool MaskeLoeschen(const CQZEingabeFormat& f, RQZEingabeText& t, bool rueckwaerts) {
  if (t.sel_len > 0) {
    MaskeLeeren(f, t);
    return true;
  }
  const int n = static_cast<int>(t.text.size());
  if (rueckwaerts) {
    // Backspace searches backwards over literals for the input position to clear; if there is none
    // before the caret, nothing changes.
    int p = t.caret - 1;
    while (p >= 0 && !f.IstEingabePos(p)) --p;
    if (p < 0) return false;
    t.text[p] = f.Platzhalter(p);
    t.caret = p;
  } else {
    int p = t.caret;
    while (p < n && !f.IstEingabePos(p)) ++p;
    if (p >= n) return false;
    t.text[p] = f.Platzhalter(p);
    t.caret = p + 1;
  }
  return true;
}

// ------------------------------------------------------------------ numbers

// A formatted number taken apart: the digits of both parts and where the
// caret stands (k integer digits before it, or j fraction digits).
struct Zahl {
  bool neg = false;
  QString ganz;
  QString bruch;
  bool im_bruch = false;
  int pos = 0;
};

struct Stelle {
  bool ziffer = false;
  bool im_bruch = false;
  int idx = 0;  // digit index within its part
};

// A '-' anywhere sets the sign, only the first decimal separator splits the parts, and any other
// character, such as a thousands separator, is skipped. With stellen, each text character gets one
// entry mapping it to its digit, so a selection given in text positions can be mapped onto digits.
Zahl Zerlegen(const CQZEingabeFormat& f, const QString& text, int caret, QList<Stelle>* stellen = nullptr) {
  Zahl z;
  bool trenner = false;
  const QChar dez = f.Trenner().dezimal;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    Stelle s;
    if (c == u'-') {
      z.neg = true;
    } else if (c == dez && !trenner) {
      trenner = true;
      // A separator before the caret puts the caret in the fraction and restarts the count there.
      if (i < caret) {
        z.im_bruch = true;
        z.pos = 0;
      }
    } else if (IstZiffer(c)) {
      s.ziffer = true;
      s.im_bruch = trenner;
      if (trenner) {
        s.idx = static_cast<int>(z.bruch.size());
        z.bruch += c;
        if (i < caret) ++z.pos;
      } else {
        s.idx = static_cast<int>(z.ganz.size());
        z.ganz += c;
        if (i < caret) ++z.pos;
      }
    }
    if (stellen) stellen->append(s);
  }
  if (!f.Nummer().negativ) z.neg = false;
  if (z.ganz.isEmpty()) {
    z.ganz = QStringLiteral("0");
    // An empty integer part becomes "0", and a caret in the integer part then stands after that 0.
    if (!z.im_bruch) z.pos = 1;
  }
  // The fraction is padded with zeros or cut to exactly anz_dec digits; with anz_dec 2, "5"
  // becomes "50".
  z.bruch = z.bruch.leftJustified(f.Nummer().anz_dec, u'0').left(f.Nummer().anz_dec);
  return z;
}

// Builds a raw text of sign, integer digits, separator and fraction, and places the caret in it
// from pos. ZahlFormatieren then adds width, padding and grouping while carrying the caret along.
// Passing true keeps a '-' on a zero value, so a typed sign shows before any digit.
void Setzen(const CQZEingabeFormat& f, RQZEingabeText& t, const Zahl& z) {
  const int dec = f.Nummer().anz_dec;
  QString roh = z.neg ? QStringLiteral("-") : QString();
  int caret = 0;
  const int p_ganz = std::clamp(z.pos, 0, static_cast<int>(z.ganz.size()));
  if (!z.im_bruch) caret = static_cast<int>(roh.size()) + p_ganz;
  roh += z.ganz;
  if (dec > 0) {
    roh += f.Trenner().dezimal;
    if (z.im_bruch) caret = static_cast<int>(roh.size()) + std::clamp(z.pos, 0, dec);
    roh += z.bruch;
  } else if (z.im_bruch) {
    caret = static_cast<int>(roh.size());
  }
  t.text = f.ZahlFormatieren(roh, &caret, true);
  t.caret = caret;
  t.sel_start = caret;
  t.sel_len = 0;
}

// Removes the selected digits: integer digits go, fraction digits become 0.
void ZahlAuswahlLoeschen(const CQZEingabeFormat& f, RQZEingabeText& t) {
  QList<Stelle> stellen;
  Zahl z = Zerlegen(f, t.text, t.sel_start, &stellen);
  // With everything selected, the value resets to 0 with no sign and the caret after the 0.
  if (AllesMarkiert(t)) {
    z = Zahl();
    z.ganz = QStringLiteral("0");
    z.bruch = QString(f.Nummer().anz_dec, u'0');
    z.pos = 1;
    Setzen(f, t, z);
    return;
  }
  QString ganz;
  int k_vor = 0;
  for (qsizetype i = 0; i < t.text.size() && i < stellen.size(); ++i) {
    const Stelle& s = stellen[i];
    if (!s.ziffer) continue;
    const bool markiert = i >= t.sel_start && i < t.sel_start + t.sel_len;
    if (s.im_bruch) {
      // Selected fraction digits become 0 in place, so the fraction keeps its width.
      if (markiert && s.idx < z.bruch.size()) z.bruch[s.idx] = u'0';
    } else if (!markiert && s.idx < z.ganz.size()) {
      ganz += z.ganz[s.idx];
      if (i < t.sel_start) ++k_vor;
    }
  }
  // The caret lands where the first removed integer digit stood; in 1234 with "23" selected, the
  // result is 14 with the caret after the 1.
  if (!z.im_bruch) z.pos = k_vor;
  z.ganz = ganz;
  Setzen(f, t, z);
}

bool ZahlZeichen(const CQZEingabeFormat& f, RQZEingabeText& t, QChar c) {
  const RQZEingabe_Nummer& n = f.Nummer();
  const bool dz = n.InputType == TQZEingabe_Nummer_InputType::teent_dz;
  const bool vorne = n.InputType == TQZEingabe_Nummer_InputType::teent_vorne;
  const QString vorher = t.text;
  const int caret_vorher = t.caret;
  // The sign toggles from any caret place, but only when negative values are allowed.
  if (c == u'-') {
    if (!n.negativ) return false;
    const bool alles = AllesMarkiert(t);
    Zahl z = Zerlegen(f, t.text, t.caret);
    z.neg = !z.neg;
    // With everything selected, the caret goes to the end of the integer part; with no fraction,
    // the im_bruch flag sends it to the end of the text.
    if (alles) {
      if (n.anz_dec > 0) {
        z.im_bruch = false;
        z.pos = static_cast<int>(z.ganz.size());
      } else {
        z.im_bruch = true;
      }
    }
    Setzen(f, t, z);
    return true;
  }
  if (c == f.Trenner().dezimal) {
    Zahl z = Zerlegen(f, t.text, t.caret);
    // In teent_dz entry, the separator jumps between the end of the integer part and the end of
    // the fraction.
    if (dz) {
      const bool am_trenner = !z.im_bruch && z.pos == z.ganz.size();
      z.im_bruch = am_trenner;
      z.pos = am_trenner ? n.anz_dec : static_cast<int>(z.ganz.size());
    } else if (n.anz_dec > 0) {
      // Otherwise the separator moves the caret to the fraction start, or back to the integer end
      // when it already stands at the fraction start.
      if (z.im_bruch && z.pos == 0) {
        z.im_bruch = false;
        z.pos = static_cast<int>(z.ganz.size());
      } else {
        z.im_bruch = true;
        z.pos = 0;
      }
    } else {
      // A format with no fraction refuses the separator.
      return false;
    }
    Setzen(f, t, z);
    return t.text != vorher || t.caret != caret_vorher;
  }
  if (!IstZiffer(c)) return false;

  const bool alles = AllesMarkiert(t);
  // A partial selection is removed first. A full selection is kept, and the digit then replaces
  // the whole value below.
  if (t.sel_len > 0 && !alles) ZahlAuswahlLoeschen(f, t);
  Zahl z = Zerlegen(f, t.text, t.caret);
  const bool null = AlleNullen(z.ganz) && AlleNullen(z.bruch);
  // A new value starts when everything is selected, or when the value is zero and the caret is in
  // the integer part.
  if (alles || (null && !z.im_bruch)) {
    // A new number.
    if (alles) z.neg = false;
    z.bruch = QString(n.anz_dec, u'0');
    if (dz && n.anz_dec > 0) {
      z.ganz = QStringLiteral("0");
      // In teent_dz entry the digit becomes the last fraction digit; with 2 decimals, typing 5
      // gives 0.05.
      z.bruch[n.anz_dec - 1] = c;
      z.im_bruch = true;
      z.pos = n.anz_dec;
    } else if (vorne && n.fix) {
      // The digit goes first, followed by anz_vorkomma-1 zeros.
      z.ganz = c + QString(n.anz_vorkomma - 1, u'0');
      z.im_bruch = false;
      z.pos = 1;
    } else {
      z.ganz = c;
      z.im_bruch = false;
      z.pos = 1;
    }
    Setzen(f, t, z);
    return true;
  }
  // The integer part counts as full when it already has as many significant digits as
  // anz_vorkomma.
  const bool voll = Signifikant(z.ganz) >= n.anz_vorkomma;
  if (!z.im_bruch) {
    // Typing at the end of a full integer part carries on into the fraction. With two integer and
    // two fraction places, 12.00 with the caret after 12 becomes 12.30 when 3 is typed.
    if (voll && z.pos == z.ganz.size() && n.anz_dec > 0 && !dz) {
      z.im_bruch = true;
      z.pos = 0;
    } else if (voll) {
      // Otherwise a full integer part only takes a digit by overwriting it, and only in front
      // entry without fixed width, before its end.
      if (!(vorne && !n.fix) || z.pos >= z.ganz.size()) return false;
      z.ganz[z.pos] = c;
      ++z.pos;
      Setzen(f, t, z);
      return true;
    } else {
      // Inserting beyond the width drops one leading zero; with width 3, "012" with the caret at
      // the end becomes "125" when 5 is typed.
      z.ganz.insert(z.pos, c);
      ++z.pos;
      // Padding zeros in front make room.
      if (z.ganz.size() > n.anz_vorkomma && z.ganz.startsWith(u'0')) {
        z.ganz.remove(0, 1);
        --z.pos;
      }
      Setzen(f, t, z);
      return true;
    }
  }
  // In the fraction.
  if (dz) {
    // All digits shift one place left: the first fraction digit joins the integer part and the new
    // digit enters last. With 2 decimals, 1.23 becomes 12.34 when 4 is typed. The digit is refused
    // when the integer part would grow beyond its places.
    if (n.anz_dec <= 0) return false;
    const QString ganz = z.ganz + z.bruch[0];
    if (Signifikant(ganz) > n.anz_vorkomma) return false;
    z.ganz = ganz;
    z.bruch = z.bruch.mid(1) + c;
    z.pos = n.anz_dec;
  } else {
    // Normal fraction entry overwrites the digit at the caret and takes nothing past the last
    // fraction place.
    if (z.pos >= n.anz_dec) return false;
    z.bruch[z.pos] = c;
    ++z.pos;
  }
  Setzen(f, t, z);
  return true;
}

bool ZahlLoeschen(const CQZEingabeFormat& f, RQZEingabeText& t, bool rueckwaerts) {
  const RQZEingabe_Nummer& n = f.Nummer();
  const bool dz = n.InputType == TQZEingabe_Nummer_InputType::teent_dz;
  const bool vorne_fix = n.InputType == TQZEingabe_Nummer_InputType::teent_vorne && n.fix;
  const QString vorher = t.text;
  const int caret_vorher = t.caret;
  // Any selection is removed through ZahlAuswahlLoeschen, and the call always reports a change.
  if (t.sel_len > 0) {
    ZahlAuswahlLoeschen(f, t);
    return true;
  }
  Zahl z = Zerlegen(f, t.text, t.caret);
  // With 2 decimals, 12.34 becomes 1.23, and the caret goes to the end of the fraction.
  const auto bruch_schieben = [&] {
    // Entry from the right backwards: the last integer digit moves into the fraction.
    const QChar letzte = z.ganz.isEmpty() ? QChar(u'0') : z.ganz.back();
    z.ganz.chop(1);
    z.bruch = letzte + z.bruch.left(n.anz_dec - 1);
    z.im_bruch = true;
    z.pos = n.anz_dec;
  };
  if (rueckwaerts) {
    if (z.im_bruch && z.pos > 0) {
      if (dz) {
        bruch_schieben();
      } else {
        // Backspace in a normal fraction sets the digit before the caret to 0 and steps back over
        // it.
        z.bruch[z.pos - 1] = u'0';
        --z.pos;
      }
    } else {
      // At the fraction start, Backspace carries on from the end of the integer part.
      if (z.im_bruch) {
        z.im_bruch = false;
        z.pos = static_cast<int>(z.ganz.size());
      }
      if (z.pos <= 0) return false;
      // Fixed-width front entry keeps its width: the digit becomes 0 instead of being removed.
      if (vorne_fix) {
        z.ganz[z.pos - 1] = u'0';
      } else {
        z.ganz.remove(z.pos - 1, 1);
      }
      --z.pos;
    }
  } else {
    if (!z.im_bruch && z.pos < z.ganz.size()) {
      if (vorne_fix) {
        z.ganz[z.pos] = u'0';
        ++z.pos;
      } else {
        // Delete removes the digit after the caret, and the caret stays where it is.
        z.ganz.remove(z.pos, 1);
      }
    } else {
      // At the end of the integer part, Delete carries on at the fraction start; past the last
      // fraction digit, nothing changes.
      if (!z.im_bruch) {
        z.im_bruch = true;
        z.pos = 0;
      }
      if (z.pos >= n.anz_dec) return false;
      if (dz) {
        bruch_schieben();
      } else {
        z.bruch[z.pos] = u'0';
        ++z.pos;
      }
    }
  }
  Setzen(f, t, z);
  return t.text != vorher || t.caret != caret_vorher;
}

}  // namespace

// Number formats go to number entry; formats that are neither numbers nor masks take no keystroke
// here.
bool CQZEingabeEditor::Zeichen(const CQZEingabeFormat& f, RQZEingabeText& t, QChar c) {
  Normalisieren(t);
  if (f.Typ() == TQZEingabeFormatType::teef_number) return ZahlZeichen(f, t, c);
  if (!f.IstMaske()) return false;
  // A text whose length differs from the mask is laid over the mask first, so that text positions
  // match mask positions.
  if (t.text.size() != f.Format().FormatInput.size()) t.text = f.Maskieren(t.text);
  Normalisieren(t);
  return MaskeZeichen(f, t, c);
}

bool CQZEingabeEditor::Loeschen(const CQZEingabeFormat& f, RQZEingabeText& t, bool rueckwaerts) {
  Normalisieren(t);
  if (f.Typ() == TQZEingabeFormatType::teef_number) return ZahlLoeschen(f, t, rueckwaerts);
  if (!f.IstMaske()) return false;
  if (t.text.size() != f.Format().FormatInput.size()) t.text = f.Maskieren(t.text);
  Normalisieren(t);
  return MaskeLoeschen(f, t, rueckwaerts);
}

// The pasted text is spliced into the raw text, which is then formatted again as a whole. For
// numbers, the caret after the pasted text is carried through formatting; for masks it keeps its
// raw index and is clamped afterwards.
void CQZEingabeEditor::Einfuegen(const CQZEingabeFormat& f, RQZEingabeText& t, const QString& text) {
  Normalisieren(t);
  const int start = t.sel_len > 0 ? t.sel_start : t.caret;
  QString neu = t.text;
  neu.replace(start, t.sel_len, text);
  int caret = start + static_cast<int>(text.size());
  if (f.Typ() == TQZEingabeFormatType::teef_number) {
    t.text = f.ZahlFormatieren(neu, &caret);
  } else {
    t.text = f.Maskieren(neu);
  }
  t.caret = caret;
  t.sel_start = caret;
  t.sel_len = 0;
  Normalisieren(t);
  // The collapsed selection follows the caret after clamping.
  t.sel_start = t.caret;
}
