// SET_SERVICE from the reference server over a real TLS session: the
// answer the server reads, the stored id and the autostart entry appear,
// the service program is started, and switching off takes both away again.
#include "session_umgebung.h"

#include "commands/befehl_notification.h"
#include "commands/lokale_befehle.h"
#include "notify/notif_einstellungen.h"
#include "notify/notification.h"
#include "platform/sys/autostart.h"
#include "services/ini_settings.h"

namespace {

TEST(NotifSetServiceE2E, SwitchedOnAndOffByTheServer) {
  SessionUmgebung u;
  QTemporaryDir tmp;
  const QByteArray alt_config = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", tmp.filePath("config").toUtf8());
  // The "program" the switch starts as the service records how it was called.
  const QString programm = tmp.filePath("vindra");
  {
    QFile f(programm);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\necho \"$@\" >> '" + tmp.filePath("gestartet") + "'\n").toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  QZNotification_SetProgramm(programm);
  Befehl_Notification_SetHandler({QZNotification_Push, QZNotification_SetService});
  CQZLokaleBefehle befehle(RQZLokaleZiele{});
  befehle.Registrieren();
  // NOTIFICATION SET_SERVICE with the online id and interval the client's
  // event names.
  const auto server = AufrufServer::Bei(u.Server(), [](vsrv::CExchange& ex, const std::vector<std::string>& e) {
    return ex.Call("NOTIFICATION", {"SET_SERVICE", e.size() > 1 ? e[1] : "", e.size() > 2 ? e[2] : ""});
  });
  auto online_id = [] {
    return QZNotif_OnlineIdEntschluesseln(
        IniFileRead("vindra_notif", "Service", "OnlineID", QString(), kIniModusLokal));
  };
  auto gestartet = [&] {
    QFile f(tmp.filePath("gestartet"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };

  ASSERT_TRUE(u.Starten());
  u.Client().PingTimer().Stop();
  ASSERT_TRUE(u.Senden(QStringLiteral("OC\x02" "1234567\x02" "600\x02")));
  EXPECT_EQ(server->Letzte(), "OK");
  EXPECT_EQ(online_id(), "1234567");
  EXPECT_EQ(IniFileRead("vindra_notif", "Service", "PollIntervall", QString(), kIniModusLokal), "600");
  ASSERT_TRUE(QZAutostart_Vorhanden());
  EXPECT_EQ(QZAutostart_Datei(), tmp.filePath("config/autostart/vindra-push.desktop"));
  EXPECT_EQ(QZAutostart_ExecAufteilen(QZAutostart_Exec()), QStringList({programm, "-StartAsPushService"}));
  EXPECT_TRUE(WaitUntil([&] { return gestartet() == "-StartAsPushService\n"; }, 5000)) << gestartet().toStdString();

  // An id the service could never use: the error reaches the server, nothing changes.
  ASSERT_TRUE(u.Senden(QStringLiteral("OC\x02" "12345\x02" "600\x02")));
  EXPECT_EQ(server->Letzte().rfind("!FEHLER!\x03Online-ID", 0), 0u) << server->Letzte();
  EXPECT_EQ(online_id(), "1234567");

  ASSERT_TRUE(u.Senden(QStringLiteral("OC\x02" "0\x02")));
  EXPECT_EQ(server->Letzte(), "OK");
  EXPECT_EQ(online_id(), QString());
  EXPECT_FALSE(QZAutostart_Vorhanden());
  EXPECT_FALSE(QFile::exists(tmp.filePath("config/autostart/vindra-push.desktop")));
  EXPECT_TRUE(u.Enden().empty());
  EXPECT_FALSE(server->fehler.load()) << server->Fehlertext();

  Befehl_Notification_SetHandler({});
  QZNotification_SetProgramm(QString());
  qputenv("XDG_CONFIG_HOME", alt_config);
}

}  // namespace
