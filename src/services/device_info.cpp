/*
 * Collects a device description as "NAME=value" lines in info_list_ of the current CDeviceInfo
 * held in g_aktuell. Erfassen builds a new list from the program, arguments, environment, mounts,
 * OS, memory, network, time zone and screen, keeps earlier entries whose names it did not set, and
 * swaps the list in under lock_. The SHA-256 of the program file comes from a cache file keyed by
 * path, size, change time and inode, or is computed in a task. CLIENT_HASH stays empty until Wert,
 * Liste or ListeText call HashEinsetzen, which waits outside the lock and fills in the value only
 * if hash_nr_ is unchanged.
 */
#include "services/device_info.h"

#include "base/bytes_hash.h"
#include "base/error.h"
#include "base/numbers.h"
#include "base/os_error.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "platform/sys/sys_info.h"
#include "runtime/task.h"
#include "services/device_auth.h"
#include "services/file_paths.h"
#include "services/home_dir.h"
#include "services/work_dirs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QTimeZone>
#include <QUuid>

#include <sys/stat.h>

#include <atomic>
#include <chrono>

extern char** environ;

namespace {
std::atomic<CDeviceInfo*> g_aktuell{nullptr};
const QString kQuelle = QStringLiteral("CDeviceInfo.DbgDeviceInfos");
const QChar kMehrfachTrenner(0x8A);
const QChar kLaufwerkMarke(0x8B);
constexpr char kOsName[] = "Linux";

QString Groesse(const QSizeF& s) { return Zahl_Schreiben(s.width()) + u'x' + Zahl_Schreiben(s.height()); }

// Keeps the lowest 32 bits as 8 upper-case hex digits: 0x1234 gives "00001234".
QString Hex8(quint64 wert) { return QStringLiteral("%1").arg(wert & 0xFFFFFFFFu, 8, 16, QLatin1Char('0')).toUpper(); }

QString OhneNul(QString text) { return text.remove(QChar(0)); }

// Reads at most 256 bytes as Latin-1 and trims them; an unreadable file gives an empty text.
QString LeseText(const QString& datei) {
  QFile f(datei);
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.read(256)).trimmed() : QString();
}

// A generated id, kept in `datei` so it stays the same from start to start.
QString ErzeugteId(const QString& datei) {
  // An empty path means nothing is kept, so each call makes a new id.
  if (!datei.isEmpty()) {
    const QString alt = LeseText(datei);
    if (!alt.isEmpty()) return alt;
  }
  const QString neu = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  if (!datei.isEmpty()) {
    // QSaveFile replaces the file only on commit, so a reader sees the old id or the whole new
    // one; if opening fails, the id is returned unsaved.
    QSaveFile f(datei);
    if (f.open(QIODevice::WriteOnly)) {
      f.write(neu.toLatin1());
      f.commit();
    }
  }
  return neu;
}

// What identifies one build of the program file: path, size, change time
// (ns) and inode. Empty when the file cannot be examined.
QString HashSchluessel(const QString& programm) {
  struct stat st {};
  // Example key: "/p/app\t100\t5.7\t42" (path, size, seconds.nanoseconds of the change time,
  // inode); any rebuild or replacement of the file changes it.
  if (programm.isEmpty() || ::stat(QFile::encodeName(programm).constData(), &st) != 0) return QString();
  return programm + u'\t' + QString::number(st.st_size) + u'\t' + QString::number(st.st_mtim.tv_sec) + u'.' +
         QString::number(st.st_mtim.tv_nsec) + u'\t' + QString::number(st.st_ino);
}

// The hash kept for that key, or empty.
QString HashGemerkt(const QString& datei, const QString& schluessel) {
  if (datei.isEmpty() || schluessel.isEmpty()) return QString();
  QFile f(datei);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  const QStringList zeilen = QString::fromUtf8(f.read(16384)).split(u'\n');
  if (zeilen.size() < 2 || zeilen[0] != schluessel) return QString();
  // Only 64 upper-case hex digits count, so a truncated or edited file leads to a new hash.
  static const QRegularExpression kHex(QStringLiteral("^[0-9A-F]{64}$"));
  return kHex.match(zeilen[1]).hasMatch() ? zeilen[1] : QString();
}

