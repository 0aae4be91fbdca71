#pragma once
// The pure rules of the connection: server table, order of the servers
// tried, the remembered node, the cluster answer and the node it assigns.
// No I/O and no state, so they can be tested and fuzzed on their own.
#include <QList>
#include <QString>
#include <QStringList>

inline constexpr int kTCP_EntryCount = 3;   // public entry point and two private ones
inline constexpr int kTCP_NodeCount = 4;    // cluster nodes
inline constexpr int kTCP_ServerCount = kTCP_EntryCount + kTCP_NodeCount;
inline constexpr int kTCP_DirectIndex = kTCP_ServerCount;  // optional direct entry

// The servers a client can reach: indexes 0-2 entry points, 3-6 nodes and,
// when `direkt` is set, 7 the direct entry.
struct RTCP_ServerTabelle {
  QStringList ips;   // one per index
  QList<int> ports;  // one per index
  bool intern = false;  // the machine is inside the operator's network
  bool direkt = false;  // entry 7 exists

  int Anzahl() const { return kTCP_ServerCount + (direkt ? 1 : 0); }
  // Outside the operator's network every index is reached through the public
  // host on the index's own port; inside, at the index's own address on the
  // public port. The direct entry always uses its own host and port.
  QString Host(int index) const;
  int Port(int index) const;
};

// "LastCluster": a node index 3-6 (anything else counts as 3), or host ";"
// port for a direct entry.
struct RTCP_LastCluster {
  int index = 3;
  bool direkt = false;
  QString host;
  int port = 0;
};
RTCP_LastCluster TCP_LastClusterLesen(const QString& wert);

// Index of try `versuch` (1-based) when the previous one used `aktuell`:
// the remembered server first, then the other nodes in table order, then
// the entry points 0, 1, 2.
int TCP_NaechsterIndex(int versuch, int aktuell, int init, int anzahl);

// The answer to a cluster selection, "CL_CONN\x02" address "\x02" port
// "\x02". `fehler` is empty when it could be read; a port that is no port
// number is 0.
struct RTCP_ClusterAntwort {
  QString fehler;
  QString adresse;
  int port = 0;
};
RTCP_ClusterAntwort TCP_ClusterAntwortLesen(const QString& antwort);
// Whether the bytes received so far hold the whole answer form: "CL_CONN",
// address and port, each ended by the field separator. The answer has no end
// mark, so the reader still waits a short quiet time after it.
bool TCP_ClusterAntwortVollstaendig(const QByteArray& antwort);

// The node the answer assigns: the current index when it names no server
// (empty, port 0) or the current host and port, else the table entry it
// names (searched from the last node to the public entry), else
// kTCP_DirectIndex: the caller makes it the direct entry.
int TCP_ClusterZuordnen(const RTCP_ServerTabelle& tabelle, const QString& adresse, int port,
                        int aktuell, const QString& host_aktuell, int port_aktuell);
