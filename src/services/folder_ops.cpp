// Deleting and listing folder contents, file sizes.
#include "base/clock.h"
#include "base/date_time.h"
#include "base/error.h"
#include "base/numbers.h"
#include "diag/debug.h"
#include "runtime/main_callbacks.h"
#include "services/error_tags.h"
#include "services/file_paths.h"
#include "services/file_system.h"
#include "services/file_system_intern.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace qzdatei;

namespace {

// Holds one folder entry together with the lstat result of its own path, so IstOrdner and IstLink
// describe a link itself and never its target.
struct Eintrag {
  QString name;
  QString pfad;
  struct stat st {};  // of the entry itself (a link is not followed)
  bool IstOrdner() const { return S_ISDIR(st.st_mode); }
  bool IstLink() const { return S_ISLNK(st.st_mode); }
};

// The folder's entries in name order, hidden ones included.
QList<Eintrag> Eintraege(const QString& ordner) {
  QList<Eintrag> liste;
  // The path is built as ordner + name with no separator, so `ordner` must already end with "/";
  // the recursive callers append "/" for this reason.
  const QStringList namen =
      QDir(ordner).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::Name);
  for (const QString& name : namen) {
    Eintrag e;
    e.name = name;
    e.pfad = ordner + name;
    if (::lstat(QFile::encodeName(e.pfad).constData(), &e.st) != 0) continue;  // gone meanwhile
    liste << e;
  }
  return liste;
}

// A name as the listing carries it: the separators of messages and lists
// (0x01..0x05, the line mark, U+009B, U+009C) become "_", so a file name
// cannot break the listing or the message around it.
QString ListenName(const QString& name) {
  QString out = name;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if ((u >= 0x01 && u <= 0x05) || u == kZeilenMarke || u == kListenEnde || u == kListenTrenner) c = u'_';
  }
  return out;
}

// Combines whole seconds and nanoseconds into milliseconds, and drops any sub-millisecond part.
// For example, tv_sec 10 with tv_nsec 500000000 gives 10500 ms.
QDateTime Aenderungszeit(const struct stat& st) {
  return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                        st.st_mtim.tv_nsec / 1000000);
}

