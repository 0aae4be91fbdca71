/*
 * Sets up the file controller and answers the server's file queries. The constructor runs
 * Erstellen, which picks the home directory, runs the first maintenance step, creates the work
 * folders one by one while publishing each path, runs the second step and only then marks the
 * object ready. An exception there is caught in the constructor and its message kept in fehler_.
 * The folder id calls delete the old id's tmp and Downloads folders before creating the new ones,
 * and the file queries resolve path ids before touching the file system.
 */
#include "services/file_ctrl.h"

#include "base/clock.h"
#include "base/date_time.h"
#include "base/error.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "services/error_tags.h"
#include "services/home_dir.h"
#include "services/path_guard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>

namespace {

// One plain folder name: it cannot name another place.
bool FidGueltig(const QString& fid) {
  // Empty, "." and ".." pass the character check below but would name the base folder or its
  // parent, so they are refused first.
  if (fid.isEmpty() || fid == u"." || fid == u"..") return false;
  // Only letters, digits, "_", "-" and "." pass, so a "/" can never make the id reach another
  // folder.
  for (const QChar c : fid)
    if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.') return false;
  return true;
}

}  // namespace

CFileCtrl::CFileCtrl() : CFileCtrl(CFileCtrl_Optionen{}) {}

// Erstellen may throw; bereit_ is set only at its end, so after a caught exception Bereit() is
// false and Fehler() holds the message.
CFileCtrl::CFileCtrl(const CFileCtrl_Optionen& optionen) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.Create"));
  try {
    Erstellen(optionen);
  } catch (...) {
    const QZExceptionInfo info = QZException_Aktuell();
    fehler_ = info.meldung;
    QZLogException(QStringLiteral("EXCEPTION"), QStringLiteral("CFileCtrl.Create"), info, true);
  }
}

CFileCtrl::~CFileCtrl() {
  QZJumpMark mark(QStringLiteral("CFileCtrl.Destroy"));
  Wartung_Beenden();
}

void CFileCtrl::Erstellen(const CFileCtrl_Optionen& optionen) {
  QElapsedTimer start;
  start.start();
  qint64 wartung_ns = 0;
  // Maintenance steps are timed: they run on every start and must stay cheap.
  auto gemessen = [&](bool (CFileCtrl::*schritt)()) {
    QElapsedTimer t;
    t.start();
    // Both times are refreshed after each step, so they hold values even when a step stops the
    // start-up early.
    const bool weiter = (this->*schritt)();
    wartung_ns += t.nsecsElapsed();
    wartung_us_ = wartung_ns / 1000;
    start_us_ = start.nsecsElapsed() / 1000;
    return weiter;
  };
  RQZDateiPfade leer;
  QZDateiPfade_Setzen(leer);
  InitHomeDir(optionen.home_kandidaten);
  programm_datei_ = optionen.programm_datei.isEmpty() ? QZDateiPfade().programm_datei : optionen.programm_datei;
  if (optionen.argumente_gesetzt)
    argumente_ = optionen.argumente;
  else if (QCoreApplication::instance())
    argumente_ = QCoreApplication::arguments().mid(1);
  // False means the start-up must stop; no work folder is made and bereit_ stays false.
  if (!gemessen(&CFileCtrl::Wartung_NachHomeWahl)) return;
  ArbeitsordnerAnlegen();
  // Said once the errorlog folder can take the line.
  if (const QString u = QZHome_Uebergangen(); !u.isEmpty())
    QZDebug_Immer(QStringLiteral("DATEI"), QStringLiteral("CFileCtrl.Create"),
                  "Vorhandenes Arbeitsverzeichnis ist nicht verwendbar: " + u + "; verwendet wird '" +
                      QZDateiPfade().home + "'");
  if (!gemessen(&CFileCtrl::Wartung_NachArbeitsordnern)) return;
  bereit_ = true;
  QZDebug_Log(QStringLiteral("DATEI"), QStringLiteral("CFileCtrl.Create"),
              QStringLiteral("Start %1 µs, davon Wartung %2 µs").arg(start_us_).arg(wartung_us_));
}

void CFileCtrl::ArbeitsordnerAnlegen() {
  RQZDateiPfade pfade = QZDateiPfade();
  const std::pair<const char*, QString RQZDateiPfade::*> ordner[] = {
      {"errorlog", &RQZDateiPfade::error},   {"Daten", &RQZDateiPfade::daten},
      {"BIN", &RQZDateiPfade::bin},          {"Resources", &RQZDateiPfade::resources},
      {"Debug", &RQZDateiPfade::debug},      {"tmp", &RQZDateiPfade::tmp},
      {"Downloads", &RQZDateiPfade::downloads},
  };
  for (const auto& [name, feld] : ordner) {
    // pfade.home must end with "/": with home "/h/" the first folder is "/h/errorlog/".
    QString pfad = pfade.home + QLatin1String(name) + u'/';
    const QString antwort = Ordner_Pruefen(pfad, true, true);
    // The first folder that cannot be checked or created throws with the check's answer, ending
    // Erstellen before bereit_ is set.
    if (antwort != kErgebnisOK) throw EQZFehler(antwort);
    pfade.*feld = pfad;
    // Paths are published after each folder, so on a failure the earlier folders stay usable and
    // the failing one's field stays empty.
    QZDateiPfade_Setzen(pfade);
    // A later folder that fails is reported into it.
    if (feld == &RQZDateiPfade::error) QZDiag_SetErrorDir(pfad);
  }
}

