// Every acknowledged write survives a writer killed at a random point.
#include "datenbank_test_util.h"

#include <QDir>

#include <csignal>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace vindra_test;

namespace {

class DatenbankCrashTest : public DatenbankFixture {};

constexpr int kSchreibvorgaenge = 1000;

// Starts the writer, kills it with SIGKILL after `toeten_nach` acknowledgements
// and returns every key it acknowledged (also those still in the pipe).
std::vector<std::string> SchreiberToeten(const QString& ordner, int toeten_nach) {
  // The child's stdout goes into the pipe; each line the writer prints is one acknowledged key.
  int rohr[2];
  if (::pipe(rohr) != 0) return {};
  const QByteArray ordner8 = ordner.toLocal8Bit();
  const QByteArray schluessel8 = kDbSchluessel.toLocal8Bit();
  const std::string anzahl = std::to_string(kSchreibvorgaenge);
  const pid_t pid = ::fork();
  // The child only redirects and execs; _exit(127) on a failed exec keeps it from running the
  // parent's test code or destructors.
  if (pid == 0) {
    ::dup2(rohr[1], STDOUT_FILENO);
    ::close(rohr[0]);
    ::close(rohr[1]);
    ::execl(VINDRA_DB_WRITER, VINDRA_DB_WRITER, ordner8.constData(), schluessel8.constData(),
            anzahl.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(rohr[1]);
  std::vector<std::string> quittiert;
  std::string rest;
  bool getoetet = false;
  char puffer[4096];
  for (;;) {
    const ssize_t n = ::read(rohr[0], puffer, sizeof puffer);
    // Reads until end of file, once the writer is dead and the pipe is drained, or until an error.
    if (n <= 0) break;
    rest.append(puffer, static_cast<size_t>(n));
    // Splits complete lines off; a partial last line waits in rest for more bytes.
    for (size_t nl; (nl = rest.find('\n')) != std::string::npos;) {
      quittiert.push_back(rest.substr(0, nl));
      rest.erase(0, nl + 1);
    }
    // Kills exactly once, then keeps reading so acknowledgements already in the pipe are counted
    // too.
    if (!getoetet && static_cast<int>(quittiert.size()) >= toeten_nach) {
      ::kill(pid, SIGKILL);
      getoetet = true;
    }
  }
  ::close(rohr[0]);
  // Reaps the killed writer.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return quittiert;
}

TEST_F(DatenbankCrashTest, AcknowledgedWritesSurviveSigkill) {
  int laeufe = 3;
  // VINDRA_DB_CRASH_RUNS overrides the default of three runs.
  if (const QByteArray env = qgetenv("VINDRA_DB_CRASH_RUNS"); !env.isEmpty()) laeufe = env.toInt();
  std::random_device rd;
  // The seed goes into the trace so a failing kill point can be replayed.
  const unsigned saat = rd();
  std::mt19937 zufall(saat);
  // Kill points range from 1 to 999 acknowledgements.
  std::uniform_int_distribution<int> punkt(1, kSchreibvorgaenge - 1);
  int vollstaendig = 0;
  for (int lauf = 0; lauf < laeufe; ++lauf) {
    const QString ordner = QDir(Ordner()).filePath(QStringLiteral("lauf%1").arg(lauf));
    ASSERT_TRUE(QDir().mkpath(ordner));
    const int toeten_nach = punkt(zufall);
    SCOPED_TRACE("seed " + std::to_string(saat) + " run " + std::to_string(lauf) + " kill after " +
                 std::to_string(toeten_nach));
    const std::vector<std::string> quittiert = SchreiberToeten(ordner, toeten_nach);
    // The kill comes only after toeten_nach keys, so at least that many were acknowledged.
    ASSERT_GE(static_cast<int>(quittiert.size()), toeten_nach);

    CDatenbank db(QStringLiteral("system"), QStringLiteral("settings"), ordner, kDbSchluessel);
    ASSERT_TRUE(db.Connect()) << db.Y8_ERR_MSG().toStdString();
    int fehlend = 0;
    for (const std::string& k : quittiert) {
      const QString key = QString::fromStdString(k);
      db.SetKey(key);
      // Each acknowledged key must read back as "Wert <key>" once the padding is trimmed.
      if (!db.ReadKey() || db.Datensatz().trimmed() != "Wert " + key) ++fehlend;
    }
    EXPECT_EQ(fehlend, 0) << "of " << quittiert.size() << " acknowledged writes";
    if (fehlend == 0) ++vollstaendig;
  }
  std::printf("[ crash ] %d of %d runs kept every acknowledged write\n", vollstaendig, laeufe);
}

}  // namespace
