// Random paths for the path-id resolution and the path guard. Nothing may
// crash, and no accepted path may lead out of the home directory: each
// accepted path is checked against the system's own realpath().
//
// The home directory and a sentinel folder outside it live in a fresh
// temporary folder; only reading operations are fed, so that even a broken
// guard cannot change anything.
#include "base/error.h"
#include "services/file_ctrl.h"
#include "services/file_paths.h"
#include "services/file_system.h"
#include "services/path_guard.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <climits>
#include <ftw.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

struct Umgebung {
  QString root, home, home_real;
  std::unique_ptr<CFileCtrl> ctrl;
};

void Link(const QString& ziel, const QString& name) {
  Pruefe(::symlink(QFile::encodeName(ziel).constData(), QFile::encodeName(name).constData()) == 0);
}

QString RealPath(const QString& pfad) {
  char puffer[PATH_MAX];
  if (!::realpath(QFile::encodeName(pfad).constData(), puffer)) return QString();
  return QFile::decodeName(puffer);
}

QByteArray g_aufraeumen;

int Entfernen(const char* pfad, const struct stat*, int typ, struct FTW*) {
  return typ == FTW_DP ? ::rmdir(pfad) : ::unlink(pfad);
}

// Removes the temporary folder at exit; links are removed, never followed.
void Aufraeumen() {
  if (!g_aufraeumen.isEmpty()) ::nftw(g_aufraeumen.constData(), Entfernen, 16, FTW_DEPTH | FTW_PHYS);
}

Umgebung& Env() {
  static Umgebung* u = [] {
    auto* e = new Umgebung;
    char vorlage[] = "/tmp/fuzz_paths_XXXXXX";
    Pruefe(::mkdtemp(vorlage) != nullptr);
    e->root = QFile::decodeName(vorlage) + u'/';
    g_aufraeumen = vorlage;
    std::atexit(Aufraeumen);
    e->home = e->root + "home/";
    Pruefe(::mkdir(QFile::encodeName(e->root + "outside").constData(), 0700) == 0);
    e->ctrl = std::make_unique<CFileCtrl>(CFileCtrl_Optionen{.home_kandidaten = {e->home}});
    Pruefe(e->ctrl->Bereit());
    e->home_real = RealPath(e->home);
    Link(e->root + "outside", e->home + "Daten/out");
    Link("../../outside", e->home + "Daten/rel_out");
    Link(e->root + "outside/none", e->home + "Daten/dangling");
    Link(e->home + "Daten/loop2", e->home + "Daten/loop1");
    Link(e->home + "Daten/loop1", e->home + "Daten/loop2");
    Link(e->home + "BIN", e->home + "Daten/in");
    return e;
  }();
  return *u;
}

// Where an accepted path really leads: the system's realpath of its longest
// existing prefix, followed by the rest as written.
bool InnerhalbHome(const QString& pfad) {
  const Umgebung& e = Env();
  QStringList teile = pfad.split(u'/', Qt::SkipEmptyParts);
  QStringList rest;
  for (;;) {
    const QString prefix = u'/' + teile.join(u'/');
    const QString real = RealPath(prefix);
    if (!real.isEmpty()) {
      if (rest.contains(QStringLiteral(".."))) return false;
      const QString ziel = rest.isEmpty() ? real : real + u'/' + rest.join(u'/');
      return ziel == e.home_real || ziel.startsWith(e.home_real + u'/');
    }
    if (teile.isEmpty()) return false;
    rest.prepend(teile.takeLast());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Umgebung& e = Env();
  static const QString anfaenge[] = {
      QString(),         QStringLiteral("*Daten*"), QStringLiteral("*Home*"),  QStringLiteral("*Temp*"),
      QStringLiteral("[APP]*Download*"),   QStringLiteral("*Daten*out/"),  QStringLiteral("*Daten*rel_out/"),
      QStringLiteral("*Daten*dangling"),   QStringLiteral("*Daten*loop1/"), QStringLiteral("*Daten*in/"),
      e.home,            e.root + "outside/", QStringLiteral("*Daten*..\\"), QStringLiteral("http://"),
  };
  const uint8_t steuer = data[0];
  const QByteArray roh(reinterpret_cast<const char*>(data + 1), int(size - 1));
  const QString rest = (steuer & 0x80) ? QString::fromUtf8(roh) : QString::fromLatin1(roh);
  const QString eingabe = anfaenge[(steuer & 0x7F) % (sizeof anfaenge / sizeof anfaenge[0])] + rest;

  for (const QZPfadZugriff zugriff : {QZPfadZugriff::Home, QZPfadZugriff::Lesen}) {
    try {
      const QString pfad = HoleUndBereinigePfad(eingabe, zugriff);
      if (IstLink(pfad)) continue;
      Pruefe(pfad.startsWith(u'/'));
      Pruefe(InnerhalbHome(pfad));
    } catch (const EQZFehler& f) {
      Pruefe(f.Meldung().startsWith(QStringLiteral("<Error:")));
    }
  }
  try {
    QZPfad_Pruefen(rest, QZPfadZugriff::Home, e.home);
    Pruefe(InnerhalbHome(rest));
  } catch (const EQZFehler&) {
  }
  // Reading check only: answers "OK" or tags, never raises.
  QString datei = eingabe;
  const QString antwort = Datei_Pruefen(datei, false, false);
  Pruefe(antwort == QStringLiteral("OK") || antwort.startsWith(QStringLiteral("<Error:")));
  return 0;
}
