#pragma once
// Mounted file systems: which one holds a path, its space and flags, and the
// identity of the volume behind it. The Linux form of drives with volume
// information.
#include <QList>
#include <QStringList>
#include <QString>
#include <QtGlobal>

struct RQZMount {
  QString quelle;  // what is mounted ("/dev/vda1", "server:/export", "overlay")
  QString pfad;    // mount point, without a trailing "/" except for "/"
  QString typ;     // file system name ("ext4", "nfs", "tmpfs")
};

// The mount table, in its order. Octal escapes ("\040" for a blank) are
// decoded; lines that cannot be read are skipped.
QList<RQZMount> QZSys_Mounts(const QString& tabelle = QStringLiteral("/proc/self/mounts"));
// The mount that holds `pfad` (the longest mount point that is a prefix of
// the absolute, cleaned path; the last one wins when a point is mounted
// over). An empty record when the table is empty.
RQZMount QZSys_MountVon(const QString& pfad, const QList<RQZMount>& mounts);

// Space and flags of the file system holding `pfad` (statvfs).
struct RQZPlatz {
  bool ok = false;
  int fehler = 0;            // errno when not ok
  quint64 blockgroesse = 0;  // fragment size
  quint64 gesamt = 0;        // bytes
  quint64 frei = 0;          // bytes available to the user
  quint64 flags = 0;         // ST_RDONLY, ST_NOSUID, ...
  quint64 namemax = 0;
};
RQZPlatz QZSys_Platz(const QString& pfad);

// Kind of a mounted file system, numbered as the drive types of the
// original protocol: 0 unknown, 3 fixed, 4 network, 5 optical, 6 memory.
// (2 "removable" is not told apart from fixed here.)
int QZSys_MountArt(const RQZMount& mount);

// Identity of the volume that holds `pfad`: the file system's UUID and label
// as udev publishes them (/dev/disk/by-uuid and by-label links to the
// block device, else udev's database record). Empty when the system has none
// (containers, pseudo file systems). The folders are for tests.
struct RQZVolume {
  QString uuid;
  QString label;
};
struct RQZVolumeQuellen {
  QString by_uuid = QStringLiteral("/dev/disk/by-uuid");
  QString by_label = QStringLiteral("/dev/disk/by-label");
  QString udev_daten = QStringLiteral("/run/udev/data");
};
RQZVolume QZSys_Volume(const QString& pfad, const RQZVolumeQuellen& quellen = {});

// The machine id of the first of `dateien` that holds one (32 hexadecimal
// digits, surrounding blanks dropped); empty when none does.
QString QZSys_MachineId(const QStringList& dateien = {QStringLiteral("/etc/machine-id"),
                                                      QStringLiteral("/var/lib/dbus/machine-id")});
