// Inputs as a person meets them: the terminal in this process against a
// scripted reference server over TLS. The server builds inputs, the test
// types into them, and the server receives exactly the values, asks for
// them and changes them; with every log category switched on, no log line
// of the run shows a password.
#include "form_e2e.h"

#include "diag/debug_ctrl.h"
#include "objects/types/typ_eingabe.h"
#include "peer/wire.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Def = std::vector<std::string>;

const std::string F = "\x02";
const std::string I = "\x03";
const std::string kPasswort = "Sesam-42";
const std::string kVorbelegt = "Vorbelegt-7";

std::string Defs(const std::vector<Def>& defs) {
  std::vector<std::string> items;
  for (const Def& d : defs) items.push_back(vsrv::JoinList(d, vsrv::kInfo));
  return vsrv::JoinList(items);
}

std::string Aendern(const std::string& w, const std::string& o, const std::string& name, const std::string& wert) {
  return vsrv::JoinList({w, o, vsrv::JoinList({name + vsrv::kAenderung + wert}, vsrv::kInfo)});
}

class EingabeE2E : public FormE2E {
 protected:
  // A script step waiting for the log stops waiting.
  void VorDemEnde() override { log_an = true; }

  template <class T>
  T* Feld(const char* name) {
    return qobject_cast<T*>(Obj(QString("W_") + name));
  }
  static void Taste(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent druck(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &druck);
    QKeyEvent los(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &los);
  }
  static void Tippen(QWidget* w, const QString& text) {
    for (QChar c : text) {
      int key = 0;
      if (c.isDigit()) key = Qt::Key_0 + c.digitValue();
      else if (c.isLetter()) key = Qt::Key_A + (c.toUpper().unicode() - 'A');
      else if (c == u'-') key = Qt::Key_Minus;
      else if (c == u'.') key = Qt::Key_Period;
      Taste(w, key, QString(c));
    }
  }
  static void Fokus(QZ_Eingabe* e) {
    e->InputObj()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return e->InputObj()->hasFocus(); }, 5000));
  }
  std::vector<std::string> Ereignisse() const {
    std::vector<std::string> oc;
    for (const std::string& m : s.ReceivedMessages(0))
      if (m.rfind("OC" + F, 0) == 0) oc.push_back(m);
    return oc;
  }
  // The log written so far (UTF-16 with byte-order mark).
  QString Log() const {
    QFile f(logdatei);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    QStringDecoder dec(QStringDecoder::Utf16LE);
    return dec.decode(f.readAll());
  }

  std::atomic<bool> log_an{false};
  QString logdatei;
};