QString CFileCtrl::HoleUndBereinigePfad(const QString& pfad, QZPfadZugriff zugriff) const {
  return ::HoleUndBereinigePfad(pfad, zugriff);
}

void CFileCtrl::SetFID(const QString& fid_set) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.SetFID"));
  if (!fid_set.isEmpty() && !FidGueltig(fid_set))
    throw EQZFehler(QZTag_Error(QStringLiteral("angabe_ungueltig"), QStringLiteral("pfad")) +
                    QZTag_Info(QStringLiteral("pfad"), fid_set));
  const RQZDateiPfade pfade = QZDateiPfade();
  auto wegraeumen = [&](const QString& id) {
    Ordner_Loeschen(pfade.downloads + id, true, true, 0);
    Ordner_Loeschen(pfade.tmp + id, true, true, 0);
  };
  // The old id's folders are deleted even when the new id is the same name; that name then gets
  // fresh empty folders.
  if (!pfade.fid.isEmpty()) {
    wegraeumen(pfade.fid);
    QZDateiPfade_SetzeFID(QString());
  }
  if (fid_set.isEmpty()) return;
  // Ids are kept with a trailing "/": SetFID("s1") stores "s1/", giving the folders tmp + "s1/"
  // and Downloads + "s1/".
  const QString id = fid_set + u'/';
  QZDateiPfade_SetzeFID(id);
  // Leftovers under the new id are deleted first, so the folders created below start empty.
  wegraeumen(id);
  for (const QString& basis : {pfade.tmp, pfade.downloads}) {
    QString ordner = basis + id;
    const QString antwort = Ordner_Pruefen(ordner, true, true);
    if (antwort != kErgebnisOK) throw EQZFehler(antwort);
  }
}

void CFileCtrl::FID_Leeren() { SetFID(QString()); }

QString CFileCtrl::Pruefe_Resources(const QStringList& res_list) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.Pruefe_Resources"));
  if (res_list.isEmpty()) return QStringLiteral("!FEHLER");
  QString antwort;
  double letzter_status = Sekundenzaehler();
  for (int i = 0; i < res_list.size(); ++i) {
    // The status line is refreshed at most about once a second, so long lists show progress
    // without one update per entry.
    if (Sekundenzaehler() - letzter_status > 1) {
      QZMain_SetStatus("Prüfe Anzeige-Ressourcen (" + QString::number(i + 1) + "/" +
                       QString::number(res_list.size()) + ")");
      letzter_status = Sekundenzaehler();
    }
    const QString pfad = ::HoleUndBereinigePfad(res_list[i], QZPfadZugriff::Lesen);
    QString zeit, groesse;
    struct stat st {};
    // Only absolute paths of existing non-folders get time and size; anything else leaves both
    // empty, but the entry is still listed.
    if (pfad.startsWith(u'/') && ::stat(QFile::encodeName(pfad).constData(), &st) == 0 &&
        !S_ISDIR(st.st_mode)) {
      // Seconds times 1000 plus nanoseconds divided by 1,000,000: 10 s and 250,000,000 ns give
      // 10250 ms.
      zeit = Zeitstempel(QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                                        st.st_mtim.tv_nsec / 1000000));
      groesse = QString::number(qint64(st.st_size));
    }
    // A missing file gives name, LF, LF, LF, then 0x03, so every entry has the same four fields.
    antwort += res_list[i] + kLF + zeit + kLF + groesse + kLF + QChar(0x03);
  }
  return antwort;
}

void CFileCtrl::ErlaubeGewaehlteDatei(const QString& pfad) { QZPfad_ErlaubeGewaehlteDatei(pfad); }

QString CFileCtrl::Datei_Inhalt(const QString& datei, quint32 size, bool kz_b64) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.Datei_Inhalt"));
  try {
    const QString pfad = ::HoleUndBereinigePfad(datei, QZPfadZugriff::Lesen);
    QFile f(pfad);
    if (!pfad.startsWith(u'/') || !f.open(QIODevice::ReadOnly))
      throw EQZFehler(pfad.startsWith(u'/') ? f.errorString() : "Kein Dateipfad: " + pfad);
    // A size of 0 reads the whole file; otherwise at most size bytes, fewer when the file is
    // shorter.
    const QByteArray bytes = size == 0 ? f.readAll() : f.read(qint64(size));
    if (kz_b64) return QString::fromLatin1(bytes.toBase64());
    // Each byte becomes the Latin-1 character of the same value, so the bytes come through one to
    // one.
    return QString::fromLatin1(bytes);
  } catch (...) {
    QZExceptionInfo info = QZException_Aktuell();
    QZLogException(QStringLiteral("EXCEPTION"), QStringLiteral("CFileCtrl.Datei_Inhalt"), info, false);
    return "FEHLER:Datei konnte nicht geöffnet werden!" + QString(kLF) + info.meldung;
  }
}
