/*
 * Implements the file and folder operations of file_system.h with POSIX calls, answering "OK" or
 * tag text. The qzdatei helpers give retrying delete and remove loops whose 100 ms pauses go
 * through Pausieren, which refuses to wait once the program is ending. Datei_Pruefen and
 * Ordner_Pruefen use each other: a missing file has its parent folder checked, and a folder write
 * test checks a test file. Datei_Vorbereiten builds on both. Datei_Loeschen stores its last trace
 * in a mutex-guarded global that Datei_LoeschTrace returns.
 */
#include "services/file_system.h"

#include "base/clock.h"
#include "base/error.h"
#include "base/os_error.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "services/error_tags.h"
#include "services/file_paths.h"
#include "services/file_system_intern.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qzdatei {

bool Pausieren(int ms) {
  if (QZMain_Beenden()) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return true;
}

// HoleUndBereinigePfad returns a link unchanged. Rejecting anything not starting with "/" here
// makes a link fail with the same tags as a relative path.
QString Pfad(const QString& pfad, QZPfadZugriff zugriff) {
  const QString p = HoleUndBereinigePfad(pfad, zugriff);
  if (!p.startsWith(u'/'))  // a link
    throw EQZFehler(
        QZTag_Error(QStringLiteral("angabe_ungueltig"), QStringLiteral("pfad_nicht_absolut")) +
        QZTag_Info(QStringLiteral("pfad"), pfad));
  return p;
}

