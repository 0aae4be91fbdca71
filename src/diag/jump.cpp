// Jump history: one stack of open routines per thread plus short step
// histories per thread and for the whole process. Always on, so everything
// here is bounded: 100 levels, 21 lines per thread, 41 global lines, and
// notes of at most kMaxNotiz characters.
#include "diag/debug.h"

#include <QObject>

#include <array>
#include <list>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

constexpr int kLevels = 100;        // levels 0..99 are stored
constexpr int kTiefsteEbene = 99;   // from here on only counted
constexpr int kGlobalLimit = 40;
constexpr int kThreadLimit = 20;
// A routine that notes in a loop must not grow its note without end.
constexpr qsizetype kMaxNotiz = 4000;

struct JumpStack {
  quint32 thread_id = 0;
  QString thread_id_txt;
  int cur_level = 0;
  std::array<QString, kLevels> proc_per_level;
  std::array<QString, kLevels> procinfo_per_level;
  QStringList JHistory;
};

QString idText(quint32 id) { return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper(); }

quint32 eigeneThreadId() { return quint32(::gettid()); }

struct JumpDaten {
  std::mutex lock;
  std::list<std::unique_ptr<JumpStack>> stacks;  // creation order
  QStringList global;
  int jump_nr = 0;
  const quint32 main_id = eigeneThreadId();  // created during static initialisation
};

// Created before main() and never freed, so that threads ending late (and
// their stack guards) still find it.
JumpDaten* g_jump = new JumpDaten;

// The calling thread's stack. Plain thread-locals (no destructor) so that
// routines running in static destructors at exit still find valid state.
thread_local JumpStack* t_stack = nullptr;
thread_local bool t_waechter_vorbei = false;

// Removes the thread's stack when the thread ends: the list holds only
// stacks of living threads, while the global history keeps their steps.
// A stack made after this ran (exit-time destructors) is simply kept.
struct StackWaechter {
  bool angemeldet = false;
  ~StackWaechter() {
    t_waechter_vorbei = true;
    JumpStack* stack = t_stack;
    t_stack = nullptr;
    if (!stack || !g_jump) return;
    std::lock_guard g(g_jump->lock);
    g_jump->stacks.remove_if([stack](const auto& s) { return s.get() == stack; });
  }
};
thread_local StackWaechter t_waechter;

// The calling thread's stack; call under the lock.
JumpStack& eigenerStack() {
  if (t_stack) return *t_stack;
  auto neu = std::make_unique<JumpStack>();
  neu->thread_id = eigeneThreadId();
  neu->thread_id_txt = idText(neu->thread_id);
  neu->proc_per_level[0] = QStringLiteral("**");
  t_stack = neu.get();
  g_jump->stacks.push_back(std::move(neu));
  if (!t_waechter_vorbei) t_waechter.angemeldet = true;
  return *t_stack;
}

bool istMain(const JumpStack& s) { return s.thread_id == g_jump->main_id; }

// Right-aligned in `breite` characters, as the history prints its numbers.
void zahlAnhaengen(QString& ziel, int zahl, int breite) {
  char puffer[16];
  int n = 0;
  unsigned rest = unsigned(zahl < 0 ? -zahl : zahl);
  do {
    puffer[n++] = char('0' + rest % 10);
    rest /= 10;
  } while (rest && n < 15);
  if (zahl < 0) puffer[n++] = '-';
  for (int i = n; i < breite; ++i) ziel += u' ';
  while (n) ziel += QLatin1Char(puffer[--n]);
}

// Built by hand: this runs on every routine entry and exit.
QString historienZeile(const JumpStack& s, int nr, const QString& schritt) {
  QString z;
  z.reserve(24 + schritt.size());
  z += u'J';
  zahlAnhaengen(z, nr, 3);
  z += QLatin1String("-L");
  zahlAnhaengen(z, s.cur_level, 2);
  z += QLatin1String(istMain(s) ? "-M*" : "-T*");
  z += s.thread_id_txt;
  z += QLatin1String(" : ");
  z += schritt;
  return z;
}

void schrittAufzeichnen(JumpStack& s, const QString& schritt) {
  g_jump->jump_nr = g_jump->jump_nr >= 999 ? 1 : g_jump->jump_nr + 1;
  const QString zeile = historienZeile(s, g_jump->jump_nr, schritt);
  if (g_jump->global.size() > kGlobalLimit) g_jump->global.removeFirst();
  g_jump->global.append(zeile);
  if (!istMain(s) && s.cur_level == 0) s.JHistory.clear();
  if (s.JHistory.size() > kThreadLimit) s.JHistory.removeFirst();
  s.JHistory.append(zeile);
}

void anhaengenBegrenzt(QString& ziel, const QString& teil) {
  if (ziel.size() >= kMaxNotiz) return;
  ziel += teil.left(kMaxNotiz - ziel.size());
}

const JumpStack* stackMitId(const QString& id_txt) {
  for (const auto& s : g_jump->stacks)
    if (s->thread_id_txt == id_txt) return s.get();
  return nullptr;
}

