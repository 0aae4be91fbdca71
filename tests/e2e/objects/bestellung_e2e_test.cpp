// The demo's order form with the terminal in this process and the real demo
// application over TLS: a person fills it in, the server echoes the values
// into its summary. With VINDRA_SCREENSHOT set the filled form is saved
// there (the README's picture).
#include "form_e2e.h"

#include "objects/obj_typen.h"
#include "objects/types/typ_eingabe.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

class BestellungE2E : public FormE2E {
 protected:
  void SetUp() override {
    FormE2E::SetUp();
    DemoStarten("BESTELLUNG");
  }

  // Looks up the object BESTELLUNG_<name>; null if it is missing or of another type.
  template <class T>
  T* Feld(const char* name) {
    return qobject_cast<T*>(Obj(QString("BESTELLUNG_") + name));
  }
  // Sends a press and a release per character; the text carries the character, the key code maps
  // digits, letters (as upper case, so 'e' gives Qt::Key_E), '.', ' ' and '-', anything else keeps
  // key 0.
  static void Tippen(QWidget* w, const QString& text) {
    for (QChar c : text) {
      int key = 0;
      if (c.isDigit()) key = Qt::Key_0 + c.digitValue();
      else if (c.isLetter()) key = Qt::Key_A + (c.toUpper().unicode() - 'A');
      else if (c == u'.') key = Qt::Key_Period;
      else if (c == u' ') key = Qt::Key_Space;
      else if (c == u'-') key = Qt::Key_Minus;
      QKeyEvent druck(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &druck);
      QKeyEvent los(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &los);
    }
  }
  void Ausfuellen(const char* name, const QString& text) {
    auto* e = Feld<QZ_Eingabe>(name);
    ASSERT_NE(e, nullptr) << name;
    e->InputObj()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return e->InputObj()->hasFocus(); }, 5000)) << name;
    // Selecting all makes the typing replace what a line edit already holds; other input widgets
    // are typed into as they are.
    if (auto* le = qobject_cast<QLineEdit*>(e->InputObj())) le->selectAll();
    Tippen(e->InputObj(), text);
  }
  QString Zusammenfassung() {
    auto* t = Feld<QZ_TextFeld>("zusammenfassung");
    return t ? t->QZ_Text()->Text() : QString();
  }
};

TEST_F(BestellungE2E, APersonFillsTheOrderFormAndTheServerEchoesIt) {
  FormZeigen(820, 760);
  ASSERT_TRUE(Aktiv("BESTELLUNG"));

  Ausfuellen("kunde", "01234");
  Ausfuellen("menge", "12");
  Ausfuellen("preis", "1234.5");
  Ausfuellen("datum", "24122024");
  Ausfuellen("notiz", "Bitte klingeln");
  Ausfuellen("kennwort", "Sesam-42");
  Ausfuellen("kunde", "");  // leaving the password commits it
  // The summary appears only after the server's answer, which may take up to 60 s.
  ASSERT_TRUE(WaitUntil([&] { return Zusammenfassung().contains("Kennwort: 8 Zeichen"); }, 60000))
      << Zusammenfassung().toStdString();
  const QString z = Zusammenfassung();
  // 12 × 1234.5 = 14814, so the line shows the price formatted and the product of quantity and
  // price.
  for (const char* teil : {"Kunde: KD-01234", "Menge: 12", "1,234.50 = 14814.00", "Lieferdatum: 24.12.2024",
                           "Bemerkung: Bitte klingeln"})
    EXPECT_TRUE(z.contains(QString::fromUtf8(teil))) << teil << " in " << z.toStdString();
  // The summary reports only the password's length, never its text.
  EXPECT_FALSE(z.contains("Sesam"));

  Bildschirmfoto(QDir::temp().filePath("vindra_bestellung.png"));
}

}  // namespace
