#pragma once
// For e2e tests that run the client in-process: a reference server on free
// loopback ports, and the installation values that point the client at it
// (written as the demo script writes them, then reloaded).
#include "peer/server.h"
#include "peer/tls_identity.h"
#include "peer/wire.h"
#include "services/installation.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <memory>
#include <string>

// nullptr with the reason in `fehler` when the server could not start.
inline std::unique_ptr<vsrv::CServer> E2E_ServerStarten(std::string* fehler) {
  vsrv::CServerConfig config;
  config.session_ports.assign(vsrv::kPortCount, 0);
  config.notif_ports.clear();
  auto server = std::make_unique<vsrv::CServer>(config, vsrv::CTlsIdentity::Generate());
  if (!server->Start(fehler)) return nullptr;
  return server;
}

// `xdg` is the XDG_DATA_HOME of the test; false when the file cannot be written.
inline bool E2E_InstallationSchreiben(const QString& xdg, const vsrv::CServer& server) {
  if (!QDir().mkpath(xdg + "/vindra")) return false;
  QFile ini(xdg + "/vindra/vindra.ini");
  if (!ini.open(QIODevice::WriteOnly)) return false;
  ini.write(("[Installation]\nCertPins=" + server.Fingerprint() +
             "\nSessionPorts=" + vsrv::PortListText(server.SessionPorts()) + "\nNotifPorts=\n")
                .c_str());
  ini.close();
  CQZInstallation::Instance().Neu_Laden();
  return true;
}