void HashMerken(const QString& datei, const QString& schluessel, const QString& hash) {
  if (datei.isEmpty() || schluessel.isEmpty()) return;
  QSaveFile f(datei);
  if (f.open(QIODevice::WriteOnly)) {
    f.write((schluessel + u'\n' + hash + u'\n').toUtf8());
    f.commit();
  }
}

}  // namespace

// The newest constructed instance becomes the current one.
CDeviceInfo::CDeviceInfo() { g_aktuell.store(this); }

CDeviceInfo::~CDeviceInfo() {
  CDeviceInfo* ich = this;
  // Clears g_aktuell only if it still points here, so destroying an older instance leaves a newer
  // one current.
  g_aktuell.compare_exchange_strong(ich, nullptr);
}

CDeviceInfo* CDeviceInfo::Aktuell() { return g_aktuell.load(); }

QString CDeviceInfo::DeviceID() const {
  std::lock_guard<std::mutex> g(lock_);
  return device_id_;
}

void CDeviceInfo::SetDeviceID(const QString& id) {
  std::lock_guard<std::mutex> g(lock_);
  device_id_ = id;
}

QString CDeviceInfo::Dev_ID() const {
  std::lock_guard<std::mutex> g(lock_);
  return dev_id_klartext_;
}

bool CDeviceInfo::IstGeheimerName(const QString& name) {
  // A case-insensitive substring test: "db_password" and "api_key" match, and so does any name
  // containing "KEY".
  static const char* const kMuster[] = {"PASS", "SECRET", "TOKEN", "KEY", "CRED", "AUTH"};
  for (const char* m : kMuster)
    if (name.contains(QLatin1String(m), Qt::CaseInsensitive)) return true;
  return false;
}

QString CDeviceInfo::Bereinigt(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c.unicode() <= 0x05) c = u'?';
  return out;
}

int CDeviceInfo::Index(const QStringList& liste, const QString& name) {
  // Matches the "name=" prefix, so "OS" does not find "OS_Version=…".
  const QString kopf = name + QLatin1Char('=');
  for (int i = 0; i < liste.size(); ++i)
    if (liste[i].startsWith(kopf)) return i;
  return -1;
}

void CDeviceInfo::SetzeIn(QStringList& liste, const QString& name, const QString& wert) {
  const QString zeile = Bereinigt(name) + QLatin1Char('=') + Bereinigt(wert);
  const int i = Index(liste, Bereinigt(name));
  if (i >= 0)
    liste[i] = zeile;
  else
    liste.append(zeile);
}

void CDeviceInfo::AnhaengenIn(QStringList& liste, const QString& name, const QString& wert) {
  const QString w = Bereinigt(wert);
  const int i = Index(liste, Bereinigt(name));
  // The value is a row of items, each followed by kMehrfachTrenner; with T for the separator,
  // adding "/home/" to "/T" gives "/T/home/T", while adding "/" again changes nothing.
  QString alt = i >= 0 ? liste[i].mid(name.size() + 1) : QString();
  if (alt.split(kMehrfachTrenner).contains(w)) return;
  SetzeIn(liste, name, alt + w + kMehrfachTrenner);
}

void CDeviceInfo::Setze(const QString& name, const QString& wert) {
  std::lock_guard<std::mutex> g(lock_);
  SetzeIn(info_list_, name, wert);
}

void CDeviceInfo::Anhaengen(const QString& name, const QString& wert) {
  std::lock_guard<std::mutex> g(lock_);
  AnhaengenIn(info_list_, name, wert);
}

void CDeviceInfo::HashEinsetzen() const {
  std::shared_future<QString> hash;
  unsigned nr = 0;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Nothing is pending: the entry was already filled in or Erfassen never ran.
    if (!hash_offen_) return;
    hash = hash_;
    nr = hash_nr_;
  }
  // The future and its number are copied under the lock and waited on outside it, so other calls
  // are not blocked meanwhile.
  const QString wert = hash.get();  // without the lock: the task may take a while
  std::lock_guard<std::mutex> g(lock_);
  // If Erfassen ran again while waiting, the changed hash_nr_ makes this older result be dropped;
  // if another reader got here first, hash_offen_ is already false.
  if (!hash_offen_ || hash_nr_ != nr) return;
  SetzeIn(info_list_, QStringLiteral("CLIENT_HASH"), wert);
  hash_offen_ = false;
}

