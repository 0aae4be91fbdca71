// A person answers the server: the main form in this process against a
// scripted reference server over TLS. Function keys and menu entries go out
// as window events, a question box is answered with a key, and a session
// that a server fault ends comes back with a fresh INIT after its message.
#include "form_e2e.h"

#include "objects/main_menue.h"
#include "objects/navi_top.h"
#include "objects/qz_auswahlbox.h"
#include "objects/qz_box.h"
#include "objects/qz_statusbox.h"
#include "peer/demo_screens.h"
#include "peer/wire.h"
#include "toolkit/auswahl_liste.h"
#include "toolkit/ctrl_auswahl.h"
#include "toolkit/ctrl_button.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string F = "\x02";
const std::string I = "\x03";

class DialogE2E : public FormE2E {
 protected:
  void SetUp() override {
    FormE2E::SetUp();
    TMain::SetAppQuit([this] { ++quit; });
    // Menu entries a server gave in an earlier test of this process are gone.
    QZMainMenue_SetFavVertPkt(QString());
    QZMainMenue_SetNotVertPkt(QString());
  }

  // A session with window W (a button) shown inside the INIT exchange.
  void Sitzung(const std::string& id) {
    s.Timeout(60000).AcceptConnection()
        .ClusterSelect(vsrv::CClusterChoice::Stay())
        .Expect("^INIT" + F + "vindra_app" + F + "$")
        .Call("SET_SETTINGS", "QZ_SESSION_ID" + I + id + I, "^OK$")
        .Call("SET_SETTINGS", "LOGIN" + I + "tester" + I, "^OK$")
        .Call("FENSTER_ERSTELLEN", "W" + I + "Auftrag" + I + "NOCLOSE" + I, "^OK$")
        .Call("FENSTER_OBJEKTE_ERSTELLEN",
              vsrv::JoinList({vsrv::JoinList({"W", "TITEL", "titel", "Auftrag 4711", "", "", "", "", ""}, vsrv::kInfo),
                              vsrv::JoinList({"W", "TEXT", "info", vsrv::Latin1("Lieferung an Musterweg 12, 12345 Beispielstadt"),
                                              "", "", "", "", ""},
                                             vsrv::kInfo),
                              vsrv::JoinList({"W", "BUTTON", "btn", "ip_32_ok", "Los", "TAB", "", "", "", "", "Tipp"},
                                             vsrv::kInfo)}),
              "^OK$")
        .Call("FENSTER_ANZEIGEN", "W" + I, "^OK$")
        .EndExchange()
        .AutoAnswer("^\\*" + F, vsrv::EndExchange());
  }

  void Starten() {
    s.Start(*server);
    gestartet = true;
    form = std::make_unique<TMain>(QStringList{});
    form->resize(900, 700);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(FensterDa()) << s.Trace();
  }

  bool FensterDa() {
    return WaitUntil(
        [&] {
          CQZObjCtrl* c = CQZObjCtrl::Instance();
          return c && c->Fenster_Aktiv_Name() == "W" && c->GetActiveWindow()->isVisible() &&
                 !form->StartScreenVisible();
        },
        60000);
  }

