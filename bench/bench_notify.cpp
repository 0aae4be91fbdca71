// Client time from a notification answer to the pop-up on screen: the
// answer's bytes (a count and "NEW_NOTIF", encrypted as the server sends
// them) go through the frame reader and the service's handler on a pool
// task, which hands the display over to the main thread (lock, tray icon
// with the painted count, pop-up created and shown). Between two samples the
// notification is withdrawn, so every sample creates the window anew.
// Offscreen; prints p50/p95/max.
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
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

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
  std::vector<double> ms;
  std::atomic<bool> fertig{false};
  IQZTask task;
  QZTask_NeuerTask(task, "bench_notify", [&] {
    for (int i = 0; i < kProben + 10; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      QZTcp_AntwortVerarbeiten(antwort, pw, _QZNotification_ServiceTask_TCPVerarb);
      const auto t1 = std::chrono::steady_clock::now();
      if (i >= 10) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      if (!QZNotPopUp_Instanz() || !QZNotPopUp_Instanz()->isVisible()) std::fprintf(stderr, "no pop-up shown\n");
      QZTask_SyncToMain("bench_notify|Reset", [] { QZNotification_Reset_Platform(); });
    }
    fertig = true;
  });
  while (!fertig) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QZTask_WarteAufEnde(task, 0);

  std::sort(ms.begin(), ms.end());
  auto q = [&](double p) { return ms[std::min(ms.size() - 1, size_t(p * double(ms.size())))]; };
  std::printf("answer to pop-up shown (client time, %zu samples): p50 %.2f ms, p95 %.2f ms, max %.2f ms\n",
              ms.size(), q(0.5), q(0.95), ms.back());
  return 0;
}
