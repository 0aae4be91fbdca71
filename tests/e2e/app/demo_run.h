#pragma once
// Runs vindra-server in demo mode on free loopback ports and the vindra
// client in a home of its own that trusts exactly that server.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Height of the navigation bar above the demo's window (title and button
// row): window pixels of the demo's objects are moved down by it.
inline constexpr int kDemoNaviHoehe = 48;

class CDemoRun {
 public:
  CDemoRun();
  ~CDemoRun();

  // Starts the server and writes its installation values into the client's
  // home INI. False with `fehler` set when it did not come up.
  bool StartServer(QString* fehler);
  // Starts the client; `display` empty = offscreen platform, else that X
  // display (xcb).
  bool StartClient(const QString& display, QString* fehler);

  // Waits until the server's log has a line matching `muster`; returns it.
  QString WaitServerLog(const QRegularExpression& muster, int limit_ms);
  QString ServerLog() const { return server_log_; }
  QString ClientOutput() const { return client_out_; }
  QString HomeDir() const;

  void StopClient();
  // Reads what the programs wrote since the last look.
  void Poll() { Collect(); }
  qint64 ClientPid() const { return client_.processId(); }
  bool ClientRunning() const { return client_.state() == QProcess::Running; }
  // More arguments for the server (e.g. "--soak"). Set before StartServer.
  void SetServerArgs(const QStringList& args) { server_args_ = args; }
  // The window's stored size and place ("x,y,w,h"; empty: none, the client
  // opens maximized). Set before StartServer.
  void SetFensterGeometrie(const QString& g) { fenster_ = g; }
  // An environment variable of the server (the demo's VINDRA_DEMO_FENSTER).
  // Set before StartServer.
  void SetServerUmgebung(const QString& name, const QString& wert) { server_env_.insert(name, wert); }

 private:
  void Collect();

  QTemporaryDir tmp_;
  QProcess server_;
  QProcess client_;
  QString server_log_;
  QString client_out_;
  QString fenster_ = QStringLiteral("0,0,420,720");
  QProcessEnvironment server_env_ = QProcessEnvironment::systemEnvironment();
  QStringList server_args_;
};
