/*
 * Runs the debug log. CQZDebug keeps a fixed table of on/off categories and, while started, writes
 * lines as UTF-16LE to a file in the Debug folder and optionally to a screen writer. The most
 * recently constructed controller is the process-wide instance that the free QZDebug_ functions
 * reach. g_log_an mirrors whether that instance exists with its file open, so those functions
 * return after one atomic load when logging is off. Debug_Start opens the file, and Debug_Ende or
 * the destructor closes it. QZDebug_Immer also writes to stderr and to a rotating error file.
 */
#include "diag/debug.h"

#include "base/date_time.h"
#include "base/error.h"
#include "base/texts.h"
#include "diag/debug_ctrl.h"
#include "diag/hooks_intern.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QtEndian>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

namespace {

constexpr int kKopfBreite = 40;
// This is the longest line kept in the file; longer lines are cut and end with their full length
// in brackets.
constexpr qsizetype kMaxDateiZeile = 102400;
// The screen copy gets a break every 250 characters, at most four of them, and is cut after 1250.
constexpr qsizetype kBildschirmStueck = 250;
constexpr qsizetype kMaxBildschirm = 1250;
// This is how long a line waits for another writer before it is dropped.
constexpr auto kSchreibWarten = std::chrono::milliseconds(500);

// The controller that QZDebug_Log reaches, and a mirror of "it exists and
// logging is on" so that a switched-off log costs one load.
std::shared_mutex g_instanz_lock;
CQZDebug* g_instanz = nullptr;
std::atomic<bool> g_log_an{false};
// A line written from inside the writing of another (the screen writer
// logging) is dropped instead of waiting for itself.
thread_local bool t_schreibt = false;

struct Kategorie {
  const char* kennung;
  const char* beschreibung;
};
// These are the categories registered at construction, in this order. Option_Index searches from
// the end, so a later entry with the same id would be the one found.
constexpr Kategorie kKategorien[] = {
    {"EXCEPTION", "Ausnahmefehler/Abstürze"},
    {"JUMPH", "Jump-Historie"},
    {"STOPUHR", "Stopuhr (TimeProfiling)"},
    {"DEVINFO", "Geräteinformation"},
    {"TIME", "Geschwindigkeit"},
    {"TCP", "Kommunikationsprotokoll"},
    {"TCPLOCK", "Kommunikation-SperrKontrolle"},
    {"TCPSTATUS", "Statusmeldungen während Kommunikation"},
    {"GETOBJ", "Objektermittlung (GetObjektByName)"},
    {"OC", "Objektaktionen (OnChange)"},
    {"DB", "Datenbanksteuerung"},
    {"RESIZE", "Größenberechnung/-anpassungen"},
    {"ZOOM", "Zoomfunktion"},
    {"TEXTCALC", "Textberechnungen (Höhe)"},
    {"VKB", "VirtualKeyboard"},
    {"FOC_CHANGE", "Fokus: Verlauf"},
    {"FOC_SET", "Fokus: manuelles Setzen"},
    {"FOC_VP", "Fokus: Scrollverhalten\\-manipulation"},
    {"MOUSE", "Mausverhalten (Bewegungen/Klicks)"},
    {"GESTURES", "Fingerbewegungen (Mobil)"},
    {"EI_NR", "EingabeObjekt(Nummer): Formatsprüfung"},
    {"EI_NR_CHECK", "EingabeObjekt(Nummer): Prüfung ChangeTracking"},
    {"STATUS", "Statusmeldungen"},
    {"TASK", "Tasks/Threadding"},
};

QByteArray utf16le(const QString& text) {
  // Two bytes go out per UTF-16 code unit, in little-endian order whatever the host order,
  // matching the byte-order mark that Debug_Start writes first.
  QByteArray out(text.size() * 2, Qt::Uninitialized);
  qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data());
  return out;
}

// A debug file name must stay inside the Debug folder.
bool dateinameErlaubt(const QString& name) {
  // "a.qzlog" passes, while "../x", "sub/x" and an empty name fail. ".." is refused anywhere in
  // the name, so "a..b" fails too.
  return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
         !name.contains(QLatin1String("..")) && !name.contains(QChar(0)) && !QDir::isAbsolutePath(name);
}

