// The demo's customer list with the terminal in this process and the real
// demo application over TLS: opened from the start window, a click on a row
// opens that customer in a window of its own, and back again. With
// VINDRA_SCREENSHOT set the list is saved there (the README's picture).
#include "e2e_installation.h"
#include "shell/main_form.h"

#include "objects/obj_ctrl.h"
#include "objects/obj_typen.h"
#include "objects/onchange_queue.h"
#include "objects/types/typ_grid.h"
#include "peer/demo_app.h"
#include "peer/server.h"
#include "runtime/app_state.h"
#include "toolkit/ui_utils.h"
#include "wait_until.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class KundenE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xdg.isValid());
    qputenv("XDG_DATA_HOME", xdg.path().toUtf8());
    std::string fehler;
    server = E2E_ServerStarten(&fehler);
    ASSERT_TRUE(server) << fehler;
    vsrv::CDemoOptions o;
    o.log = [this](const std::string& t) {
      std::lock_guard<std::mutex> g(log_lock);
      log.push_back(t);
    };
    app = std::make_unique<vsrv::CDemoApp>(*server, o);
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
    TMain::SetAppQuit(nullptr);
    TMain::SetExceptionDisplay(nullptr);
    SetUserLoggedIn(QString());
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
  }

  static QWidget* Obj(const QString& voll) { return qobject_cast<QWidget*>(CQZObjCtrl::Instance()->GetObjektByName(voll)); }
  static QString AktivesFenster() {
    CQZObjCtrl* c = CQZObjCtrl::Instance();
    return c ? c->Fenster_Aktiv_Name() : QString();
  }
  bool Aktiv(const char* fenster) {
    return WaitUntil([&] { return AktivesFenster() == fenster && !form->StartScreenVisible(); }, 60000);
  }
  // A click once the exchange that showed the window has ended and its
  // layouts are done, as a person sees the row before clicking it.
  static void Klicken(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(CQZObjCtrl::Instance()->OCQueue().OC_WarteAufLeer(20000));
    QZCtrl_Flush();
    const QPointF p = QRectF(w->rect()).center();
    const QPointF g = w->mapToGlobal(p);
    QMouseEvent druck(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &druck);
    QMouseEvent los(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &los);
  }
  QString KundenTitel() {
    auto* t = qobject_cast<QZ_Text*>(Obj("KUNDE_titel"));
    return t ? t->TextProps()->Text() : QString();
  }
  std::string Log() {
    std::lock_guard<std::mutex> g(log_lock);
    std::string alles;
    for (const std::string& l : log) alles += l + "\n";
    return alles;
  }

  QTemporaryDir xdg;
  std::unique_ptr<vsrv::CServer> server;
  std::unique_ptr<vsrv::CDemoApp> app;
  std::unique_ptr<TMain> form;
  QStringList shown;
  std::mutex log_lock;
  std::vector<std::string> log;
};

TEST_F(KundenE2E, ARowClickOpensThatCustomerAndBackLeadsToTheList) {
  form = std::make_unique<TMain>(QStringList{});
  form->resize(900, 760);
  form->show();
  ASSERT_TRUE(Aktiv("START"));
  QWidget* knopf = Obj("START_btn_kunden");
  ASSERT_NE(knopf, nullptr);
  // The button lies below the fold: a person scrolls to it first (a click
  // that scrolls its control does not count).
  EU_Ctrl_Focus(QStringLiteral("KundenE2E"), knopf);
  ASSERT_TRUE(WaitUntil([&] { return form->rect().contains(knopf->mapTo(form.get(), knopf->rect().bottomRight())); }, 5000));
  Klicken(knopf);
  ASSERT_TRUE(Aktiv("KUNDEN")) << Log();

  auto* box = qobject_cast<QZ_GridBox*>(Obj("KUNDEN_kunden"));
  ASSERT_NE(box, nullptr);
  CQZGrid* g = box->Grid();
  // Header row and first column stay fixed; the rest is the scrolling body.
  EXPECT_TRUE(g->GridCorner()->isAncestorOf(Obj("KUNDEN_h_nr")));
  EXPECT_TRUE(g->GridTop()->isAncestorOf(Obj("KUNDEN_h_umsatz")));
  EXPECT_TRUE(g->GridLeft()->isAncestorOf(Obj("KUNDEN_k200_nr")));
  EXPECT_TRUE(g->GridInhalt()->isAncestorOf(Obj("KUNDEN_k200_umsatz")));
  EXPECT_TRUE(g->GridTop()->Grid()->Resizeable());

  const QString bild = qEnvironmentVariable("VINDRA_SCREENSHOT");
  if (!bild.isEmpty()) {
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    QZCtrl_Flush();
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(form->grab().save(bild)) << bild.toStdString();
  }

  // A cell in the middle of row 3 (the body, not the fixed column).
  QWidget* zelle = Obj("KUNDEN_k3_ort");
  ASSERT_NE(zelle, nullptr);
  ASSERT_TRUE(zelle->isVisible());
  Klicken(zelle);
  ASSERT_TRUE(Aktiv("KUNDE")) << Log();
  EXPECT_EQ(KundenTitel(), "Kunde K-1003");

  Klicken(Obj("KUNDE_btn_liste"));
  ASSERT_TRUE(Aktiv("KUNDEN")) << Log();
  // The fixed first column of another row: the same window shows that one.
  Klicken(Obj("KUNDEN_k5_nr"));
  ASSERT_TRUE(WaitUntil([&] { return AktivesFenster() == "KUNDE" && KundenTitel() == "Kunde K-1005"; }, 60000))
      << Log();
  const std::string l = Log();
  EXPECT_NE(l.find("customer K-1003 shown"), std::string::npos) << l;
  EXPECT_NE(l.find("customer K-1005 shown"), std::string::npos) << l;
}

}  // namespace
