// Machine facts read from system files, fed from small fixtures.
#include "platform/sys/mounts.h"
#include "platform/sys/sys_info.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes a fixture file and returns its path; the QFile closes on return, so the content is on
// disk before the caller reads it.
QString Datei(const QTemporaryDir& tmp, const char* name, const QByteArray& inhalt) {
  QFile f(tmp.filePath(name));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(inhalt);
  return f.fileName();
}

TEST(SysMounts, TheLongestMountPointHoldsThePath) {
  QTemporaryDir tmp;
  // Six lines, of which "kaputt" has too few fields and is dropped, leaving five; \040 in a field
  // is an escaped space.
  const QString tabelle = Datei(tmp, "mounts",
                                "/dev/vda1 / ext4 rw 0 0\n"
                                "server:/export /home nfs4 rw 0 0\n"
                                "/dev/sdb1 /media/USB\\040Stick vfat rw 0 0\n"
                                "kaputt\n"
                                "tmpfs /home/anna/tmp tmpfs rw 0 0\n"
                                "overlay / overlay rw 0 0\n");
  const QList<RQZMount> m = QZSys_Mounts(tabelle);
  ASSERT_EQ(m.size(), 5);
  EXPECT_EQ(m[2].pfad, "/media/USB Stick");

  struct Fall {
    const char* pfad;
    const char* mount;
    int art;
  };
  // The match is the longest mount point that contains the path as whole components: "/homeless/x"
  // falls back to "/" although "/home" is a string prefix, while "/home" itself matches "/home".
  for (const Fall& f : {Fall{"/home/anna/x", "/home", 4}, Fall{"/homeless/x", "/", 3}, Fall{"/home", "/home", 4},
                        Fall{"/home/anna/tmp/a/../b", "/home/anna/tmp", 6},
                        Fall{"/media/USB Stick/bild.png", "/media/USB Stick", 3}, Fall{"/", "/", 3}}) {
    const RQZMount r = QZSys_MountVon(f.pfad, m);
    EXPECT_EQ(r.pfad, f.mount) << f.pfad;
    EXPECT_EQ(QZSys_MountArt(r), f.art) << f.pfad;
  }
  // No mounts give an empty entry, and a missing table gives an empty list.
  EXPECT_EQ(QZSys_MountVon("/x", {}).pfad, "");
  EXPECT_TRUE(QZSys_Mounts(tmp.filePath("fehlt")).isEmpty());
}

TEST(SysMounts, MachineIdIsTakenOnlyWhenItIsOne) {
  QTemporaryDir tmp;
  const QString leer = Datei(tmp, "leer", "");
  const QString falsch = Datei(tmp, "falsch", "uninitialized\n");
  const QString gut = Datei(tmp, "gut", "0123456789ABCDEF0123456789abcdef\n");
  // Candidates are tried in order: the missing, empty and "uninitialized" files are skipped, and
  // the first valid ID comes back in lower case.
  EXPECT_EQ(QZSys_MachineId({tmp.filePath("fehlt"), leer, falsch, gut}), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(QZSys_MachineId({leer, falsch}), "");
}

TEST(SysInfo, ProcessorKindsByArchitecture) {
  struct Fall {
    const char* arch;
    const char* bits;
    const char* abi;
  };
  // An architecture without an entry, here riscv64, gives empty bits and ABI.
  for (const Fall& f : {Fall{"x86_64", "64", "IntelX64"}, Fall{"i686", "32", "IntelX86"},
                        Fall{"armv7l", "32", "ARM32"}, Fall{"aarch64", "64", "ARM64"}, Fall{"riscv64", "", ""}}) {
    const RQZCpuArt a = QZSys_CpuArt(f.arch);
    EXPECT_EQ(a.bits, f.bits) << f.arch;
    EXPECT_EQ(a.abi, f.abi) << f.arch;
  }
}

TEST(SysInfo, OsReleaseAndMemoryFromTheirFiles) {
  QTemporaryDir tmp;
  const QString os = Datei(tmp, "os-release",
                           "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID='12'\n");
  // The missing file is skipped; PRETTY_NAME wins over NAME, and both double and single quotes are
  // stripped.
  const RQZOsInfo info = QZSys_OS({tmp.filePath("fehlt"), os});
  EXPECT_EQ(info.name, "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(info.version_id, "12");
  // The kernel version is not in the fixture, so it comes from the running system; only a dot is
  // checked.
  EXPECT_TRUE(info.kernel_kurz.contains(u'.'));

  // Values in kB are multiplied by 1024, so 2048 kB gives 2097152 bytes; verfuegbar follows
  // MemAvailable, not MemFree.
  const RQZSpeicher s = QZSys_Speicher(Datei(tmp, "meminfo", "MemTotal:  2048 kB\nMemFree: 512 kB\nMemAvailable: 1024 kB\n"));
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.gesamt, 2048u * 1024);
  EXPECT_EQ(s.verfuegbar, 1024u * 1024);
  EXPECT_FALSE(QZSys_Speicher(tmp.filePath("fehlt")).ok);
}

}  // namespace
