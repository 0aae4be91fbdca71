// Outside input reaching the device services: environment entries and
// program arguments collected into the device information, and the items of
// LOCATION and FINGERAUTH calls through the dispatcher. Nothing may crash; the
// list never carries a separator byte inside an entry, never the value of a
// secret-looking variable, and has one 0x04 after each entry.
#include "commands/befehl_fingerauth.h"
#include "commands/befehl_location.h"

#include "comm/dispatcher.h"
#include "comm/tcp_nachricht.h"
#include "services/device_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

struct Umgebung {
  Umgebung() {
    static int argc = 1;
    static char name[] = "fuzz_geraet";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
    Pruefe(tmp.isValid());
    QFile prog(tmp.filePath("vindra"));
    Pruefe(prog.open(QIODevice::WriteOnly));
    prog.write("program");
    prog.close();
    q.programm = prog.fileName();
    q.home = tmp.path();
    q.argumente_gesetzt = true;
    q.umgebung_gesetzt = true;
    q.machine_id = {tmp.filePath("keine")};
    q.id_datei = tmp.filePath("device.id");
    q.volumes = {tmp.filePath("x"), tmp.filePath("x"), tmp.filePath("x")};
    Befehl_Location_Registrieren(&dispatcher);
    Befehl_FingerAuth_Registrieren(&dispatcher);
  }
  std::unique_ptr<QCoreApplication> app;
  QTemporaryDir tmp;
  RQZDeviceQuellen q;
  CQZDispatcher dispatcher;
};

Umgebung& U() {
  static Umgebung* u = new Umgebung;
  return *u;
}

void ListePruefen(const CDeviceInfo& info) {
  const QStringList liste = info.Liste();
  const QString text = info.ListeText();
  Pruefe(text.count(QChar(4)) == liste.size());
  for (QChar c : text) Pruefe(c.unicode() > 0x05 || c.unicode() == 0x04);
  for (const QString& zeile : liste) {
    if (!zeile.startsWith(QLatin1String("ENV_"))) continue;
    const QString name = zeile.mid(4).section(u'=', 0, 0);
    if (CDeviceInfo::IstGeheimerName(name)) Pruefe(zeile == QStringLiteral("ENV_") + name + QStringLiteral("=***"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Umgebung& u = U();
  if (size < 1) return 0;
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  switch (data[0] % 3) {
    case 0: {
      // Environment entries and arguments, one per line.
      RQZDeviceQuellen q = u.q;
      const QStringList zeilen = text.split(u'\n');
      q.umgebung = zeilen;
      q.argumente = zeilen.mid(0, 4);
      CDeviceInfo info;
      info.Erfassen(q);
      ListePruefen(info);
      break;
    }
    case 1: {
      // Entries set by others: name and value split at the first "=".
      CDeviceInfo info;
      for (const QString& zeile : text.split(u'\n')) {
        info.Setze(zeile.section(u'=', 0, 0), zeile.section(u'=', 1));
        info.Anhaengen(QStringLiteral("M"), zeile);
      }
      ListePruefen(info);
      break;
    }
    default: {
      // A call as the server sends it; the handlers run on this (the main)
      // thread, where a position request and an authentication refuse to wait.
      const QString name = (data[0] & 0x80) ? QStringLiteral("FINGERAUTH") : QStringLiteral("LOCATION");
      const QChar f(kTcpFeld);
      const RQZTcpProzess r = u.dispatcher.tcp_process(QStringLiteral("FUNK") + f + name + f + text + f);
      if (r.art == RQZTcpProzess::Art::Funktion && name == QLatin1String("LOCATION"))
        Pruefe(!r.Funktion_Antwort.isEmpty());
      break;
    }
  }
  return 0;
}