  // A key at the focused control (or the form), press and release.
  static void Taste(int key, const QString& text = QString()) {
    QWidget* ziel = QApplication::focusWidget();
    if (!ziel) ziel = TMain::Instance();
    QKeyEvent druck(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(ziel, &druck);
    if (QApplication::focusWidget()) ziel = QApplication::focusWidget();
    QKeyEvent los(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(ziel, &los);
  }

  static CQZBox* Box(int limit_ms = 20000) {
    CQZBox* b = nullptr;
    WaitUntil([&] { return (b = _QZBox_GetActive()) != nullptr; }, limit_ms);
    return b;
  }

  // With VINDRA_SCREENSHOTS set to a folder, the form as it is now.
  void FotoInOrdner(const QString& name) {
    const QString ordner = qEnvironmentVariable("VINDRA_SCREENSHOTS");
    if (ordner.isEmpty()) return;
    WaitUntil([] { return false; }, 300);
    form->grab().save(ordner + "/" + name);
  }

  bool ServerHat(const std::string& teil, int verbindung = 0) {
    for (const std::string& m : s.ReceivedMessages(verbindung))
      if (m.find(teil) != std::string::npos) return true;
    return false;
  }

  std::atomic<int> quit{0};
};

TEST_F(DialogE2E, KeysAndMenuEntriesReachTheServerAndABoxIsAnsweredByKey) {
  Sitzung("D1");
  // F5 with nothing focused: the window's event; the server asks back.
  s.Expect("^OC" + F + "FENSTER:W:\\*FTASTE:F5@" + F)
      .Call("MELDUNG", "Frage" + I + vsrv::Latin1("Soll der Auftrag 4711 jetzt gebucht werden?") + I + "YESNO" + I + "2" + I + "?" + I, "^YES$")
      .Call("HAUPTMENUE", "FAV_VERT_PUNKTE" + I + "X\x9c" "Eintrag X\x9b" + I, "^OK$")
      .Call("HAUPTMENUE", "UNBEKANNT" + I + "egal" + I, "^!FEHLER_NO_RESULT!$")
      .EndExchange()
      .Expect("^OC" + F + "FENSTER:W:\\*NAVI:X" + F)
      .EndExchange()
      .ExpectClosed();
  Starten();
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  Taste(Qt::Key_F5);

  CQZBox* box = Box();
  ASSERT_NE(box, nullptr) << s.Trace();
  EXPECT_EQ(box->Titel(), "Frage");
  FotoInOrdner("box.png");
  Taste(Qt::Key_J, "j");
  ASSERT_TRUE(WaitUntil([&] { return _QZBox_GetActive() == nullptr; }, 10000));

  // The menu: button visible (the window allows the fixed entries), the
  // server's entry after them; chosen by keys.
  CQZMainMenue* menue = form->MainMenue();
  ASSERT_NE(menue, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !form->NaviTop()->Menu()->isHidden(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return QZMainMenue_Settings().FavVertPkt.contains("Eintrag X"); }, 10000));
  // Events wait until the exchange that asked has ended.
  ASSERT_TRUE(WaitUntil([&] { return !form->Client()->KommuniziertGerade(); }, 10000));
  WaitUntil([] { return false; }, 500);  // the asking event's task ends
  form->NaviTop()->Menu()->QZ_ZugangDruecken();
  ASSERT_TRUE(menue->Offen());
  QListWidget* liste = menue->MenueListe();
  QStringList schluessel;
  for (int i = 0; i < liste->count(); ++i) schluessel << liste->item(i)->data(Qt::UserRole).toString();
  EXPECT_EQ(schluessel, QStringList({"*AC_HEADER*", "LOGOUT", "VERTEILER", "CONFIG", "X"}));
  if (menue->Animation()) WaitUntil([&] { return menue->Animation()->state() != QAbstractAnimation::Running; }, 2000);
  FotoInOrdner("menu.png");
  EXPECT_EQ(QApplication::focusWidget(), liste);
  for (int i = 0; i < 3; ++i) Taste(Qt::Key_Down);
  ASSERT_EQ(liste->currentItem()->data(Qt::UserRole).toString(), "X");
  Taste(Qt::Key_Return, "\r");
  EXPECT_FALSE(menue->Offen());
  ASSERT_TRUE(WaitUntil([&] { return ServerHat("*NAVI:X"); }, 20000)) << s.Trace();

  // LOGOUT asks first and sends nothing; "No" keeps the session.
  const size_t vorher = s.ReceivedMessages(0).size();
  form->NaviBefehl("LOGOUT");
  box = Box();
  ASSERT_NE(box, nullptr);
  Taste(Qt::Key_N, "n");
  ASSERT_TRUE(WaitUntil([&] { return _QZBox_GetActive() == nullptr; }, 10000));
  WaitUntil([] { return false; }, 300);
  EXPECT_FALSE(form->Beenden());
  for (size_t i = vorher; i < s.ReceivedMessages(0).size(); ++i)
    EXPECT_EQ(s.ReceivedMessages(0)[i].rfind("OC", 0), std::string::npos) << s.ReceivedMessages(0)[i];
}

TEST_F(DialogE2E, TheServerAsksForAChoiceAndReceivesTheKeyPickedByKeys) {
  Sitzung("D3");
  const std::string liste = "\x9c" "Zahlart w\xe4hlen\x9b" "bar\x9c" "Barzahlung\x9b" "rech\x9c" "Rechnung\x9b"
                            "rate\x9c" "Ratenkauf\x9b";
  // The chosen key, then a cancelled second choice.
  s.Expect("^OC" + F + "FENSTER:W:\\*FTASTE:F5@" + F)
      .Call("AUSWAHL", "Zahlart" + I + liste + I + "bar" + I + "" + I, "^rate$")
      .Call("AUSWAHL", "Noch einmal" + I + liste + I + "" + I + "ra" + I, "^CANCEL$")
      .EndExchange()
      .ExpectClosed();
  Starten();
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  Taste(Qt::Key_F5);

  auto* box = qobject_cast<CQZAuswahlBox*>(Box());
  ASSERT_NE(box, nullptr) << s.Trace();
  EXPECT_EQ(box->Titel(), "Zahlart");
  EXPECT_EQ(box->AuswahlListe()->QZ_Value(), "bar");
  for (const QChar c : QStringLiteral("raten")) Taste(Qt::Key_A + (c.unicode() - 'a'), c);
  ASSERT_TRUE(WaitUntil([&] { return box->AuswahlListe()->ListView()->model()->rowCount() == 1; }, 5000));
  Taste(Qt::Key_Down);
  Taste(Qt::Key_Return, "\r");

  // The second box comes once the first is gone; its search preset narrows.
  ASSERT_TRUE(WaitUntil([&] { CQZBox* b = _QZBox_GetActive(); return b && b->Titel() == "Noch einmal"; }, 20000))
      << s.Trace();
  box = qobject_cast<CQZAuswahlBox*>(_QZBox_GetActive());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->AuswahlListe()->QZ_Suche_Text(), "ra");
  Taste(Qt::Key_F4);
  ASSERT_TRUE(WaitUntil([&] { return _QZBox_GetActive() == nullptr; }, 10000));
}

