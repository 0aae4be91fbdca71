#pragma once
// The rules of an input field without any widget: what a format text means,
// how a value moves between the server's form and the form on screen, how a
// text is laid over a mask or formatted as a number, and when two texts are
// the same value. The input control only shows and forwards; tests and fuzz
// targets drive these rules directly.
#include <QChar>
#include <QString>

enum class TQZEingabeFormatType {
  teef_none,        // free single-line text
  teef_mehrzeilig,  // multi-line
  teef_custom,      // mask
  teef_password,
  teef_number,
  teef_date,
  teef_time,        // hours as a decimal number
  teef_time_min,    // minutes after midnight
};

enum class TQZEingabeFormatCheck {
  teefc_KeyInputs,          // the control handles every typed character
  teefc_ChangeAndKeyInput,  // the control handles digits only
  teefc_ChangeOnly,         // free editing, checked when committed
  teefc_Prompt,             // read-only, the value shows as prompt
};

enum class TQZEingabe_Nummer_InputType { teent_dz, teent_vorne, teent_hinten };

struct RQZEingabeFormat {
  TQZEingabeFormatType FormatType = TQZEingabeFormatType::teef_none;
  QString Format = QStringLiteral("!INIT!");  // so that the first format set always applies
  QString FormatInput;                        // the mask typing is checked against
  TQZEingabeFormatCheck FormatCheckType = TQZEingabeFormatCheck::teefc_ChangeOnly;
};

struct RQZEingabe_Nummer {
  bool negativ = false;
  bool hat_tausend_trenner = false;
  bool fix = true;
  int anz_dec = 0;
  int anz_vorkomma = 1;
  long double min = 0;
  QString min_txt = QStringLiteral("0");
  long double max = 9;
  QString max_txt = QStringLiteral("9");
  TQZEingabe_Nummer_InputType InputType = TQZEingabe_Nummer_InputType::teent_vorne;
};

// The separators of the display form (the user's locale). A null thousands
// separator means none.
struct RQZEingabeTrenner {
  QChar dezimal = u'.';
  QChar tausender = u',';
  // The user's locale as the program took it at start.
  static RQZEingabeTrenner Lokal();
};

class CQZEingabeFormat {
 public:
  // Longest format taken; anything longer is unreadable.
  static constexpr int kMaxFormatLaenge = 1000;
  // The empty position of a mask inside a working text.
  static constexpr QChar kLeer = QChar(0x00FF);

  explicit CQZEingabeFormat(RQZEingabeTrenner trenner = RQZEingabeTrenner::Lokal());

  // Parses a format text. An unreadable one (control characters, too long,
  // a mask with no position to type into) gives free text and returns false.
  bool Setzen(const QString& format);

  const RQZEingabeFormat& Format() const { return FFormat; }
  const RQZEingabe_Nummer& Nummer() const { return FNummer; }
  const RQZEingabeTrenner& Trenner() const { return FTrenner; }
  TQZEingabeFormatType Typ() const { return FFormat.FormatType; }
  // Maximum text length the format implies (0: the owner's or the default).
  int InputMaxLength() const { return FInputMaxLength; }
  // Whether the character counter is used.
  bool Zaehler() const { return FZaehler; }
  // Typing is handled key by key (masks, numbers, dates, times).
  bool Tastenweise() const { return FFormat.FormatCheckType == TQZEingabeFormatCheck::teefc_KeyInputs; }
  bool IstMaske() const;
  // Right-aligned display (numbers).
  bool Rechtsbuendig() const { return FFormat.FormatType == TQZEingabeFormatType::teef_number; }

  // ---- values
  QString ServerZuAnzeige(const QString& server, bool einzeilig = true) const;
  QString AnzeigeZuServer(const QString& anzeige) const;
  // The same value for this format; `anzeige`: both texts in display form.
  bool WerteGleich(const QString& a, const QString& b, bool anzeige) const;

  // ---- masks and numbers
  // Lays a text over the mask, or formats it as a number; other formats
  // leave it as it is.
  QString Maskieren(const QString& text) const;
  // Formats a number text; the caret (when given) moves with the digits.
  // `minus_null`: keep a lone sign on zero (while typing).
  QString ZahlFormatieren(const QString& text, int* caret = nullptr, bool minus_null = false) const;

  // Mask position i: an input position, and whether it takes c.
  bool IstEingabePos(int i) const;
  bool Nimmt(int i, QChar c) const;
  // The character shown at an empty input position.
  QChar Platzhalter(int i) const;
  // c as it shows at input position i (capitals for "A", "X", "Z").
  QChar Zeigen(int i, QChar c) const;

 private:
  void NummerSetzen(const QString& format);

  RQZEingabeTrenner FTrenner;
  RQZEingabeFormat FFormat;
  RQZEingabe_Nummer FNummer;
  int FInputMaxLength = 0;
  bool FZaehler = true;
};

// Whether a format text is a number format.
bool QZEingabe_IstZahlFormat(const QString& format);
// The memo's length limit: never below the text it holds, never negative.
int QZEingabe_MemoGrenze(int max_laenge, int laenge);