QString CDeviceInfo::Wert(const QString& name) const {
  // Only CLIENT_HASH can wait on the hash; other names read at once.
  if (name == QLatin1String("CLIENT_HASH")) HashEinsetzen();
  std::lock_guard<std::mutex> g(lock_);
  const int i = Index(info_list_, name);
  return i < 0 ? QString() : info_list_[i].mid(name.size() + 1);
}

QStringList CDeviceInfo::Liste() const {
  HashEinsetzen();
  std::lock_guard<std::mutex> g(lock_);
  return info_list_;
}

QString CDeviceInfo::ListeText() const {
  HashEinsetzen();
  std::lock_guard<std::mutex> g(lock_);
  QString text;
  for (const QString& zeile : info_list_) {
    text += zeile;
    // Every line, the last too, ends in 0x04, which Bereinigt keeps out of names and values.
    text += QChar(0x04);
  }
  return text;
}

QSizeF CDeviceInfo::FormPixels() const {
  std::lock_guard<std::mutex> g(lock_);
  return form_pixels_;
}

QSizeF CDeviceInfo::Pixels() const {
  std::lock_guard<std::mutex> g(lock_);
  return screen_pixels_;
}

void CDeviceInfo::SetBildschirm(const QSizeF& form_pixels, const QSizeF& screen_pixels) {
  std::lock_guard<std::mutex> g(lock_);
  form_pixels_ = form_pixels;
  screen_pixels_ = screen_pixels;
}

QString CDeviceInfo::FirebaseToken() const {
  std::lock_guard<std::mutex> g(lock_);
  return firebase_token_;
}

// ------------------------------------------------------------------ collecting

namespace {

// The entries of one file system, as the original listed drives: the mount
// point stands for the drive root.
void Laufwerk(QStringList& l, const QString& pfad, const QString& p, const QList<RQZMount>& mounts,
              const RQZVolumeQuellen& volumes,
              void (*setze)(QStringList&, const QString&, const QString&),
              void (*anhaengen)(QStringList&, const QString&, const QString&)) {
  // Finds the mount that holds pfad; if none is found, "/" is used with type 1 ("No Such Drive").
  const RQZMount m = QZSys_MountVon(pfad, mounts);
  const QString d = m.pfad.isEmpty() ? QStringLiteral("/")
                    : m.pfad.endsWith(u'/') ? m.pfad : m.pfad + u'/';
  const int art = m.pfad.isEmpty() ? 1 : QZSys_MountArt(m);
  static const char* const kArten[] = {"Unknown", "No Such Drive", "Removable", "Fixed", "Network", "CDRom", "RamDisk"};
  // DRIVES gathers "mount point + kLaufwerkMarke + prefix" per call, so one mount seen as both C_
  // and EXE_ yields two different items.
  anhaengen(l, QStringLiteral("DRIVES"), d + kLaufwerkMarke + p);
  setze(l, p + "DRIVE", d);
  // Only a type-4 (network) mount reports its mount source here; others repeat the mount point.
  setze(l, p + "DRIVE_UNC", art == 4 ? m.quelle : d);
  setze(l, p + "DRIVE_TYPE", QString::number(art));
  setze(l, p + "DRIVE_TYPE_BEZ", QLatin1String(kArten[art]));
  const RQZPlatz platz = QZSys_Platz(d);
  // Both …Error entries get this text. Volume and space details are set only when the space query
  // succeeded, so they are missing after a failure.
  const QString fehler = platz.ok ? QStringLiteral("OK")
                                  : QStringLiteral("<Error:TCode#") +
                                        QString(OS_Fehlertext(QStringLiteral("statvfs"), platz.fehler))
                                            .replace(u'=', QStringLiteral(">>")) +
                                        u'>';
  setze(l, p + "DRIVE_GetVolInfoError", fehler);
  if (platz.ok) {
    const RQZVolume v = QZSys_Volume(d, volumes);
    setze(l, p + "DRIVE_VOLNAME", v.label);
    // The UUID without dashes, in upper case; the _TXT entry keeps it as read and feeds the device
    // id below.
    setze(l, p + "DRIVE_VOLSERIAL", QString(v.uuid).remove(u'-').toUpper());
    setze(l, p + "DRIVE_VOLSERIAL_TXT", v.uuid);
    setze(l, p + "DRIVE_VOLFLAGS", Hex8(platz.flags));
    setze(l, p + "DRIVE_VOLTYPE", m.typ);
    setze(l, p + "DRIVE_MAXFILENAMELENGTH", QString::number(platz.namemax));
  }
  setze(l, p + "DRIVE_GetDiskSpacesError", fehler);
  if (platz.ok) {
    setze(l, p + "DRIVE_CLUSTERSIZE", QString::number(platz.blockgroesse));
    setze(l, p + "DRIVE_TOTALSIZE_BYTES", QString::number(platz.gesamt));
    setze(l, p + "DRIVE_FREESPACE_BYTES", QString::number(platz.frei));
  }
}

}  // namespace

