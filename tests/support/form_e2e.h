#pragma once
// The main form in this process against a reference server over TLS on
// loopback: a fresh XDG data home whose installation values point at the
// server, the form's quit and exception slots caught. The server either
// plays a script (`s`; checked at the end once `gestartet` is set) or runs
// the demo application (DemoStarten). Shown exceptions fail the test unless
// a test expects them (`shown_pruefen`).
#include "e2e_installation.h"
#include "shell/main_form.h"

#include "objects/obj_ctrl.h"
#include "objects/onchange_queue.h"
#include "peer/demo_app.h"
#include "peer/scenario.h"
#include "peer/server.h"
#include "runtime/app_state.h"
#include "toolkit/ctrl_base.h"
#include "toolkit/ui_utils.h"
#include "wait_until.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FormE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xdg.isValid());
    qputenv("XDG_DATA_HOME", xdg.path().toUtf8());
    vsrv::CServerConfig config;
    config.session_ports.assign(vsrv::kPortCount, 0);
    config.notif_ports.clear();
    // The server's protocol trace, when a failure needs it.
    if (qEnvironmentVariableIsSet("VINDRA_E2E_SERVER_LOG"))
      config.log = [](const std::string& l) { fprintf(stderr, "SRV %s\n", l.c_str()); };
    server = std::make_unique<vsrv::CServer>(config, vsrv::CTlsIdentity::Generate());
    std::string fehler;
    ASSERT_TRUE(server->Start(&fehler)) << fehler;
    ASSERT_TRUE(E2E_InstallationSchreiben(xdg.path(), *server));
    TMain::SetAppQuit([] {});
    TMain::SetExceptionDisplay([this](const QString& text) {
      std::lock_guard<std::mutex> g(lock_);
      shown.append(text);
    });
    SetUserLoggedIn(QString());
  }

  void TearDown() override {
    VorDemEnde();
    form.reset();  // the client closes its line
    if (gestartet) {
      EXPECT_TRUE(s.Wait(30000));
      const vsrv::CScenarioResult r = s.Result();
      EXPECT_TRUE(r.passed) << "step " << r.step << ": " << r.error << "\n" << s.Trace();
      s.Cancel();
    }
    if (server) server->Stop();
    app.reset();
    if (!erstes_fenster_.empty()) qunsetenv("VINDRA_DEMO_FENSTER");
    TMain::SetAppQuit(nullptr);
    TMain::SetExceptionDisplay(nullptr);
    SetUserLoggedIn(QString());
    if (shown_pruefen) {
      EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char(10)).toStdString();
    }
  }

  // What a test must do before the form goes (open gates, switch logs on).
  virtual void VorDemEnde() {}

  // The demo application serves every connection; with `erstes_fenster` it
  // shows that window right after the start window. Its log is DemoLog().
  void DemoStarten(const std::string& erstes_fenster = {}) {
    erstes_fenster_ = erstes_fenster;
    if (!erstes_fenster.empty()) qputenv("VINDRA_DEMO_FENSTER", erstes_fenster.c_str());
    vsrv::CDemoOptions o;
    o.log = [this](const std::string& t) {
      std::lock_guard<std::mutex> g(lock_);
      demo_log_ += t + "\n";
    };
    app = std::make_unique<vsrv::CDemoApp>(*server, o);
    server->SetHandler([this](std::shared_ptr<vsrv::CPeerConnection> c) { app->Serve(std::move(c)); });
  }
  std::string DemoLog() {
    std::lock_guard<std::mutex> g(lock_);
    return demo_log_;
  }

  // The form, shown at this size.
  TMain& FormZeigen(int breite, int hoehe) {
    form = std::make_unique<TMain>(QStringList{});
    form->resize(breite, hoehe);
    form->show();
    return *form;
  }

  static QWidget* Obj(const QString& voll) {
    CQZObjCtrl* c = CQZObjCtrl::Instance();
    return c ? qobject_cast<QWidget*>(c->GetObjektByName(voll)) : nullptr;
  }
  static QString AktivesFenster() {
    CQZObjCtrl* c = CQZObjCtrl::Instance();
    return c ? c->Fenster_Aktiv_Name() : QString();
  }
  // Waits until `fenster` is the window on screen.
  bool Aktiv(const char* fenster, int limit_ms = 60000) {
    return WaitUntil([&] { return form && AktivesFenster() == fenster && !form->StartScreenVisible(); }, limit_ms);
  }
  // Scrolls a control into view as a person does before clicking it (a
  // click that scrolls its control does not count).
  void InSicht(QWidget* w) {
    ASSERT_NE(w, nullptr);
    EU_Ctrl_Focus(QStringLiteral("FormE2E"), w);
    ASSERT_TRUE(WaitUntil([&] { return form->rect().contains(w->mapTo(form.get(), w->rect().bottomRight())); }, 5000));
  }
  // A click once the exchange that showed the control has ended and its
  // layouts are done, as a person sees the control before clicking it.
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
  // Saves the form to the file VINDRA_SCREENSHOT names (or `vorgabe` when
  // given), without a focused field's hint.
  void Bildschirmfoto(const QString& vorgabe = {}) {
    const QString ziel = qEnvironmentVariable("VINDRA_SCREENSHOT", vorgabe);
    if (ziel.isEmpty() || !form) return;
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    QZCtrl_Flush();
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(form->grab().save(ziel)) << ziel.toStdString();
  }

  QTemporaryDir xdg;
  std::unique_ptr<vsrv::CServer> server;
  std::unique_ptr<vsrv::CDemoApp> app;
  std::unique_ptr<TMain> form;
  vsrv::CServerScenario s;
  bool gestartet = false;
  QStringList shown;
  bool shown_pruefen = true;

 private:
  std::mutex lock_;
  std::string demo_log_;
  std::string erstes_fenster_;
};
