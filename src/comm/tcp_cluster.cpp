/*
 * Implements the stateless connection rules declared in the header. Host and Port map a table
 * index to an address. TCP_LastClusterLesen turns the stored "LastCluster" text into a start index
 * or a direct entry. TCP_NaechsterIndex orders the tries. The cluster answer is checked for
 * completeness, parsed and mapped back to a table index.
 */
#include "comm/tcp_cluster.h"

namespace {

// A whole number 0-65535, else 0.
int PortZahl(const QString& text) {
  bool ok = false;
  const int wert = text.trimmed().toInt(&ok);
  // Anything not a whole number, or outside 0-65535, gives 0: "70000" and "abc" both become 0.
  return ok && wert >= 0 && wert <= 65535 ? wert : 0;
}

}  // namespace

QString RTCP_ServerTabelle::Host(int index) const {
  if (index < 0 || index >= ips.size()) return QString();
  if (index == kTCP_DirectIndex || intern) return ips[index];
  return ips.value(0);
}

int RTCP_ServerTabelle::Port(int index) const {
  if (index < 0 || index >= ports.size()) return 0;
  if (index == kTCP_DirectIndex || !intern) return ports[index];
  return ports.value(0);
}

RTCP_LastCluster TCP_LastClusterLesen(const QString& wert) {
  RTCP_LastCluster out;
  const QString w = wert.trimmed();
  const qsizetype semikolon = w.indexOf(u';');
  // A leading ";" (empty host) is not taken as a direct entry. The text then fails toInt and falls
  // back to index 3.
  if (semikolon > 0) {
    out.direkt = true;
    out.index = kTCP_DirectIndex;
    out.host = w.left(semikolon).trimmed();
    out.port = PortZahl(w.mid(semikolon + 1));
    return out;
  }
  bool ok = false;
  const int zahl = w.toInt(&ok);
  // "5" stays 5; "2", "7" or unreadable text become kTCP_EntryCount (3).
  out.index = ok && zahl >= kTCP_EntryCount && zahl < kTCP_ServerCount ? zahl : kTCP_EntryCount;
  return out;
}

// With init 4 and anzahl 7, tries 1-7 give 4, 3, 5, 6, 0, 1, 2. On try 2 the index is reset to 2
// so stepping starts at 3, and init is skipped whenever it comes up again.
int TCP_NaechsterIndex(int versuch, int aktuell, int init, int anzahl) {
  if (versuch <= 1) return init;
  auto weiter = [anzahl](int i) { return i + 1 >= anzahl ? 0 : i + 1; };
  int index = aktuell;
  if (versuch == 2 && index == init) index = kTCP_EntryCount - 1;
  index = weiter(index);
  if (index == init) index = weiter(index);
  return index;
}

RTCP_ClusterAntwort TCP_ClusterAntwortLesen(const QString& antwort) {
  RTCP_ClusterAntwort out;
  if (antwort.isEmpty()) {
    out.fehler = QStringLiteral("Keine Antwort auf ClusterSelect-Anfrage erhalten!");
    return out;
  }
  static const QString kKopf = QStringLiteral("CL_CONN\x02");
  const QStringList felder = antwort.mid(kKopf.size()).split(u'\x02');
  // Address and port each ended by the field separator.
  if (!antwort.startsWith(kKopf) || felder.size() < 3) {
    out.fehler = QStringLiteral("Unerwartete Antwort auf ClusterSelect-Anfrage erhalten!");
    return out;
  }
  out.adresse = felder[0];
  out.port = PortZahl(felder[1]);
  return out;
}

bool TCP_ClusterAntwortVollstaendig(const QByteArray& antwort) {
  static const QByteArray kKopf = QByteArrayLiteral("CL_CONN\x02");
  // The three separators are the header's, the address's and the port's.
  return antwort.startsWith(kKopf) && antwort.count('\x02') >= 3;
}

int TCP_ClusterZuordnen(const RTCP_ServerTabelle& tabelle, const QString& adresse, int port,
                        int aktuell, const QString& host_aktuell, int port_aktuell) {
  if ((adresse.isEmpty() && port == 0) || (adresse == host_aktuell && port == port_aktuell))
    return aktuell;
  // Searching downward means a node wins over an entry point when both match.
  for (int i = kTCP_ServerCount - 1; i >= 0; --i) {
    if (i >= tabelle.ips.size() || i >= tabelle.ports.size()) continue;
    const bool passt = tabelle.intern
                           ? adresse == tabelle.ips[i] && port == tabelle.ports.value(0)
                           : adresse == tabelle.ips.value(0) && port == tabelle.ports[i];
    if (passt) return i;
  }
  return kTCP_DirectIndex;
}
