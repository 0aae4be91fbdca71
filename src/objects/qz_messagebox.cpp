/*
 * Builds a message box from a title, a text, an option string and a picture letter; the resolved
 * text is shown in a text field. The options are parsed once into FOpt. FirstShow makes a footer
 * button for each used slot, and AfterShow moves the first focus to the default slot's button. The
 * key handler maps cancel keys, arrows and answer letters to slot codes, and only answers with a
 * code that a slot carries.
 */
#include "objects/qz_messagebox.h"

#include "base/text_utils.h"
#include "diag/sprache.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_textfeld.h"

#include <QApplication>

namespace {

bool IstAbbruchTaste(int key) {
  return key == Qt::Key_Escape || key == Qt::Key_F4 || key == Qt::Key_Pause || key == Qt::Key_Back;
}

}  // namespace

QString QZBox_BildName(const QString& bild) {
  if (bild == QLatin1String("X")) return QStringLiteral("IP_32_CANCEL");
  if (bild == QLatin1String("?")) return QStringLiteral("IP_32_HELP");
  if (bild == QLatin1String("I")) return QStringLiteral("IP_32_INFORMATION");
  if (bild == QLatin1String("!")) return QStringLiteral("IP_32_EXCLAMATION");
  // Any other value is used unchanged as a picture name.
  return bild;
}

CQZMessageBox::CQZMessageBox(QWidget* parent, const QString& titel, const QString& text, const QString& optionen,
                             int default_button, const QString& bild)
    : CQZBox(parent, true) {
  setObjectName(QStringLiteral("MessageBox"));
  BoxArt = QZSprache_Text(QStringLiteral("MELDUNG"));
  QString t = titel;
  QString x = text;
  QZFehlertext_Aufloesen(t);
  QZFehlertext_Aufloesen(x);
  // FText keeps the display form for BoxText, while the field below is given the resolved text
  // itself.
  FText = AnzeigeText(x);
  SetTitel(t, QZBox_BildName(bild));
  FMessageObj = new CQZTextFeld(FBoxInhalt);
  FMessageObj->setObjectName(objectName() + "_TextFeld");
  FMessageObj->QZ_Text()->SetText(x);
  FFirstFocusCtrl = FMessageObj;
  FOpt = QZBox_MeldungOptionen(optionen, default_button);
  FIsSystemBox = FOpt.System;
  FTimeout = FOpt.Timeout;
  QZ_TeileBenennen();
}

RQZZugang CQZMessageBox::QZ_Zugang() const {
  RQZZugang z = CQZBox::QZ_Zugang();
  z.rolle = QAccessible::AlertMessage;
  return z;
}

void CQZMessageBox::FirstShow() {
  static const Qt::Alignment ausrichtung[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  for (int i = 0; i < 3; ++i) {
    const RQZMeldungSlot& s = FOpt.Slots[i];
    if (s.Kennung.isEmpty()) continue;
    msg_bt[i] = NeuerFooterButton(s.Kennung, s.CustomText, ausrichtung[i]);
    ++msg_bt_anz;
  }
}

void CQZMessageBox::AfterShow() {
  // A default of 0, or one whose slot has no button, leaves the first focus on the text field.
  if (FOpt.Default != 0 && msg_bt[FOpt.Default - 1]) FFirstFocusCtrl = msg_bt[FOpt.Default - 1];
}

CQZButton* CQZMessageBox::SlotButton(int slot) const { return slot >= 1 && slot <= 3 ? msg_bt[slot - 1] : nullptr; }

float CQZMessageBox::ResizeInhalt(float breite, float max_hoehe) {
  // As many lines as fit; a longer text scrolls inside the field.
  constexpr float kRand = 8;
  // About 22 pixels per line: a maximum height of 200 gives (200-16)/22 = 8 lines, and never fewer
  // than 1.
  const int zeilen = std::max(1, static_cast<int>((max_hoehe - 2 * kRand) / 22));
  FMessageObj->QZ_Text()->SetZeilenBegrenzung(zeilen);
  const float h = FMessageObj->QZ_Resize(std::max(1.0f, breite - 2 * kRand), 0);
  FMessageObj->move(int(kRand), int(kRand));
  return std::min(h + 2 * kRand, max_hoehe);
}

bool CQZMessageBox::Antworte(const QString& kennung) {
  // A code that no slot carries is refused, so a key can only answer with a button that is shown.
  if (FOpt.SlotVon(kennung) == 0) return false;
  SetBoxAntwort(kennung);
  return true;
}

void CQZMessageBox::FokusSchritt(int richtung) {
  int cur = 0;
  QWidget* f = QApplication::focusWidget();
  for (int i = 0; i < 3; ++i)
    if (msg_bt[i] && msg_bt[i] == f) cur = i + 1;
  // Focus outside the buttons counts as the centre. Steps go outward and take the first button
  // found, so Right from slot 1 with slot 2 empty reaches slot 3.
  if (cur == 0) cur = 2;
  for (int s = cur + richtung; s >= 1 && s <= 3; s += richtung) {
    if (msg_bt[s - 1]) {
      msg_bt[s - 1]->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  // Starting from the centre with no button there: the centre counts too.
  if (!msg_bt[cur - 1] || msg_bt[cur - 1] != f) {
    if (msg_bt[cur - 1]) msg_bt[cur - 1]->setFocus(Qt::OtherFocusReason);
  }
}

void CQZMessageBox::BoxOnKeyUp(int& key, QString& zeichen, Qt::KeyboardModifiers /*mods*/) {
  bool ok = false;
  if (IstAbbruchTaste(key)) {
    // An ABORT set has neither CANCEL nor OK: its ABORT button cancels.
    ok = Antworte(QStringLiteral("CANCEL")) || Antworte(QStringLiteral("OK")) || Antworte(QStringLiteral("ABORT"));
  } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
    FokusSchritt(key == Qt::Key_Left ? -1 : 1);
    ok = true;
  } else if (zeichen.size() == 1) {
    const QChar c = zeichen.at(0).toLower();
    // Each code has two letters, and the digits answer BTN1 to BTN3 only when a CUSTOM item filled
    // that slot.
    if (c == u'j' || c == u'y')
      ok = Antworte(QStringLiteral("YES"));
    else if (c == u'w' || c == u'r')
      ok = Antworte(QStringLiteral("RETRY"));
    else if (c == u'a' || c == u'c')
      ok = Antworte(QStringLiteral("CANCEL")) || Antworte(QStringLiteral("ABORT"));
    else if (c == u'n')
      ok = Antworte(QStringLiteral("NO"));
    else if (c == u'i')
      ok = Antworte(QStringLiteral("IGNORE"));
    else if (c == u'1' || c == u'2' || c == u'3')
      ok = Antworte("BTN" + QString(c));
  }
  // Only a key that answered or moved the focus is cleared; any other key stays for the caller.
  if (ok) {
    key = 0;
    zeichen.clear();
  }
}