void CDeviceInfo::Erfassen(const RQZDeviceQuellen& q) {
  QZJumpMark mark(QStringLiteral("CDeviceInfo.Create"));
  const RQZDateiPfade pfade = QZDateiPfade();
  QStringList l;
  // Everything is collected in the local l without the lock; lock_ is taken only for the swap at
  // the end.
  auto setze = [&](const QString& name, const QString& wert) { SetzeIn(l, name, wert); };

  setze(QStringLiteral("Sprache"), QZSprache_Aktuell());
  const QString system_sprache = QLocale::system().name();
  // "de_DE" gives "de"; "C" or a name shorter than two characters gives "--".
  setze(QStringLiteral("Sprache_Dev"), system_sprache.size() >= 2 && system_sprache != QLatin1String("C")
                                           ? system_sprache.left(2).toLower()
                                           : QStringLiteral("--"));
  setze(QStringLiteral("CLIENT_SOFTWARE"), QStringLiteral("vindra_app"));
  setze(QStringLiteral("CLIENT_SOFTWARE_NAME"), QStringLiteral("vindra"));
  setze(QStringLiteral("CLIENT_VERSION"), RQZAbsturzInfo().ClientVersion);
  setze(QStringLiteral("CLIENT_BITS"), QString::number(sizeof(void*) * 8));

  // The program path comes from the caller, then from QZDateiPfade, then from the running
  // application.
  QString programm = q.programm;
  if (programm.isEmpty()) programm = pfade.programm_datei;
  if (programm.isEmpty() && QCoreApplication::instance()) programm = QCoreApplication::applicationFilePath();
  const QFileInfo prog(programm);
  setze(QStringLiteral("EXECUTABLE"), programm);
  setze(QStringLiteral("EXE_NAME"), prog.fileName());
  setze(QStringLiteral("EXE_PFAD"), prog.absolutePath() + u'/');
  setze(QStringLiteral("EXE_PFAD_SCHREIBRECHT"), pfade.programm_ordner_pruefung);
  const QString home = !q.home.isEmpty() ? q.home : QZWorkDirs::Home();
  setze(QStringLiteral("WORK_PFAD"), home);
  setze(QStringLiteral("WORK_PFAD_ABLAUF"), pfade.home_ablauf);
  setze(QStringLiteral("OS_Name"), QLatin1String(kOsName));

  QStringList argumente = q.argumente;
  // argumente_gesetzt lets a caller pass an empty list on purpose; otherwise argument 0, the
  // program itself, is left out.
  if (!q.argumente_gesetzt && QCoreApplication::instance()) argumente = QCoreApplication::arguments().mid(1);
  setze(QStringLiteral("EXE_PAR_COUNT"), QString::number(argumente.size()));
  // Set from last to first, so EXE_PAR_3, EXE_PAR_2, EXE_PAR_1 appear in that order.
  for (qsizetype n = argumente.size(); n >= 1; --n)
    setze(QStringLiteral("EXE_PAR_") + QString::number(n), argumente[n - 1]);

  QStringList umgebung = q.umgebung;
  if (!q.umgebung_gesetzt)
    for (char** e = environ; e && *e; ++e) umgebung << QString::fromLocal8Bit(*e);
  for (const QString& eintrag : umgebung) {
    if (eintrag.startsWith(u'=')) continue;
    const qsizetype gleich = eintrag.indexOf(u'=');
    const QString name = gleich < 0 ? eintrag : eintrag.left(gleich);
    // The value of a variable that may hold a secret does not leave the machine.
    const QString text = IstGeheimerName(name) ? name + QStringLiteral("=***") : eintrag;
    // Appended directly rather than through SetzeIn, so each variable gives its own line even if
    // names repeat.
    l.append(QStringLiteral("ENV_") + Bereinigt(text));
  }

  const QList<RQZMount> mounts = QZSys_Mounts(q.mounts.isEmpty() ? QStringLiteral("/proc/self/mounts") : q.mounts);
  Laufwerk(l, QStringLiteral("/"), QStringLiteral("C_"), mounts, q.volumes, &SetzeIn, &AnhaengenIn);
  Laufwerk(l, prog.absolutePath(), QStringLiteral("EXE_"), mounts, q.volumes, &SetzeIn, &AnhaengenIn);
  Laufwerk(l, home.isEmpty() ? QDir::homePath() : home, QStringLiteral("WORK_"), mounts, q.volumes, &SetzeIn,
           &AnhaengenIn);
  QStringList wurzeln;
  for (const RQZMount& m : mounts)
    if (m.quelle.startsWith(QLatin1String("/dev/")) && !wurzeln.contains(m.pfad)) wurzeln << m.pfad;
  setze(QStringLiteral("WINAPI_GETLOGICALDRIVESTRINGS"), wurzeln.join(kMehrfachTrenner));

  // Tens of megabytes of program file: the hash of the last start when the
  // file is the same, else made in a task while the start goes on (the entry
  // keeps its place in the list until the value is in).
  const QString hash_datei = !q.hash_datei.isEmpty() ? q.hash_datei
                             : pfade.daten.isEmpty() ? QString()
                                                     : pfade.daten + QStringLiteral("client.hash");
  // An empty key (the file cannot be examined) makes HashGemerkt find nothing and HashMerken write
  // nothing, so the hash is computed at every start.
  const QString schluessel = HashSchluessel(programm);
  // Held through a shared_ptr, so the task's copy keeps the promise alive after Erfassen returns.
  auto versprechen = std::make_shared<std::promise<QString>>();
  const std::shared_future<QString> hash = versprechen->get_future().share();
  if (const QString gemerkt = HashGemerkt(hash_datei, schluessel); !gemerkt.isEmpty()) {
    versprechen->set_value(gemerkt);
  } else {
    auto hashen = [versprechen, programm, hash_datei, schluessel] {
      QString h;
      try {
        h = Bytes_Hex(Hash_Datei(QStringLiteral("SHA256"), programm));
        // Only when the file did not change while it was read.
        if (HashSchluessel(programm) == schluessel) HashMerken(hash_datei, schluessel, h);
      } catch (const EQZFehler& e) {
        // On failure the error text becomes the value readers see in CLIENT_HASH.
        h = e.Meldung();
      } catch (...) {
        h = QStringLiteral("?");
      }
      versprechen->set_value(h);
    };
    try {
      IQZTask task;
      QZTask_NeuerTask(task, QStringLiteral("CDeviceInfo.ClientHash"), hashen);
    } catch (...) {
      // If starting the task throws, the hash is computed here in this thread, unless the value is
      // already set.
      if (hash.wait_for(std::chrono::seconds(0)) != std::future_status::ready) hashen();
    }
  }
  // An empty placeholder holds the entry's place in the list until HashEinsetzen fills it.
  setze(QStringLiteral("CLIENT_HASH"), QString());

  const RQZOsInfo os = QZSys_OS();
  QString os_text = QLatin1String(kOsName);
  if (!os.name.isEmpty()) os_text += u' ' + os.name;
  // With name N, version V and kernel K this gives "Linux N -Version(V) -Build(K)"; empty parts
  // are left out.
  if (!os.version_id.isEmpty()) os_text += QStringLiteral(" -Version(") + os.version_id + u')';
  if (!os.kernel.isEmpty()) os_text += QStringLiteral(" -Build(") + os.kernel + u')';
  setze(QStringLiteral("OS"), os_text);
  setze(QStringLiteral("OS_Version"), os.kernel_kurz);
  setze(QStringLiteral("OS_Version_Build"), os.kernel);
  setze(QStringLiteral("OS_Version_Name"), os.name);
  setze(QStringLiteral("OS_Version_SP"), QStringLiteral("0.0"));
  const RQZCpuArt cpu = QZSys_CpuArt(os.architektur);
  setze(QStringLiteral("OS_CPU_BITS"), cpu.bits);
  setze(QStringLiteral("OS_CPU_ABI"), cpu.abi.isEmpty() ? os.architektur : cpu.abi);
  const QString rechner = QZSys_Rechnername();
  setze(QStringLiteral("NID"), rechner.isEmpty() ? QStringLiteral("-unknown-") : rechner);
  QString wer;
  try {
    wer = QZBenutzername();
  } catch (const EQZFehler&) {
    wer = QStringLiteral("-unknown-");
  }
  setze(QStringLiteral("WHO"), wer);

  const RQZSpeicher speicher = QZSys_Speicher();
  if (speicher.ok) {
    setze(QStringLiteral("MEMORY_TOTAL_BYTES"), QString::number(speicher.gesamt));
    setze(QStringLiteral("MEMORY_AVAILABLE_BYTES"), QString::number(speicher.verfuegbar));
  }
  for (const RQZNetzInterface& n : QZSys_Netzwerk())
    setze(QStringLiteral("NET_") + n.name, n.adressen.join(kMehrfachTrenner));

  // Device id: the volume of the root, then of home, then of the program;
  // a machine without volume ids (a container) takes the machine id.
  QString dev_id;
  // The first non-empty volume serial wins, in the order root, home, program.
  for (const char* p : {"C_", "WORK_", "EXE_"}) {
    const int i = Index(l, QLatin1String(p) + QStringLiteral("DRIVE_VOLSERIAL_TXT"));
    // Everything after the first "=" is the value.
    if (i >= 0) dev_id = l[i].section(u'=', 1);
    if (!dev_id.isEmpty()) break;
  }
  if (dev_id.isEmpty()) {
    const QString mid = q.machine_id.isEmpty() ? QZSys_MachineId() : QZSys_MachineId(q.machine_id);
    // Never the machine id itself: it identifies the host to anyone, so only
    // a digest made for this program is used.
    if (!mid.isEmpty())
      dev_id = QStringLiteral("MID-") +
               Text_Hex(Hash_Text(QStringLiteral("SHA256"), QStringLiteral("vindra-device:") + mid)).left(32);
  }
  if (dev_id.isEmpty()) {
    const QString datei = !q.id_datei.isEmpty() ? q.id_datei
                          : pfade.daten.isEmpty() ? QString()
                                                  : pfade.daten + QStringLiteral("device.id");
    // The last resort is a generated id kept in device.id, so it stays the same across starts when
    // the file can be written.
    dev_id = QStringLiteral("GEN-") + ErzeugteId(datei);
  }
  // Only the SHA-256 of "Linux_" plus the chosen id leaves as DEVID; the id itself stays in
  // dev_id_klartext_.
  setze(QStringLiteral("DEVID"),
        Text_Hex(Hash_Text(QStringLiteral("SHA256"), QLatin1String(kOsName) + u'_' + dev_id)));

  const QDateTime jetzt = QDateTime::currentDateTime();
  for (const auto& [name, wert] : ZeitzonenEintraege(QTimeZone::systemTimeZone(), jetzt)) setze(name, wert);

  // Values from SetBildschirm are copied under the lock, because another thread may set them.
  QSizeF form, bildschirm_px;
  {
    std::lock_guard<std::mutex> g(lock_);
    form = form_pixels_;
    bildschirm_px = screen_pixels_;
  }
  QSizeF groesse_zoll;
  double dpi = 0, faktor = 1;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
      faktor = s->devicePixelRatio();
      // Logical size times the pixel ratio gives device pixels, used only when SetBildschirm gave
      // none.
      if (bildschirm_px.isEmpty()) bildschirm_px = QSizeF(s->size()) * faktor;
      // Millimetres to inches.
      groesse_zoll = s->physicalSize() / 25.4;
      dpi = s->physicalDotsPerInch();
    }
  }
  // Without screen data, the pixel numbers stand in for the size.
  if (groesse_zoll.isEmpty()) groesse_zoll = bildschirm_px;
  setze(QStringLiteral("ScreenSize"), Groesse(groesse_zoll));
  setze(QStringLiteral("ScreenSizeCM"), Groesse(groesse_zoll * 2.54));
  setze(QStringLiteral("ClientSize"), Groesse(form));
  // Example: a form of 800x600 at ratio 2.0 gives ClientPixels 1600x1200.
  setze(QStringLiteral("ClientPixels"), Groesse(form * faktor));
  setze(QStringLiteral("ScreenPixels"), Groesse(bildschirm_px));
  setze(QStringLiteral("ScreenDPI"), Zahl_Schreiben(dpi));
  // FINGERAUTH appears only when device authentication answers "OK"; otherwise there is no entry
  // at all.
  if (QZDevAuth_Verfuegbar() == QLatin1String("OK")) setze(QStringLiteral("FINGERAUTH"), QStringLiteral("YES"));

  {
    std::lock_guard<std::mutex> g(lock_);
    // Entries other components set before (tokens, "Obj_Pro_Zeile") stay.
    for (const QString& alt : info_list_) {
      // The entry's name is everything before its first "=".
      const QString name = alt.section(u'=', 0, 0);
      if (Index(l, name) < 0) l.append(alt);
    }
    info_list_ = l;
    dev_id_klartext_ = dev_id;
    hash_ = hash;
    hash_offen_ = true;
    // A new number tells any HashEinsetzen still waiting on an older future to drop its result.
    ++hash_nr_;
  }
  // Runs after lock_ is released, because DbgDeviceInfos takes lock_ itself.
  DbgDeviceInfos(QString());
}