// lstat makes a dangling link count as a file, so it can still be deleted.
bool DateiExistiert(const QString& pfad) {
  struct stat st {};
  return ::lstat(QFile::encodeName(pfad).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool OrdnerExistiert(const QString& pfad) {
  struct stat st {};
  return ::stat(QFile::encodeName(pfad).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString SystemText(int fehler) {
  char puffer[256] = {};
  // GNU strerror_r returns the text, which may not be the buffer.
  const char* text = strerror_r(fehler, puffer, sizeof puffer);
  return QString::fromLocal8Bit(text ? text : puffer);
}

// The loop condition checks existence before every try, so it ends as soon as the file is gone,
// even if unlink failed because something else removed it. Try 1 runs at once and tries 2–4 each
// follow a 100 ms pause. When try 5 is reached, or a pause is refused, it raises an error.
void EinzelDateiLoeschen(const QString& pfad, QString* trace) {
  const QByteArray name = QFile::encodeName(pfad);
  bool erfolg_gemeldet = false;
  int letzter_fehler = 0;
  for (int versuch = 1; DateiExistiert(pfad); ++versuch) {
    // erfolg_gemeldet marks the case where unlink reported success but the file is still there.
    // letzter_fehler stays 0 if no unlink failed.
    if (versuch > 4 || (versuch > 1 && !Pausieren(100))) {
      throw EQZFehler(
          (erfolg_gemeldet ? QStringLiteral("Nach erfolgreichem Löschbefehl ist die Datei weiterhin "
                                            "vorhanden? >>")
                           : QString()) +
          "LastOSError:" + OS_Fehlertext(QStringLiteral("System.SysUtils.DeleteFile"), letzter_fehler));
    }
    const bool ok = ::unlink(name.constData()) == 0;
    if (ok)
      erfolg_gemeldet = true;
    else
      letzter_fehler = errno;
    if (trace)
      *trace += "::: Loesch-Versuch (" + QString::number(versuch) + ") > " +
                (ok ? QStringLiteral("True") : QStringLiteral("False")) + "\r\n";
  }
  if (trace) *trace += QStringLiteral("::: Datei existiert nicht mehr\r\n");
}

// The same four-try loop as for files, with rmdir and without trace lines.
void EinzelOrdnerEntfernen(const QString& pfad) {
  const QByteArray name = QFile::encodeName(pfad);
  bool erfolg_gemeldet = false;
  int letzter_fehler = 0;
  for (int versuch = 1; OrdnerExistiert(pfad); ++versuch) {
    if (versuch > 4 || (versuch > 1 && !Pausieren(100))) {
      throw EQZFehler(
          (erfolg_gemeldet ? QStringLiteral("Nach Löschen ist der Ordner weiterhin vorhanden?")
                           : QString()) +
          "LastOSError:" + OS_Fehlertext(QStringLiteral("rmdir"), letzter_fehler));
    }
    if (::rmdir(name.constData()) == 0)
      erfolg_gemeldet = true;
    else
      letzter_fehler = errno;
  }
}

// "/a/b/c.txt" gives "/a/b/"; text without "/" gives an empty string.
QString OrdnerVon(const QString& datei) {
  const qsizetype i = datei.lastIndexOf(u'/');
  return i < 0 ? QString() : datei.left(i + 1);
}

}  // namespace qzdatei

using namespace qzdatei;

namespace {

const QString kFehlerArtUngueltig = QStringLiteral("angabe_ungueltig");

// Creates one folder level: up to 4 tries 100 ms apart. Empty when it exists
// afterwards, otherwise the cause.
QString EbeneAnlegen(const QString& ebene) {
  const QByteArray name = QFile::encodeName(ebene);
  for (int versuch = 1;; ++versuch) {
    // Success is judged by existence afterwards, not by mkdir's result. A folder created meanwhile
    // by someone else, which makes mkdir fail, therefore counts as success. errno is saved at once
    // because OrdnerExistiert may change it.
    errno = 0;
    const int rc = ::mkdir(name.constData(), 0777);
    const int fehler = errno;
    if (OrdnerExistiert(ebene)) return QString();
    const QString ursache =
        rc == 0 ? QStringLiteral("Das Verzeichnis ist trotz erfolgreicher Anlage nicht vorhanden?")
                : OS_Fehlertext(QStringLiteral("System.SysUtils.CreateDir"), fehler);
    if (versuch >= 4 || !Pausieren(100)) return ursache;
  }
}

// Creates a missing folder; below the home directory level by level from the
// home directory down. Empty on success, otherwise the detail text.
QString OrdnerAnlegen(const QString& ordner) {
  // With home "/h/" and target "/h/a/b/", the levels are "/h/a/" and then "/h/a/b/". Outside home,
  // only the target itself is tried, so a missing parent makes it fail.
  const QString home = QZDateiPfade().home;
  QStringList ebenen;
  if (!home.isEmpty() && ordner.startsWith(home)) {
    QString ebene = home;
    for (const QString& teil : ordner.mid(home.size()).split(u'/', Qt::SkipEmptyParts)) {
      ebene += teil + u'/';
      ebenen << ebene;
    }
  } else {
    ebenen << ordner;
  }
  for (const QString& ebene : ebenen) {
    if (OrdnerExistiert(ebene)) continue;
    const QString ursache = EbeneAnlegen(ebene);
    if (ursache.isEmpty()) continue;
    // The level's own path is added only when it differs from the requested folder.
    return QZTag_Error(QStringLiteral("no_success"), QStringLiteral("create")) +
           (ebene != ordner ? QZTag_Wert(QStringLiteral("pfad"), ebene) : QString()) +
           QZTag_TCode(ursache);
  }
  return QString();
}

// Opens the file for reading and writing, or creates it and deletes it again:
// up to 4 tries, 500 ms before the 2nd, 3rd and 4th. False with the cause.
bool Schreibtest(const QString& datei, bool existiert, QString& ursache) {
  const QByteArray name = QFile::encodeName(datei);
  int fehler = 0;
  for (int versuch = 1; versuch <= 4; ++versuch) {
    if (versuch > 1 && !Pausieren(500)) break;
    // O_EXCL keeps the test from taking over and then deleting a file that appeared in the
    // meantime. An existing file is only opened.
    const int fd = ::open(name.constData(), existiert ? O_RDWR : (O_RDWR | O_CREAT | O_EXCL), 0666);
    if (fd >= 0) {
      ::close(fd);
      if (!existiert) ::unlink(name.constData());
      return true;
    }
    // If a pause is refused, the loop stops and the cause is the errno of the last try made.
    fehler = errno;
  }
  ursache = SystemText(fehler);
  return false;
}

// Guards g_trace, the trace of the last traced Datei_Loeschen.
std::mutex g_trace_lock;
QString g_trace;

}  // namespace

QString Ordner_Pruefen(QString& ordner, bool anlegen, bool schreibtest, QZPfadZugriff zugriff) {
  QZJumpMark mark(QStringLiteral("Ordner_Pruefen"));
  QString antwort = kErgebnisOK;
  QString detail;
  // The trailing slash is added before resolution, so the folder comes back as a folder path. The
  // caller's string takes the resolved form.
  if (!ordner.endsWith(u'/') && !ordner.endsWith(u'\\')) ordner += u'/';
  try {
    ordner = Pfad(ordner, zugriff);
  } catch (const EQZFehler& e) {
    antwort = QZTag_Error(kFehlerArtUngueltig, QStringLiteral("pfad"));
    detail = e.Meldung();
  }
  // A failed creation leaves its text in detail. The existence check below then turns the answer
  // into nicht_vorhanden.
  if (antwort == kErgebnisOK && !OrdnerExistiert(ordner) && anlegen) detail = OrdnerAnlegen(ordner);
  if (antwort == kErgebnisOK && !OrdnerExistiert(ordner))
    antwort = QZTag_Error(QStringLiteral("nicht_vorhanden"), QStringLiteral("pfad"));
  if (antwort == kErgebnisOK && schreibtest) {
    // Datei_Pruefen with a write test creates and deletes this name, or only opens it if it
    // already exists.
    QString test = ordner + QStringLiteral("qz_permission_write_test");
    const QString pruefung = Datei_Pruefen(test, false, true, zugriff);
    if (pruefung != kErgebnisOK) {
      antwort = QZTag_Error(QStringLiteral("no_permission"), QStringLiteral("pfad"));
      detail = pruefung;
    }
  }
  // On failure, the answer is the error tag, the folder's value tag (resolved if resolution
  // worked), kLF and the detail.
  if (antwort != kErgebnisOK) antwort += QZTag_Wert(QStringLiteral("pfad"), ordner) + kLF + detail;
  return antwort;
}

QString Datei_Pruefen(QString& datei, bool muss_existieren, bool schreibtest,
                      QZPfadZugriff zugriff) {
  QZJumpMark mark(QStringLiteral("Datei_Pruefen"));
  QString antwort = kErgebnisOK;
  QString detail;
  try {
    datei = Pfad(datei, zugriff);
    // A resolved path ending in "/" names a folder, not a file.
    if (datei.endsWith(u'/')) antwort = QZTag_Error(kFehlerArtUngueltig, QStringLiteral("datei"));
  } catch (const EQZFehler& e) {
    antwort = QZTag_Error(kFehlerArtUngueltig, QStringLiteral("datei"));
    detail = e.Meldung();
  }
  bool existiert = false;
  if (antwort == kErgebnisOK) {
    existiert = DateiExistiert(datei);
    // For a missing file, the parent folder is checked without being created. Its answer becomes
    // detail, which only shows when the answer is not "OK".
    if (!existiert) {
      if (muss_existieren) antwort = QZTag_Error(QStringLiteral("nicht_vorhanden"), QStringLiteral("datei"));
      QString ordner = OrdnerVon(datei);
      const QString pruefung = Ordner_Pruefen(ordner, false, false, zugriff);
      if (pruefung != kErgebnisOK) detail = pruefung;
    }
  }
  if (antwort == kErgebnisOK && schreibtest) {
    // If the parent check failed, the write test is not tried and the answer is no_permission.
    if (!detail.isEmpty()) {
      antwort = QZTag_Error(QStringLiteral("no_permission"), QStringLiteral("datei"));
    } else {
      QString ursache;
      if (!Schreibtest(datei, existiert, ursache)) {
        antwort = QZTag_Error(QStringLiteral("no_permission"), QStringLiteral("datei"));
        detail = QZTag_TCode(ursache);
      }
    }
  }
  if (antwort != kErgebnisOK) antwort += QZTag_Wert(QStringLiteral("datei"), datei) + kLF + detail;
  return antwort;
}

QString Datei_Vorbereiten(QString& datei, bool vorhandene_loeschen, QZPfadZugriff zugriff) {
  QZJumpMark mark(QStringLiteral("Datei_Vorbereiten"));
  // When the nested parent check reports nicht_vorhanden#pfad, the folder is created with a write
  // test. The file is then checked again. Only this second answer counts; the creation's own
  // answer is dropped.
  QString antwort = Datei_Pruefen(datei, false, true, zugriff);
  if (antwort.contains(QZTag_Error(QStringLiteral("nicht_vorhanden"), QStringLiteral("pfad")))) {
    QString ordner = OrdnerVon(datei);
    Ordner_Pruefen(ordner, true, true, zugriff);
    antwort = Datei_Pruefen(datei, false, true, zugriff);
  }
  if (antwort == kErgebnisOK && vorhandene_loeschen && DateiExistiert(datei)) {
    try {
      EinzelDateiLoeschen(datei);
    } catch (const EQZFehler& e) {
      antwort = QZTag_TCode(e.Meldung());
    }
  }
  return antwort;
}

QString Datei_Loeschen(const QString& datei, bool muss_existieren, int warten_ms, bool trace,
                       QZPfadZugriff zugriff) {
  QZJumpMark mark(QStringLiteral("Datei_Loeschen"));
  QString protokoll;
  auto zeile = [&](const QString& text) {
    if (trace) protokoll += text + QStringLiteral("\r\n");
  };
  zeile("Loesche Datei: " + datei);
  QString pfad = datei;
  // The first check requires the file. When that fails and the file is optional, the original text
  // is checked again without the requirement, because the first call rewrote pfad. A missing file
  // then answers "OK", while an invalid path stays an error.
  QString antwort = Datei_Pruefen(pfad, true, false, zugriff);
  if (antwort != kErgebnisOK) {
    if (!muss_existieren) {
      pfad = datei;
      antwort = Datei_Pruefen(pfad, false, false, zugriff);
      if (antwort == kErgebnisOK) zeile(QStringLiteral(">Nicht vorhanden > OK, oder?"));
    }
  } else {
    const double start = Sekundenzaehler();
    int gewartet = 0;
    // Each pass calls EinzelDateiLoeschen, which makes up to four tries itself. With warten_ms
    // 250, gewartet goes 0, 100, 200, 300, so there are four passes. With warten_ms 0 there is
    // exactly one.
    for (;;) {
      zeile("--- Versuch-Time: " + QString::number(qint64((Sekundenzaehler() - start) * 1000)));
      try {
        EinzelDateiLoeschen(pfad, trace ? &protokoll : nullptr);
        antwort = kErgebnisOK;
        zeile(QStringLiteral(">> OK"));
        break;
      } catch (const EQZFehler& e) {
        antwort = QZTag_Error(QStringLiteral("no_success"), QStringLiteral("delete")) +
                  QZTag_Wert(QStringLiteral("datei"), pfad) + QZTag_TCode(e.Meldung());
        zeile(">> Fehler: " + e.Meldung());
      }
      if (warten_ms <= 0 || gewartet > warten_ms || !Pausieren(100)) break;
      gewartet += 100;
    }
  }
  zeile("---- ENDE: " + antwort);
  // Only traced calls replace the stored trace; an untraced call leaves the previous one.
  if (trace) {
    std::lock_guard g(g_trace_lock);
    g_trace = protokoll;
  }
  return antwort;
}

QString Datei_LoeschTrace() {
  std::lock_guard g(g_trace_lock);
  return g_trace;
}
