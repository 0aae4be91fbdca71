// The vindra-server program: help, and a scenario file run over free ports
// that it reports on standard output together with its certificate pin.
#include "server_test_support.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace vsrv_test;

// Reads the program's "Key=value" lines until `key` appears.
QString Wert(QProcess& p, const QString& key, QString& all) {
  // Polls in up to 100 rounds of 100 ms, so about ten seconds at most, and appends every read to
  // `all`; because the caller keeps `all` across calls, a key that arrived in the same read as an
  // earlier one is still found.
  for (int i = 0; i < 100 && !all.contains(key + "="); ++i) {
    p.waitForReadyRead(100);
    all += QString::fromUtf8(p.readAllStandardOutput());
  }
  // Searches every line gathered so far, not only the newest read, and returns the text after the
  // first "key=" with whitespace trimmed; a key that never appears also yields an empty string.
  for (const QString& line : all.split('\n'))
    if (line.startsWith(key + "=")) return line.mid(key.size() + 1).trimmed();
  return {};
}

TEST(ServerProgram, HelpAndBadArguments) {
  QProcess p;
  p.start(VINDRA_SERVER_EXE, {"--help"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  const QString help = QString::fromUtf8(p.readAllStandardOutput());
  for (const char* option : {"--demo", "--scenario", "--cert", "--key", "--ports", "--print-fingerprint",
                             "--state-dir"})
    EXPECT_TRUE(help.contains(option)) << option;

  // Seven session ports are given in the scenario run below; this three-entry list is expected to
  // make the program exit with code 2.
  p.start(VINDRA_SERVER_EXE, {"--ports", "1;2;3"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 2);
}

TEST(ServerProgram, RunsAScenarioFileAndReportsPortsAndPin) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath("s.scn"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "# the client opens a session and gives it up\n"
      "timeout 10000\n"
      "accept session 2\n"
      "cluster stay\n"
      "expect ^INIT\\Fvindra_app\\F$\n"
      "call SET_SETTINGS \"LOGIN\\Idemo\\I\" ^OK$\n"
      "end\n"
      "expect ^RELEASE$\n"
      "expect-closed\n");
  file.close();

  QProcess p;
  // Port 0 seven times lets the program pick free ports, an empty notification list asks for none,
  // and the state folder in the temporary directory is reused by the --print-fingerprint run at
  // the end.
  p.start(VINDRA_SERVER_EXE, {"--scenario", file.fileName(), "--ports", "0;0;0;0;0;0;0",
                              "--notif-ports", "", "--state-dir", dir.filePath("state")});
  QString out;
  // All three keys are read through the same buffer `out`, so output that came in one chunk serves
  // every later lookup.
  const QString pin = Wert(p, "CertPins", out);
  const QString ports = Wert(p, "SessionPorts", out);
  ASSERT_EQ(ports.split(';').size(), 7) << out.toStdString();
  EXPECT_EQ(Wert(p, "NotifPorts", out), "");

  // The client talks to the third reported session port; any of the seven would run the same
  // scenario.
  const uint16_t port = ports.split(';')[2].toUShort();
  CTestClient c;
  ASSERT_TRUE(c.Connect(port));
  // The certificate the client sees over TLS must hash to the pin the program printed.
  EXPECT_EQ(c.PeerFingerprint(), pin.toStdString());
  ASSERT_TRUE(c.Send(ClusterSelect(port)));
  ASSERT_TRUE(c.ReadChunk());
  ASSERT_TRUE(c.Send("INIT\x02vindra_app\x02"));
  EXPECT_EQ(c.Read(), "FUNK\x02SET_SETTINGS\x02LOGIN\x03" "demo\x03\x02");
  ASSERT_TRUE(c.Send("FUNK\x02SET_SETTINGS\x02OK\x02"));
  EXPECT_EQ(c.Read(), "Ign\x02");
  // The scenario now expects RELEASE and then a closed connection, and only then does the program
  // finish with exit code 0.
  ASSERT_TRUE(c.Send("RELEASE"));
  c.Close();
  ASSERT_TRUE(p.waitForFinished(10000));
  // Standard error is printed only when this check fails, to show why the program stopped.
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  // The pin is the one kept in the state folder.
  QProcess fp;
  fp.start(VINDRA_SERVER_EXE, {"--print-fingerprint", "--state-dir", dir.filePath("state")});
  ASSERT_TRUE(fp.waitForFinished(10000));
  EXPECT_EQ(QString::fromUtf8(fp.readAllStandardOutput()).trimmed(), pin);
}

}  // namespace