void instanzLogAn(const CQZDebug* ctrl, bool an) {
  std::shared_lock g(g_instanz_lock);
  // The mirror changes only while ctrl is still the registered instance, so a controller that has
  // been replaced cannot switch logging on or off for the new one.
  if (g_instanz == ctrl) g_log_an.store(an, std::memory_order_release);
}

}  // namespace

// ------------------------------------------------------------------ controller

CQZDebug::CQZDebug() {
  // The new controller replaces any earlier instance. Logging stays off until Debug_Start opens a
  // file, and only EXCEPTION starts switched on.
  QZJumpMark mark(QStringLiteral("CQZDebug.Create"));
  push_service_ = QZDiagIntern::PushService();
  Options_Init();
  Option_Set(QStringLiteral("EXCEPTION"), true);
  std::unique_lock g(g_instanz_lock);
  g_instanz = this;
  g_log_an.store(false);
}

CQZDebug::~CQZDebug() {
  QZJumpMark mark(QStringLiteral("CQZDebug.Destroy"));
  {
    std::unique_lock g(g_instanz_lock);  // waits for lines being written through QZDebug_Log
    if (g_instanz == this) {
      g_instanz = nullptr;
      g_log_an.store(false);
    }
  }
  // This runs after the instance is cleared, so its end line is written through this object
  // directly and QZDebug_Log no longer reaches it.
  Debug_Ende();
}

void CQZDebug::Options_Init() {
  for (const Kategorie& k : kKategorien)
    Option_Add(QString::fromUtf8(k.kennung), QString::fromUtf8(k.beschreibung));
  if (push_service_) Option_Add(QStringLiteral("SVCTASK"), QStringLiteral("Service-Task"));
}

void CQZDebug::Option_Add(const QString& kenn, const QString& beschr) {
  // The next free slot is filled under options_lock_ and published by storing the new count with
  // release. Readers that load anzahl_ with acquire then see the complete entry without the lock.
  // Beyond kMaxOptionen the option is not added and nothing is reported. The change callback runs
  // outside the lock.
  int index;
  {
    std::lock_guard g(options_lock_);
    index = anzahl_.load(std::memory_order_relaxed);
    if (index >= kMaxOptionen) return;
    options_[size_t(index)].kennung = kenn;
    options_[size_t(index)].beschreibung = beschr;
    options_[size_t(index)].aktiv.store(false);
    anzahl_.store(index + 1, std::memory_order_release);
  }
  OptionMelden(index);
}

int CQZDebug::Option_Index(const QString& opt) const {
  // The search runs backwards over the published count and returns -1 for an unknown id, which
  // Option_Set ignores and Option_Get treats as off.
  for (int i = anzahl_.load(std::memory_order_acquire) - 1; i >= 0; --i)
    if (options_[size_t(i)].kennung == opt) return i;
  return -1;
}

void CQZDebug::OptionMelden(int index) const {
  const auto cb = QZDiagIntern::OptionChanged();
  if (!cb) return;
  const Option& o = options_[size_t(index)];
  cb(CQZDebug_Option{o.kennung, o.beschreibung, o.aktiv.load()});
}

void CQZDebug::Option_Set(const QString& opt, bool val) {
  const int index = Option_Index(opt);
  if (index < 0) return;
  options_[size_t(index)].aktiv.store(val);
  OptionMelden(index);
}

bool CQZDebug::Option_Get(const QString& opt) const {
  // Under the push service the table is bypassed. Only the empty id, EXCEPTION, SVCTASK, TCP and
  // names starting with Service count as on.
  if (push_service_)
    return opt.isEmpty() || opt == QLatin1String("EXCEPTION") || opt == QLatin1String("SVCTASK") ||
           opt == QLatin1String("TCP") || opt.startsWith(QLatin1String("Service"));
  // The empty category is always on; QZDebug_Immer and the start and end lines use it.
  if (opt.isEmpty()) return true;
  const int index = Option_Index(opt);
  return index >= 0 && options_[size_t(index)].aktiv.load(std::memory_order_relaxed);
}

void CQZDebug::OptionsReset() {
  const int n = anzahl_.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i) {
    // This restores the start state: every option off except EXCEPTION, with each change reported.
    options_[size_t(i)].aktiv.store(options_[size_t(i)].kennung == QLatin1String("EXCEPTION"));
    OptionMelden(i);
  }
}

