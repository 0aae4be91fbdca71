#pragma once
// Name resolution through the system resolver.
#include <QString>

// The first IPv4 / IPv6 address of `host` in numeric form. Raises
// ENetResolveError with the resolver's text when the lookup fails.
QString NetLookupIPv4(const QString& host);
QString NetLookupIPv6(const QString& host);

// The machine's first non-loopback IPv4 address of an interface that is up,
// or "127.0.0.1".
QString NetLocalIPv4();
