/*
 * Builds an input box from an optional label above a one-line edit, and lays them out top to
 * bottom. Its answer is the edit's text, given through SetBoxAntwort. The OK and CANCEL footer
 * buttons are only made in FirstShow. Return in the edit and the OK button both take the text, and
 * the cancel keys answer CANCEL.
 */
#include "objects/qz_eingabebox.h"

#include "base/text_utils.h"
#include "base/texts.h"
#include "diag/sprache.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_text.h"

#include <QLineEdit>

CQZEingabeBox::CQZEingabeBox(QWidget* parent, const QString& titel, const QString& text, const QString& format,
                             const QString& init_wert, const QString& prompt)
    : CQZBox(parent, true), init_value(init_wert) {
  setObjectName(QStringLiteral("EingabeBox"));
  BoxArt = QZSprache_Text(QStringLiteral("INPUTBOX"));
  SetTitel(titel, QString());
  FLabel = new CQZText(FBoxInhalt);
  FLabel->setObjectName(objectName() + "_text");
  // Line marks become breaks; breaks at either end go.
  QString t = AnzeigeText(text);
  while (t.startsWith(u'\n') || t.startsWith(u'\r')) t.remove(0, 1);
  while (t.endsWith(u'\n') || t.endsWith(u'\r')) t.chop(1);
  FLabel->QZ_Text()->SetText(t);
  FLabel->QZ_Text()->SetZeilenBegrenzung(0);
  // An empty text hides the label, and ResizeInhalt then puts the edit right at the top margin.
  FLabel->setVisible(!t.isEmpty());
  FEdit = new QLineEdit(FBoxInhalt);
  FEdit->setObjectName(objectName() + "_edit");
  FEdit->setText(init_wert);
  FEdit->setPlaceholderText(prompt);
  // With no text, the title names the edit for accessibility.
  FEdit->setAccessibleName(t.isEmpty() ? titel : t);
  if (format == QLatin1String("PASSWORD")) FEdit->setEchoMode(QLineEdit::Password);
  connect(FEdit, &QLineEdit::returnPressed, this, [this] { Uebernehmen(); });
  FFirstFocusCtrl = FEdit;
  QZ_TeileBenennen();
}

QString CQZEingabeBox::BoxText() const { return FLabel->QZ_Text()->Text(); }

void CQZEingabeBox::FirstShow() {
  const QString marke = QString(QChar(kSprachtextButton));
  CQZButton* ok = NeuerFooterButton(QStringLiteral("OK"), marke, Qt::AlignLeft);
  ok->SetOnButtonClick([this](CQZButton*) { Uebernehmen(); });
  NeuerFooterButton(QStringLiteral("CANCEL"), marke, Qt::AlignRight);
}

void CQZEingabeBox::Uebernehmen() {
  const QString t = FEdit->text();
  // An empty edit answers "<leer>" rather than an empty string.
  SetBoxAntwort(t.isEmpty() ? QStringLiteral("<leer>") : t);
}

// Each footer button is half the width less 10, at most 150: width 200 gives 90, width 400 gives
// 150.
float CQZEingabeBox::FooterButtonBreite(float breite, int /*n*/) const { return std::min(150.0f, breite * 0.5f - 10); }

float CQZEingabeBox::ResizeInhalt(float breite, float /*max_hoehe*/) {
  constexpr float kRand = 8;
  const float b = std::max(1.0f, breite - 2 * kRand);
  float y = kRand;
  if (!FLabel->isHidden()) {
    y += FLabel->QZ_Resize(b, 0);
    FLabel->move(int(kRand), int(kRand));
    y += 10;
  }
  // The edit is at least 28 high. With a 40-high label and a 28-high edit, the result is
  // 8+40+10+28+8 = 94.
  const int eh = std::max(28, FEdit->sizeHint().height());
  FEdit->setGeometry(int(kRand), int(y), int(b), eh);
  return y + eh + kRand;
}

void CQZEingabeBox::BoxOnKeyUp(int& key, QString& zeichen, Qt::KeyboardModifiers /*mods*/) {
  if (key == Qt::Key_Escape || key == Qt::Key_F4 || key == Qt::Key_Pause || key == Qt::Key_Back) {
    SetBoxAntwort(QStringLiteral("CANCEL"));
    // Key and character are cleared through the references, so the caller sees the key as used.
    key = 0;
    zeichen.clear();
  }
}