QList<CQZDebug_Option> CQZDebug::Options() const {
  QList<CQZDebug_Option> aus;
  const int n = anzahl_.load(std::memory_order_acquire);
  for (int i = 0; i < n; ++i)
    aus.append({options_[size_t(i)].kennung, options_[size_t(i)].beschreibung, options_[size_t(i)].aktiv.load()});
  return aus;
}

QString CQZDebug::AktuelleDebugDatei() const {
  std::lock_guard g(datei_lock_);
  return Aktiv() ? Dbg_File : QString();
}

void CQZDebug::WriteToConsole(const QString& opt, const QString& aufruf, const QString& txt,
                              bool SendToMain) {
  // State and category are checked before any formatting, so a line in a switched-off category
  // costs no string work.
  if (!Aktiv() || !Option_Get(opt)) return;
  if (t_schreibt) return;
  t_schreibt = true;
  Schreiben(opt, aufruf, txt, SendToMain);
  t_schreibt = false;
}

void CQZDebug::Schreiben(const QString& opt, const QString& aufruf, const QString& txt, bool SendToMain) {
  const QDateTime jetzt = QDateTime::currentDateTime();
  // A line may quote outside data of any size: only its head is worked on
  // (the file line is cut below anyway); `weggelassen` keeps its length right.
  const qsizetype weggelassen = qMax<qsizetype>(0, txt.size() - (kMaxDateiZeile + 1));
  QString nachricht = weggelassen > 0 ? txt.left(kMaxDateiZeile + 1) : txt;
  nachricht.replace(QChar(kZeilenMarke), QStringLiteral("\r\n"));
  // The head is padded with '*' to 40 characters: "*TCP(x)" gets 33 stars. A longer head stays
  // whole, because leftJustified only cuts when asked to truncate.
  const QString kopf = ("*" + opt + "(" + aufruf + ")").leftJustified(kKopfBreite, u'*');
  const QString zeile =
      QZDebug_Schwaerzen(Zeitstempel(jetzt, false, true, true) + ">" + kopf + nachricht);

  if (!Dbg_Writing.try_lock_for(kSchreibWarten)) return;  // dropped without trace
  // adopt_lock hands the already-taken timed lock to the guard, so every return below unlocks it.
  std::lock_guard schreib(Dbg_Writing, std::adopt_lock);
  if (!Aktiv()) return;  // the log ended while this line waited
  try {
    if (SendToMain) {
      if (const auto writer = QZDiagIntern::ScreenWriter()) {
        QString kopie = zeile;
        // Each break is inserted into the growing copy, so a 600-character line gets breaks at 250
        // and 500. Anything over 1250 is then cut and marked.
        for (qsizetype i = 1; i <= 4; ++i)
          if (kopie.size() > i * kBildschirmStueck) kopie.insert(i * kBildschirmStueck, QStringLiteral("\r\n> "));
        if (kopie.size() > kMaxBildschirm) kopie = kopie.left(kMaxBildschirm) + "\r\n... -> More Data";
        // The control character 0x02 is shown as '|' on screen only; the file line keeps it.
        kopie.replace(QChar(0x02), u'|');
        writer(opt, kopie);
      }
    }
    if (Dbg_Stream) {
      QString eintrag = Zeitstempel(jetzt) + " - ";
      // For a 300000-character text, weggelassen is 300000 - 102401 = 197599. The file line shows
      // the first 102400 characters, and the bracketed count adds 197599 back, giving the length
      // the uncut line would have had.
      if (zeile.size() > kMaxDateiZeile)
        eintrag += zeile.left(kMaxDateiZeile) + " ...(" + QString::number(zeile.size() + weggelassen) + ")";
      else
        eintrag += zeile;
      eintrag += QStringLiteral("\r\n");
      Dbg_Stream->write(utf16le(eintrag));
      // Each line is flushed at once, so the file already holds it if the process ends right
      // after.
      Dbg_Stream->flush();
    }
  } catch (...) {
    // A line that cannot be shown or written is lost; logging goes on.
  }
}

