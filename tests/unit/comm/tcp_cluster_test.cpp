/*
 * Tests the helpers that pick a cluster server: a table of one public host plus per-node addresses
 * and ports, the try order, the stored last-cluster value, and the CL_CONN answer (its
 * completeness, how it is parsed and which table index it maps to). Tabelle builds one fixed table
 * for all tests. Reihenfolge replays TCP_NaechsterIndex for as many attempts as there are entries.
 */
#include "comm/tcp_cluster.h"

#include <gtest/gtest.h>

namespace {

// There are seven entries with matching ports; direkt appends an eighth entry,
// direct.example:4711, and sets the flag; intern selects addressing from inside the network.
RTCP_ServerTabelle Tabelle(bool intern, bool direkt = false) {
  RTCP_ServerTabelle t;
  t.ips = {"host.example", "10.1.1.1", "10.1.1.2", "10.1.1.11", "10.1.1.12", "10.1.1.13",
           "10.1.1.14"};
  t.ports = {20120, 20128, 20129, 20121, 20122, 20123, 20124};
  if (direkt) {
    t.ips << "direct.example";
    t.ports << 4711;
    t.direkt = true;
  }
  t.intern = intern;
  return t;
}

// Each result is fed back as the current index while the attempt counter runs from 1 to anzahl, so
// the list holds exactly anzahl picks.
QList<int> Reihenfolge(int init, int anzahl) {
  QList<int> out;
  int index = init;
  for (int versuch = 1; versuch <= anzahl; ++versuch) {
    index = TCP_NaechsterIndex(versuch, index, init, anzahl);
    out << index;
  }
  return out;
}

// Each case gives the remembered index first, then the nodes from 3 upward without it, then 0, 1
// and 2 without it; with 8 entries, index 7 joins the nodes.
TEST(TcpCluster, TryOrderStartsWithTheRememberedServerThenNodesThenEntries) {
  EXPECT_EQ(Reihenfolge(5, 7), QList<int>({5, 3, 4, 6, 0, 1, 2}));
  EXPECT_EQ(Reihenfolge(3, 7), QList<int>({3, 4, 5, 6, 0, 1, 2}));
  EXPECT_EQ(Reihenfolge(6, 7), QList<int>({6, 3, 4, 5, 0, 1, 2}));
  EXPECT_EQ(Reihenfolge(7, 8), QList<int>({7, 3, 4, 5, 6, 0, 1, 2}));
  EXPECT_EQ(Reihenfolge(4, 8), QList<int>({4, 3, 5, 6, 7, 0, 1, 2}));
  // An entry point that answered last time (the cluster kept the client there).
  EXPECT_EQ(Reihenfolge(0, 7), QList<int>({0, 3, 4, 5, 6, 1, 2}));
  EXPECT_EQ(Reihenfolge(1, 7), QList<int>({1, 3, 4, 5, 6, 0, 2}));
}

// From outside, every index up to 6 goes to ips[0] with its own port (index 5 gives
// host.example:20123); from inside, it goes to its own IP with ports[0]. The direct entry keeps
// its own host and port either way.
TEST(TcpCluster, HostAndPortOfAnIndexInsideAndOutsideTheOperatorsNetwork) {
  const RTCP_ServerTabelle aussen = Tabelle(false, true);
  EXPECT_EQ(aussen.Host(5), QStringLiteral("host.example"));
  EXPECT_EQ(aussen.Port(5), 20123);
  EXPECT_EQ(aussen.Host(7), QStringLiteral("direct.example"));
  EXPECT_EQ(aussen.Port(7), 4711);
  const RTCP_ServerTabelle innen = Tabelle(true, true);
  EXPECT_EQ(innen.Host(5), QStringLiteral("10.1.1.13"));
  EXPECT_EQ(innen.Port(5), 20120);
  EXPECT_EQ(innen.Port(7), 4711);
  EXPECT_EQ(innen.Anzahl(), 8);
  EXPECT_EQ(Tabelle(false).Anzahl(), 7);
}

// A plain "5" is kept, while "9", "2", empty and "x" fall back to 3. "host;port" gives index 7 as
// direct, with port 0 when the port is not a number or is above 65535; an empty host falls back to
// 3.
TEST(TcpCluster, LastClusterValues) {
  struct Fall {
    const char* wert;
    int index;
    bool direkt;
    const char* host;
    int port;
  };
  const Fall faelle[] = {
      {"5", 5, false, "", 0},       {"9", 3, false, "", 0},         {"", 3, false, "", 0},
      {"2", 3, false, "", 0},       {"x", 3, false, "", 0},         {"h;1", 7, true, "h", 1},
      {"a.b;x", 7, true, "a.b", 0}, {";20120", 3, false, "", 0},    {"h;99999", 7, true, "h", 0},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.wert);
    const RTCP_LastCluster l = TCP_LastClusterLesen(QString::fromLatin1(f.wert));
    EXPECT_EQ(l.index, f.index);
    EXPECT_EQ(l.direkt, f.direkt);
    EXPECT_EQ(l.host, QString::fromLatin1(f.host));
    EXPECT_EQ(l.port, f.port);
  }
}

