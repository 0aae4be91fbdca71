// Both settings commands with arbitrary argument lists, on a real store, INI
// file and file controller in a temporary home directory. Nothing may crash;
// a command either fails with EQZFehler (missing items, a bad folder id) or
// answers in its documented form, and a stored record reads back trimmed.
#include "commands/settings_befehle.h"

#include "base/error.h"
#include "base/texts.h"
#include "comm/tcp_nachricht.h"
#include "runtime/main_callbacks.h"
#include "services/datenbank.h"
#include "services/device_info.h"
#include "services/file_ctrl.h"
#include "services/work_dirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// std::abort ends the process, so the fuzzing engine records the input as a crash. No catch block
// can swallow it, not even the EQZFehler handler in the entry point.
void Pruefe(bool bedingung) {
  if (!bedingung) std::abort();
}

// Built once per process. The program dir and file controller must exist, and the controller must
// report ready, before the database is placed in home/Daten. The command object is wired last,
// through lambdas that capture this, so the Umgebung must keep a fixed address.
struct Umgebung {
  Umgebung() {
    // QCoreApplication keeps referring to argc and argv for its whole lifetime, so they are static
    // rather than locals of the constructor.
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
    Pruefe(tmp.isValid());
    QZWorkDirs::SetProgramDir(tmp.filePath("prog"));
    QDir().mkpath(tmp.filePath("prog"));
    QZMain_Callbacks::SetBeenden([] { return false; });
    // The only home candidate lies inside the temporary directory, so every file the commands
    // touch stays in it.
    file_ctrl = std::make_unique<CFileCtrl>(CFileCtrl_Optionen{.home_kandidaten = {tmp.filePath("home")}});
    Pruefe(file_ctrl->Bereit());
    db = std::make_unique<CDatenbank>("system", "settings", tmp.filePath("home/Daten"),
                                      QStringLiteral("Fuzz-Schluessel-0123456789abcdefg"));
    Pruefe(db->Connect());
    device_info = std::make_unique<CDeviceInfo>();
    device_info->Setze("OS", "Linux");
    device_info->SetBildschirm(QSizeF(800, 600), QSizeF(1920, 1080));
    // Each hook the commands call gets a stub with a fixed answer. ClientSize gives 800x600 here,
    // which is why PruefeGet expects RESIZE_INFOS to begin with ClientSize=800x600.
    RQZSettingsZiele z;
    z.Datenbank = [this] { return db.get(); };
    z.FileCtrl = [this] { return file_ctrl.get(); };
    z.SetReconnect = [](const QString&) {};
    z.PingSetTimeout = [](int) {};
    z.PingSetServerTimeout = [](int) {};
    z.PingSendResize = [](bool) {};
    z.ClientSize = [] { return QSize(800, 600); };
    z.ObjProZeile = [] { return 2; };
    // Only the argument UPDATE answers OK and every other argument gets an error text, so both
    // outcomes of the cleanup path are reachable.
    z.DeinstallBereinigen = [](const QString& a) { return a == QLatin1String("UPDATE") ? "OK" : "<Error:x>"; };
    befehle = std::make_unique<CQZSettingsBefehle>(std::move(z));
  }
  std::unique_ptr<QCoreApplication> app;
  QTemporaryDir tmp;
  std::unique_ptr<CFileCtrl> file_ctrl;
  std::unique_ptr<CDatenbank> db;
  std::unique_ptr<CDeviceInfo> device_info;
  std::unique_ptr<CQZSettingsBefehle> befehle;
};

// Created on the first call and never deleted. Its address therefore never changes for the lambdas
// that capture it, and no teardown runs at process exit.
Umgebung& U() {
  static Umgebung* u = new Umgebung;
  return *u;
}

// Drops every leading and trailing character with code 0x20 or below, spaces and control
// characters alike. For example " \tab c\n" becomes "ab c", and a text made only of such
// characters becomes empty.
QString Beschnitten(const QString& text) {
  qsizetype a = 0, e = text.size();
  while (a < e && text[a].unicode() <= 0x20) ++a;
  while (e > a && text[e - 1].unicode() <= 0x20) --e;
  return text.mid(a, e - a);
}

// Every error answer starts with this marker followed by the item separator. Both checks compare
// against it as a prefix or as part of a full text.
const QString kFehler = QStringLiteral("!FEHLER!") + QChar(kTcpItem);

// The names the set command knows. For any other first item, PruefeSet demands the exact "unknown
// setting" answer.
bool IstSetName(const QString& n) {
  static const QStringList namen = {
      "BEREINIGEN",       "DEINSTALL",      "UPDATE",         "AUTOUPDATE",
      "QZ_SESSION_TIMEOUT", "SERVER_WAIT_TIMEOUT", "QZ_SESSION_ID", "QZCTRL_TextRKAutoExport",
      "QZ_SPRACHE",       "QZ_TESTUMGEBUNG", "QZ_TESTMANDANT", "QZ_UMGEBUNGSINFO",
      "SERVER_VERTPRG",   "FID",            "LOGIN",          "TCP_RECONNECT",
      "DB_SYSTEM"};
  return namen.contains(n);
}

