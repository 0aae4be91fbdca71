// The demo's order form with the terminal in this process and the real demo
// application over TLS: a person fills it in, the server echoes the values
// into its summary. With VINDRA_SCREENSHOT set the filled form is saved
// there (the README's picture).
#include "e2e_installation.h"
#include "shell/main_form.h"

#include "objects/obj_ctrl.h"
#include "objects/obj_typen.h"
#include "objects/types/typ_eingabe.h"
#include "peer/demo_app.h"
#include "peer/server.h"
#include "peer/wire.h"
#include "runtime/app_state.h"
#include "services/installation.h"
#include "wait_until.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class BestellungE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xdg.isValid());
    qputenv("XDG_DATA_HOME", xdg.path().toUtf8());
    qputenv("VINDRA_DEMO_FENSTER", "BESTELLUNG");
    std::string fehler;
    server = E2E_ServerStarten(&fehler);
    ASSERT_TRUE(server) << fehler;
    app = std::make_unique<vsrv::CDemoApp>(*server, vsrv::CDemoOptions{});
    server->SetHandler([this](std::shared_ptr<vsrv::CPeerConnection> c) { app->Serve(std::move(c)); });
    ASSERT_TRUE(E2E_InstallationSchreiben(xdg.path(), *server));
    TMain::SetAppQuit([] {});
    TMain::SetExceptionDisplay([this](const QString& text) { shown.append(text); });
    SetUserLoggedIn(QString());
  }
  void TearDown() override {
    form.reset();
    if (server) server->Stop();
    app.reset();
    qunsetenv("VINDRA_DEMO_FENSTER");
    TMain::SetAppQuit(nullptr);
    TMain::SetExceptionDisplay(nullptr);
    SetUserLoggedIn(QString());
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
  }

  template <class T>
  T* Obj(const char* name) {
    return qobject_cast<T*>(CQZObjCtrl::Instance()->GetObjektByName(QString("BESTELLUNG_") + name));
  }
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
    auto* e = Obj<QZ_Eingabe>(name);
    ASSERT_NE(e, nullptr) << name;
    e->InputObj()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return e->InputObj()->hasFocus(); }, 5000)) << name;
    if (auto* le = qobject_cast<QLineEdit*>(e->InputObj())) le->selectAll();
    Tippen(e->InputObj(), text);
  }
  QString Zusammenfassung() {
    auto* t = Obj<QZ_TextFeld>("zusammenfassung");
    return t ? t->QZ_Text()->Text() : QString();
  }

  QTemporaryDir xdg;
  std::unique_ptr<vsrv::CServer> server;
  std::unique_ptr<vsrv::CDemoApp> app;
  std::unique_ptr<TMain> form;
  QStringList shown;
};

TEST_F(BestellungE2E, APersonFillsTheOrderFormAndTheServerEchoesIt) {
  form = std::make_unique<TMain>(QStringList{});
  form->resize(820, 760);
  form->show();
  ASSERT_TRUE(WaitUntil(
      [&] {
        CQZObjCtrl* c = CQZObjCtrl::Instance();
        return c && c->Fenster_Aktiv_Name() == "BESTELLUNG" && !form->StartScreenVisible();
      },
      60000));

  Ausfuellen("kunde", "01234");
  Ausfuellen("menge", "12");
  Ausfuellen("preis", "1234.5");
  Ausfuellen("datum", "24122024");
  Ausfuellen("notiz", "Bitte klingeln");
  Ausfuellen("kennwort", "Sesam-42");
  Ausfuellen("kunde", "");  // leaving the password commits it
  ASSERT_TRUE(WaitUntil([&] { return Zusammenfassung().contains("Kennwort: 8 Zeichen"); }, 60000))
      << Zusammenfassung().toStdString();
  const QString z = Zusammenfassung();
  for (const char* teil : {"Kunde: KD-01234", "Menge: 12", "1,234.50 = 14814.00", "Lieferdatum: 24.12.2024",
                           "Bemerkung: Bitte klingeln"})
    EXPECT_TRUE(z.contains(QString::fromUtf8(teil))) << teil << " in " << z.toStdString();
  EXPECT_FALSE(z.contains("Sesam"));

  // The picture without a focused field's hint.
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  QZCtrl_Flush();
  WaitUntil([] { return false; }, 200);
  const QString ziel = qEnvironmentVariable("VINDRA_SCREENSHOT", QDir::temp().filePath("vindra_bestellung.png"));
  EXPECT_TRUE(form->grab().save(ziel)) << ziel.toStdString();
}

}  // namespace
