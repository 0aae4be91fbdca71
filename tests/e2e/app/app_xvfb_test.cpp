#include "demo_run.h"
#include "xvfb_display.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// A private X server for each test; the demo server and the client on it.
class AppXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    QString fehler;
    if (!x.Start(&fehler)) GTEST_SKIP() << fehler.toStdString();
  }

  // The server (opening on the demo window `erstes`, else on its start
  // window), the client on this display, its session and its window.
  void Starten(const QString& erstes = {}) {
    if (!erstes.isEmpty()) run.SetServerUmgebung("VINDRA_DEMO_FENSTER", erstes);
    QString fehler;
    ASSERT_TRUE(run.StartServer(&fehler)) << fehler.toStdString();
    ASSERT_TRUE(run.StartClient(x.Display(), &fehler)) << fehler.toStdString();
    ASSERT_FALSE(run.WaitServerLog(QRegularExpression("session \\S+ opened"), 60000).isEmpty())
        << run.ServerLog().toStdString() << run.ClientOutput().toStdString();
    fenster = x.ProgrammFenster();
    ASSERT_FALSE(fenster.isEmpty());
  }

  CXvfbDisplay x;
  CDemoRun run;
  QString fenster;  // the program's X window
};

// A person's path through a real X window: the demo's start window comes up,
// a mouse click on its first button and the Return key on the focused button
// each reach the server as that button's event.
TEST_F(AppXvfb, ClickAndKeyOnTheDemoWindowReachTheServer) {
  ASSERT_NO_FATAL_FAILURE(Starten());

  // The start window's first button ("Text und Farbe ändern"): the window
  // has no frame under a bare X server, so window and screen pixels agree.
  // The navigation bar above the window moves it down by its height. A click
  // in the first moments after the window comes up can go unheard: again.
  const QRegularExpression klick("event START_btn_aendern");
  for (int versuch = 0; versuch < 10 && run.ServerLog().count(klick) == 0; ++versuch) {
    ASSERT_TRUE(x.Xdotool({"mousemove", "--window", fenster, "225", QString::number(421 + kDemoNaviHoehe), "click", "1"}));
    run.WaitServerLog(klick, 1500);
  }
  const int nach_klick = run.ServerLog().count(klick);
  ASSERT_GE(nach_klick, 1) << run.ServerLog().toStdString();

  // The clicked button has the focus: Return presses it again.
  ASSERT_TRUE(x.Xdotool({"key", "--window", fenster, "Return"}));
  for (int i = 0; i < 100 && run.ServerLog().count(klick) == nach_klick; ++i)
    run.WaitServerLog(QRegularExpression("(?!)"), 100);
  EXPECT_EQ(run.ServerLog().count(klick), nach_klick + 1) << run.ServerLog().toStdString();
}

