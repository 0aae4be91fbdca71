#include "services/device_info.h"

#include "base/texts.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

bool Schreibe(const QString& pfad, const QByteArray& inhalt) {
  QDir().mkpath(QFileInfo(pfad).absolutePath());
  QFile f(pfad);
  return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size();
}

// Sources that keep the machine out of the test: no volume ids, a machine id
// of the test's own, a small program file.
class DeviceInfoErfassen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(Schreibe(tmp.filePath("prog/vindra"), "program"));
    ASSERT_TRUE(Schreibe(tmp.filePath("machine-id"), "0123456789abcdef0123456789abcdef\n"));
    q.programm = tmp.filePath("prog/vindra");
    q.argumente = {"-x", "zwei\x02teile"};
    q.argumente_gesetzt = true;
    q.umgebung_gesetzt = true;
    q.home = tmp.filePath("home");
    QDir().mkpath(q.home);
    q.volumes = {tmp.filePath("keine"), tmp.filePath("keine"), tmp.filePath("keine")};
    q.machine_id = {tmp.filePath("machine-id")};
    q.id_datei = tmp.filePath("home/device.id");
  }

  QTemporaryDir tmp;
  RQZDeviceQuellen q;
};

TEST(DeviceInfo, EntriesReplaceInPlaceAndRenderWithSeparator) {
  CDeviceInfo info;
  EXPECT_EQ(CDeviceInfo::Aktuell(), &info);
  info.Setze("A", "1");
  info.Setze("AB", "2");  // a name that starts like another stays its own entry
  info.Setze("A", "x=y");
  EXPECT_EQ(info.Liste(), QStringList({"A=x=y", "AB=2"}));
  EXPECT_EQ(info.Wert("A"), "x=y");
  EXPECT_EQ(info.Wert("missing"), "");
  EXPECT_EQ(info.ListeText(), QString("A=x=y") + QChar(4) + "AB=2" + QChar(4));

  // Multi-value entries keep each value once, each followed by the line mark.
  info.Anhaengen("M", "a");
  info.Anhaengen("M", "b");
  info.Anhaengen("M", "a");
  EXPECT_EQ(info.Wert("M"), QString("a") + QChar(kZeilenMarke) + "b" + QChar(kZeilenMarke));
}

TEST(DeviceInfo, AktuellIsClearedWithTheInstance) {
  { CDeviceInfo info; }
  EXPECT_EQ(CDeviceInfo::Aktuell(), nullptr);
}

TEST(DeviceInfo, SeparatorBytesInValuesCannotBreakTheMessage) {
  CDeviceInfo info;
  info.Setze("NAME\x02", QString("a") + QChar(1) + "b" + QChar(3) + "c" + QChar(4) + QChar(0) + QChar(5) +
                             QChar(kZeilenMarke));
  EXPECT_EQ(info.Liste(), QStringList{QString("NAME?=a?b?c???") + QChar(kZeilenMarke)});
}

