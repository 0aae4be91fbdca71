// Copy, move and save of single files.
#include "base/error.h"
#include "diag/debug.h"
#include "services/error_tags.h"
#include "services/file_paths.h"
#include "services/file_system.h"
#include "services/file_system_intern.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace qzdatei;

namespace {

// The same file: one canonical path, or one inode (hard link).
bool GleicheDatei(const QString& a, const QString& b) {
  // An empty canonical path counts as unknown. The fallback compares device and inode through
  // stat, which follows links, and needs both files to exist.
  const QString ka = QZPfad_Kanonisch(a);
  if (!ka.isEmpty() && ka == QZPfad_Kanonisch(b)) return true;
  struct stat sa {}, sb {};
  return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
         ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool Kopiere(const QString& quelle, const QString& ziel, QString& ursache) {
  // QFile::copy does not overwrite, so the target goes first. lstat-based existence means a link
  // at the target is removed itself, not its destination.
  if (DateiExistiert(ziel) && ::unlink(QFile::encodeName(ziel).constData()) != 0) {
    ursache = SystemText(errno);
    return false;
  }
  QFile datei(quelle);
  if (datei.copy(ziel)) return true;
  ursache = datei.errorString();
  return false;
}

// On the same file system, rename replaces the target in one step. Only EXDEV falls back to copy
// and delete.
bool Verschiebe(const QString& quelle, const QString& ziel, QString& ursache) {
  if (::rename(QFile::encodeName(quelle).constData(), QFile::encodeName(ziel).constData()) == 0)
    return true;
  if (errno != EXDEV) {
    ursache = SystemText(errno);
    return false;
  }
  // Another file system: copy, then delete the source.
  if (!Kopiere(quelle, ziel, ursache)) return false;
  // If the source cannot be deleted, the copy stays at the target and the answer is a failure.
  if (::unlink(QFile::encodeName(quelle).constData()) == 0) return true;
  ursache = SystemText(errno);
  return false;
}

// Moves a file's answer for its role: "#datei>" becomes "#sourcefile>" or
// "#targetfile>", the file's own value tag goes.
QString Umbenannt(QString antwort, const QString& datei, const QString& rolle) {
  // The file's value tag is removed because Uebertragen appends its own sourcefile and targetfile
  // values at the end.
  antwort.replace(QStringLiteral("#datei>"), "#" + rolle + ">");
  antwort.remove(QZTag_Wert(QStringLiteral("datei"), datei));
  return antwort;
}

QString Uebertragen(bool verschieben, const QString& quelle_in, const QString& ziel_in,
                    int warten_ms, QZPfadZugriff zugriff) {
  QString antwort = kErgebnisOK;
  QString ursache;
  QString quelle = quelle_in;
  QString ziel = ziel_in;
  // Identical texts are refused before any resolution.
  if (quelle == ziel) antwort = QZTag_Error(QStringLiteral("samevalue"));
  if (antwort == kErgebnisOK) {
    // Moving takes the source away, so only copying may read a picked file.
    const QString pruefung = Datei_Pruefen(quelle, true, false,
                                           verschieben ? zugriff : QZPfad_Lesend(zugriff));
    if (pruefung != kErgebnisOK)
      antwort = QZTag_Error(QStringLiteral("angabe_ungueltig"), QStringLiteral("sourcefile")) +
                Umbenannt(pruefung, quelle, QStringLiteral("sourcefile"));
  }
  if (antwort == kErgebnisOK) {
    QString ziel_pfad;
    try {
      // A resolution failure is dropped here. The empty ziel_pfad skips the same-file check, and
      // Datei_Vorbereiten reports the problem.
      ziel_pfad = Pfad(ziel, zugriff);
    } catch (const EQZFehler&) {
      // reported by the target's preparation below
    }
    // The same file under another spelling or through a link: moving answers angabe_ungueltig with
    // samevalue, copying only samevalue.
    if (!ziel_pfad.isEmpty() && GleicheDatei(quelle, ziel_pfad))
      antwort = verschieben ? QZTag_Error(QStringLiteral("angabe_ungueltig"), QStringLiteral("samevalue"))
                            : QZTag_Error(QStringLiteral("samevalue"));
  }
  if (antwort == kErgebnisOK) {
    // With deletion requested, an existing target is removed before the transfer starts.
    const QString pruefung = Datei_Vorbereiten(ziel, true, zugriff);
    if (pruefung != kErgebnisOK)
      antwort = QZTag_Error(QStringLiteral("angabe_ungueltig"), QStringLiteral("targetfile")) +
                Umbenannt(pruefung, ziel, QStringLiteral("targetfile"));
  }
  // Same retry timing as Datei_Loeschen: warten_ms 0 gives one try, 250 gives four. ursache holds
  // the cause of the last failed try.
  int gewartet = 0;
  while (antwort == kErgebnisOK) {
    if (verschieben ? Verschiebe(quelle, ziel, ursache) : Kopiere(quelle, ziel, ursache)) break;
    ursache = QZTag_TCode(ursache);
    if (warten_ms <= 0 || gewartet > warten_ms || !Pausieren(100)) {
      antwort = QZTag_Error(QStringLiteral("no_success"),
                            verschieben ? QStringLiteral("move") : QStringLiteral("copy"));
      break;
    }
    gewartet += 100;
  }
  // The values are quelle and ziel as far as the checks above rewrote them into resolved form.
  if (antwort != kErgebnisOK)
    antwort += kLF + QZTag_Wert(QStringLiteral("sourcefile"), quelle) +
               QZTag_Wert(QStringLiteral("targetfile"), ziel) + kLF + ursache;
  return antwort;
}

// Strict standard Base64; blanks and line breaks are ignored.
QByteArray Base64Lesen(const QString& text) {
  QByteArray roh;
  roh.reserve(text.size());
  for (const QChar c : text) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') continue;
    // Characters above 0x7F are refused before the char cast, which would otherwise turn them into
    // other bytes.
    if (c.unicode() > 0x7F) throw EQZFehler(QStringLiteral("Ungültiges Zeichen in den Base64-Daten"));
    roh.append(char(c.unicode()));
  }
  // AbortOnBase64DecodingErrors makes any invalid character or bad padding fail instead of being
  // skipped.
  auto ergebnis = QByteArray::fromBase64Encoding(roh, QByteArray::AbortOnBase64DecodingErrors);
  if (!ergebnis) throw EQZFehler(QStringLiteral("Ungültige Base64-Daten"));
  return *ergebnis;
}

// Writes the whole content under a temporary name and renames it over the
// target; the old file stays until the new one is complete.
void Schreiben(const QString& ziel, const QByteArray& inhalt) {
  // QSaveFile writes to a temporary file and renames it over the target only on commit. A failure
  // before that leaves the old file.
  QSaveFile datei(ziel);
  if (!datei.open(QIODevice::WriteOnly) || datei.write(inhalt) != inhalt.size() || !datei.commit())
    throw EQZFehler(datei.errorString());
}

}  // namespace