// Expects at least one argument, which the caller checks first. A known name may fail with an
// error answer but must never return any text other than OK.
void PruefeSet(const QStringList& args, const QString& antwort) {
  if (!IstSetName(args[0])) {
    Pruefe(antwort == kFehler + "Einstellung '" + args[0] + "' unbekannt.");
    return;
  }
  Pruefe(antwort == QLatin1String("OK") || antwort.startsWith(kFehler));
  // A DB_SYSTEM write that succeeded is read back with the same key. Keys starting with DEVICE_ID
  // are left out of this round trip.
  if (args[0] == QLatin1String("DB_SYSTEM") && antwort == QLatin1String("OK") &&
      !args[1].startsWith(QLatin1String("DEVICE_ID"))) {
    // What was stored reads back trimmed.
    const QString gelesen = U().befehle->Befehl_Get_Settings(nullptr, {"DB_SYSTEM", args[1]});
    const QString erwartet = Beschnitten(args[2]);
    // If the value is empty after trimming, the read must report missing data. Otherwise it
    // returns exactly the trimmed value, so a stored "  x \n" reads back as "x".
    Pruefe(erwartet.isEmpty() ? gelesen.startsWith(kFehler + "Keine Daten") : gelesen == erwartet);
  }
}

// Each get name that is checked has its own shape of answer. Any name not listed here must get the
// unknown answer.
void PruefeGet(const QStringList& args, const QString& antwort) {
  const QString& n = args[0];
  const QChar zm(kZeilenMarke);
  if (n == QLatin1String("AutoLogin")) {
    Pruefe(antwort.contains(zm));
  } else if (n == QLatin1String("FirebaseToken")) {
    Pruefe(antwort == QLatin1String("<NO_TOKEN>"));
  } else if (n == QLatin1String("LOCAL_TIME")) {
    // Eight digits, four digits and five digits, then a one- or two-digit number that may be
    // negative, joined by underscores, e.g. 12345678_1234_12345_-5.
    static const QRegularExpression muster("^\\d{8}_\\d{4}_\\d{5}_-?\\d{1,2}$");
    Pruefe(muster.match(antwort).hasMatch());
  } else if (n == QLatin1String("DEVICE_INFOS")) {
    Pruefe(antwort == U().device_info->ListeText());
  } else if (n == QLatin1String("DB_SYSTEM")) {
    // A DB_SYSTEM read must never come back empty or with surrounding whitespace, matching the
    // trimming on the set side.
    Pruefe(!antwort.isEmpty() && antwort == Beschnitten(antwort));
  } else if (n == QLatin1String("RESIZE_INFOS")) {
    Pruefe(antwort.startsWith(QLatin1String("ClientSize=800x600")) && antwort.endsWith(zm));
  } else {
    Pruefe(antwort == kFehler + "Einstellung '" + n + "' unbekannt.");
  }
}

}  // namespace

// Byte 0 chooses the command and whether a known name is put first; the rest
// is the argument list, items ended by 0x03 (one character per byte).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Byte 0 is needed as the selector, so an empty input is skipped.
  if (size < 1) return 0;
  Umgebung& u = U();
  const bool get = data[0] & 1;
  // Latin-1 maps each byte to exactly one character, so every byte sequence forms a valid argument
  // list.
  QString liste = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  QStringList args = liste.split(QChar(kTcpItem));
  // A final separator ends the last item instead of opening an empty one, so "A<sep>B<sep>" and
  // "A<sep>B" both give [A, B]. An empty rest still gives one empty item.
  if (liste.endsWith(QChar(kTcpItem))) args.removeLast();
  // Bit 1 puts a known name first, chosen by the bits above it modulo the 12 entries. For example
  // 0x16 has bit 0 clear (set), bit 1 set, and 0x16>>2 = 5, so it selects AutoLogin.
  if ((data[0] >> 1) & 1) {
    static const char* const bekannt[] = {
        "DB_SYSTEM", "FID",   "TCP_RECONNECT", "QZ_SPRACHE", "QZ_SESSION_TIMEOUT", "AutoLogin",
        "LOCAL_TIME", "RESIZE_INFOS", "DEVICE_INFOS", "UPDATE", "LOGIN", "QZCTRL_TextRKAutoExport"};
    args.prepend(QString::fromLatin1(bekannt[(data[0] >> 2) % (sizeof(bekannt) / sizeof(bekannt[0]))]));
  }
  try {
    const QString antwort =
        get ? u.befehle->Befehl_Get_Settings(nullptr, args) : u.befehle->Befehl_Set_Settings(nullptr, args);
    // The split always leaves at least one item, so this check only fails if a command empties the
    // list it was given.
    Pruefe(!args.isEmpty());
    if (get)
      PruefeGet(args, antwort);
    else
      PruefeSet(args, antwort);
  } catch (const EQZFehler&) {
    // Missing items or a folder id that is no plain name.
  }
  return 0;
}