TEST_F(DeviceInfoErfassen, TheListCarriesTheMachinesFactsButNoSecrets) {
  q.umgebung = {"HOME=/home/anna", "DB_PASSWORD=hunter2", "GITHUB_TOKEN=ghp_x", "api_key=k1",
                "AWS_SECRET_ACCESS_KEY=s3", "GIT_CREDENTIALS=c", "X_AUTH=a", "=C:=C:\\",
                QString("ODD=eins") + QChar(2) + "zwei" + QChar(1)};
  CDeviceInfo info;
  info.Setze("Obj_Pro_Zeile", "3");  // set by others before: stays
  info.Erfassen(q);
  const QStringList l = info.Liste();
  const QString text = info.ListeText();

  for (const char* geheim : {"hunter2", "ghp_x", "k1", "s3", "=c", "=a"})
    EXPECT_FALSE(text.contains(QLatin1String(geheim))) << geheim;
  EXPECT_TRUE(l.contains("ENV_HOME=/home/anna"));
  EXPECT_TRUE(l.contains("ENV_DB_PASSWORD=***"));
  EXPECT_TRUE(l.contains("ENV_api_key=***"));
  EXPECT_TRUE(l.contains("ENV_ODD=eins?zwei?"));
  EXPECT_FALSE(text.contains("ENV_=C:"));

  // One 0x04 after every entry and no other separator byte anywhere.
  EXPECT_EQ(text.count(QChar(4)), l.size());
  for (char16_t c : {u'\x00', u'\x01', u'\x02', u'\x03', u'\x05'}) EXPECT_FALSE(text.contains(QChar(c)));

  EXPECT_EQ(info.Wert("OS_Name"), "Linux");
  EXPECT_TRUE(info.Wert("OS").startsWith("Linux"));
  EXPECT_FALSE(info.Wert("OS_Version").isEmpty());
  EXPECT_EQ(info.Wert("CLIENT_SOFTWARE"), "vindra_app");
  EXPECT_EQ(info.Wert("EXE_NAME"), "vindra");
  EXPECT_EQ(info.Wert("CLIENT_HASH"), "1310CA2C8932DBD118668BD97442558A3E1F546B5E15C69699DFBD6024F548D8");  // SHA-256 of the program file
  EXPECT_EQ(info.Wert("EXE_PAR_COUNT"), "2");
  EXPECT_EQ(info.Wert("EXE_PAR_2"), "zwei?teile");
  EXPECT_LT(l.indexOf("EXE_PAR_2=zwei?teile"), l.indexOf("EXE_PAR_1=-x"));  // counted down
  EXPECT_FALSE(info.Wert("NID").isEmpty());
  EXPECT_FALSE(info.Wert("WHO").isEmpty());
  EXPECT_FALSE(info.Wert("C_DRIVE").isEmpty());
  EXPECT_FALSE(info.Wert("WORK_DRIVE_TOTALSIZE_BYTES").isEmpty());
  EXPECT_TRUE(info.Wert("DRIVES").contains(QChar(0x8B) + QString("C_")));
  EXPECT_TRUE(info.Wert("MEMORY_TOTAL_BYTES").toULongLong() > 0);
  EXPECT_FALSE(info.Wert("TIME_UTC_OFFSET").isEmpty());
  EXPECT_EQ(info.Wert("FINGERAUTH"), "");  // not available on the desktop
  EXPECT_EQ(info.Wert("Obj_Pro_Zeile"), "3");
}

// The program file is hashed in a task: the list read afterwards has the
// value in the entry's own place, the latest Erfassen's file wins over an
// earlier one still being hashed, and a file that cannot be read gives its
// error text rather than a wait.
TEST_F(DeviceInfoErfassen, TheProgramHashArrivesInItsPlaceAndTheLatestWins) {
  CDeviceInfo info;
  info.Erfassen(q);
  ASSERT_TRUE(Schreibe(tmp.filePath("prog/zwei"), "other"));
  q.programm = tmp.filePath("prog/zwei");
  info.Erfassen(q);
  const QString erwartet = QString::fromLatin1(
      QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex().toUpper());
  const QStringList l = info.Liste();
  EXPECT_EQ(l.filter(QRegularExpression("^CLIENT_HASH=")), QStringList{"CLIENT_HASH=" + erwartet});
  EXPECT_EQ(l.indexOf("CLIENT_HASH=" + erwartet) + 1, l.indexOf(QRegularExpression("OS=.*")));
  EXPECT_TRUE(info.ListeText().contains("CLIENT_HASH=" + erwartet + QChar(4)));

  q.programm = tmp.filePath("prog/fehlt");
  info.Erfassen(q);
  const QString fehler = info.Wert("CLIENT_HASH");
  EXPECT_FALSE(fehler.isEmpty());
  EXPECT_NE(fehler, erwartet);
}

// The hash is kept for the next start of the same file; a changed file (its
// size, time or inode), a damaged keeping file or another file is hashed
// again.
TEST_F(DeviceInfoErfassen, TheProgramHashIsKeptUntilTheFileChanges) {
  q.hash_datei = tmp.filePath("home/client.hash");
  const auto hash = [](const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().toUpper());
  };
  {
    CDeviceInfo info;
    info.Erfassen(q);
    EXPECT_EQ(info.Wert("CLIENT_HASH"), hash("program"));
  }
  QFile gemerkt(q.hash_datei);
  ASSERT_TRUE(gemerkt.open(QIODevice::ReadOnly));
  const QByteArray kopf = gemerkt.readLine();
  gemerkt.close();
  EXPECT_TRUE(kopf.startsWith(q.programm.toUtf8() + '\t')) << kopf.toStdString();

  // What is kept is what the next start reports, as long as the key fits.
  ASSERT_TRUE(Schreibe(q.hash_datei, kopf + QByteArray(64, 'A') + "\n"));
  {
    CDeviceInfo info;
    info.Erfassen(q);
    EXPECT_EQ(info.Wert("CLIENT_HASH"), QString(64, 'A'));
  }
  for (const QByteArray& kaputt : {kopf + "kein hash\n", QByteArray("x\t1\t2\t3\n") + QByteArray(64, 'A') + "\n", QByteArray()}) {
    ASSERT_TRUE(Schreibe(q.hash_datei, kaputt));
    CDeviceInfo info;
    info.Erfassen(q);
    EXPECT_EQ(info.Wert("CLIENT_HASH"), hash("program")) << kaputt.toStdString();
  }
  // Same path, new content (size and time differ).
  ASSERT_TRUE(Schreibe(q.hash_datei, kopf + QByteArray(64, 'A') + "\n"));
  ASSERT_TRUE(Schreibe(q.programm, "program, new build"));
  CDeviceInfo info;
  info.Erfassen(q);
  EXPECT_EQ(info.Wert("CLIENT_HASH"), hash("program, new build"));
}

