#include "platform/net/proxy.h"

void NetConnectViaProxy(CNetSocket&, const RNetProxy&, const QString&, quint16, CNetIpVersion, int) {
  throw ENetProxyError(QStringLiteral("noch nicht gebaut"));
}
int NetHttpConnect(RNetIo&, const QString&, quint16, const QByteArray&) { return 0; }
void NetSocks4Connect(RNetIo&, const QString&, quint16, const QString&, bool) {}
void NetSocks5Connect(RNetIo&, const QString&, quint16, const RNetProxy&) {}
int NetHttpStatusLesen(const QByteArray&) { return 0; }
