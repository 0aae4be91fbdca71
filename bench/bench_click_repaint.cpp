// Click-to-repaint of the whole client: the main form in this process
// (offscreen), its session over TLS on loopback to the reference server's
// demo application in this process, which answers every press of
// "btn_aendern" at once with one OBJEKT_AENDERN of the counter text's
// INHALT and then ends the exchange.
//
// Measured per click, one after the other (the next click only once the
// repaint showed and the exchange ended):
//   total   mouse press sent to the button -> paint event of the counter text
//           showing the new text, painted
//   server  the event's arrival at the server -> its OBJEKT_AENDERN going out
//   raw     TLS ping-pong on the same loopback with the sizes of the event
//           and of the answer (half of each round trip: one way each)
//   client  total - server - raw
// Plus the two legs seen from the shared clock: click -> event at the server,
// answer sent -> painted.
// Usage: bench_click_repaint [clicks=200] [warmup=5]
#include "net_baseline.h"
#include "objects/obj_ctrl.h"
#include "peer/demo_app.h"
#include "peer/server.h"
#include "peer/wire.h"
#include "shell/main_form.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/ctrl_text.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace {

using Uhr = std::chrono::steady_clock;

double Ms(Uhr::time_point a, Uhr::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::string KlickText(int n) { return "Klick " + std::to_string(n); }

// Server timestamps of one click, keyed by the click number it answered.
struct RServerZeit {
  Uhr::time_point an;   // event arrived
  Uhr::time_point weg;  // answer written
  std::size_t ereignis_bytes = 0;
  std::size_t antwort_bytes = 0;
};

// The demo application with one change per press of "btn_aendern": the
// counter text gets "Klick n". The exchange is ended by the caller.
class CKlickApp : public vsrv::CDemoApp {
 public:
  using vsrv::CDemoApp::CDemoApp;

  std::map<int, RServerZeit> Zeiten() {
    std::lock_guard g(lock_);
    return zeiten_;
  }

 protected:
  bool OnChange(vsrv::CExchange& x, vsrv::CDemoSession& s, const std::string& event) override {
    const Uhr::time_point an = Uhr::now();
    const vsrv::CDemoEvent e = vsrv::ParseDemoEvent(event);
    if (e.fenster != vsrv::kStartFenster || e.objekt != "btn_aendern") return true;
    const int n = ++s.screens.klicks;
    const std::string args =
        vsrv::JoinList({vsrv::kStartFenster, "zaehler", "INHALT" + std::string(1, vsrv::kAenderung) + KlickText(n) +
                                                            std::string(1, vsrv::kInfo)},
                       vsrv::kItem);
    const std::size_t antwort = vsrv::FunkCall("OBJEKT_AENDERN", args).size();
    RServerZeit z;
    z.an = an;
    z.ereignis_bytes = event.size() + 4;  // "OC" 0x02 ... 0x02 0x01
    z.antwort_bytes = antwort;
    // The write itself is network time, which the raw baseline covers.
    z.weg = Uhr::now();
    {
      std::lock_guard g(lock_);
      zeiten_[n] = z;
    }
    return x.CallArgs("OBJEKT_AENDERN", args).ok;
  }

 private:
  std::mutex lock_;
  std::map<int, RServerZeit> zeiten_;
};

// Watches the counter text for the paint that shows the expected text and
// times that paint.
class CMalWaechter : public QObject {
 public:
  explicit CMalWaechter(CQZText* ziel) : ziel_(ziel) { ziel_->installEventFilter(this); }

  // Runs the event loop until the text shows `text` or `limit_ms` pass.
  bool Warte(const QString& text, int limit_ms, Uhr::time_point& gemalt) {
    erwartet_ = text;
    fertig_ = false;
    QEventLoop loop;
    loop_ = &loop;
    QTimer::singleShot(limit_ms, &loop, &QEventLoop::quit);
    if (!fertig_) loop.exec();
    loop_ = nullptr;
    gemalt = gemalt_;
    return fertig_;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != ziel_ || e->type() != QEvent::Paint || fertig_ || ziel_->GetLabelCtrl().Text != erwartet_)
      return false;
    // Deliver it here so that the paint itself is inside the figure.
    static_cast<QObject*>(ziel_)->event(e);
    gemalt_ = Uhr::now();
    fertig_ = true;
    if (loop_) loop_->quit();
    return true;
  }

 private:
  CQZText* ziel_;
  QString erwartet_;
  bool fertig_ = false;
  Uhr::time_point gemalt_;
  QEventLoop* loop_ = nullptr;
};

void Klick(QWidget* w) {
  const QPointF p(w->width() / 2.0, w->height() / 2.0);
  const QPointF g = w->mapToGlobal(p);
  QMouseEvent druck(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &druck);
  QMouseEvent los(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &los);
}

bool Spin(const std::function<bool()>& pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

double Perzentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

// Median round trip of `n` ping-pongs of `bytes` over raw TLS.
double RawPingPong(CNetBaseline& base, std::size_t bytes, int n) {
  auto s = base.Verbinden(CNetBaseline::kEcho);
  const QByteArray nachricht(static_cast<int>(bytes), 'x');
  for (int i = 0; i < 20; ++i) CNetBaseline::PingPong(*s, nachricht);
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    const Uhr::time_point a = Uhr::now();
    CNetBaseline::PingPong(*s, nachricht);
    v.push_back(Ms(a, Uhr::now()));
  }
  return Perzentil(v, 0.5);
}