TEST_F(DeviceInfoErfassen, WithoutAVolumeIdTheIdComesFromTheMachineIdAndStays) {
  const QRegularExpression hex64("^[0-9A-F]{64}$");
  CDeviceInfo a;
  a.Erfassen(q);
  ASSERT_TRUE(a.Dev_ID().startsWith("MID-")) << a.Dev_ID().toStdString();
  EXPECT_FALSE(a.Dev_ID().contains("0123456789abcdef"));  // the machine id itself stays home
  EXPECT_TRUE(hex64.match(a.Wert("DEVID")).hasMatch());
  const QString devid = a.Wert("DEVID");
  a.Erfassen(q);
  EXPECT_EQ(a.Wert("DEVID"), devid);
  {
    CDeviceInfo b;
    b.Erfassen(q);
    EXPECT_EQ(b.Wert("DEVID"), devid);
  }

  // Another machine, another id.
  ASSERT_TRUE(Schreibe(tmp.filePath("machine-id"), "fedcba9876543210fedcba9876543210"));
  a.Erfassen(q);
  EXPECT_NE(a.Wert("DEVID"), devid);

  // No machine id either: a generated one, kept for the next start.
  q.machine_id = {tmp.filePath("fehlt")};
  a.Erfassen(q);
  ASSERT_TRUE(a.Dev_ID().startsWith("GEN-"));
  const QString erzeugt = a.Wert("DEVID");
  CDeviceInfo c;
  c.Erfassen(q);
  EXPECT_EQ(c.Wert("DEVID"), erzeugt);
}

TEST_F(DeviceInfoErfassen, AVolumeIdOfTheRootWinsOverTheMachineId) {
  struct stat st {};
  ASSERT_EQ(::stat("/", &st), 0);
  if (major(st.st_dev) == 0) GTEST_SKIP() << "root is no block device here";
  ASSERT_TRUE(Schreibe(tmp.filePath("udev/b%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev)),
                       "S:disk/by-uuid/x\nE:ID_FS_UUID=1a2b3c4d-0000-4e5f-8a9b-0c1d2e3f4a5b\nE:ID_FS_LABEL=wurzel\n"));
  q.volumes.udev_daten = tmp.filePath("udev");
  CDeviceInfo info;
  info.Erfassen(q);
  EXPECT_EQ(info.Dev_ID(), "1a2b3c4d-0000-4e5f-8a9b-0c1d2e3f4a5b");
  EXPECT_EQ(info.Wert("C_DRIVE_VOLSERIAL"), "1A2B3C4D00004E5F8A9B0C1D2E3F4A5B");
  EXPECT_EQ(info.Wert("C_DRIVE_VOLNAME"), "wurzel");
}

TEST(DeviceInfo, TimeZoneEntriesDropTheMinutesOfTheOffset) {
  const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
  struct Fall {
    const char* zone;
    const char* offset;
    const char* sommer;
  };
  for (const Fall& f : {Fall{"Asia/Kolkata", "5", "False"}, Fall{"America/St_Johns", "-3", "False"},
                        Fall{"UTC", "0", "False"}, Fall{"Australia/Sydney", "11", "True"}}) {
    const QTimeZone zone(f.zone);
    if (!zone.isValid()) GTEST_SKIP() << "no time zone data for " << f.zone;
    const auto e = CDeviceInfo::ZeitzonenEintraege(zone, winter);
    ASSERT_EQ(e.size(), 5);
    EXPECT_EQ(e[0].first, "TIME_ID");
    EXPECT_EQ(e[0].second, f.zone);
    EXPECT_EQ(e[2].second, f.offset) << f.zone;
    EXPECT_EQ(e[4].second, f.sommer) << f.zone;
  }
}

}  // namespace
