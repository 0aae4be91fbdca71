/*
 * Reads the kernel mount table, finds the mount that holds a path, queries its space, classifies
 * its file system type and looks up the volume's UUID and label. Mount lookup works only on parsed
 * records: QZSys_Mounts splits each line into source, mount point and type, and QZSys_MountVon
 * compares strings without touching the disk. Volume lookup starts from the path's st_dev instead,
 * then tries the udev link folders and, failing those, udev's data record b<major>:<minor>. The
 * machine id comes from the first listed file that holds 32 hex digits.
 */
#include "platform/sys/mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace {

// "\040" and friends as the kernel writes blanks, tabs and backslashes.
QString Entschluesseln(const QByteArray& feld) {
  QByteArray out;
  out.reserve(feld.size());
  for (qsizetype i = 0; i < feld.size(); ++i) {
    const char c = feld[i];
    // Only a backslash followed by three octal digits is decoded: "a\040b" → "a b". Any other
    // backslash is copied as it is.
    if (c == '\\' && i + 3 < feld.size()) {
      const QByteArray okt = feld.mid(i + 1, 3);
      bool ok = okt.size() == 3;
      for (char d : okt) ok = ok && d >= '0' && d <= '7';
      if (ok) {
        out += char(okt.toInt(nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += c;
  }
  return QFile::decodeName(out);
}

// Strips trailing slashes but keeps a lone "/": "/mnt/x//" → "/mnt/x", so the prefix tests in
// QZSys_MountVon compare like with like.
QString OhneSchraegstrich(QString pfad) {
  while (pfad.size() > 1 && pfad.endsWith(u'/')) pfad.chop(1);
  return pfad;
}

bool GeraetVon(const QString& pfad, dev_t& geraet) {
  struct stat st {};
  if (::stat(QFile::encodeName(pfad).constData(), &st) != 0) return false;
  geraet = st.st_dev;
  return true;
}

// The link in `ordner` whose target is the block device `geraet`; its name
// with the udev escapes ("\x20") decoded.
QString LinkAuf(const QString& ordner, dev_t geraet) {
  const QDir dir(ordner);
  if (!dir.exists()) return {};
  for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    struct stat st {};
    if (::stat(QFile::encodeName(dir.filePath(name)).constData(), &st) != 0) continue;
    if (!S_ISBLK(st.st_mode) || st.st_rdev != geraet) continue;
    QString wert = name;
    // Each \xHH in a link name becomes one character: "My\x20Disk" → "My Disk". A \x without two
    // hex digits after it is left as it is, and the search goes on.
    for (qsizetype p = wert.indexOf(QLatin1String("\\x")); p >= 0 && p + 4 <= wert.size();
         p = wert.indexOf(QLatin1String("\\x"), p + 1)) {
      bool ok = false;
      const int code = wert.mid(p + 2, 2).toInt(&ok, 16);
      if (ok) wert.replace(p, 4, QChar(code));
    }
    return wert;
  }
  return {};
}

// udev's record of the block device: lines "E:ID_FS_UUID=...".
QString UdevWert(const QString& ordner, dev_t geraet, const QByteArray& schluessel) {
  QFile f(ordner + QStringLiteral("/b%1:%2").arg(major(geraet)).arg(minor(geraet)));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray kopf = "E:" + schluessel + '=';
  for (const QByteArray& zeile : f.readAll().split('\n'))
    if (zeile.startsWith(kopf)) return QString::fromUtf8(zeile.mid(kopf.size())).trimmed();
  return {};
}

}  // namespace

QList<RQZMount> QZSys_Mounts(const QString& tabelle) {
  QList<RQZMount> mounts;
  QFile f(tabelle);
  if (!f.open(QIODevice::ReadOnly)) return mounts;
  // /proc files report size 0: read until the end.
  const QByteArray inhalt = f.readAll();
  for (const QByteArray& zeile : inhalt.split('\n')) {
    // simplified() folds runs of blanks, so the fields split on single spaces; escaped blanks
    // (\040) stay inside their field. Lines whose second field is not an absolute path, such as
    // the empty last line, are skipped.
    const QList<QByteArray> felder = zeile.simplified().split(' ');
    if (felder.size() < 3 || felder[1].isEmpty() || felder[1][0] != '/') continue;
    mounts.append({Entschluesseln(felder[0]), OhneSchraegstrich(Entschluesseln(felder[1])),
                   Entschluesseln(felder[2])});
  }
  return mounts;
}

RQZMount QZSys_MountVon(const QString& pfad, const QList<RQZMount>& mounts) {
  const QString sauber = QDir::cleanPath(QDir::isAbsolutePath(pfad) ? pfad : QDir::current().absoluteFilePath(pfad));
  RQZMount best;
  qsizetype best_laenge = -1;
  for (const RQZMount& m : mounts) {
    // Example: for /home/a/f with mounts /, /home and /home/a, the lengths 1, 5 and 7 compete and
    // /home/a wins. /homework does not match /home because the test needs the added "/".
    const bool passt = m.pfad == QLatin1String("/") || sauber == m.pfad ||
                       sauber.startsWith(m.pfad + u'/');
    if (passt && m.pfad.size() >= best_laenge) {
      best = m;
      best_laenge = m.pfad.size();
    }
  }
  return best;
}

RQZPlatz QZSys_Platz(const QString& pfad) {
  RQZPlatz p;
  struct statvfs st {};
  if (::statvfs(QFile::encodeName(pfad).constData(), &st) != 0) {
    p.fehler = errno;
    return p;
  }
  p.ok = true;
  // f_frsize is the unit of f_blocks and f_bavail, and 0 falls back to f_bsize. Example: 4096 ×
  // 1,000,000 blocks → 4,096,000,000 bytes.
  p.blockgroesse = st.f_frsize ? st.f_frsize : st.f_bsize;
  p.gesamt = quint64(st.f_blocks) * p.blockgroesse;
  p.frei = quint64(st.f_bavail) * p.blockgroesse;
  p.flags = st.f_flag;
  p.namemax = st.f_namemax;
  return p;
}

int QZSys_MountArt(const RQZMount& m) {
  static const QStringList netz = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs",
                                   "9p", "afs", "ceph", "glusterfs", "fuse.glusterfs", "davfs"};
  static const QStringList speicher = {"tmpfs", "ramfs"};
  static const QStringList optisch = {"iso9660", "udf"};
  // The type lists are checked before the source, so a tmpfs whose source starts with /dev/ still
  // counts as memory (6).
  if (netz.contains(m.typ)) return 4;
  if (speicher.contains(m.typ)) return 6;
  if (optisch.contains(m.typ)) return 5;
  if (m.quelle.startsWith(QLatin1String("/dev/")) || m.typ == QLatin1String("overlay") ||
      m.typ == QLatin1String("btrfs") || m.typ == QLatin1String("zfs"))
    return 3;
  return 0;
}

RQZVolume QZSys_Volume(const QString& pfad, const RQZVolumeQuellen& q) {
  RQZVolume v;
  dev_t geraet = 0;
  if (!GeraetVon(pfad, geraet) || major(geraet) == 0) return v;  // major 0: no block device
  // The links win over udev's record, and each field falls back on its own.
  v.uuid = LinkAuf(q.by_uuid, geraet);
  if (v.uuid.isEmpty()) v.uuid = UdevWert(q.udev_daten, geraet, "ID_FS_UUID");
  v.label = LinkAuf(q.by_label, geraet);
  if (v.label.isEmpty()) v.label = UdevWert(q.udev_daten, geraet, "ID_FS_LABEL");
  return v;
}

QString QZSys_MachineId(const QStringList& dateien) {
  for (const QString& name : dateien) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) continue;
    // At most 256 bytes are read. After trimming, exactly 32 hex digits in either case are
    // required; otherwise the next file is tried.
    const QString id = QString::fromLatin1(f.read(256)).trimmed();
    bool hex = id.size() == 32;
    for (QChar c : id) hex = hex && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    if (hex) return id.toLower();
  }
  return {};
}
