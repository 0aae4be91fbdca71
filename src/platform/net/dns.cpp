/*
 * Resolves host names through getaddrinfo and finds the machine's own IPv4 address, both as
 * numeric text. Lookup does the work for the two public lookups, which differ only in the address
 * family they ask for. A failed lookup becomes ENetResolveError, with errno's text for EAI_SYSTEM
 * and gai_strerror's text otherwise.
 */
#include "platform/net/dns.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>

#include "platform/net/net_error.h"
#include "platform/net/net_internal.h"

namespace {

QString Lookup(const QString& host, int family) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* liste = nullptr;
  const int rc = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &liste);
  if (rc != 0 || !liste) {
    const QString grund =
        rc == EAI_SYSTEM ? netint::SystemText(errno) : QString::fromLocal8Bit(gai_strerror(rc));
    throw ENetResolveError(grund);
  }
  // The list is freed on every path from here on, including the return.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> frei(liste, ::freeaddrinfo);
  char buf[INET6_ADDRSTRLEN] = {};
  // Only the first entry of the list is converted, and its own family decides which address
  // structure is read.
  if (liste->ai_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(liste->ai_addr)->sin6_addr, buf,
              sizeof buf);
  else
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(liste->ai_addr)->sin_addr, buf, sizeof buf);
  return QString::fromLatin1(buf);
}

}  // namespace

QString NetLookupIPv4(const QString& host) { return Lookup(host, AF_INET); }
QString NetLookupIPv6(const QString& host) { return Lookup(host, AF_INET6); }

QString NetLocalIPv4() {
  ifaddrs* liste = nullptr;
  if (::getifaddrs(&liste) != 0) return QStringLiteral("127.0.0.1");
  QString out;
  // The loop ends at the first match, because out is then no longer empty.
  for (ifaddrs* a = liste; a && out.isEmpty(); a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
    out = QString::fromLatin1(buf);
  }
  ::freeifaddrs(liste);
  // This is also the answer when no interface qualifies, e.g. a machine where only loopback is up.
  return out.isEmpty() ? QStringLiteral("127.0.0.1") : out;
}
