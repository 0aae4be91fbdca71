// Key press to repaint in a full window, offscreen: a server window of 1,000
// objects (texts, buttons, switches, pictures, one input among them) built
// through the dispatcher as the server sends it, the input focused. Measured
// per key, one after the other:
//   window   key press sent to the input's editor -> its paint event that
//            shows the new text, painted
//   bare     the same for a plain QLineEdit alone in a window (baseline)
// The keys are digits typed into a free-text input; at 20 characters a
// Backspace, so the text stays short. Printed: p50, p95, min, max
// in milliseconds and the ratio window / bare of p50 and p95.
// Usage: bench_taste_repaint [keys=300] [warmup=20]
#include "comm/dispatcher.h"
#include "objects/obj_ctrl.h"
#include "objects/types/typ_eingabe.h"
#include "toolkit/fonts.h"
#include "toolkit/styles.h"
#include "toolkit/ui_context.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Uhr = std::chrono::steady_clock;

QString Nachricht(const QString& name, const QStringList& items) {
  QString liste;
  for (const QString& i : items) liste += i + QChar(0x03);
  return "FUNK\x02" + name + "\x02" + liste + "\x02";
}

QString Def(const QStringList& items) { return items.join(u'|') + u'|'; }

// 1,000 definitions; the input sits in the middle so the window around it
// is full above and below.
QString Stapel(int anzahl) {
  QStringList defs;
  for (int i = 0; i < anzahl; ++i) {
    const QString n = QString::number(i);
    if (i == anzahl / 20) {
      defs << Def({"W", "EINGABE", "e", "", "", "0", "Eingabe", "", "", "", "", "", ""});
      continue;
    }
    switch (i % 10) {
      case 0: defs << Def({"W", "GRUPPE"}); break;
      case 1: case 3: case 5:
        defs << Def({"W", "TEXT", "t" + n, "Zeile " + n + ": ein Text, der umbrechen darf", "", "000 000 000",
                     "TRANSP", "0", ""});
        break;
      case 2: case 4: case 6: case 8:
        defs << Def({"W", "BUTTON", "b" + n, i % 4 == 0 ? "IP_32_OK" : "", "Knopf " + n, "TAB", "", "", "", "0"});
        break;
      case 7: defs << Def({"W", "SWITCH", "s" + n, "Schalter " + n, "", "", "", "0", "J"}); break;
      default: defs << Def({"W", "BILD", "p" + n, "IP_32_OK", ""}); break;
    }
  }
  return Nachricht(QStringLiteral("FENSTER_OBJEKTE_ERSTELLEN"), defs);
}

QString Funk(const QString& nachricht) { return CQZDispatcher::Instance().tcp_process(nachricht).Funktion_Antwort; }

// Times the paint of `ziel` that shows `text` (the paint delivered inside the
// figure).
class CMalWaechter : public QObject {
 public:
  CMalWaechter(QWidget* ziel, QLineEdit* edit) : ziel_(ziel), edit_(edit) { ziel_->installEventFilter(this); }

  bool Warte(const QString& text, int limit_ms, Uhr::time_point& gemalt) {
    erwartet_ = text;
    if (!fertig_) {
      QEventLoop loop;
      loop_ = &loop;
      QTimer::singleShot(limit_ms, &loop, &QEventLoop::quit);
      if (!fertig_) loop.exec();
      loop_ = nullptr;
    }
    gemalt = gemalt_;
    const bool ok = fertig_;
    fertig_ = false;
    return ok;
  }
  void Scharf(const QString& text) {
    erwartet_ = text;
    fertig_ = false;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != ziel_ || e->type() != QEvent::Paint || fertig_ || edit_->text() != erwartet_) return false;
    static_cast<QObject*>(ziel_)->event(e);
    gemalt_ = Uhr::now();
    fertig_ = true;
    if (loop_) loop_->quit();
    return true;
  }

 private:
  QWidget* ziel_;
  QLineEdit* edit_;
  QString erwartet_;
  bool fertig_ = false;
  Uhr::time_point gemalt_;
  QEventLoop* loop_ = nullptr;
};

double Perzentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