// Fields end with \x02. The literal is split before "0" and "20122" because a hex escape would
// otherwise swallow those digits. A bad or too-large port parses as 0, and anything after the
// third field is ignored.
TEST(TcpCluster, ClusterAnswers) {
  struct Fall {
    QString antwort;
    QString fehler;
    QString adresse;
    int port;
  };
  const QString unerwartet = QStringLiteral("Unerwartete Antwort auf ClusterSelect-Anfrage erhalten!");
  const Fall faelle[] = {
      {QStringLiteral("CL_CONN\x02\x02" "0\x02"), {}, {}, 0},  // the short "stay" (11 bytes)
      {QStringLiteral("CL_CONN\x02host\x02" "20122\x02"), {}, "host", 20122},
      {QStringLiteral("CL_CONN\x02host\x02x\x02"), {}, "host", 0},
      {QStringLiteral("CL_CONN\x02host\x02" "70000\x02"), {}, "host", 0},
      {QStringLiteral("CL_CONN\x02host\x02" "1\x02rest\x01"), {}, "host", 1},
      {QString(), QStringLiteral("Keine Antwort auf ClusterSelect-Anfrage erhalten!"), {}, 0},
      {QStringLiteral("CL_CONN\x02host\x02" "20122"), unerwartet, {}, 0},
      {QStringLiteral("CL_CONN\x02host"), unerwartet, {}, 0},
      {QStringLiteral("CL_CON\x02host\x02" "1\x02"), unerwartet, {}, 0},
      {QStringLiteral("RELEASE\x01"), unerwartet, {}, 0},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.antwort.toStdString());
    const RTCP_ClusterAntwort a = TCP_ClusterAntwortLesen(f.antwort);
    EXPECT_EQ(a.fehler, f.fehler);
    EXPECT_EQ(a.adresse, f.adresse);
    EXPECT_EQ(a.port, f.port);
  }
}

// An answer counts as complete once it begins with CL_CONN and holds three \x02 marks, whatever
// follows. "\x02" "a" is split because 'a' is a hex digit.
TEST(TcpCluster, CompletenessOfAnAnswerSoFar) {
  const struct {
    QByteArray bytes;
    bool vollstaendig;
  } faelle[] = {
      {"", false},
      {"CL_CONN", false},
      {"CL_CONN\x02" "10.0.0.1", false},
      {"CL_CONN\x02" "10.0.0.1\x02" "201", false},
      {"CL_CONN\x02" "10.0.0.1\x02" "20122\x02", true},
      {"CL_CONN\x02\x02\x02", true},  // "stay where you are"
      {"CL_CONN\x02" "a\x02" "1\x02" "more", true},
      {"XX_CONN\x02" "a\x02" "1\x02", false},
      {"\x02\x02\x02", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(TCP_ClusterAntwortVollstaendig(f.bytes), f.vollstaendig) << f.bytes.toStdString();
}

TEST(TcpCluster, AssignmentOfAnAnswer) {
  const RTCP_ServerTabelle aussen = Tabelle(false);
  // Current: node 4 through the public host.
  EXPECT_EQ(TCP_ClusterZuordnen(aussen, "", 0, 4, "host.example", 20122), 4);
  EXPECT_EQ(TCP_ClusterZuordnen(aussen, "host.example", 20122, 4, "host.example", 20122), 4);
  EXPECT_EQ(TCP_ClusterZuordnen(aussen, "host.example", 20124, 0, "host.example", 20120), 6);
  EXPECT_EQ(TCP_ClusterZuordnen(aussen, "host.example", 20128, 0, "host.example", 20120), 1);
  EXPECT_EQ(TCP_ClusterZuordnen(aussen, "10.1.1.12", 20122, 0, "host.example", 20120),
            kTCP_DirectIndex);
  EXPECT_EQ(TCP_ClusterZuordnen(aussen, "", 20122, 0, "host.example", 20120), kTCP_DirectIndex);

  const RTCP_ServerTabelle innen = Tabelle(true);
  EXPECT_EQ(TCP_ClusterZuordnen(innen, "10.1.1.12", 20120, 0, "host.example", 20120), 4);
  EXPECT_EQ(TCP_ClusterZuordnen(innen, "host.example", 20122, 0, "host.example", 20120),
            kTCP_DirectIndex);
}

}  // namespace
