// Client time from a notification answer to the pop-up on screen: the
// answer's bytes (a count and "NEW_NOTIF", encrypted as the server sends
// them) go through the frame reader and the service's handler on a pool
// task, which hands the display over to the main thread (lock, tray icon
// with the painted count, pop-up created and shown). Between two samples the
// notification is withdrawn, so every sample creates the window anew.
// A second figure runs on to the pop-up's first paint, which the event loop
// does after show(). Offscreen; prints p50/p95/max of both.
#include "comm/qztcp_protokoll.h"
#include "comm/tcp_qztcp_client.h"
#include "notify/notif_anzeige.h"
#include "notify/notification.h"
#include "notify/qz_notpopup.h"
#include "runtime/app_state.h"
#include "runtime/task.h"
#include "services/installation.h"
#include "services/work_dirs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Notes the time of the first paint of any pop-up window.
class PaintUhr : public QObject {
 public:
  std::atomic<std::chrono::steady_clock::time_point::rep> gemalt{0};
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o == QZNotPopUp_Instanz() && gemalt.load() == 0)
      gemalt = std::chrono::steady_clock::now().time_since_epoch().count();
    return false;
  }
};

// `v` sorted.
double Quantil(const std::vector<double>& v, double p) {
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir home;
  QZWorkDirs::SetHome(home.path());
  IsPushService = true;
  CQZNotAnzeige::SetTrayVerfuegbar(1);

  const QString pw = CQZInstallation::Instance().FramePassword();
  QZTcpProt_Datensatz f(pw);
  const QString antwort = f.DatensatzErstellen("QZNotifAnzahl", "3") + f.DatensatzErstellen("QZNotif", "NEW_NOTIF");

  constexpr int kProben = 200;
  std::vector<double> ms, ms_gemalt;
  PaintUhr uhr;
  app.installEventFilter(&uhr);
  std::atomic<bool> fertig{false};
  IQZTask task;
  QZTask_NeuerTask(task, "bench_notify", [&] {
    for (int i = 0; i < kProben + 10; ++i) {
      uhr.gemalt = 0;
      const auto t0 = std::chrono::steady_clock::now();
      QZTcp_AntwortVerarbeiten(antwort, pw, _QZNotification_ServiceTask_TCPVerarb);
      const auto t1 = std::chrono::steady_clock::now();
      if (!QZNotPopUp_Instanz() || !QZNotPopUp_Instanz()->isVisible()) std::fprintf(stderr, "no pop-up shown\n");
      while (uhr.gemalt.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
      const std::chrono::steady_clock::time_point t2{std::chrono::steady_clock::duration(uhr.gemalt.load())};
      if (i >= 10) {
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        ms_gemalt.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
      }
      QZTask_SyncToMain("bench_notify|Reset", [] { QZNotification_Reset_Platform(); });
    }
    fertig = true;
  });
  while (!fertig) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QZTask_WarteAufEnde(task, 0);

  std::sort(ms.begin(), ms.end());
  std::sort(ms_gemalt.begin(), ms_gemalt.end());
  std::printf("answer to pop-up shown (client time, %zu samples): p50 %.2f ms, p95 %.2f ms, max %.2f ms\n",
              ms.size(), Quantil(ms, 0.5), Quantil(ms, 0.95), ms.back());
  std::printf("answer to first paint (client time, %zu samples): p50 %.2f ms, p95 %.2f ms, max %.2f ms\n",
              ms_gemalt.size(), Quantil(ms_gemalt, 0.5), Quantil(ms_gemalt, 0.95), ms_gemalt.back());
  return 0;
}