TEST_F(EingabeE2E, TypedValuesReachTheServerExactlyAndNoLogLineShowsAPassword) {
  const std::vector<Def> defs = {
      {"W", "EINGABE", "menge", "", "-#,##0.00", "0"},
      {"W", "EINGABE", "datum", "", "DATUM", "0"},
      {"W", "EINGABE_PW", "pw", kVorbelegt, "", "0"},
      {"W", "EINGABE", "kunde", "", "AA-000", "0"},
  };
  s.Timeout(60000)
      .AcceptConnection()
      .ClusterSelect(vsrv::CClusterChoice::Stay())
      // The INIT exchange waits until the test has switched the log on.
      .Expect(
          [this](const std::string& m) {
            for (int i = 0; i < 6000 && !log_an; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return m == "INIT" + F + "vindra_app" + F;
          },
          "INIT, once the log is on")
      .Call("SET_SETTINGS", "QZ_SESSION_ID" + I + "E2E1" + I, "^OK$")
      .Call("FENSTER_ERSTELLEN", "W" + I + "Eingaben" + I + "NOCLOSE" + I, "^OK$")
      .Call("FENSTER_OBJEKTE_ERSTELLEN", Defs(defs), "^OK$")
      .Call("FENSTER_ANZEIGEN", "W" + I, "^OK$")
      .Call("OBJEKT_GET_INHALT", "W" + I + "pw" + I, "^" + kVorbelegt + "$")
      .EndExchange()
      .AutoAnswer("^\\*" + F, vsrv::EndExchange())
      // Enter in the number field.
      .Expect("^OC" + F + "W_menge" + F + "-1,234\\.50" + F + F + "$")
      .Call("OBJEKT_GET_INHALT", "W" + I + "menge" + I, "^-1,234\\.50$")
      .Call("OBJEKT_AENDERN", Aendern("W", "kunde", "INHALT", "XY-123"), "^OK$")
      .EndExchange()
      // Leaving the date.
      .Expect("^OC" + F + "W_datum" + F + "20241224" + F + F + "$")
      .EndExchange()
      // Leaving the password: the server sees it, the log does not.
      .Expect("^OC" + F + "W_pw" + F + kPasswort + F + F + "$")
      .Call("OBJEKT_AENDERN", Aendern("W", "pw", "INHALT", kPasswort + "!"), "^OK$")
      .EndExchange()
      .ExpectClosed();
  s.Start(*server);
  gestartet = true;
  form = std::make_unique<TMain>(QStringList{});
  form->resize(900, 700);
  form->show();

  // Every category on, the log file open, then the session may begin.
  ASSERT_TRUE(WaitUntil([&] { return form->Debug() != nullptr; }, 60000));
  CQZDebug* dbg = form->Debug();
  for (const CQZDebug_Option& o : dbg->Options()) dbg->Option_Set(o.Kennung, true);
  dbg->Debug_Start();
  logdatei = dbg->AktuelleDebugDatei();
  ASSERT_FALSE(logdatei.isEmpty());
  log_an = true;

  ASSERT_TRUE(WaitUntil(
      [&] {
        CQZObjCtrl* c = CQZObjCtrl::Instance();
        return c && c->Fenster_Aktiv_Name() == "W" && !form->StartScreenVisible() && Feld<QZ_Eingabe>("kunde");
      },
      60000))
      << s.Trace();

  auto* menge = Feld<QZ_Eingabe>("menge");
  Fokus(menge);
  menge->Edit()->selectAll();
  Tippen(menge->Edit(), "-1234.5");
  EXPECT_EQ(menge->QZ_Anzeige(), "-1,234.50");
  Taste(menge->Edit(), Qt::Key_Return);
  auto* kunde = Feld<QZ_Eingabe>("kunde");
  ASSERT_TRUE(WaitUntil([&] { return kunde->QZ_Anzeige() == "XY-123"; }, 60000)) << s.Trace();

  auto* datum = Feld<QZ_Eingabe>("datum");
  Fokus(datum);
  datum->Edit()->selectAll();
  Tippen(datum->Edit(), "24122024");
  auto* pw = Feld<QZ_Eingabe>("pw");
  Fokus(pw);
  ASSERT_TRUE(WaitUntil([&] { return Ereignisse().size() >= 2; }, 60000)) << s.Trace();
  pw->Edit()->selectAll();
  Tippen(pw->Edit(), QString::fromStdString(kPasswort));
  // The exchange of the date went on meanwhile; the field kept the focus.
  EXPECT_TRUE(pw->Edit()->hasFocus());
  Fokus(kunde);
  ASSERT_TRUE(WaitUntil([&] { return pw->QZ_Value() == QString::fromStdString(kPasswort + "!"); }, 60000))
      << s.Trace();

  const std::vector<std::string> erwartet = {
      "OC" + F + "W_menge" + F + "-1,234.50" + F + F,
      "OC" + F + "W_datum" + F + "20241224" + F + F,
      "OC" + F + "W_pw" + F + kPasswort + F + F,
  };
  EXPECT_EQ(Ereignisse(), erwartet);

  // The log of the whole run: the exchanges are in it, no password is.
  const QString log = Log();
  EXPECT_TRUE(log.contains(QStringLiteral("W_menge"))) << "the log is written";
  EXPECT_TRUE(log.contains(QStringLiteral("W_pw")));
  for (const std::string& geheim : {kPasswort, kVorbelegt, kPasswort + "!"})
    EXPECT_FALSE(log.contains(QString::fromStdString(geheim))) << geheim;
}

}  // namespace
