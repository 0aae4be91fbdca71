/*
 * Combines a single-line edit and a multi-line memo, only one of them shown, with an optional
 * query button at the right and a remaining-characters counter painted over the field. A format
 * object decides which part is used and converts between the server value and the displayed text.
 * For formats handled key by key, it also routes typing through the editor helpers in
 * TasteBearbeiten. Values set from outside are stored and shown on the next value apply. Typed
 * text is converted back and compared in QZ_Uebernehmen, which runs on leaving the field, on Enter
 * and from the query button. QZ_DoResize sizes the memo to its text, up to MaxZeilen lines.
 */
#include "toolkit/ctrl_eingabe.h"

#include "base/numbers.h"
#include "diag/debug.h"
#include "services/clipboard.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/eingabe_editor.h"
#include "toolkit/fonts.h"
#include "toolkit/ui_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// kZm is turned into "|" before text goes into the edit, and it is placed twice between the two
// sentences of the password hint.
constexpr QChar kZm(0x008A);
constexpr double kQueryBreite = 32;
constexpr int kEditStd = 1000;
constexpr int kMemoStd = 10000;

// Process-wide and atomic: once any memo is committed with Ctrl+Enter, the hint is off for every
// field.
std::atomic<bool> g_ctrl_enter_hinweis{true};

std::mutex g_caps_lock;
std::function<bool()> g_caps_abfrage;

// The callback is copied under the lock and called outside it, so a callback that calls
// SetCapsLockAbfrage does not block on the same mutex. With none installed, CapsLockAktiv decides.
bool CapsAn() {
  std::function<bool()> f;
  {
    std::lock_guard l(g_caps_lock);
    f = g_caps_abfrage;
  }
  return f ? f() : CapsLockAktiv();
}

// The memo holds "\n" breaks and the display form uses "\r\n". MemoPlain also turns a lone "\r"
// into "\n": "a\r\nb\rc" becomes "a\nb\nc".
QString MemoAnzeige(const QString& plain) {
  QString s = plain;
  s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return s;
}

QString MemoPlain(const QString& anzeige) {
  QString s = anzeige;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  return s;
}

// Base and Window become transparent and autofill is off, so the control's own background shows
// through the part.
void Transparent(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Window, Qt::transparent);
  w->setPalette(p);
  w->setAutoFillBackground(false);
}

}  // namespace

void CQZEingabe::SetCapsLockAbfrage(std::function<bool()> abfrage) {
  std::lock_guard l(g_caps_lock);
  g_caps_abfrage = std::move(abfrage);
}

bool CQZEingabe::CtrlEnterHinweis() { return g_ctrl_enter_hinweis.load(); }
void CQZEingabe::SetCtrlEnterHinweis(bool an) { g_ctrl_enter_hinweis.store(an); }

// ------------------------------------------------------------------ construction

CQZEingabe::CQZEingabe(QWidget* parent) : CQZCtrl_Base(parent) {
  // The control never takes focus itself; its edit or memo does, and QZ_AddChild sets every other
  // child widget to no focus.
  setFocusPolicy(Qt::NoFocus);
  // The parts take the focus themselves; no delayed inner focus on enter.
  FQZFocus.NoInternFocusOnEnter = true;
  // The memo grows to 5 lines before it scrolls, until SetMaxZeilen says otherwise.
  FMaxZeilen = 5;

  FEdit = new QLineEdit;
  FEdit->setFrame(false);
  FEdit->setFocusPolicy(Qt::StrongFocus);
  FEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FEdit->setFont(EU_StdSchrift());
  Transparent(FEdit);
  QZ_AddChild(FEdit);
  // Text set by the code raises FSetzt and updates the counter itself, so only typing updates it
  // here.
  connect(FEdit, &QLineEdit::textChanged, this, [this] {
    if (!FSetzt) ZaehlerAktualisieren();
  });

  FMemo = new QPlainTextEdit;
  FMemo->setFrameShape(QFrame::NoFrame);
  FMemo->setFocusPolicy(Qt::StrongFocus);
  FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  FMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Scroll bars start off; QZ_DoResize turns the vertical one on only when the text exceeds
  // MaxZeilen lines.
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab leaves the memo instead of inserting a tab character.
  FMemo->setTabChangesFocus(true);
  FMemo->setFont(EU_StdSchrift());
  Transparent(FMemo);
  Transparent(FMemo->viewport());
  FMemo->hide();
  QZ_AddChild(FMemo);
  connect(FMemo, &QPlainTextEdit::textChanged, this, [this] { MemoGeaendert(); });

  FQueryButton = new CQZButton;
  FQueryButton->setFocusPolicy(Qt::NoFocus);
  FQueryButton->QZ_Frame()->Hide();
  // With a line limit of 1, the button's height is just its text height, with no two-line minimum.
  FQueryButton->QZ_Text()->SetZeilenBegrenzung(1);
  FQueryButton->hide();
  QZ_AddChild(FQueryButton);
  // The click commits the value and then notifies; see QueryGeklickt.
  FQueryButton->SetOnButtonClick([this](CQZButton*) { QueryGeklickt(); });

  // The counter is painted over the field and never takes part in the
  // layout: a key press must not lay the window out again.
  FAnzZeichenTxt = new QLabel(this);
  // Mouse events pass through the label to the field beneath it. It is shown only while the field
  // has focus and the format asks for a counter.
  FAnzZeichenTxt->setAttribute(Qt::WA_TransparentForMouseEvents);
  FAnzZeichenTxt->setFocusPolicy(Qt::NoFocus);
  FAnzZeichenTxt->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  FAnzZeichenTxt->setFont(EU_StdSchrift(kQZStdSchriftPx * 0.8));
  {
    QPalette p = FAnzZeichenTxt->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(Farbe_Lesen(QStringLiteral("120 120 120"))));
    FAnzZeichenTxt->setPalette(p);
  }
  FAnzZeichenTxt->hide();

  // The edit is the first input part; EingabeTeilWaehlen switches to the memo on apply when the
  // format is multi-line.
  FInputObj = FEdit;
  FQZFocus.NextChildFocus = FEdit;
  QZ_SetStyleName(QStringLiteral("Eingabe"));
  QZ_Format_Set(QString());
}

