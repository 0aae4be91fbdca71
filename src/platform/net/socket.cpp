#include "platform/net/socket.h"

struct CNetSocket::State {};

CNetSocket::CNetSocket() : s_(std::make_unique<State>()) {}
CNetSocket::~CNetSocket() = default;
void CNetSocket::Connect(const QString&, quint16, CNetIpVersion, int) {
  throw ENetSocketError(QStringLiteral("noch nicht gebaut"));
}
void CNetSocket::StartTls(const RNetTlsOptions&, int) { throw ENetTlsError(QStringLiteral("noch nicht gebaut")); }
void CNetSocket::Write(const QByteArray&, int) { throw ENetNotConnected(QStringLiteral("Nicht verbunden")); }
QByteArray CNetSocket::ReadSome(int, int) { throw ENetNotConnected(QStringLiteral("Nicht verbunden")); }
QByteArray CNetSocket::ReadExact(int, int) { throw ENetNotConnected(QStringLiteral("Nicht verbunden")); }
void CNetSocket::Close() {}
bool CNetSocket::IsConnected() const { return false; }
bool CNetSocket::IsTls() const { return false; }
RNetTlsInfo CNetSocket::TlsInfo() const { return {}; }
QString CNetSocket::PeerAddress() const { return {}; }
quint16 CNetSocket::PeerPort() const { return 0; }
QString NetPinNormalisieren(const QString&) { return {}; }
