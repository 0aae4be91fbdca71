#include "demo_run.h"

#include <gtest/gtest.h>

// The installed path a person takes: the client finds the server through its
// installation values, checks its certificate, selects the cluster node and
// opens a session with INIT.
TEST(AppSession, ClientOpensASessionAtTheDemoServer) {
  CDemoRun run;
  QString fehler;
  ASSERT_TRUE(run.StartServer(&fehler)) << fehler.toStdString();
  ASSERT_TRUE(run.StartClient(QString(), &fehler)) << fehler.toStdString();
  const QString zeile = run.WaitServerLog(QRegularExpression("session \\S+ opened"), 60000);
  EXPECT_FALSE(zeile.isEmpty()) << "server log:\n"
                                << run.ServerLog().toStdString() << "\nclient:\n"
                                << run.ClientOutput().toStdString();
}