CQZEingabe::~CQZEingabe() = default;

void CQZEingabe::QZ_AddChild(QObject* child) {
  CQZCtrl_Base::QZ_AddChild(child);
  if (auto* w = qobject_cast<QWidget*>(child); w && w != FEdit && w != FMemo) w->setFocusPolicy(Qt::NoFocus);
}

// Without a name the parts stay unnamed; a field named "plz" names them "plz_Edit", "plz_Memo",
// "plz_query" and "plz_anzzeichen".
void CQZEingabe::QZ_TeileBenennen() {
  if (objectName().isEmpty()) return;
  FEdit->setObjectName(objectName() + QStringLiteral("_Edit"));
  FMemo->setObjectName(objectName() + QStringLiteral("_Memo"));
  FQueryButton->setObjectName(objectName() + QStringLiteral("_query"));
  FAnzZeichenTxt->setObjectName(objectName() + QStringLiteral("_anzzeichen"));
}

// ------------------------------------------------------------------ format and value

void CQZEingabe::QZ_Format_Set(const QString& format) {
  // An unchanged format string returns at once. A format that Setzen rejects is logged with its
  // length and at most its first 100 characters.
  if (format == FFormat.Format().Format) return;
  const bool passwort_vorher = FFormat.Typ() == TQZEingabeFormatType::teef_password;
  if (!FFormat.Setzen(format))
    QZDebug_Log(QStringLiteral("OC"), QStringLiteral("CQZEingabe.QZ_Format_Set"),
                "Format nicht lesbar, freie Eingabe: " + Beschreibung() + " Format(" + QString::number(format.size()) +
                    "): " + format.left(100));
  FAnzZeichenActive = FFormat.Zaehler();
  const bool passwort = FFormat.Typ() == TQZEingabeFormatType::teef_password;
  FEdit->setEchoMode(passwort ? QLineEdit::Password : QLineEdit::Normal);
  FEdit->setAlignment((FFormat.Rechtsbuendig() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  // Switching into the password type registers the value already held, so a value set before the
  // format is covered too.
  if (passwort && !passwort_vorher) QZDebug_RegisterSecret(FQZValue.Value);
  // Multi-line formats always use the arrow picture, which QZ_Query_Set chooses itself whatever
  // picture it is given.
  if (Mehrzeilig()) QZ_Query_Set(QString());
  // The value is marked changed so it is shown through the new format on the next apply.
  FQZValue.Changed = true;
  QZ_NeedApplyChanges();
}

QString CQZEingabe::Beschreibung() const { return QZDebug_ObjInfo(QStringLiteral("ctrl"), this); }

void CQZEingabe::SetQZ_Value(const QString& wert) {
  // The value is always stored. Changed is raised only for a value the format counts as different,
  // and only if no change is pending yet; the text is shown on QZ_ValueApplyChanges.
  if (FFormat.Typ() == TQZEingabeFormatType::teef_password) QZDebug_RegisterSecret(wert);
  if (!FQZValue.Changed && !FFormat.WerteGleich(wert, FQZValue.Value, false)) {
    FQZValue.Changed = true;
    QZ_NeedApplyChanges();
  }
  FQZValue.Value = wert;
}

void CQZEingabe::QZ_ValueApplyChanges() {
  if (!FQZValue.Changed) return;
  // With konvertieren true, the stored server value is turned into display form as it is shown.
  QZ_TextSetzen(FQZValue.Value, true);
  FQZValue.Changed = false;
}

void CQZEingabe::QZ_Query_Set(const QString& bild) {
  // An empty picture on a single-line field turns the button off, and "LUPE" becomes the button
  // value "{LUPE}". A repeat call with the same picture returns before any layout request.
  const QString b = Mehrzeilig() ? QStringLiteral("IP_ARROW_RIGHT") : bild;
  const QString wert = b.isEmpty() ? QString() : "{" + b + "}";
  if (FQueryButton->QZ_Value() == wert && FQueryActive == !b.isEmpty()) return;
  FQueryActive = !b.isEmpty();
  FQueryButton->SetQZ_Value(wert);
  if (!FQueryActive) FQueryButton->hide();
  QZ_NeedResize();
}

void CQZEingabe::SetQZ_Prompt(const QString& prompt) {
  // Prompt and text colour take effect on the next apply; setting the same value again requests
  // none.
  if (prompt == FPrompt) return;
  FPrompt = prompt;
  QZ_NeedApplyChanges();
}

void CQZEingabe::SetQZ_TextFarbe(const QString& farbe) {
  if (farbe == FTextFarbe) return;
  FTextFarbe = farbe;
  QZ_NeedApplyChanges();
}

void CQZEingabe::SetMaxZeilen(int zeilen) {
  // The count is clamped to 1..1000 lines. A change clears the cached maximum height, so
  // QZ_DoResize measures it again.
  zeilen = std::clamp(zeilen, 1, 1000);
  if (zeilen == FMaxZeilen) return;
  FMaxZeilen = zeilen;
  FMaxTextHoehe = 0;
  QZ_NeedResize();
}

void CQZEingabe::SetAnzahlMaxZeichen(int anzahl) {
  // Negative counts become 0, which means no limit of its own, so the defaults in QZ_ApplyChanges
  // apply.
  anzahl = std::max(0, anzahl);
  if (anzahl == FAnzahlMaxZeichen) return;
  FAnzahlMaxZeichen = anzahl;
  QZ_NeedApplyChanges();
}

QString CQZEingabe::QZ_Anzeige() const {
  // Memo text is returned with "\r\n" breaks; the edit's text is returned as it stands.
  return FInputObj == FMemo ? MemoAnzeige(FMemo->toPlainText()) : FEdit->text();
}

void CQZEingabe::QZ_TextSetzen(const QString& text, bool konvertieren, int caret) {
  // konvertieren false means the text is already in display form.
  QString s = konvertieren ? FFormat.ServerZuAnzeige(text, !Mehrzeilig()) : text;
  // FSetzt is raised while the text is set so both change handlers ignore it; the counter is
  // updated once at the end.
  FSetzt = true;
  if (FInputObj == FMemo) {
    s = MemoPlain(s);
    // FMemoLetzterText is the text MemoGeaendert restores when typing goes over the limit.
    FMemoLetzterText = s;
    FMemoGrenze = QZEingabe_MemoGrenze(FInputMaxLength, static_cast<int>(s.size()));
    if (FMemo->toPlainText() != s) {
      FMemo->setPlainText(s);
      QZ_NeedResize();  // the memo's height follows its text
    }
  } else {
    s.replace(kZm, u'|');
    // Formats handled key by key get the text masked before it reaches the edit. The caret is
    // clamped, so a caret past the end lands at the end.
    if (FFormat.Tastenweise()) s = FFormat.Maskieren(s);
    FEdit->setText(s);
    FEdit->setCursorPosition(std::clamp(caret, 0, static_cast<int>(s.size())));
    FEdit->deselect();
  }
  FSetzt = false;
  ZaehlerAktualisieren();
}

// ------------------------------------------------------------------ counter and hints

int CQZEingabe::QZ_Restzeichen() const {
  // Counts plain-text characters, so a memo line break counts as one, and the result never goes
  // below 0. Example: limit 1000 and 1003 characters give 0.
  const int laenge = static_cast<int>(FInputObj == FMemo ? FMemo->toPlainText().size() : FEdit->text().size());
  return std::max(0, FInputMaxLength - laenge);
}

void CQZEingabe::ZaehlerAktualisieren() {
  const QString text = QString::number(QZ_Restzeichen());
  if (FAnzZeichenTxt->text() != text) FAnzZeichenTxt->setText(text);
}

void CQZEingabe::HinweisAktualisieren() {
  // A tooltip replaced earlier is restored first. The saved copies carry a leading "." so that an
  // empty original still counts as saved; mid(1) strips it again.
  if (!FMerkOrigTooltip_Text.isEmpty()) {
    FQZTooltip->SetText(FMerkOrigTooltip_Text.mid(1));
    FQZTooltip->SetHinweis(FMerkOrigTooltip_Hinweis.mid(1));
    FMerkOrigTooltip_Text.clear();
    FMerkOrigTooltip_Hinweis.clear();
  }
  const auto ersetzen = [this](const QString& text, const QString& hinweis) {
    FMerkOrigTooltip_Text = "." + FQZTooltip->Text();
    FMerkOrigTooltip_Hinweis = "." + FQZTooltip->Hinweis();
    FQZTooltip->SetText(text);
    FQZTooltip->SetHinweis(hinweis);
  };
  const TQZEingabeFormatType typ = FFormat.Typ();
  // Password and number fields warn while Caps Lock is on, and a multi-line field shows the
  // Ctrl+Enter hint until it has been used once. Otherwise the original tooltip stays.
  if ((typ == TQZEingabeFormatType::teef_password || typ == TQZEingabeFormatType::teef_number) && CapsAn()) {
    if (typ == TQZEingabeFormatType::teef_password)
      ersetzen(QStringLiteral("Feststelltaste (Capslock) ist aktiviert"),
               QStringLiteral("Das Kennwort wird eventuell falsch eingegeben, wenn die Feststelltaste aktiviert ist.") +
                   kZm + kZm +
                   QStringLiteral("Sie sollten die Feststelltaste deaktivieren, bevor Sie ein Kennwort eingeben."));
    else
      ersetzen(QStringLiteral("Feststelltaste (Capslock) ist aktiviert"),
               QStringLiteral("Deaktivieren Sie die Feststelltaste, falls Sie Probleme bei der Zifferneingabe haben "
                              "und/oder die Ziffern nicht über den Ziffernblock eingeben."));
  } else if (typ == TQZEingabeFormatType::teef_mehrzeilig && CtrlEnterHinweis()) {
    ersetzen(QStringLiteral("Eingabe bestätigen (neu ab Version 1.5.12)"),
             QStringLiteral("Verwenden Sie die Tastenkombination \"STRG+Enter\", um die Eingabe direkt mit der "
                            "Tastatur zu bestätigen."));
  }
  // FHinweisText holds the hint only while one has replaced the tooltip, and is empty otherwise.
  FHinweisText = FMerkOrigTooltip_Text.isEmpty() ? QString() : FQZTooltip->Text();
  QZ_Tooltip_Anzeigen();
}

// ------------------------------------------------------------------ commit

bool CQZEingabe::QZ_Uebernehmen() {
  const QString getippt = QZ_Anzeige();
  // An untouched field keeps the value it was given, even one its format
  // cannot show exactly (a date "99999999", a number beyond the digits).
  if (getippt == FFormat.ServerZuAnzeige(FQZValue.Value, !Mehrzeilig())) return true;
  // The edit's text is masked, converted to server form and back. If that round trip changes what
  // was typed, the field shows the normalised text with the caret at 0. The commit fails only when
  // the format does not count the typed and normalised text as equal.
  const QString normal = FInputObj == FMemo ? getippt : FFormat.Maskieren(getippt);
  const QString server = FFormat.AnzeigeZuServer(normal);
  const QString anzeige = FFormat.ServerZuAnzeige(server, !Mehrzeilig());
  if (getippt != anzeige) {
    QZ_TextSetzen(anzeige, false, 0);
    if (!FFormat.WerteGleich(getippt, anzeige, true)) return false;
  }
  // A committed password is registered as a secret before it becomes the value.
  if (FFormat.Typ() == TQZEingabeFormatType::teef_password) QZDebug_RegisterSecret(server);
  // Only a value the format counts as different is stored and flagged; FWertGeaendert stays set
  // until a notification clears it.
  if (!FFormat.WerteGleich(server, FQZValue.Value, false)) {
    FQZValue.Value = server;
    FWertGeaendert = true;
  }
  return true;
}

void CQZEingabe::QZ_SendValueChanged() {
  // A rejected commit sends the focus back to the input part through a focus task and skips the
  // callback. An accepted one notifies only when the value changed or FSendForce asked for it.
  // Both flags are cleared before the callback, so a callback that commits again starts fresh.
  FAbgelehnt = !QZ_Uebernehmen();
  QZDebug_Log(QStringLiteral("EI_NR_CHECK"), QStringLiteral("CQZEingabe.QZ_SendValueChanged"),
              objectName() + (FAbgelehnt ? QStringLiteral(" abgelehnt") : QStringLiteral(" übernommen")) +
                  QStringLiteral(" geändert:") + (FWertGeaendert ? u'J' : u'N') + QStringLiteral(" erzwungen:") +
                  (FSendForce ? u'J' : u'N'));
  if (FAbgelehnt) {
    EU_Ctrl_Focus_Task(QStringLiteral("CQZEingabe..QZ_SendValueChanged|Refocus"), FInputObj);
    return;
  }
  if (!FWertGeaendert && !FSendForce) return;
  FWertGeaendert = false;
  FSendForce = false;
  if (FOnValueChanged) FOnValueChanged(this);
}

void CQZEingabe::QueryGeklickt() {
  // The guard lets the focus move be skipped when a callback has deleted the control.
  QPointer<CQZEingabe> self(this);
  // For a memo the arrow acts like Ctrl+Enter: it forces a commit and, for a tab stop, moves the
  // focus to the next control.
  if (Mehrzeilig()) {
    FSendForce = true;
    QZ_SendValueChanged();
    if (self && FTabStop) EU_Ctrl_FocusNext();
    return;
  }
  // A single-line field commits without forcing. The value callback runs only for a real change,
  // and the query callback follows every successful commit.
  if (!QZ_Uebernehmen()) {
    EU_Ctrl_Focus_Task(QStringLiteral("CQZEingabe..QZ_SendValueChanged|Refocus"), FInputObj);
    return;
  }
  if (FWertGeaendert) {
    FWertGeaendert = false;
    FSendForce = false;
    if (FOnValueChanged) FOnValueChanged(this);
  }
  if (self && FOnQueryClicked) FOnQueryClicked(this);
}

void CQZEingabe::SetTabStop(bool an) {
  // Edit and memo both get the policy, so the choice survives a later switch between them.
  FTabStop = an;
  const Qt::FocusPolicy p = an ? Qt::StrongFocus : Qt::ClickFocus;
  FEdit->setFocusPolicy(p);
  FMemo->setFocusPolicy(p);
}

// ------------------------------------------------------------------ apply and layout

void CQZEingabe::EingabeTeilWaehlen() {
  // A switch carries the focus over and clears both cached heights so QZ_DoResize measures the new
  // part. It also marks the value changed so the value is written into the new part.
  QWidget* neu = Mehrzeilig() ? static_cast<QWidget*>(FMemo) : FEdit;
  if (neu == FInputObj) return;
  QWidget* alt = FInputObj;
  const bool fokus = alt && alt->hasFocus();
  FInputObj = neu;
  FQZFocus.NextChildFocus = neu;
  alt->hide();
  neu->show();
  if (fokus) neu->setFocus(Qt::OtherFocusReason);
  FMaxTextHoehe = 0;
  FLastTextHoehe = 0;
  FQZValue.Changed = true;
  QZ_NeedResize();
}

void CQZEingabe::QZ_ApplyChanges() {
  if (QZ_WirdZerstoert()) return;
  QZ_Style_Zustand();
  QZ_TeileBenennen();
  // For the teefc_Prompt check type the placeholders are left untouched; for any other type
  // FPrompt goes into both parts.
  if (FFormat.Format().FormatCheckType != TQZEingabeFormatCheck::teefc_Prompt) {
    if (FEdit->placeholderText() != FPrompt) FEdit->setPlaceholderText(FPrompt);
    if (FMemo->placeholderText() != FPrompt) FMemo->setPlaceholderText(FPrompt);
  }
  // The explicit text colour applies only while the style addition is ".."; otherwise the group's
  // Text_Farbe is used, and the application palette's text colour if that is empty.
  QString farbe = (!FTextFarbe.isEmpty() && FQZBase.StyleZusatz == QLatin1String(".."))
                      ? FTextFarbe
                      : QZ_Style_Wert(QStringLiteral("Text_Farbe"), QString(), true);
  const QColor c = farbe.isEmpty() ? QApplication::palette().color(QPalette::Text)
                                   : QColor::fromRgba(Farbe_Lesen(farbe));
  // A palette is replaced only when its text colour differs.
  for (QWidget* w : {static_cast<QWidget*>(FEdit), static_cast<QWidget*>(FMemo)}) {
    if (w->palette().color(QPalette::Text) == c) continue;
    QPalette p = w->palette();
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
  }
  EingabeTeilWaehlen();
  // Length limit order: the format's own limit, then SetAnzahlMaxZeichen, then 10000 for a memo or
  // 1000 for the edit. Example: a memo with format limit 0 and no count of its own gets 10000.
  int max_laenge = FFormat.InputMaxLength();
  if (max_laenge == 0) max_laenge = FAnzahlMaxZeichen;
  if (max_laenge == 0) max_laenge = FInputObj == FMemo ? kMemoStd : kEditStd;
  if (max_laenge != FInputMaxLength) {
    FInputMaxLength = max_laenge;
    FMemoGrenze = QZEingabe_MemoGrenze(FInputMaxLength, static_cast<int>(FMemo->toPlainText().size()));
  }
  // Masks and numbers bound their own length; free text and passwords are cut.
  const int edit_max = FFormat.Tastenweise() ? 32767 : FInputMaxLength;
  if (FEdit->maxLength() != edit_max) FEdit->setMaxLength(edit_max);
  CQZCtrl_Base::QZ_ApplyChanges();
  ZaehlerAktualisieren();
}

double CQZEingabe::MemoZeilenHoehe() const { return EU_Zeilenhoehe(FMemo->font()) + 1; }

// The text is padded with a space at each end, measured word-wrapped in the width left after both
// document margins, and rounded up. Example: width 200 with margin 4 is measured in 192.
double CQZEingabe::MemoTextHoehe(double breite) const {
  const double rand = FMemo->document()->documentMargin();
  RQZTextEinstellungen e;
  e.font = FMemo->font();
  e.hat_font = true;
  e.word_wrap = true;
  double h = 0, w = std::max(1.0, breite - 2 * rand), l = 0;
  EU_Text_Masse(h, w, l, " " + MemoAnzeige(FMemo->toPlainText()) + " ", e);
  return std::ceil(h + 2 * rand);
}

float CQZEingabe::QZ_DoResize() {
  const double z = QZ_Zoom();
  double w = EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite);
  if (FQueryActive) {
    FQueryButton->QZ_Resize(static_cast<float>(kQueryBreite * z), -1);
    w -= kQueryBreite * z;
  }
  double h = 0;
  if (FInputObj == FMemo) {
    const double rand = FMemo->document()->documentMargin();
    // FMaxTextHoehe 0 means not yet measured; SetMaxZeilen and a part switch reset it.
    if (FMaxTextHoehe == 0) {
      // The height of MaxZeilen lines as the memo lays them out.
      RQZTextEinstellungen e;
      e.font = FMemo->font();
      e.hat_font = true;
      QStringList zeilen;
      // The sample has ascenders and descenders, so each line is as tall as real text, and at
      // least one memo line height is kept.
      for (int i = 0; i < FMaxZeilen; ++i) zeilen << QStringLiteral("Ajgh");
      double mh = 0, mw = 0, l = 0;
      EU_Text_Masse(mh, mw, l, zeilen.join(QStringLiteral("\r\n")), e);
      FMaxTextHoehe = static_cast<float>(std::ceil(std::max(mh, MemoZeilenHoehe()) + 2 * rand));
    }
    h = MemoTextHoehe(w);
    FLastTextHoehe = static_cast<float>(h);
    // Past the maximum the memo stops growing, stays MaxZeilen lines high and gets its scroll bar.
    FMemoScroll = h > FMaxTextHoehe;
    FMemo->setVerticalScrollBarPolicy(FMemoScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (FMemoScroll) h = FMaxTextHoehe;
  } else {
    // The edit is always as high as its size hint.
    if (FMaxTextHoehe == 0) FMaxTextHoehe = static_cast<float>(FEdit->sizeHint().height());
    h = FMaxTextHoehe;
  }
  TeileAnordnen();
  return static_cast<float>(h + QZ_Frame_Rand());
}

void CQZEingabe::resizeEvent(QResizeEvent* ev) {
  CQZCtrl_Base::resizeEvent(ev);
  TeileAnordnen();
}

void CQZEingabe::TeileAnordnen() {
  // Edit and memo share the padded inner rect minus the query strip at the right, so both keep the
  // same geometry and a part switch moves nothing.
  const QRect innen = QRectF(rect()).marginsRemoved(QZ_Padding()).toAlignedRect();
  const int qb = FQueryActive ? EU_Pixel(kQueryBreite * QZ_Zoom()) : 0;
  const QRect eingabe(innen.left(), innen.top(), std::max(1, innen.width() - qb), std::max(1, innen.height()));
  if (FEdit->geometry() != eingabe) FEdit->setGeometry(eingabe);
  if (FMemo->geometry() != eingabe) FMemo->setGeometry(eingabe);
  if (FQueryActive) {
    const QRect r(innen.right() + 1 - qb, innen.top(), qb, std::max(1, innen.height()));
    if (FQueryButton->geometry() != r) FQueryButton->setGeometry(r);
  }
  // The counter's right edge clears 2 pixels, the query strip and, for a scrolling memo, 18 more,
  // so the number stays beside them.
  int rechts = 2 + qb;
  if (FInputObj == FMemo && FMemoScroll) rechts += 18;
  const QRect zaehler = innen.adjusted(0, 0, -rechts, 0);
  if (FAnzZeichenTxt->geometry() != zaehler) FAnzZeichenTxt->setGeometry(zaehler);
  // The counter is raised each time so it stays above the input parts.
  FAnzZeichenTxt->raise();
}

void CQZEingabe::MemoGeaendert() {
  // A change that makes the text longer than FMemoGrenze and longer than before is undone, keeping
  // the caret near where it was. Shortening is always allowed, so an over-long value set from
  // outside can still be edited down. Example: limit 10, 10 characters, one typed, the 10 come
  // back.
  if (FSetzt) return;
  const QString text = FMemo->toPlainText();
  const int laenge = static_cast<int>(text.size());
  if (laenge > FMemoGrenze && laenge > FMemoLetzterText.size()) {
    // Beyond the limit: the change is taken back.
    const int pos = std::min(FMemo->textCursor().position(), static_cast<int>(FMemoLetzterText.size()));
    FSetzt = true;
    FMemo->setPlainText(FMemoLetzterText);
    QTextCursor c = FMemo->textCursor();
    c.setPosition(std::min(pos, static_cast<int>(FMemoLetzterText.size())));
    FMemo->setTextCursor(c);
    FSetzt = false;
    return;
  }
  FMemoLetzterText = text;
  // Once the text is below the limit, the limit falls back toward FInputMaxLength but never below
  // the current length.
  if (laenge < FMemoGrenze) FMemoGrenze = std::max(FInputMaxLength, laenge);
  ZaehlerAktualisieren();
  // While a value apply is pending, the resize is left to QZ_TextSetzen.
  if (FQZValue.Changed) return;
  // The memo grows with its text up to MaxZeilen lines, then scrolls.
  const double h = MemoTextHoehe(FMemo->width());
  // A resize is requested only when the height changed, and not when old and new heights both lie
  // past the maximum, since the memo then scrolls at a fixed height.
  if (h != FLastTextHoehe && !(FLastTextHoehe > FMaxTextHoehe && h > FMaxTextHoehe)) {
    FLastTextHoehe = static_cast<float>(h);
    QZ_ResizeNow(false);
  }
}

TQZScrollBounds CQZEingabe::GetScrollBounds() const {
  TQZScrollBounds b;
  // A focused part reports no bounds. The edit reports all four, and the memo reports its sides
  // plus top or bottom only once its scroll bar is at that end.
  if (FInputObj && FInputObj->hasFocus()) return b;
  if (FInputObj != FMemo)
    return TQZScrollBound::tqzsb_top | TQZScrollBound::tqzsb_left | TQZScrollBound::tqzsb_bottom |
           TQZScrollBound::tqzsb_right;
  b = TQZScrollBound::tqzsb_left | TQZScrollBound::tqzsb_right;
  const QScrollBar* sb = FMemo->verticalScrollBar();
  if (sb->value() <= sb->minimum()) b |= TQZScrollBound::tqzsb_top;
  if (sb->value() >= sb->maximum()) b |= TQZScrollBound::tqzsb_bottom;
  return b;
}

// ------------------------------------------------------------------ focus

void CQZEingabe::QZ_OnEnter(QObject* sender) {
  // The focus flag is read before the base handler runs. If it was already set, moving between
  // parts does not show the extras again.
  const bool schon = FQZBase.State.testFlag(TQZBaseState::tqzbs_focussed);
  CQZCtrl_Base::QZ_OnEnter(sender);
  if (QZ_WirdZerstoert() || schon) return;
  if (FQueryActive) FQueryButton->show();
  if (FAnzZeichenActive) {
    ZaehlerAktualisieren();
    FAnzZeichenTxt->show();
    FAnzZeichenTxt->raise();
  }
  HinweisAktualisieren();
}

void CQZEingabe::QZ_DoFocus() {
  if (FQueryActive) FQueryButton->show();
  if (FAnzZeichenActive) FAnzZeichenTxt->show();
  // On focus the edit's whole text is selected, unless it already is, and the memo's caret goes to
  // the end. Read-only parts are left as they are.
  if (FInputObj == FEdit && !FEdit->isReadOnly()) {
    const int n = static_cast<int>(FEdit->text().size());
    if (FEdit->selectedText().size() != n) {
      FEdit->setCursorPosition(0);
      // Selecting backwards from n leaves the caret at position 0 with all text selected.
      FEdit->setSelection(n, -n);
    }
  } else if (FInputObj == FMemo && !FMemo->isReadOnly()) {
    FMemo->moveCursor(QTextCursor::End);
  }
  EU_Ctrl_Focus(QStringLiteral("CQZEingabe.QZ_DoFocus > ToInput"), FInputObj);
  HinweisAktualisieren();
}

void CQZEingabe::QZ_AfterExit(QObject*) {
  // Leaving the field hides the extras and commits.
  FQueryButton->hide();
  FAnzZeichenTxt->hide();
  QZ_SendValueChanged();
}

// ------------------------------------------------------------------ mouse

void CQZEingabe::QZ_OnMouseDown(QObject*, QMouseEvent*) { FAbsPosMouseDown = EU_Ctrl_AbsPos(this); }

void CQZEingabe::QZ_OnMouseMove(QObject* sender, QMouseEvent* ev) {
  // While the memo has focus, mouse moves skip the base handler.
  if (!FMemo->hasFocus()) CQZCtrl_Base::QZ_OnMouseMove(sender, ev);
}

void CQZEingabe::QZ_OnMouseUp(QObject*, QMouseEvent*) {}

void CQZEingabe::QZ_OnMouseWheel(QObject* sender, QWheelEvent* ev, bool& handled) {
  CQZCtrl_Base::QZ_OnMouseWheel(sender, ev, handled);
}

// ------------------------------------------------------------------ keys

bool CQZEingabe::TasteBearbeiten(int key, const QString& zeichen, Qt::KeyboardModifiers mods) {
  // Copies text, caret and selection into t, lets the editor helpers change t by the format's
  // rules, and writes the result back under FSetzt. Returns true when the key was consumed.
  RQZEingabeText t;
  t.text = FEdit->text();
  t.caret = FEdit->cursorPosition();
  if (FEdit->hasSelectedText()) {
    t.sel_start = FEdit->selectionStart();
    t.sel_len = static_cast<int>(FEdit->selectedText().size());
  } else {
    t.sel_start = t.caret;
  }
  const bool strg = mods & (Qt::ControlModifier | Qt::MetaModifier);
  bool geaendert = false;
  if (strg && key == Qt::Key_X) {
    FEdit->copy();  // formatted text is never cut
    return true;
  }
  if (strg && key == Qt::Key_V) {
    const QClipboard* cb = QGuiApplication::clipboard();
    CQZEingabeEditor::Einfuegen(FFormat, t, cb ? cb->text() : QString());
    geaendert = true;
  } else if (strg || (mods & Qt::AltModifier)) {
    return false;
  } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    geaendert = CQZEingabeEditor::Loeschen(FFormat, t, key == Qt::Key_Backspace);
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    return true;  // handled on release
  } else if (!zeichen.isEmpty() && zeichen[0].unicode() >= 0x20 && zeichen[0].unicode() != 0x7F) {
    QChar c = zeichen[0];
    if (FFormat.Typ() == TQZEingabeFormatType::teef_number && (c == u'.' || c == u','))
      c = FFormat.Trenner().dezimal;  // either key is the decimal separator in a number
    geaendert = CQZEingabeEditor::Zeichen(FFormat, t, c);
  } else {
    return false;  // caret moves and selection stay with the edit
  }
  if (geaendert) {
    FSetzt = true;
    if (FEdit->text() != t.text) FEdit->setText(t.text);
    FEdit->setCursorPosition(t.caret);
    FSetzt = false;
    ZaehlerAktualisieren();
  }
  return true;
}

// The memo passes every key on except Ctrl+Enter. Free-text edits swallow only Enter, which
// commits on key up. Formats handled key by key send each key through TasteBearbeiten and swallow
// what it consumed.
void CQZEingabe::QZ_OnKeyDown(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) {
  if (sender == FMemo) {
    // Ctrl+Enter commits a memo and inserts no line break.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & Qt::ControlModifier)) {
      key = 0;
      zeichen.clear();
    }
    return;
  }
  if (sender != FEdit) return;
  if (!FFormat.Tastenweise()) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      key = 0;
      zeichen.clear();
    }
    return;
  }
  if (TasteBearbeiten(key, zeichen, mods)) {
    key = 0;
    zeichen.clear();
  }
}

void CQZEingabe::QZ_OnKeyUp(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) {
  if (sender != FEdit && sender != FMemo) return;
  // A Caps Lock release refreshes the hint, since the warning depends on its state.
  if (key == Qt::Key_CapsLock) {
    HinweisAktualisieren();
    return;
  }
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (!enter) return;
  const bool strg = mods & Qt::ControlModifier;
  key = 0;
  zeichen.clear();
  // In a memo plain Enter stays a line break; Ctrl+Enter commits and switches the hint off for
  // every field.
  if (Mehrzeilig() && !strg) return;  // the memo has its line break
  if (Mehrzeilig()) SetCtrlEnterHinweis(false);
  QPointer<CQZEingabe> self(this);
  FSendForce = true;
  QZ_SendValueChanged();
  // The focus moves on only for a tab stop whose commit was accepted and that still exists after
  // the callbacks.
  if (self && FTabStop && !FAbgelehnt) EU_Ctrl_FocusNext();
}

RQZZugang CQZEingabe::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::EditableText;
  z.name = objectName();
  // A password field gives accessibility no value.
  if (FFormat.Typ() != TQZEingabeFormatType::teef_password) z.wert = QZ_Anzeige();
  return z;
}
