/*
 * Reads and writes single INI values under one process-wide lock. QZIni_Ort turns a file name into
 * a folder and a mode; IniFileRead and IniFileWrite then load the file with CQZIniDatei, apply the
 * change, and save only when Geaendert reports an edit. In standard mode, a switch section in the
 * local file decides per section whether the value lives in the central file in the program folder
 * instead. That central file is never created here.
 */
#include "services/ini_settings.h"

#include "diag/debug.h"
#include "services/ini_file.h"
#include "services/work_dirs.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <optional>

namespace {

// Serialises the read-modify-write of the calls inside this process, so that
// two tasks writing defaults into the same file cannot drop each other's
// line. Other processes (the notification service) are not covered.
std::mutex& IniLock() {
  static std::mutex m;
  return m;
}

QString Pfad(const QString& ordner, const QString& datei) {
  return QDir(ordner).filePath(datei);
}

// The switch of this section in the local file; a missing switch is
// written as "1". True when the section lives in the central file.
bool ZentralGeschaltet(CQZIniDatei& ini, const QString& sektion) {
  const QString schalter = QString::fromLatin1(kIniSchalterSektion);
  if (!ini.HatWert(schalter, sektion)) ini.SetzeWert(schalter, sektion, QStringLiteral("1"));
  // Any stored value other than exactly "1" keeps the section in the local file.
  return ini.Wert(schalter, sektion) == QStringLiteral("1");
}

// Reads a value, writing the default first when the key is missing.
QString LeseMitStandard(const QString& pfad, const QString& sektion, const QString& schluessel,
                        const QString& standard, bool* zentral) {
  CQZIniDatei ini;
  ini.Laden(pfad);
  // Reading can write: a missing key gets the default saved into the file, so the next read finds
  // it there.
  if (!ini.HatWert(sektion, schluessel)) ini.SetzeWert(sektion, schluessel, standard);
  const QString wert = ini.Wert(sektion, schluessel).value_or(QString());
  // The switch is looked up in the same loaded file, and a switch written here is saved in the
  // same single save.
  if (zentral) *zentral = ZentralGeschaltet(ini, sektion);
  if (ini.Geaendert()) ini.Speichern(pfad);
  return wert;
}

QString HinweisAbschneiden(const QString& wert) {
  // Everything from the first "** " onward is a hint. "/data ** note" gives "/data", and a value
  // beginning with "** " gives "".
  const qsizetype hinweis = wert.indexOf(QStringLiteral("** "));
  return (hinweis >= 0 ? wert.left(hinweis) : wert).trimmed();
}

}  // namespace

RQZIniOrt QZIni_Ort(const QString& datei, const QString& sektion, const QString& schluessel,
                    int modus) {
  if (datei.isEmpty()) throw EQZFile_IniExc(QStringLiteral("NoIniFile"));
  if (sektion.isEmpty()) throw EQZFile_IniExc(QStringLiteral("NoIniSector"));
  if (schluessel.isEmpty()) throw EQZFile_IniExc(QStringLiteral("NoIniKey"));

  RQZIniOrt ort;
  ort.modus = modus;
  const QFileInfo info(datei);
  ort.datei = info.fileName();
  if (ort.datei.isEmpty()) throw EQZFile_IniExc(QStringLiteral("NoIniFile"));
  // "app" becomes "app.ini", while "a.INI" stays as it is.
  if (info.suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) != 0)
    ort.datei += QStringLiteral(".ini");

  // A name containing a folder forces local mode in that folder. A bare name goes to the home, or
  // to the program folder when central mode is asked for or no home is set.
  if (datei.contains(u'/')) {
    ort.ordner = info.path();
    ort.modus = kIniModusLokal;
  } else {
    ort.ordner = QZWorkDirs::Home();
    if (ort.modus == kIniModusZentral || ort.ordner.isEmpty()) {
      ort.ordner = QZWorkDirs::ProgramDir();
      ort.modus = kIniModusZentral;
    }
  }
  if (ort.ordner.isEmpty()) throw EQZFehler(QStringLiteral("NoIniPath"));
  return ort;
}

QString QZIni_ZentralePfad(const QString& datei_mit_ini) {
  const QString ordner = QZWorkDirs::ProgramDir();
  if (ordner.isEmpty()) throw EQZFile_IniExc(QStringLiteral("NoExeDirForZentralIni"));
  const QString pfad = Pfad(ordner, datei_mit_ini);
  // The central file must already exist. It is never created here; EQZFile_IniExc_ZentralOK is
  // raised instead.
  if (!QFileInfo(pfad).isFile())
    throw EQZFile_IniExc_ZentralOK(QStringLiteral("ZentralIniNotExist>NoAutoCreate"));
  return pfad;
}

QString IniFileRead(const QString& datei, const QString& sektion, const QString& schluessel,
                    const QString& standard, int modus) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.IniFileRead"));
  QString ergebnis = standard;
  std::optional<QZExceptionInfo> fehler;
  {
    std::lock_guard g(IniLock());
    try {
      const RQZIniOrt ort = QZIni_Ort(datei, sektion, schluessel, modus);
      bool zentral = ort.modus == kIniModusZentral;
      if (!zentral) {
        // In standard mode the local file is read first, with its default written if missing. The
        // switch may then send the read on to the central file, whose value replaces the local
        // one.
        ergebnis = LeseMitStandard(Pfad(ort.ordner, ort.datei), sektion, schluessel, standard,
                                   ort.modus == kIniModusStandard ? &zentral : nullptr);
      }
      if (zentral) {
        ergebnis =
            LeseMitStandard(QZIni_ZentralePfad(ort.datei), sektion, schluessel, standard, nullptr);
      }
    } catch (...) {
      // Any exception leaves ergebnis at the standard value, or at the local value when only the
      // central step failed.
      fehler = QZException_Aktuell();
    }
  }
  // Logged outside the lock: the log may read settings of its own.
  if (fehler)
    QZLogException(QStringLiteral("EXCEPTION"), QStringLiteral("CFileCtrl.IniFileRead"), *fehler,
                   false);
  return HinweisAbschneiden(ergebnis);
}

bool IniFileWrite(const QString& datei, const QString& sektion, const QString& schluessel,
                  const QString& wert, int modus) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.IniFileWrite"));
  std::lock_guard g(IniLock());
  try {
    const RQZIniOrt ort = QZIni_Ort(datei, sektion, schluessel, modus);
    if (ort.modus != kIniModusZentral) {
      const QString pfad = Pfad(ort.ordner, ort.datei);
      CQZIniDatei ini;
      ini.Laden(pfad);
      // In standard mode the local file is still saved when only the switch was added, even though
      // the value itself goes to the central file.
      const bool zentral = ort.modus == kIniModusStandard && ZentralGeschaltet(ini, sektion);
      if (!zentral) ini.SetzeWert(sektion, schluessel, wert);
      if (ini.Geaendert()) ini.Speichern(pfad);
      if (!zentral) return true;
    }
    const QString pfad = QZIni_ZentralePfad(ort.datei);
    CQZIniDatei ini;
    ini.Laden(pfad);
    ini.SetzeWert(sektion, schluessel, wert);
    if (ini.Geaendert()) ini.Speichern(pfad);
    return true;
  } catch (...) {
    // Any failure, a missing central file included, yields false, and nothing is logged.
    return false;
  }
}