QString dumpUngesperrt(const QString& name_in, bool with_stack, bool with_history) {
  const QString name = name_in.isEmpty() ? QStringLiteral("GLOBAL") : name_in;
  const JumpStack* stack = nullptr;
  const QStringList* liste = nullptr;
  if (name == QLatin1String("GLOBAL")) {
    liste = &g_jump->global;
  } else {
    stack = stackMitId(name);
    if (stack) liste = &stack->JHistory;
  }
  QString aus;
  if (with_stack && stack) {
    aus += "*** Stack-Liste (" + name + ") ***\r\n";
    const int bis = std::min(stack->cur_level, kTiefsteEbene);
    for (int i = 0; i <= bis; ++i)
      aus += "Level " + QString::number(i).rightJustified(2, u' ') + ": " + stack->proc_per_level[i] +
             stack->procinfo_per_level[i] + "\r\n";
  }
  if (with_history && liste) {
    aus += "*** Jump-Historie (" + name + ") ***\r\n";
    for (const QString& zeile : *liste) aus += zeile + "\r\n";
  }
  return aus;
}

}  // namespace

void QZJump_Enter(const QString& name, bool ohne_historie) {
  if (!g_jump) return;
  std::lock_guard g(g_jump->lock);
  JumpStack& s = eigenerStack();
  ++s.cur_level;
  QString schritt;
  if (s.cur_level < kTiefsteEbene) {
    s.proc_per_level[s.cur_level] = name;
    s.procinfo_per_level[s.cur_level].clear();
    if (!ohne_historie) schritt = s.proc_per_level[s.cur_level - 1] + " >> " + name;
  }
  if (!ohne_historie) schrittAufzeichnen(s, schritt);
}

void QZJump_Leave(const QString& name, bool ohne_historie) {
  if (!g_jump) return;
  std::lock_guard g(g_jump->lock);
  JumpStack& s = eigenerStack();
  QString schritt;
  while (true) {
    if (s.cur_level == 0) {
      schritt = "!!! " + schritt;
      break;
    }
    const int k = --s.cur_level;
    if (!ohne_historie) {
      if (!schritt.isEmpty()) schritt = " !! " + schritt;
      if (k < kTiefsteEbene) schritt = s.proc_per_level[k] + " << " + s.proc_per_level[k + 1] + schritt;
    }
    const bool fertig = name.isEmpty() || (k < kTiefsteEbene && s.proc_per_level[k + 1].startsWith(name));
    if (k < kTiefsteEbene) {
      s.proc_per_level[k + 1].clear();
      s.procinfo_per_level[k + 1].clear();
    }
    if (fertig) break;
  }
  if (!ohne_historie) schrittAufzeichnen(s, schritt);
}

void QZJump_Info(const QString& text) {
  if (!g_jump) return;
  std::lock_guard g(g_jump->lock);
  JumpStack& s = eigenerStack();
  if (s.cur_level > kTiefsteEbene) return;
  anhaengenBegrenzt(s.procinfo_per_level[s.cur_level], " | " + text);
  if (s.JHistory.isEmpty())
    s.JHistory.append(historienZeile(s, g_jump->jump_nr, text.left(kMaxNotiz)));
  else
    anhaengenBegrenzt(s.JHistory.last(), "   ***   " + text);
}

void QZJump_InfoObjekt(const QString& label, const QObject* objekt) {
  QZJump_Info(QZDebug_ObjInfo(label, objekt));
}

void QZJump_InfoTask(const QString& label, const QString& task_bezeichnung) {
  QZJump_Info(QZDebug_TaskInfo(label, task_bezeichnung));
}

QString QZJump_Dump(const QString& name, bool with_stack, bool with_history) {
  if (!g_jump) return QString();
  QString aus;
  {
    std::lock_guard g(g_jump->lock);
    aus = dumpUngesperrt(name, with_stack, with_history);
  }
  return QZDebug_Schwaerzen(aus);
}

QString QZJump_DumpAll() {
  if (!g_jump) return QString();
  QString aus;
  {
    std::lock_guard g(g_jump->lock);
    aus = "****** DUMP ALL ******\r\n -> MainThread-ID: " + idText(g_jump->main_id) + "\r\n\r\n" +
          dumpUngesperrt(QStringLiteral("GLOBAL"), true, true) + "\r\n";
    for (const auto& s : g_jump->stacks)
      if (s->cur_level > 0) aus += dumpUngesperrt(s->thread_id_txt, true, true) + "\r\n";
  }
  return QZDebug_Schwaerzen(aus);
}

QString QZJump_ThreadIdText() { return idText(eigeneThreadId()); }

int QZJump_Level() {
  if (!g_jump) return 0;
  std::lock_guard g(g_jump->lock);
  return eigenerStack().cur_level;
}

QZJumpMark::QZJumpMark(QString name, bool ohne_historie)
    : name_(std::move(name)), ohne_historie_(ohne_historie) {
  QZJump_Enter(name_, ohne_historie_);
}
QZJumpMark::~QZJumpMark() { QZJump_Leave(name_, ohne_historie_); }
