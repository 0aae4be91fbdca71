#include "shell/main_form.h"

#include "notify/notif_einstellungen.h"

#include "base/texts.h"
#include "diag/debug.h"
#include "objects/qz_box.h"
#include "shell/debug_panel.h"
#include "toolkit/ctrl_text.h"
#include "runtime/app_state.h"
#include "runtime/main_callbacks.h"
#include "wait_until.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's home goes to a fresh folder, never the real one.
    ASSERT_TRUE(xdg.isValid());
    qputenv("XDG_DATA_HOME", xdg.path().toUtf8());
    TMain::SetAppQuit([this] { ++quit_requests; });
    TMain::SetExceptionDisplay([this](const QString& text) { shown.append(text); });
    // No server here: count the session starts instead of connecting.
    TMain::SetSessionStart([this](CTCP_vindra_Client&) { ++session_starts; });
    SetUserLoggedIn(QString());
  }
  void TearDown() override {
    form.reset();
    TMain::SetAppQuit(nullptr);
    TMain::SetExceptionDisplay(nullptr);
    TMain::SetSessionStart(nullptr);
    SetUserLoggedIn(QString());
  }

  TMain& Start(const QStringList& args = {}) {
    form = std::make_unique<TMain>(args);
    form->show();
    EXPECT_TRUE(WaitUntil([&] { return form->StartDone(); }));
    return *form;
  }

  QString Home() const { return xdg.path() + "/vindra"; }

  // Waits for a dialog box and answers it with a key at its focused control.
  QString BoxBeantworten(int key, const QString& text) {
    CQZBox* box = nullptr;
    if (!WaitUntil([&] { return (box = _QZBox_GetActive()) != nullptr; }, 10000)) return QString();
    const QString titel = box->Titel();
    QWidget* ziel = QApplication::focusWidget() ? QApplication::focusWidget() : box;
    QKeyEvent druck(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(ziel, &druck);
    QKeyEvent los(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : ziel, &los);
    return titel;
  }

  QTemporaryDir xdg;
  std::unique_ptr<TMain> form;
  std::atomic<int> quit_requests{0};
  std::atomic<int> session_starts{0};
  QStringList shown;
};