void Zeile(const char* name, const std::vector<double>& v) {
  std::printf("%-34s %9.3f %9.3f %9.3f %9.3f\n", name, Perzentil(v, 0.5), Perzentil(v, 0.95),
              Perzentil(v, 0.0), Perzentil(v, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  const int klicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int aufwaermen = argc > 2 ? std::max(0, std::atoi(argv[2])) : 5;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  // Every folder the client writes goes to a temporary tree.
  QTemporaryDir tmp;
  if (!tmp.isValid()) return 2;
  for (const char* v : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME"}) {
    const QString d = tmp.filePath(QString::fromLatin1(v).toLower());
    QDir().mkpath(d);
    qputenv(v, d.toUtf8());
  }
  const QString laufzeit = tmp.filePath("runtime");
  QDir().mkpath(laufzeit);
  QFile::setPermissions(laufzeit, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", laufzeit.toUtf8());
  QApplication app(argc, argv);

  vsrv::CServerConfig config;
  config.session_ports.assign(vsrv::kPortCount, 0);
  config.notif_ports.clear();
  vsrv::CServer server(config, vsrv::CTlsIdentity::Generate());
  std::string fehler;
  if (!server.Start(&fehler)) {
    std::fprintf(stderr, "server: %s\n", fehler.c_str());
    return 1;
  }
  CKlickApp demo(server, vsrv::CDemoOptions{});
  server.SetHandler([&demo](std::shared_ptr<vsrv::CPeerConnection> c) { demo.Serve(std::move(c)); });

  // The installation values the server would print, in the home INI.
  const QString home = tmp.filePath("xdg_data_home/vindra");
  QDir().mkpath(home);
  QFile ini(home + "/vindra.ini");
  if (!ini.open(QIODevice::WriteOnly)) return 2;
  ini.write(("[Installation]\nCertPins=" + server.Fingerprint() +
             "\nSessionPorts=" + vsrv::PortListText(server.SessionPorts()) + "\nNotifPorts=\n")
                .c_str());
  ini.close();

  TMain::SetAppQuit([] {});
  TMain::SetExceptionDisplay([](const QString& t) { std::fprintf(stderr, "%s\n", qPrintable(t)); });
  auto form = std::make_unique<TMain>(QStringList{});
  form->resize(1000, 800);
  form->show();

  CQZText* zaehler = nullptr;
  CQZButton* knopf = nullptr;
  const bool offen = Spin(
      [&] {
        CQZObjCtrl* oc = form->ObjCtrl();
        if (!oc || oc->Fenster_Aktiv_Name() != QLatin1String("START")) return false;
        zaehler = qobject_cast<CQZText*>(oc->GetObjektByName("START_zaehler"));
        knopf = qobject_cast<CQZButton*>(oc->GetObjektByName("START_btn_aendern"));
        return zaehler && knopf && knopf->isVisible() && zaehler->isVisible();
      },
      60000);
  if (!offen) {
    std::fprintf(stderr, "the start window did not show (closing: %s)\n", qPrintable(form->ClosingText()));
    std::_Exit(1);
  }
  Spin([] { return false; }, 500);  // first paint and layout settle

  CMalWaechter waechter(zaehler);
  struct RKlick {
    Uhr::time_point klick, gemalt;
  };
  std::vector<RKlick> gemessen;
  for (int i = 1; i <= aufwaermen + klicks; ++i) {
    RKlick k;
    k.klick = Uhr::now();
    Klick(knopf);
    if (!waechter.Warte(QString::fromStdString(KlickText(i)), 10000, k.gemalt)) {
      std::fprintf(stderr, "click %d: no repaint with the new text within 10 s\n", i);
      std::_Exit(1);
    }
    // The exchange ends (the client answers, the server ends it) before the
    // next click, so the clicks do not queue behind each other.
    form->ObjCtrl()->OCQueue().OC_WarteAufLeer(10000);
    if (i > aufwaermen) gemessen.push_back(k);
  }

  const std::map<int, RServerZeit> zeiten = demo.Zeiten();
  const RServerZeit& beispiel = zeiten.at(aufwaermen + 1);
  CNetBaseline base;
  const double rt_ereignis = RawPingPong(base, beispiel.ereignis_bytes, 200);
  const double rt_antwort = RawPingPong(base, beispiel.antwort_bytes, 200);
  const double raw = (rt_ereignis + rt_antwort) / 2;  // one way each

  std::vector<double> gesamt, srv, client, hin, zurueck;
  for (std::size_t j = 0; j < gemessen.size(); ++j) {
    const RServerZeit& z = zeiten.at(aufwaermen + 1 + static_cast<int>(j));
    const RKlick& k = gemessen[j];
    gesamt.push_back(Ms(k.klick, k.gemalt));
    srv.push_back(Ms(z.an, z.weg));
    client.push_back(gesamt.back() - srv.back() - raw);
    hin.push_back(Ms(k.klick, z.an));
    zurueck.push_back(Ms(z.weg, k.gemalt));
  }

  std::printf("click-to-repaint, %d clicks (after %d warm-up), loopback TLS, offscreen\n", klicks, aufwaermen);
  std::printf("event %zu bytes, answer %zu bytes; raw TLS ping-pong median: %.3f ms (%zu B), %.3f ms (%zu B)\n",
              beispiel.ereignis_bytes, beispiel.antwort_bytes, rt_ereignis, beispiel.ereignis_bytes, rt_antwort,
              beispiel.antwort_bytes);
  std::printf("%-34s %9s %9s %9s %9s\n", "ms", "p50", "p95", "min", "max");
  Zeile("total (click -> painted)", gesamt);
  Zeile("server (event in -> answer out)", srv);
  std::printf("%-34s %9.3f\n", "raw one-way pair (median)", raw);
  Zeile("client share (total-server-raw)", client);
  Zeile("  leg: click -> event at server", hin);
  Zeile("  leg: answer out -> painted", zurueck);
  std::fflush(stdout);
  // The session is still open and its end would wait for the server's
  // release exchange; the figures are out, so end here.
  std::_Exit(0);
}
