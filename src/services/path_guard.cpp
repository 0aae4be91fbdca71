/*
 * Decides which absolute paths a caller may use. QZPfad_Kanonisch resolves a path part by part
 * against the file system and follows symbolic links. QZPfad_Pruefen accepts a canonical path
 * inside the canonical home directory, a file the user picked (for reading), or a save target (for
 * writing); anything else is refused by throwing a tagged EQZFehler. Picked files, save targets
 * and the targets' folders are kept in three process-wide sets under one mutex. The Erlaube
 * functions add to these sets, and QZPfad_GewaehlteDateienLeeren empties all three.
 */
#include "services/path_guard.h"

#include "base/error.h"
#include "services/error_tags.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts links followed per resolution; one more than this gives an empty result, as a loop of
// links does.
constexpr int kMaxLinks = 40;  // as the kernel's own limit

std::mutex g_gewaehlt_lock;
// Function-local static sets, each accessed under g_gewaehlt_lock.
QSet<QString>& Gewaehlt() {
  static QSet<QString> s;
  return s;
}
QSet<QString>& Ziele() {
  static QSet<QString> s;
  return s;
}
// Folders of the save-dialog targets, as the targets were added.
QSet<QString>& ZielOrdner() {
  static QSet<QString> s;
  return s;
}

// A write may go to a target or to its folder itself. After /a/b.txt is added, /a/b.txt and /a
// pass, but /a/c.txt does not.
bool IstZiel(const QString& kanonisch) {
  std::lock_guard g(g_gewaehlt_lock);
  return Ziele().contains(kanonisch) || ZielOrdner().contains(kanonisch);
}

// Target of a link, or nothing when it cannot be read.
bool LinkZiel(const QByteArray& pfad, qint64 groesse, QString& ziel) {
  // The buffer is at least 256 bytes and one more than st_size. When readlink fills it entirely,
  // the target may be cut, so the buffer is doubled and read again.
  QByteArray puffer(qMax<qint64>(groesse, 255) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlink(pfad.constData(), puffer.data(), size_t(puffer.size()));
    if (n < 0) return false;
    if (n < puffer.size()) {
      ziel = QFile::decodeName(QByteArray(puffer.constData(), int(n)));
      return true;
    }
    // Gives up once the buffer is past 64 KiB.
    if (puffer.size() > 65536) return false;
    puffer.resize(puffer.size() * 2);
  }
}

[[noreturn]] void Verweigern(const QString& art, const QString& objekt, const QString& pfad) {
  throw EQZFehler(QZTag_Error(art, objekt) + QZTag_Info(QStringLiteral("pfad"), pfad));
}

}  // namespace

// Home and Schreiben map to Lesen; any other kind is returned unchanged.
QZPfadZugriff QZPfad_Lesend(QZPfadZugriff zugriff) {
  return zugriff == QZPfadZugriff::Home || zugriff == QZPfadZugriff::Schreiben ? QZPfadZugriff::Lesen
                                                                                : zugriff;
}

// Relative input gives an empty string, which QZPfad_Innerhalb and the grant checks all refuse.
QString QZPfad_Kanonisch(const QString& pfad) {
  if (!pfad.startsWith(u'/')) return QString();
  QStringList offen = pfad.split(u'/', Qt::SkipEmptyParts);
  QStringList fertig;
  bool fehlt = false;  // from here on nothing exists: the rest is taken as written
  int links = 0;
  while (!offen.isEmpty()) {
    const QString teil = offen.takeFirst();
    if (teil == u".") continue;
    // ".." drops the last resolved part after links in it were followed, so "/a/link/.." leads to
    // the link target's parent. At the root it stays at the root.
    if (teil == u"..") {
      if (!fertig.isEmpty()) fertig.removeLast();
      continue;
    }
    fertig.append(teil);
    // Once a part is missing, later parts are no longer looked up: "/x/missing/../y" gives "/x/y"
    // without checking y.
    if (fehlt) continue;
    const QByteArray name = QFile::encodeName(u'/' + fertig.join(u'/'));
    struct stat st {};
    // lstat rather than stat, so the link itself is seen and resolved here step by step.
    if (::lstat(name.constData(), &st) != 0) {
      fehlt = true;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) continue;
    QString ziel;
    if (++links > kMaxLinks || !LinkZiel(name, qint64(st.st_size), ziel)) return QString();
    // The link's name is replaced by its target's parts, placed before the rest. A relative target
    // continues from the link's folder: /a/l pointing to b, with rest c, gives /a/b/c.
    fertig.removeLast();
    if (ziel.startsWith(u'/')) fertig.clear();
    offen = ziel.split(u'/', Qt::SkipEmptyParts) + offen;
  }
  return u'/' + fertig.join(u'/');
}