TEST_F(MainFormTest, OnlyTheExactSingleArgumentSelectsTheServiceMode) {
  struct Case {
    QStringList args;
    bool service;
  } cases[] = {
      {{"-StartAsPushService"}, true},
      {{"-StartAsPushService", "x"}, false},
      {{"-startaspushservice"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    TMain main(c.args);
    EXPECT_EQ(IsPushService.load(), c.service) << c.args.join(' ').toStdString();
    EXPECT_EQ(main.windowTitle(), c.service ? QString("vindra - Benachrichtigungsdienst") : QString("vindra"));
  }
}

TEST_F(MainFormTest, InteractiveStartCreatesTheComponentsAndWelcomes) {
  TMain& main = Start();
  EXPECT_FALSE(StartLaeuft.load());
  EXPECT_NE(main.FileCtrl(), nullptr);
  EXPECT_NE(main.Datenbank(), nullptr);
  EXPECT_NE(main.ObjCtrl(), nullptr);
  EXPECT_NE(main.Client(), nullptr);
  EXPECT_EQ(main.windowTitle(), QString("vindra (Willkommen)"));
  EXPECT_TRUE(main.StartScreenVisible());
  EXPECT_FALSE(main.Beenden());
  EXPECT_EQ(session_starts.load(), 1);  // the welcome goes on to the login
}

TEST_F(MainFormTest, FirstStartBuildsTheHomeAndASecondStartKeepsItsFiles) {
  Start();
  form.reset();
  for (const char* ordner : {"errorlog", "Daten", "BIN", "Resources", "Debug", "tmp", "Downloads"})
    EXPECT_TRUE(QDir(Home() + "/" + ordner).exists()) << ordner;
  QFile db(Home() + "/Daten/system.sqldb");
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  EXPECT_FALSE(db.read(16).startsWith("SQLite format 3"));  // encrypted
  db.close();
  QFile ini(Home() + "/vindra.ini");
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray erste = ini.readAll();
  ini.close();
  EXPECT_TRUE(erste.contains("InfoMail="));
  EXPECT_TRUE(erste.contains("** Angabe E-Mail-Adresse"));  // the hint for whoever edits the file

  Start();
  form.reset();
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_EQ(ini.readAll(), erste);
}

TEST_F(MainFormTest, ADatabaseThatCannotOpenEndsTheStartWithItsText) {
  ASSERT_TRUE(QDir().mkpath(Home() + "/Daten/system.sqldb/besetzt"));  // a folder where the file belongs
  form = std::make_unique<TMain>(QStringList{});
  form->show();
  ASSERT_TRUE(WaitUntil([&] { return form->Beenden(); }));
  EXPECT_FALSE(StartLaeuft.load());
  EXPECT_FALSE(form->StartDone());
  EXPECT_TRUE(form->ClosingText().contains("Fehler bei der Datenbankinitialisierung!(1)"));
  EXPECT_TRUE(form->ClosingText().contains("*QT*TMain.Main_Activate|DelayedStart"));
  // The closing message waits for the person; a failed start does not restart.
  EXPECT_FALSE(BoxBeantworten(Qt::Key_Return, "\r").isEmpty());
  EXPECT_TRUE(WaitUntil([&] { return quit_requests.load() > 0; }));
}

TEST_F(MainFormTest, ServiceModeStopsAfterTheDatabase) {
  TMain& main = Start({"-StartAsPushService"});
  EXPECT_NE(main.Datenbank(), nullptr);
  EXPECT_EQ(main.Client(), nullptr);
  EXPECT_EQ(main.ObjCtrl(), nullptr);
  EXPECT_EQ(main.windowTitle(), QString("vindra - Benachrichtigungsdienst"));
}

// The service's form shows only in debug mode: its panels are made when it
// first shows, with the status and the debug options of the time.
TEST_F(MainFormTest, ServiceFormMakesItsPanelsWhenFirstShown) {
  form = std::make_unique<TMain>(QStringList{"-StartAsPushService"});
  form->ShowStart();
  ASSERT_TRUE(WaitUntil([&] { return form->StartDone(); }));
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->DebugPanel(), nullptr);
  EXPECT_FALSE(form->StartScreenVisible());
  QZMain_SetStatus("Dienst wartet");
  QZMain_SetZusatz("Warte noch 5 Sekunden");

  form->setVisible(true);  // what the service's debug switch does
  CQZDebugPanel* panel = form->DebugPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(form->StartScreenVisible());
  EXPECT_EQ(form->StartScreenStatus(), QString("Dienst wartet\r\nWarte noch 5 Sekunden"));
  ASSERT_NE(form->Debug(), nullptr);
  EXPECT_EQ(panel->Optionen()->count(), form->Debug()->Options().size());
  EXPECT_GT(panel->Optionen()->count(), 0);
  EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
  form->setVisible(false);
  form->setVisible(true);
  EXPECT_EQ(form->DebugPanel(), panel);  // made once
}

// The service holds the instance lock like every instance; it ends when a
// maintenance step waits for the next start, instead of keeping it away.
TEST_F(MainFormTest, ServiceEndsWhenMaintenanceIsPending) {
  // A service that is switched on (without an online id it would end at
  // once); its requests go to a port nobody listens on.
  ASSERT_TRUE(QDir().mkpath(Home()));
  QFile notif(Home() + "/vindra_notif.ini");
  ASSERT_TRUE(notif.open(QIODevice::WriteOnly));
  notif.write(("[Service]\nOnlineID=" + QZNotif_OnlineIdVerschluesseln("1234567") + "\nPollIntervall=3600\n").toUtf8());
  notif.close();
  QFile inst(Home() + "/vindra.ini");
  ASSERT_TRUE(inst.open(QIODevice::WriteOnly));
  inst.write("[Installation]\nNotifPorts=1;1;1;1;1;1;1\n");
  inst.close();
  TMain& main = Start({"-StartAsPushService"});
  WaitUntil([] { return false; }, 300);
  EXPECT_FALSE(main.Beenden());
  QFile marker(Home() + "/vindra_deinstall");
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  EXPECT_TRUE(WaitUntil([&] { return main.Beenden(); }, 10000));
}

TEST_F(MainFormTest, StatusShowsOnTheStartScreenInDisplayForm) {
  TMain& main = Start();
  QZMain_SetStatus(QString("Eins") + QChar(kZeilenMarke) + "Zwei");
  EXPECT_EQ(main.StartScreenStatus(), QString("Eins\r\nZwei"));

  // The start screen has no button: an action runs at once and the status clears.
  bool ran = false;
  QZMain_SetStatus("Bitte warten", "Abbruch", [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(QZMain_GetStatus().text.isEmpty());
}

TEST_F(MainFormTest, SessionEndKeepsTheFirstClosingMessageAndRestarts) {
  TMain& main = Start();
  const int starts = session_starts.load();
  main.Beende_Session("Titel", "Text", true);
  main.Beende_Session("Zweiter", "Anderer Text", false);
  EXPECT_EQ(main.ClosingTitle(), QString("Titel"));
  EXPECT_EQ(main.ClosingText(), QString("Text"));
  EXPECT_TRUE(main.SessionRestart());
  EXPECT_TRUE(main.Beenden());
  // Reset, the closing message until the person answers it, then a new session.
  EXPECT_EQ(BoxBeantworten(Qt::Key_Return, "\r"), QString("Titel"));
  EXPECT_TRUE(WaitUntil([&] { return session_starts.load() == starts + 1; }));
  EXPECT_FALSE(main.Beenden());
  EXPECT_TRUE(main.StartScreenVisible());
  EXPECT_EQ(quit_requests.load(), 0);
}

TEST_F(MainFormTest, SessionEndWithoutRestartEndsTheProgramAfterItsMessage) {
  TMain& main = Start();
  main.Beende_Session("Ende", "Die Sitzung ist zu Ende", false);
  EXPECT_FALSE(main.SessionRestart());
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(quit_requests.load(), 0);  // the message waits for the person
  EXPECT_EQ(BoxBeantworten(Qt::Key_Escape, QString()), QString("Ende"));
  EXPECT_TRUE(WaitUntil([&] { return quit_requests.load() > 0; }));
}

TEST_F(MainFormTest, SessionEndWithoutMessageEndsAtOnce) {
  TMain& main = Start();
  main.Beende_Session("", "nur Text", false);
  EXPECT_TRUE(WaitUntil([&] { return quit_requests.load() > 0; }));
  EXPECT_EQ(main.StartScreenStatus(),
            QString("App wird beendet"));  // the welcome step found no restart
}

TEST_F(MainFormTest, ServiceModeKeepsRunningOnARestartEnd) {
  TMain& main = Start({"-StartAsPushService"});
  main.Beende_Session("T", "X", true);
  EXPECT_FALSE(main.Beenden());
  main.Beende_Session("T", "X", false);
  EXPECT_TRUE(main.Beenden());
}

TEST_F(MainFormTest, CloseQueryFollowsTheSessionState) {
  {
    // No session client yet: closes at once.
    TMain early({});
    early.show();
    EXPECT_TRUE(early.close());
  }
  {
    TMain& service = Start({"-StartAsPushService"});
    EXPECT_TRUE(service.close());
    form.reset();
  }
  TMain& main = Start();
  SetUserLoggedIn("anna");
  EXPECT_FALSE(main.close());  // a user is logged in: ask first
  EXPECT_TRUE(main.isVisible());
  EXPECT_FALSE(main.Beenden());
  SetUserLoggedIn(QString());
  EXPECT_TRUE(main.close());  // nobody logged in, no connection: the session ends
  EXPECT_TRUE(main.Beenden());
}

TEST_F(MainFormTest, UncaughtExceptionsEndTheSessionOnceThenTheProcess) {
  TMain& main = Start();
  const QZExceptionInfo first{"std::runtime_error", "kaputt"};
  main.AppException(first);
  EXPECT_TRUE(main.Systemfehler());
  EXPECT_TRUE(main.Beenden());  // critical: the error handler ended the session
  EXPECT_EQ(main.ClosingTitle(), QString("Systemfehler"));  // production: general texts
  EXPECT_TRUE(shown.isEmpty());

  main.AppException({"std::logic_error", "noch einmal"});
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown.first().contains("Sehr kritischer Fehler!"));
  EXPECT_GE(quit_requests.load(), 1);
}

TEST_F(MainFormTest, StartScreenRendersLogoAndStatus) {
  TMain& main = Start();
  main.resize(420, 720);
  QZMain_SetStatus("Starte App...");
  const QImage shot = main.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  const QString out = qEnvironmentVariable("VINDRA_SCREENSHOT_DIR");
  if (!out.isEmpty()) shot.save(out + "/start_screen.png");
  // The logo's tile is the only saturated colour on the light start screen.
  int farbig = 0;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4)
      if (QColor(shot.pixel(x, y)).saturation() > 120) ++farbig;
  EXPECT_GT(farbig, 100);
}

}  // namespace

