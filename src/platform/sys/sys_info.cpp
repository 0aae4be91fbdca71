/*
 * Gathers host facts: the host name, the distribution name and version from os-release files, the
 * kernel release and architecture from uname, a bitness and CPU label, memory totals from a
 * meminfo file, and the addresses of interfaces that are up. Each function stands alone and
 * returns an empty or default record on failure. QZSys_OS still fills in the kernel fields when no
 * os-release file opens.
 */
#include "platform/sys/sys_info.h"

#include <QFile>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

QString QZSys_Rechnername() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte is held back in a zeroed buffer, so the name stays terminated even if gethostname
  // cuts it short.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return QString::fromLocal8Bit(name);
}

QString QZSys_OsReleaseWert(const QString& text, const QString& schluessel) {
  const QString kopf = schluessel + u'=';
  for (const QString& roh : text.split(u'\n')) {
    const QString zeile = roh.trimmed();
    if (!zeile.startsWith(kopf)) continue;
    QString wert = zeile.mid(kopf.size());
    // Matching single or double quotes are removed, then \" becomes ". Example: PRETTY_NAME="My OS
    // 1.0" → My OS 1.0. Only the first line with the key counts.
    if (wert.size() >= 2 && (wert.front() == u'"' || wert.front() == u'\'') && wert.back() == wert.front())
      wert = wert.mid(1, wert.size() - 2);
    return wert.replace(QLatin1String("\\\""), QLatin1String("\""));
  }
  return {};
}

RQZOsInfo QZSys_OS(const QStringList& os_release) {
  RQZOsInfo os;
  // Only the first file that opens is read, even when it lacks the keys.
  for (const QString& name : os_release) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(f.read(64 * 1024));
    os.name = QZSys_OsReleaseWert(text, QStringLiteral("PRETTY_NAME"));
    if (os.name.isEmpty()) os.name = QZSys_OsReleaseWert(text, QStringLiteral("NAME"));
    os.version_id = QZSys_OsReleaseWert(text, QStringLiteral("VERSION_ID"));
    break;
  }
  struct utsname u {};
  if (::uname(&u) == 0) {
    os.kernel = QString::fromLatin1(u.release);
    os.architektur = QString::fromLatin1(u.machine);
    // Example: 6.8.0-45-generic → [6, 8, 0-45-generic] → kernel_kurz 6.8. For 5.15rc2 the digits
    // stop at r, giving 5.15; no digits at all give X.0; a release without a dot leaves the field
    // empty.
    const QStringList teile = os.kernel.split(u'.');
    if (teile.size() >= 2) {
      QString minor;
      for (QChar c : teile[1]) {
        if (!c.isDigit()) break;
        minor += c;
      }
      os.kernel_kurz = teile[0] + u'.' + (minor.isEmpty() ? QStringLiteral("0") : minor);
    }
  }
  return os;
}

RQZCpuArt QZSys_CpuArt(const QString& a) {
  if (a == QLatin1String("x86_64") || a == QLatin1String("amd64")) return {"64", "IntelX64"};
  if (a == QLatin1String("i386") || a == QLatin1String("i486") || a == QLatin1String("i586") ||
      a == QLatin1String("i686") || a == QLatin1String("x86"))
    return {"32", "IntelX86"};
  if (a == QLatin1String("aarch64") || a == QLatin1String("arm64") || a.startsWith(QLatin1String("armv8")))
    return {"64", "ARM64"};
  // Any other arm name counts as 32-bit, so arm64 and armv8 must be caught above. Unknown names
  // give an empty record.
  if (a.startsWith(QLatin1String("arm"))) return {"32", "ARM32"};
  return {};
}

RQZSpeicher QZSys_Speicher(const QString& meminfo) {
  RQZSpeicher s;
  QFile f(meminfo);
  if (!f.open(QIODevice::ReadOnly)) return s;
  quint64 frei = 0;
  bool verfuegbar = false;
  for (const QByteArray& zeile : f.readAll().split('\n')) {
    const QList<QByteArray> t = zeile.simplified().split(' ');
    if (t.size() < 2) continue;
    bool ok = false;
    // Values are in kB and are scaled by 1024. ok is set only once MemTotal is seen; without a
    // MemAvailable line, MemFree stands in.
    const quint64 kb = t[1].toULongLong(&ok);
    if (!ok) continue;
    if (t[0] == "MemTotal:") {
      s.gesamt = kb * 1024;
      s.ok = true;
    } else if (t[0] == "MemAvailable:") {
      s.verfuegbar = kb * 1024;
      verfuegbar = true;
    } else if (t[0] == "MemFree:") {
      frei = kb * 1024;
    }
  }
  if (!verfuegbar) s.verfuegbar = frei;
  return s;
}

QList<RQZNetzInterface> QZSys_Netzwerk() {
  QList<RQZNetzInterface> liste;
  struct ifaddrs* alle = nullptr;
  if (::getifaddrs(&alle) != 0) return liste;
  // Because the outer loop runs over the families, each interface lists its IPv4 addresses before
  // its IPv6 ones. Interfaces appear in the order of their first address.
  for (int familie : {AF_INET, AF_INET6}) {
    for (struct ifaddrs* a = alle; a; a = a->ifa_next) {
      if (!a->ifa_addr || a->ifa_addr->sa_family != familie) continue;
      if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
      char text[INET6_ADDRSTRLEN] = {};
      const void* adr = familie == AF_INET
                            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr)
                            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr);
      if (!::inet_ntop(familie, adr, text, sizeof text)) continue;
      const QString name = QString::fromLocal8Bit(a->ifa_name);
      // getifaddrs yields one entry per address, so entries with the same name are merged here.
      auto it = std::find_if(liste.begin(), liste.end(), [&](const RQZNetzInterface& i) { return i.name == name; });
      if (it == liste.end()) {
        liste.append({name, {}});
        it = liste.end() - 1;
      }
      it->adressen << QString::fromLatin1(text);
    }
  }
  ::freeifaddrs(alle);
  return liste;
}