// Types `tasten` keys into `edit` (digits, a Backspace run every 20) and
// returns key -> painted times in ms; the first `aufwaermen` are dropped.
std::vector<double> Messen(QLineEdit* edit, int tasten, int aufwaermen) {
  CMalWaechter w(edit, edit);
  std::vector<double> ms;
  int n = 0;
  for (int i = 0; i < tasten + aufwaermen; ++i) {
    const bool zurueck = edit->text().size() >= 20;
    const int key = zurueck ? Qt::Key_Backspace : Qt::Key_0 + (n++ % 10);
    const QString zeichen = zurueck ? QString() : QString(QChar('0' + (key - Qt::Key_0)));
    QString erwartet = edit->text();
    if (zurueck) erwartet.chop(1);
    else erwartet.insert(edit->cursorPosition(), zeichen);
    w.Scharf(erwartet);
    const Uhr::time_point t0 = Uhr::now();
    QKeyEvent druck(QEvent::KeyPress, key, Qt::NoModifier, zeichen);
    QApplication::sendEvent(edit, &druck);
    QKeyEvent los(QEvent::KeyRelease, key, Qt::NoModifier, zeichen);
    QApplication::sendEvent(edit, &los);
    Uhr::time_point gemalt;
    if (!w.Warte(erwartet, 2000, gemalt)) {
      std::fprintf(stderr, "no paint with '%s' (text '%s')\n", qPrintable(erwartet), qPrintable(edit->text()));
      std::exit(1);
    }
    if (i >= aufwaermen) ms.push_back(std::chrono::duration<double, std::milli>(gemalt - t0).count());
  }
  return ms;
}

void Zeile(const char* name, const std::vector<double>& v) {
  std::printf("%-28s %9.3f %9.3f %9.3f %9.3f\n", name, Perzentil(v, 0.5), Perzentil(v, 0.95), Perzentil(v, 0.0),
              Perzentil(v, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  const int tasten = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const int aufwaermen = argc > 2 ? std::max(0, std::atoi(argv[2])) : 20;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  EU_Schriften_Registrieren();
  QZStyle_Laden(QStringLiteral("STANDARD"));

  // Baseline: a plain line edit alone.
  QWidget nackt;
  auto* lay = new QVBoxLayout(&nackt);
  auto* plain = new QLineEdit(&nackt);
  lay->addWidget(plain);
  nackt.resize(400, 100);
  nackt.show();
  plain->setFocus();
  QCoreApplication::processEvents();
  const std::vector<double> bare = Messen(plain, tasten, aufwaermen);
  nackt.hide();

  QWidget client;
  client.resize(1100, 800);
  client.show();
  CQZObjCtrl ctrl(&client);
  if (Funk(Nachricht("FENSTER_ERSTELLEN", {"W", "Bench"})) != QLatin1String("OK") ||
      Funk(Stapel(1000)) != QLatin1String("OK") || Funk(Nachricht("FENSTER_ANZEIGEN", {"W"})) != QLatin1String("OK")) {
    std::fprintf(stderr, "window not built\n");
    return 1;
  }
  QZCtrl_Flush();
  auto* e = qobject_cast<QZ_Eingabe*>(ctrl.GetObjektByName(QStringLiteral("W_e")));
  auto* edit = e ? qobject_cast<QLineEdit*>(e->InputObj()) : nullptr;
  if (!edit) {
    std::fprintf(stderr, "no input\n");
    return 1;
  }
  client.activateWindow();
  edit->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  QZCtrl_Flush();
  const std::vector<double> fenster = Messen(edit, tasten, aufwaermen);

  std::printf("key press -> repaint, %d keys after %d warm-up (ms)\n", tasten, aufwaermen);
  std::printf("%-28s %9s %9s %9s %9s\n", "", "p50", "p95", "min", "max");
  Zeile("window, 1,000 objects", fenster);
  Zeile("bare QLineEdit (baseline)", bare);
  std::printf("ratio p50 %.2f, p95 %.2f\n", Perzentil(fenster, 0.5) / std::max(1e-6, Perzentil(bare, 0.5)),
              Perzentil(fenster, 0.95) / std::max(1e-6, Perzentil(bare, 0.95)));
  return 0;
}