namespace {

TEST_F(MainFormTest, ABurstOfSizeChangesGivesOneLayout) {
  TMain& main = Start();
  WaitUntil([] { return false; }, 400);  // anything from the start is done
  const int vorher = main.GoForResizeAnzahl();
  for (int i = 0; i < 10; ++i) {
    main.resize(700 + 10 * i, 500 + 5 * i);
    WaitUntil([] { return false; }, 20);
  }
  EXPECT_TRUE(WaitUntil([&] { return main.GoForResizeAnzahl() > vorher; }, 3000));
  WaitUntil([] { return false; }, 600);
  EXPECT_EQ(main.GoForResizeAnzahl(), vorher + 1);
}

TEST_F(MainFormTest, DebugPanelKeepsAtMost250LinesAndStepsItsHeight) {
  TMain& main = Start();
  CQZDebugPanel* panel = main.DebugPanel();
  ASSERT_NE(panel, nullptr);
  for (int i = 1; i <= 250; ++i) panel->LogZeile("Zeile " + QString::number(i));
  EXPECT_EQ(panel->Zeilen(), 250);
  panel->LogZeile("Zeile 251");
  EXPECT_EQ(panel->Zeilen(), 1);
  panel->SetStufe(0);
  panel->DebugResize(600, true);
  EXPECT_FALSE(panel->isHidden());
  EXPECT_TRUE(panel->Memo()->isHidden());
  const int kopf = panel->height();
  panel->More()->click();
  panel->More()->click();
  EXPECT_EQ(panel->Stufe(), 2);
  EXPECT_EQ(panel->height(), 120);  // two tenths of 600
  for (int i = 0; i < 9; ++i) panel->More()->click();
  EXPECT_EQ(panel->Stufe(), 5);
  panel->OptionenButton()->click();
  EXPECT_EQ(panel->Stufe(), 8);
  EXPECT_FALSE(panel->Optionen()->isHidden());
  EXPECT_TRUE(panel->Memo()->isHidden());
  panel->OptionenButton()->click();
  EXPECT_EQ(panel->Stufe(), 5);
  for (int i = 0; i < 9; ++i) panel->Less()->click();
  EXPECT_EQ(panel->Stufe(), 0);
  EXPECT_EQ(panel->height(), kopf);
  panel->DebugResize(600, false);  // no debug log: no panel
  EXPECT_TRUE(panel->isHidden());
}

TEST_F(MainFormTest, BottomInfoShowsTheEnvironmentLines) {
  TMain& main = Start();
  QZMain_SetTestUmgebung("T1");
  main.BottomInfo();
  ASSERT_NE(main.BottomInfoCtrl(), nullptr);
  const QString text = main.BottomInfoCtrl()->QZ_Text()->Text();
  EXPECT_TRUE(text.startsWith("Testumgebung: T1")) << text.toStdString();
  // The program line: four version numbers, and no made-up web address
  // while the installation names none.
  EXPECT_TRUE(QRegularExpression("vindra \\d+\\.\\d+\\.\\d+\\.\\d+\\(64 Bit\\)$").match(text).hasMatch())
      << text.toStdString();
  EXPECT_EQ(main.BottomInfoCtrl()->QZ_Frame()->FuellFarbe(), "RGB:220 020 060");
  QZMain_SetTestUmgebung(QString());
  main.BottomInfo();
  EXPECT_TRUE(main.BottomInfoCtrl()->QZ_Frame()->FuellFarbe().isEmpty());
}

TEST_F(MainFormTest, EscapeWithNobodyLoggedInEndsTheProgramAndKeysWaitForTheStart) {
  TMain& main = Start();
  // F4 without a back button does nothing; F5 without a window sends nothing.
  for (int key : {int(Qt::Key_F4), int(Qt::Key_F5)}) {
    QKeyEvent d(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&main, &d);
    QKeyEvent l(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&main, &l);
  }
  EXPECT_FALSE(main.Beenden());
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  QKeyEvent d(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&main, &d);
  QKeyEvent l(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&main, &l);
  EXPECT_TRUE(main.Beenden());
  EXPECT_FALSE(main.SessionRestart());
  EXPECT_TRUE(WaitUntil([&] { return quit_requests.load() > 0; }));
}

}  // namespace