TEST_F(DialogE2E, AServerFaultShowsItsReportAndTheSessionStartsAgain) {
  Sitzung("D2");
  // A click whose answer changes an unknown property: the client reports it
  // and the session ends; after the message a new session opens.
  s.Expect("^OC" + F + "FENSTER:W:\\*FTASTE:F2@" + F)
      .Send("FUNK" + F + "OBJEKT_AENDERN" + F +
            vsrv::JoinList({"W", "btn", vsrv::JoinList({std::string("GIBTSNICHT") + vsrv::kAenderung + "1"},
                                                       vsrv::kInfo)}) +
            F)
      .AcceptConnection()
      .ClusterSelect(vsrv::CClusterChoice::Stay())
      .Expect("^INIT" + F + "vindra_app" + F + "$")
      .Call("SET_SETTINGS", "QZ_SESSION_ID" + I + "D3" + I, "^OK$")
      .EndExchange()
      .ExpectClosed();
  Starten();
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  Taste(Qt::Key_F2);
  CQZBox* box = Box(30000);
  ASSERT_NE(box, nullptr) << s.Trace();
  EXPECT_TRUE(form->StartScreenVisible());
  EXPECT_TRUE(box->IsSystemBox());
  Taste(Qt::Key_Return, "\r");
  ASSERT_TRUE(WaitUntil([&] { return s.Connections().size() >= 2 && ServerHat("INIT", 1); }, 60000)) << s.Trace();
  EXPECT_EQ(quit.load(), 0);
  shown.clear();
}

}  // namespace