// A person picks a payment in the demo's choice list by keys: a click into
// its search box, a word typed (the server narrows the list), Down into the
// list, Down past the header, Return; the server hears exactly the key.
TEST_F(AppXvfb, APersonPicksAPaymentByKeysAndTheServerGetsTheKey) {
  ASSERT_NO_FATAL_FAILURE(Starten());

  // The search box of the payment choice (window and screen pixels agree).
  const QRegularExpression suche(R"(event \*\*ACSEARCH\*\*\\x02START_zahlart\\x03rech\\x02)");
  for (int versuch = 0; versuch < 8 && run.ServerLog().count(suche) == 0; ++versuch) {
    ASSERT_TRUE(x.Xdotool({"mousemove", "--window", fenster, "201", QString::number(519 + kDemoNaviHoehe), "click", "1"}));
    ASSERT_TRUE(x.Xdotool({"key", "--window", fenster, "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(x.Xdotool({"type", "--window", fenster, "--delay", "60", "rech"}));
    run.WaitServerLog(suche, 2000);
  }
  ASSERT_GE(run.ServerLog().count(suche), 1) << run.ServerLog().toStdString();
  // The narrowed list arrives in the same exchange; give it a moment on screen.
  run.WaitServerLog(QRegularExpression("(?!)"), 500);
  ASSERT_TRUE(x.Xdotool({"key", "--window", fenster, "--delay", "100", "Down", "Down", "Return"}));
  const QRegularExpression gewaehlt(R"(event START_zahlart\\x02(\w*)\\x02)");
  const QString zeile = run.WaitServerLog(gewaehlt, 20000);
  ASSERT_FALSE(zeile.isEmpty()) << run.ServerLog().toStdString();
  EXPECT_EQ(gewaehlt.match(zeile).captured(1), "rech") << run.ServerLog().toStdString();
}

// A question box in a real X window: F2 makes the demo server ask yes or no,
// the person answers with the letter key, and the answer reaches the server.
TEST_F(AppXvfb, AQuestionIsAnsweredWithAKey) {
  ASSERT_NO_FATAL_FAILURE(Starten());

  const QRegularExpression frage("FTASTE:F2@");
  for (int versuch = 0; versuch < 3 && run.ServerLog().count(frage) == 0; ++versuch) {
    ASSERT_TRUE(x.Xdotool({"key", "--window", fenster, "F2"}));
    run.WaitServerLog(frage, 5000);
  }
  ASSERT_GE(run.ServerLog().count(frage), 1) << run.ServerLog().toStdString();
  // The server asks back; "j" answers yes once the box is up.
  const QRegularExpression ja("question answered YES");
  for (int versuch = 0; versuch < 20 && run.ServerLog().count(ja) == 0; ++versuch) {
    ASSERT_TRUE(x.Xdotool({"key", "--window", fenster, "j"}));
    run.WaitServerLog(ja, 500);
  }
  EXPECT_GE(run.ServerLog().count(ja), 1) << run.ServerLog().toStdString();
}

// A person fills the demo's order form in a real X window with the keyboard
// alone: Tab from field to field, digits and letters as real key events. The
// server receives exactly the values in their server form (the mask's
// literal, the number in its English form, the date as YYYYMMDD).
TEST_F(AppXvfb, APersonTypesIntoTheOrderFormAndTheServerGetsExactlyTheValues) {
  ASSERT_NO_FATAL_FAILURE(Starten("BESTELLUNG"));

  ASSERT_FALSE(run.WaitServerLog(QRegularExpression("order form shown"), 60000).isEmpty()) << run.ServerLog().toStdString();
  // Without a window manager nobody gives the window the keyboard: as a
  // person's click into it would.
  ASSERT_TRUE(x.Xdotool({"windowfocus", "--sync", fenster}));

  // The form opens with the focus in its first field. Each field: its keys,
  // then Tab on (leaving the field commits it). The server's log line comes
  // after the client answered the calls that showed the form, so no key
  // lands before it.
  struct Feld {
    const char* objekt;
    const char* tasten;
    const char* erwartet;
  } const felder[] = {
      {"kunde", "01234", "KD-01234"},
      {"menge", "12", "12"},
      {"preis", "1234.5", "1,234.50"},
      {"datum", "24122024", "20241224"},
  };
  auto muster = [](const char* objekt) {
    return QRegularExpression(QStringLiteral(R"(event BESTELLUNG_%1\\x02([^\\]*)\\x02)").arg(objekt));
  };
  for (const Feld& f : felder) {
    ASSERT_TRUE(x.Xdotool({"type", "--window", fenster, "--delay", "40", f.tasten}));
    ASSERT_TRUE(x.Xdotool({"key", "--window", fenster, "Tab"}));
    // One value after the other, as a person waits for the echo.
    ASSERT_FALSE(run.WaitServerLog(muster(f.objekt), 20000).isEmpty()) << f.objekt << "\n"
                                                                        << run.ServerLog().toStdString();
  }
  for (const Feld& f : felder) {
    const QRegularExpression wert = muster(f.objekt);
    const QString zeile = run.WaitServerLog(wert, 1000);
    ASSERT_FALSE(zeile.isEmpty()) << f.objekt << "\n" << run.ServerLog().toStdString();
    EXPECT_EQ(wert.match(zeile).captured(1), f.erwartet) << run.ServerLog().toStdString();
    // Sent once: a commit is never repeated.
    EXPECT_EQ(run.ServerLog().count(wert), 1) << run.ServerLog().toStdString();
  }
}

// A person uploads a file in a real X window: the file window's upload
// button opens the file dialog, the person types the path of a file outside
// the program's home into its name field and presses Return. Only that pick
// lets the file out; it reaches the server whole (size and SHA-256).
TEST_F(AppXvfb, APersonPicksAFileInTheDialogByKeysAndItsUploadArrivesWhole) {
  QTemporaryDir aussen;
  ASSERT_TRUE(aussen.isValid());
  const QString pfad = aussen.filePath("bericht.bin");
  QByteArray inhalt(150 * 1024, '\0');
  std::mt19937 zufall(17);
  for (char& c : inhalt) c = static_cast<char>(zufall());
  {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(inhalt), inhalt.size());
  }
  ASSERT_NO_FATAL_FAILURE(Starten("DATEI"));
  ASSERT_FALSE(run.WaitServerLog(QRegularExpression("file window shown"), 60000).isEmpty())
      << run.ServerLog().toStdString();

  // "Datei hochladen", the second of the window's action buttons. A click in
  // the first moments after the window comes up can go unheard (as in the
  // first test): again until the server hears the button, never once it has.
  const QRegularExpression knopf("event DATEI_btn_hochladen");
  for (int versuch = 0; versuch < 10 && run.ServerLog().count(knopf) == 0; ++versuch) {
    ASSERT_TRUE(x.Xdotool({"mousemove", "--window", fenster, "250", QString::number(176 + kDemoNaviHoehe), "click", "1"}));
    run.WaitServerLog(knopf, 1500);
  }
  ASSERT_GE(run.ServerLog().count(knopf), 1) << run.ServerLog().toStdString();
  // The dialog has the server's title.
  QString dialog;
  ASSERT_TRUE(x.Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Datei zum Hochladen"}, &dialog, 20000))
      << run.ServerLog().toStdString();
  dialog = dialog.section('\n', 0, 0);
  // The dialog opens with the focus in its name field; without a window
  // manager nobody gives it the keyboard.
  ASSERT_TRUE(x.Xdotool({"windowfocus", "--sync", dialog}));
  ASSERT_TRUE(x.Xdotool({"type", "--delay", "20", pfad}));
  ASSERT_TRUE(x.Xdotool({"key", "Return"}));

  const QByteArray sha = QCryptographicHash::hash(inhalt, QCryptographicHash::Sha256).toHex();
  const QRegularExpression hochgeladen("upload bericht\\.bin 153600 bytes sha256 " + QString::fromLatin1(sha));
  EXPECT_FALSE(run.WaitServerLog(hochgeladen, 30000).isEmpty()) << run.ServerLog().toStdString();
  EXPECT_EQ(run.ServerLog().count(QRegularExpression("upload ")), 1) << run.ServerLog().toStdString();
}

}  // namespace