QList<QPair<QString, QString>> CDeviceInfo::ZeitzonenEintraege(const QTimeZone& zone, const QDateTime& zeit) {
  // The offset in seconds, divided by 3600 with truncation: +19800 s (5:30) gives "5".
  const int offset = zone.offsetFromUtc(zeit);
  return {{QStringLiteral("TIME_ID"), OhneNul(QString::fromUtf8(zone.id()))},
          {QStringLiteral("TIME_NAME"), OhneNul(zone.displayName(zeit, QTimeZone::LongName))},
          {QStringLiteral("TIME_UTC_OFFSET"), QString::number(offset / 3600)},
          {QStringLiteral("TIME_GMT"), OhneNul(zone.abbreviation(zeit))},
          {QStringLiteral("TIME_DAYLIGHT"), zone.isDaylightTime(zeit) ? QStringLiteral("True") : QStringLiteral("False")}};
}

void CDeviceInfo::DbgDeviceInfos(const QString& grund) const {
  const QString kat = QStringLiteral("DEVINFO");
  // Collecting the lines costs nothing unless the DEVINFO category is active.
  if (!QZDebug_Aktiv(kat)) return;
  QStringList zeilen;
  zeilen << QStringLiteral("-------------------------> (") + grund + QLatin1Char(')');
  {
    std::lock_guard<std::mutex> g(lock_);
    zeilen << QStringLiteral("DEV_ID_Klartext: ") + dev_id_klartext_;
    zeilen += info_list_;
  }
  zeilen << QStringLiteral("<------------------------");
  QZDebug_LogListe(kat, kQuelle, zeilen);
}