QString Datei_Kopieren(const QString& quelle, const QString& ziel, int warten_ms,
                       QZPfadZugriff zugriff) {
  QZJumpMark mark(QStringLiteral("Datei_Kopieren"));
  return Uebertragen(false, quelle, ziel, warten_ms, zugriff);
}

QString Datei_Verschieben(const QString& quelle, const QString& ziel, int warten_ms,
                          QZPfadZugriff zugriff) {
  QZJumpMark mark(QStringLiteral("Datei_Verschieben"));
  return Uebertragen(true, quelle, ziel, warten_ms, zugriff);
}

QString Datei_Speichern(const QString& ziel_in, const QString& base64, QZPfadZugriff zugriff) {
  QZJumpMark mark(QStringLiteral("CFileCtrl.Datei_Speichern"));
  QString ziel = ziel_in;
  QString detail;
  // The old file is not deleted here: the rename below replaces it.
  QString antwort = Datei_Vorbereiten(ziel, false, zugriff);
  if (antwort != kErgebnisOK) {
    detail = antwort;
    antwort = QZTag_Error(QStringLiteral("angabe_ungueltig"), QStringLiteral("targetfile"));
  } else {
    try {
      Schreiben(ziel, Base64Lesen(base64));
    } catch (...) {
      const QZExceptionInfo info = QZException_Aktuell();
      QZLogException(QStringLiteral("EXCEPTION"), QStringLiteral("CFileCtrl.Datei_Speichern"), info,
                     false);
      antwort = QZTag_Error(QStringLiteral("no_success"), QStringLiteral("save"));
      detail = QZTag_TCode(info.meldung);
    }
  }
  if (antwort != kErgebnisOK) antwort += QZTag_Wert(QStringLiteral("targetfile"), ziel) + kLF + detail;
  return antwort;
}

// An empty name is refused. A path refusal from Pfad is caught and also answered false. There is
// no folder preparation, so the target's folder must already exist.
bool Resource_Speichern(const QString& name, const QString& ziel, QZPfadZugriff zugriff) {
  QZJumpMark mark(QStringLiteral("Resource_Speichern"));
  try {
    QFile quelle(QStringLiteral(":/") + name);
    if (name.isEmpty() || !quelle.open(QIODevice::ReadOnly)) return false;
    Schreiben(Pfad(ziel, zugriff), quelle.readAll());
    return true;
  } catch (...) {
    return false;
  }
}