// Appends one line per file first, and then, when rekursiv, one "D" line per subfolder followed by
// that subfolder's own lines prefixed with its name and "/". Within each folder, files therefore
// come before subfolders. Each line holds name, kind, size and time, each followed by kLF; size
// and time stay empty unless details is set.
QString Inhalt(QStringList& liste, const QString& ordner_in, bool rekursiv, bool details,
               double& status_zeit, QZPfadZugriff zugriff) {
  QString ordner = ordner_in;
  const QString antwort = Ordner_Pruefen(ordner, false, false, zugriff);
  if (antwort != kErgebnisOK) return antwort;

  const QString status_text = QStringLiteral("- Ordner wird gescannt -") + kLF +
                              QStringLiteral("(!!Es werden weder Dateninhalte ausgelesen noch hochgeladen!!)") +
                              kLF + ordner;
  // status_zeit 0 turns messages off, and -1 shows every message. Any other value is the time of
  // the last message, so at most one update passes per three seconds. Because status_zeit is a
  // reference, this throttle is shared across the whole recursion.
  auto status = [&](const QString& text) {
    if (status_zeit == 0) return;
    if (status_zeit == -1 || Sekundenzaehler() - status_zeit > 3) {
      QZMain_SetStatus(text);
      if (status_zeit != -1) status_zeit = Sekundenzaehler();
    }
  };
  status(status_text);

  const QList<Eintrag> eintraege = Eintraege(ordner);
  for (const Eintrag& e : eintraege) {
    struct stat st = e.st;
    // Subfolders are handled after all files, in the second loop.
    if (e.IstOrdner()) continue;
    if (e.IstLink()) {
      // Listed only as the file it leads to, and only inside the allowed area.
      try {
        QZPfad_Pruefen(e.pfad, zugriff, QZDateiPfade().home);
      } catch (const EQZFehler&) {
        continue;
      }
      // stat follows the link, so size and time come from the target. A dangling link, or one
      // leading to a folder, is left out, and such folder links are never descended into.
      if (::stat(QFile::encodeName(e.pfad).constData(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    }
    QString groesse, zeit;
    if (details) {
      status(status_text + kLF + QString(kLF) + QStringLiteral("Datei-Infos holen:") + kLF + e.pfad);
      groesse = Groesse_Text(qint64(st.st_size));
      zeit = Zeitstempel(Aenderungszeit(st));
    }
    liste << ListenName(e.name) + kLF + u'F' + kLF + groesse + kLF + zeit + kLF;
  }
  if (!rekursiv) return antwort;
  for (const Eintrag& e : eintraege) {
    if (!e.IstOrdner()) continue;
    const QString name = ListenName(e.name) + u'/';
    const QString zeit = details ? Zeitstempel(Aenderungszeit(e.st)) : QString();
    liste << name + kLF + u'D' + kLF + kLF + zeit + kLF;
    QStringList unter;
    // The nested call's result is not checked, so a subfolder whose check fails leaves only its
    // own "D" line. Example: a folder "a/" holding "b.txt" yields the "a/" D line, then "a/b.txt"
    // as an F line.
    Inhalt(unter, e.pfad + u'/', true, details, status_zeit, zugriff);
    for (const QString& zeile : unter) liste << name + zeile;
  }
  return antwort;
}

}  // namespace

// Deletes the folder's files first. When rekursiv, it then deletes each subfolder with
// ordner_loeschen forced on. It removes the folder itself only when nothing below it failed.
// Failures do not stop the run; each one is gathered into a single message, which is returned
// instead of kErgebnisOK.
QString Ordner_Loeschen(const QString& ordner_in, bool ordner_loeschen, bool rekursiv, int tage,
                        QZPfadZugriff zugriff) {
  QZJumpMark mark(QStringLiteral("Ordner_Loeschen"));
  QString ordner = ordner_in;
  QString antwort = Ordner_Pruefen(ordner, false, true, zugriff);
  if (antwort != kErgebnisOK) return antwort;

  QString fehler;
  const QDateTime jetzt = QDateTime::currentDateTime();
  const QList<Eintrag> eintraege = Eintraege(ordner);
  for (const Eintrag& e : eintraege) {
    if (e.IstOrdner()) continue;
    // Whole days since the last write; a file written at most `tage` days ago stays.
    if (tage != 0 && Aenderungszeit(e.st).secsTo(jetzt) / 86400 <= tage) continue;
    try {
      EinzelDateiLoeschen(e.pfad);
    } catch (const EQZFehler& f) {
      fehler += kLF + QZTag_Error(QStringLiteral("no_success"), QStringLiteral("delete")) +
                QZTag_Wert(QStringLiteral("datei"), e.pfad) + QZTag_TCode(f.Meldung()) + kLF;
    }
  }
  if (rekursiv) {
    for (const Eintrag& e : eintraege) {
      if (!e.IstOrdner()) continue;
      const QString unter = Ordner_Loeschen(e.pfad + u'/', true, true, tage, zugriff);
      // A subfolder's whole message is nested under a dashed separator, and any such message also
      // keeps this folder from being removed.
      if (unter != kErgebnisOK) fehler += QStringLiteral("-------------") + kLF + unter + kLF;
    }
  }
  if (ordner_loeschen && fehler.isEmpty()) {
    try {
      EinzelOrdnerEntfernen(ordner);
    } catch (const EQZFehler& f) {
      fehler += QZTag_TCode(f.Meldung());
    }
  }
  if (!fehler.isEmpty())
    antwort = QZTag_Error(QStringLiteral("no_success"), QStringLiteral("delete")) +
              QZTag_Wert(QStringLiteral("pfad"), ordner) + fehler;
  return antwort;
}

// Takes status_zeit by value, so the throttle state lives only for this call and its recursion,
// and the caller's variable is left unchanged.
QString Ordner_Inhalt(QStringList& liste, const QString& ordner, bool rekursiv, bool details,
                      double status_zeit, QZPfadZugriff zugriff) {
  QZJumpMark mark(QStringLiteral("Ordner_Inhalt"));
  return Inhalt(liste, ordner, rekursiv, details, status_zeit, zugriff);
}

// Returns the file's size in bytes, following a link through stat. It returns -1 when either the
// check or stat fails.
qint64 Datei_Groesse(const QString& datei, QZPfadZugriff zugriff) {
  QString pfad = datei;
  if (Datei_Pruefen(pfad, true, false, zugriff) != kErgebnisOK) return -1;
  struct stat st {};
  if (::stat(QFile::encodeName(pfad).constData(), &st) != 0) return -1;
  return qint64(st.st_size);
}