void CQZDebug::DateiSchliessen() {
  {
    std::lock_guard schreib(Dbg_Writing);  // waits for a line being written, without limit
    if (Dbg_Stream) {
      Dbg_Stream->close();
      Dbg_Stream.reset();
    }
    // aktiv_ turns false under the write lock, so a writer that gets the lock afterwards sees it
    // and drops its line.
    aktiv_.store(false, std::memory_order_release);
  }
  instanzLogAn(this, false);
}

void CQZDebug::Debug_Start(const QString& datei_name_in) {
  QZJumpMark mark(QStringLiteral("CQZDebug.Debug_Start"));
  std::lock_guard g(datei_lock_);
  // Starting again with no name or the same name keeps the open file. A different name writes the
  // end line, closes the old file and opens the new one.
  if (Aktiv()) {
    if (datei_name_in.isEmpty() || datei_name_in == Dbg_File_Name) return;
    WriteToConsole(QString(), QString(), QStringLiteral("Debug-Modus wird beendet"), true);
    DateiSchliessen();
    Dbg_File.clear();
    Dbg_File_Name.clear();
  }
  const QString datei_name =
      datei_name_in.isEmpty() ? "DEBUG_Client_" + Zeitstempel() + ".qzlog" : datei_name_in;
  if (!dateinameErlaubt(datei_name))
    throw EQZFehler("Ungültiger Name für die Debug-Datei: '" + datei_name +
                    "' (nur ein Dateiname im Debug-Ordner ist erlaubt)");
  const QString ordner = QZDiag_DebugDir();
  if (ordner.isEmpty()) throw EQZFehler(QStringLiteral("Debug-Ordner ist nicht bekannt."));
  const QString pfad = QDir(ordner).filePath(datei_name);

  auto datei = std::make_unique<QFile>(pfad);
  if (!datei->open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EQZFehler("Debug-Datei '" + pfad + "' kann nicht angelegt werden: " + datei->errorString());
  // A file that cannot take the byte-order mark is removed again, so no empty debug file stays
  // behind.
  if (datei->write("\xFF\xFE", 2) != 2 || !datei->flush()) {
    const QString fehler = datei->errorString();
    datei->close();
    datei->remove();
    throw EQZFehler("Debug-Datei '" + pfad + "' kann nicht geschrieben werden: " + fehler);
  }
  {
    // The stream and aktiv_ change together under Dbg_Writing, so a writer holding that lock sees
    // either the old state or the new stream and flag.
    std::lock_guard schreib(Dbg_Writing);
    Dbg_Stream = std::move(datei);
    aktiv_.store(true, std::memory_order_release);
  }
  Dbg_File = pfad;
  Dbg_File_Name = datei_name;
  // The mirror is switched on only after the file is open. If this controller is not the instance,
  // QZDebug_Log stays off, though WriteToConsole on this object still writes.
  instanzLogAn(this, true);
  WriteToConsole(QString(), QString(), "Debug wurde gestartet - Ablage = '" + Dbg_File + "'", true);
}

void CQZDebug::Debug_Ende() {
  QZJumpMark mark(QStringLiteral("CQZDebug.Debug_Ende"));
  std::lock_guard g(datei_lock_);
  // The end line is written before closing, and only while the log is active, because
  // WriteToConsole checks that first.
  WriteToConsole(QString(), QString(), QStringLiteral("Debug-Modus wird beendet"), true);
  DateiSchliessen();
  Dbg_File.clear();
  Dbg_File_Name.clear();
}

// ------------------------------------------------------------------ module operations

namespace QZDiagIntern {
void LogGeprueft(const QString& pruef_kategorie, const QString& kategorie, const QString& aufruf,
                 const QString& text, bool to_screen) {
  // The category tested and the one written may differ; QZDebug_Immer tests the always-on empty
  // one. The shared lock is held across the write, so the destructor, which takes the lock
  // exclusively, cannot clear the instance in the middle of a line.
  if (!g_log_an.load(std::memory_order_acquire) || t_schreibt) return;
  std::shared_lock g(g_instanz_lock);
  if (g_instanz && g_instanz->Aktiv() && g_instanz->Option_Get(pruef_kategorie))
    g_instanz->WriteToConsole(kategorie, aufruf, text, to_screen);
}
}  // namespace QZDiagIntern

void QZDebug_Log(const QString& kategorie, const QString& aufruf, const QString& text, bool to_screen) {
  if (!g_log_an.load(std::memory_order_relaxed)) return;
  QZDiagIntern::LogGeprueft(kategorie, kategorie, aufruf, text, to_screen);
}

void QZDebug_LogListe(const QString& kategorie, const QString& aufruf, const QStringList& texte,
                      bool to_screen) {
  // The checks run once for the whole list, and then each item becomes its own line. If the log
  // ends part way, the remaining items are dropped, because WriteToConsole checks Aktiv again.
  if (!g_log_an.load(std::memory_order_relaxed) || t_schreibt) return;
  std::shared_lock g(g_instanz_lock);
  if (!g_instanz || !g_instanz->Aktiv() || !g_instanz->Option_Get(kategorie)) return;
  for (const QString& text : texte) g_instanz->WriteToConsole(kategorie, aufruf, text, to_screen);
}

void QZDebug_Immer(const QString& kategorie, const QString& aufruf, const QString& text_in) {
  constexpr qsizetype kMax = 4096;
  constexpr qint64 kDateiMax = 1024 * 1024;
  // Texts over 4096 characters are cut and end with their full length: a 5000-character text keeps
  // 4096 characters plus " ...(5000)". The result goes through QZDebug_Schwaerzen before any of
  // the three outputs.
  const QString text = QZDebug_Schwaerzen(
      text_in.size() > kMax ? text_in.left(kMax) + " ...(" + QString::number(text_in.size()) + ")" : text_in);
  QString einzeilig = text;
  // stderr and the error file get one line per call, so line marks and newlines become " | ". The
  // debug log gets the text with its line marks, which Schreiben turns into line breaks.
  einzeilig.replace(QChar(kZeilenMarke), QStringLiteral(" | "));
  einzeilig.replace(u'\n', QStringLiteral(" | "));
  const QString zeile = Zeitstempel() + " *" + kategorie + "(" +
                        aufruf + ") " + einzeilig;
  const QByteArray utf8 = zeile.toUtf8() + '\n';
  std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
  std::fflush(stderr);
  // Under the empty category, which is always on.
  QZDiagIntern::LogGeprueft(QString(), QString(), kategorie + "|" + aufruf, text, false);
  const QString ordner = QZDiagIntern::ErrorDir();
  // Without an error folder, only stderr and the debug log receive the line.
  if (ordner.isEmpty()) return;
  // The function-local mutex keeps threads in this process from interleaving rotation and
  // appending.
  static std::mutex datei_lock;
  std::lock_guard g(datei_lock);
  const QString pfad = QDir(ordner).filePath(QStringLiteral("client.log"));
  // Once client.log passes 1 MiB it becomes client.log.1, replacing the previous one, and a new
  // client.log starts. The size is checked before this line is added, so a file can end one line
  // past the limit.
  if (QFileInfo(pfad).size() > kDateiMax) {
    QFile::remove(pfad + ".1");
    QFile::rename(pfad, pfad + ".1");
  }
  QFile datei(pfad);
  if (datei.open(QIODevice::WriteOnly | QIODevice::Append)) datei.write(utf8);
}

bool QZDebug_Aktiv(const QString& kategorie) {
  if (!g_log_an.load(std::memory_order_relaxed)) return false;
  std::shared_lock g(g_instanz_lock);
  return g_instanz && g_instanz->Aktiv() && g_instanz->Option_Get(kategorie);
}

QString QZDebug_ObjInfo(const QString& label, const QObject* objekt) {
  // A QPushButton named ok at handle 1234 gives "'label' = Hnd:1234Class:QPushButton | Name:ok |
  // || ". A null object gives only Hnd:0 and the end mark.
  QString aus = "'" + label + "'" + " = Hnd:" + QString::number(quintptr(objekt));
  if (objekt) {
    aus += "Class:" + QString::fromLatin1(objekt->metaObject()->className()) + " | ";
    if (!objekt->objectName().isEmpty()) aus += "Name:" + objekt->objectName() + " | ";
  }
  return aus + " || ";
}

QString QZDebug_TaskInfo(const QString& label, const QString& task_bezeichnung) {
  // An empty label falls back to Task, giving "'Task'(name)".
  return "'" + (label.isEmpty() ? QStringLiteral("Task") : label) + "'" + "(" + task_bezeichnung + ")";
}