bool QZPfad_Innerhalb(const QString& kanonisch, const QString& wurzel) {
  if (kanonisch.isEmpty() || wurzel.isEmpty()) return false;
  // The root contains every absolute path.
  if (wurzel == u"/") return kanonisch.startsWith(u'/');
  // The separator check keeps "/homex" out of "/home"; at() is in range because a longer string
  // was matched.
  return kanonisch == wurzel ||
         (kanonisch.startsWith(wurzel) && kanonisch.at(wurzel.size()) == u'/');
}

// Checks the text only, before any resolution; "a..b" is a part of its own and passes.
bool QZPfad_HatElternVerweis(const QString& pfad) {
  const QStringList teile = pfad.split(u'/');
  return teile.contains(QStringLiteral(".."));
}

void QZPfad_Pruefen(const QString& pfad, QZPfadZugriff zugriff, const QString& home) {
  // Embedded NUL characters are refused too, as the C calls would cut the path there.
  if (!pfad.startsWith(u'/') || pfad.contains(QChar(0)))
    Verweigern(QStringLiteral("angabe_ungueltig"), QStringLiteral("pfad_nicht_absolut"), pfad);
  // Frei skips every later check, including the ".." test.
  if (zugriff == QZPfadZugriff::Frei) return;
  if (QZPfad_HatElternVerweis(pfad))
    Verweigern(QStringLiteral("angabe_ungueltig"), QStringLiteral("pfad"), pfad);
  const QString kanonisch = QZPfad_Kanonisch(pfad);
  // Both sides are canonical, so a link inside home that leads out of it is judged by where it
  // leads.
  if (!home.isEmpty() && QZPfad_Innerhalb(kanonisch, QZPfad_Kanonisch(home))) return;
  // Reading also allows save targets, via QZPfad_IstGewaehlteDatei. Writing allows targets and
  // their folders, but not files that were only picked.
  if (zugriff == QZPfadZugriff::Lesen && !kanonisch.isEmpty() && QZPfad_IstGewaehlteDatei(kanonisch))
    return;
  if (zugriff == QZPfadZugriff::Schreiben && !kanonisch.isEmpty() && IstZiel(kanonisch)) return;
  Verweigern(QStringLiteral("no_permission"), QStringLiteral("pfad"), pfad);
}

void QZPfad_ErlaubeGewaehlteDatei(const QString& pfad) {
  const QString kanonisch = QZPfad_Kanonisch(pfad);
  if (kanonisch.isEmpty() || kanonisch.contains(QChar(0))) return;
  std::lock_guard g(g_gewaehlt_lock);
  Gewaehlt().insert(kanonisch);
}

bool QZPfad_IstGewaehlteDatei(const QString& pfad) {
  const QString kanonisch = QZPfad_Kanonisch(pfad);
  std::lock_guard g(g_gewaehlt_lock);
  return !kanonisch.isEmpty() && (Gewaehlt().contains(kanonisch) || Ziele().contains(kanonisch));
}

void QZPfad_ErlaubeZielDatei(const QString& pfad) {
  const QString kanonisch = QZPfad_Kanonisch(pfad);
  // A target directly under the root, such as /x, records "/" as its folder.
  if (kanonisch.isEmpty() || kanonisch.contains(QChar(0)) || kanonisch == u"/") return;
  std::lock_guard g(g_gewaehlt_lock);
  Ziele().insert(kanonisch);
  const qsizetype i = kanonisch.lastIndexOf(u'/');
  ZielOrdner().insert(i <= 0 ? QStringLiteral("/") : kanonisch.left(i));
}

// Withdraws every grant at once.
void QZPfad_GewaehlteDateienLeeren() {
  std::lock_guard g(g_gewaehlt_lock);
  Gewaehlt().clear();
  Ziele().clear();
  ZielOrdner().clear();
}
