#pragma once
// Facts about the machine: host, operating system, processor, memory and
// network interfaces.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The host name; empty when the system cannot tell.
QString QZSys_Rechnername();

struct RQZOsInfo {
  QString name;         // PRETTY_NAME of os-release ("Debian GNU/Linux 12 (bookworm)")
  QString version_id;   // VERSION_ID ("12")
  QString kernel;       // kernel release ("6.1.0-18-amd64")
  QString kernel_kurz;  // its major.minor ("6.1")
  QString architektur;  // machine as the kernel names it ("x86_64", "aarch64", "armv7l")
};
// os-release is read from the first of the files that exists.
RQZOsInfo QZSys_OS(const QStringList& os_release = {QStringLiteral("/etc/os-release"),
                                                    QStringLiteral("/usr/lib/os-release")});
// Values of an os-release text ("KEY=value", values maybe quoted).
QString QZSys_OsReleaseWert(const QString& text, const QString& schluessel);

// Bits and ABI word of a processor architecture name: "64"/"IntelX64",
// "32"/"IntelX86", "32"/"ARM32", "64"/"ARM64"; empty texts for others.
struct RQZCpuArt {
  QString bits;
  QString abi;
};
RQZCpuArt QZSys_CpuArt(const QString& architektur);

struct RQZSpeicher {
  bool ok = false;
  quint64 gesamt = 0;     // bytes
  quint64 verfuegbar = 0; // bytes (MemAvailable, else free)
};
RQZSpeicher QZSys_Speicher(const QString& meminfo = QStringLiteral("/proc/meminfo"));

// Interfaces that are up, with their addresses in numeric form (IPv4 first),
// loopback left out.
struct RQZNetzInterface {
  QString name;
  QStringList adressen;
};
QList<RQZNetzInterface> QZSys_Netzwerk();
