#include "platform/net/dns.h"
QString NetLookupIPv4(const QString&) { return {}; }
QString NetLookupIPv6(const QString&) { return {}; }
QString NetLocalIPv4() { return QStringLiteral("127.0.0.1"); }
