// Cluster answers and "LastCluster" values from outside: read or refused
// with a text, never a crash; whatever is read assigns an index that exists.
#include "comm/tcp_cluster.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

RTCP_ServerTabelle Tabelle(bool intern) {
  RTCP_ServerTabelle t;
  t.ips = {"localhost", "10.254.254.1", "10.254.254.2", "10.254.254.11",
           "10.254.254.12", "10.254.254.13", "10.254.254.14"};
  t.ports = {20120, 20128, 20129, 20121, 20122, 20123, 20124};
  t.intern = intern;
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));

  const RTCP_ClusterAntwort a = TCP_ClusterAntwortLesen(text);
  // The reader stops early on a complete form: that form must read.
  if (TCP_ClusterAntwortVollstaendig(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
    Pruefe(a.fehler.isEmpty());
  if (a.fehler.isEmpty()) {
    Pruefe(text.startsWith(QStringLiteral("CL_CONN\x02")));
    Pruefe(a.port >= 0 && a.port <= 65535);
    Pruefe(!a.adresse.contains(u'\x02'));
    for (bool intern : {false, true}) {
      const RTCP_ServerTabelle t = Tabelle(intern);
      const int i = TCP_ClusterZuordnen(t, a.adresse, a.port, 4, t.Host(4), t.Port(4));
      Pruefe(i >= 0 && i <= kTCP_DirectIndex);
    }
  } else {
    Pruefe(a.adresse.isEmpty() && a.port == 0);
  }

  const RTCP_LastCluster l = TCP_LastClusterLesen(text);
  if (l.direkt) {
    Pruefe(l.index == kTCP_DirectIndex && l.port >= 0 && l.port <= 65535);
  } else {
    Pruefe(l.index >= kTCP_EntryCount && l.index < kTCP_ServerCount);
  }
  return 0;
}
