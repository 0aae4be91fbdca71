/*
 * Keeps two shared style tables, the standard one and the current one, which are the same object
 * after "classic" is loaded last. Lookups go through each table's lower-case index. A miss can
 * record the key with an empty value, mark "*STAND" with "*NEED_UPDATE*" and schedule a single
 * zero-delay write. QZStyle_Zustand picks a state code and QZStyle_Aufloesen resolves one property
 * in that state.
 */
#include "toolkit/styles.h"

#include "base/error.h"
#include "toolkit/resources_dir.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QString kStand = QStringLiteral("*STAND");
const QString kNeedUpdate = QStringLiteral("*NEED_UPDATE*");

struct Tabelle {
  QString name;
  QList<RQZStyleEintrag> eintraege;
  QHash<QString, int> index;  // key in lower case -> first entry
  bool ungespeichert = false;

  // Rebuilds the index from scratch, so it must run after any change that shifts entry positions.
  void Setzen(QList<RQZStyleEintrag> neu) {
    eintraege = std::move(neu);
    index.clear();
    // The first of two equal keys counts.
    for (int i = 0; i < eintraege.size(); ++i) {
      const QString k = eintraege[i].key.toLower();
      if (!index.contains(k)) index.insert(k, i);
    }
  }
  int Finden(const QString& key) const { return index.value(key.toLower(), -1); }
  void Anhaengen(const QString& key, const QString& value) {
    // Callers append only after Finden missed this table, so the key is new and the index entry
    // points at the appended row.
    index.insert(key.toLower(), eintraege.size());
    eintraege.append({key, value});
  }
};

// Set only by loading "classic"; g_aktuell may point at the same table.
std::shared_ptr<Tabelle> g_standard;
std::shared_ptr<Tabelle> g_aktuell;
bool g_speichern_geplant = false;

QString DateiName(const QString& ordner, const QString& name) {
  return ordner + QStringLiteral("/qzstyle_") + name + QStringLiteral(".style");
}

// Sheet names come from our own code; still, a name must not leave the folder.
bool NameZulaessig(const QString& name) {
  // Rejects separators, NUL, "." and "..", so DateiName stays inside the Resources folder.
  return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u'\0') &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

void MarkiereStand(Tabelle& t) {
  const int i = t.Finden(kStand);
  if (i < 0) {
    t.eintraege.prepend({kStand, kNeedUpdate});
    // The prepend shifts every position by one, so the index is rebuilt.
    t.Setzen(t.eintraege);
    return;
  }
  // The marker is appended only once, however many keys get recorded.
  if (!t.eintraege[i].value.contains(kNeedUpdate)) t.eintraege[i].value += kNeedUpdate;
}

void Aufzeichnen(Tabelle& t, const QString& key) {
  t.Anhaengen(key, QString());
  // Without a Resources folder the key stays only in memory, and later lookups find its empty
  // value instead of recording it again.
  if (EU_ResourcesOrdner().isEmpty()) return;
  MarkiereStand(t);
  t.ungespeichert = true;
  // A write is already pending and will pick up this table as well.
  if (g_speichern_geplant) return;
  if (QCoreApplication::instance()) {
    // Every missing key of one apply pass lands in the same write.
    g_speichern_geplant = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QZStyle_Speichern(); });
  } else {
    // Without an application object there is no event loop to defer to, so the write happens at
    // once.
    QZStyle_Speichern();
  }
}

void Schreiben(Tabelle& t, const QString& ordner) {
  // The flag is cleared even when the write fails; the table is written again only once another
  // key is recorded.
  t.ungespeichert = false;
  if (!NameZulaessig(t.name)) return;
  QSaveFile f(DateiName(ordner, t.name));
  if (!f.open(QIODevice::WriteOnly)) return;  // the table keeps its keys in memory
  f.write(QZStyle_Text(t.eintraege));
  // QSaveFile replaces the file only on a successful commit, so a failed write leaves the old
  // sheet intact.
  f.commit();
}

}  // namespace

QList<RQZStyleEintrag> QZStyle_Parsen(const QByteArray& text) {
  QByteArray daten = text;
  if (daten.startsWith("\xEF\xBB\xBF")) daten.remove(0, 3);
  const QString s = QString::fromUtf8(daten);
  QList<RQZStyleEintrag> eintraege;
  qsizetype start = 0;
  while (start < s.size()) {
    qsizetype ende = s.indexOf(u'\n', start);
    if (ende < 0) ende = s.size();
    QStringView zeile = QStringView(s).sliced(start, ende - start);
    if (zeile.endsWith(u'\r')) zeile.chop(1);
    const qsizetype gleich = zeile.indexOf(u'=');
    // Requiring gleich > 0 also drops lines that start with "="; the value keeps any further "=",
    // so "a=b=c" gives key "a" and value "b=c".
    if (gleich > 0) eintraege.append({zeile.first(gleich).toString(), zeile.sliced(gleich + 1).toString()});
    start = ende + 1;
  }
  return eintraege;
}

QByteArray QZStyle_Text(const QList<RQZStyleEintrag>& eintraege) {
  QStringList zeilen;
  QString stand;
  for (const auto& e : eintraege) {
    const QString zeile = e.key + u'=' + e.value;
    // Only the first "*STAND" line is moved to the top; any later one is sorted with the rest.
    if (stand.isNull() && e.key.compare(kStand, Qt::CaseInsensitive) == 0)
      stand = zeile;
    else
      zeilen.append(zeile);
  }
  // The stable sort keeps keys that differ only in case in their original order, so the one that
  // counted still comes first after re-reading.
  std::stable_sort(zeilen.begin(), zeilen.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  if (!stand.isNull()) zeilen.prepend(stand);
  QByteArray out("\xEF\xBB\xBF");
  for (const QString& z : zeilen) out += z.toUtf8() + "\r\n";
  return out;
}

bool QZStyle_Freigegeben(const QString& stand) {
  return !stand.contains(QLatin1String("*UNKNOWN_ID*")) && !stand.contains(QLatin1String("*NEW_ID*"));
}

QString QZStyle_StandardName() { return QStringLiteral("classic"); }

bool QZStyle_Laden(const QString& name) {
  const QString n = name == QLatin1String("STANDARD") ? QZStyle_StandardName() : name;
  if (g_aktuell != g_standard) g_aktuell.reset();
  auto t = std::make_shared<Tabelle>();
  t->name = n;
  // The new table becomes current before anything is read, so a failed load leaves an empty
  // current table under that name.
  g_aktuell = t;

  bool gelesen = false;
  const QString ordner = EU_ResourcesOrdner();
  if (!ordner.isEmpty() && NameZulaessig(n)) {
    QFile f(DateiName(ordner, n));
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
      Tabelle datei;
      datei.Setzen(QZStyle_Parsen(f.readAll()));
      const int i = datei.Finden(kStand);
      // A sheet in the making ("Style '<name>' wurde noch nicht freigegeben!")
      // gives way to the built-in one.
      if (QZStyle_Freigegeben(i >= 0 ? datei.eintraege[i].value : QString())) {
        t->Setzen(std::move(datei.eintraege));
        gelesen = true;
      }
    }
  }
  if (!gelesen && NameZulaessig(n)) {
    QFile res(QStringLiteral(":/style/qzstyle_") + n.toLower() + QStringLiteral(".style"));
    if (res.open(QIODevice::ReadOnly)) {
      t->Setzen(QZStyle_Parsen(res.readAll()));
      gelesen = true;
    }
  }
  // If the standard sheet cannot be read, the error is raised after g_aktuell already holds the
  // empty table.
  if (n == QZStyle_StandardName()) {
    if (!gelesen)
      throw EQZFehler(QStringLiteral("Standard-Style '") + n + QStringLiteral("' konnte nicht geladen werden!"));
    g_standard = t;
  }
  return gelesen;
}

QString QZStyle_Wert(const QString& key, bool ohne_aufzeichnung) {
  if (g_aktuell) {
    const int i = g_aktuell->Finden(key);
    if (i >= 0) return g_aktuell->eintraege[i].value;
  }
  // The standard table is searched only when it is a different object, so one table is never
  // searched or recorded twice.
  const bool standard_gesucht = g_standard && g_standard != g_aktuell;
  if (standard_gesucht) {
    const int i = g_standard->Finden(key);
    if (i >= 0) return g_standard->eintraege[i].value;
  }
  if (!ohne_aufzeichnung) {
    if (g_aktuell) Aufzeichnen(*g_aktuell, key);
    if (standard_gesucht) Aufzeichnen(*g_standard, key);
  }
  return QString();
}

void QZStyle_Speichern() {
  g_speichern_geplant = false;
  const QString ordner = EU_ResourcesOrdner();
  for (const auto& t : {g_aktuell, g_standard}) {
    if (!t || !t->ungespeichert) continue;
    if (ordner.isEmpty()) {
      // With no folder known the pending flag is dropped and nothing is written.
      t->ungespeichert = false;
      continue;
    }
    Schreiben(*t, ordner);
  }
}

QString QZStyle_AktuellerName() { return g_aktuell ? g_aktuell->name : QString(); }

void QZStyle_Freigeben() {
  g_aktuell.reset();
  g_standard.reset();
}

void QZStyle_Zustand(const QString& gruppe, bool fokus, bool hover, QString& zusatz, bool& aktiv) {
  if (gruppe.isEmpty()) {
    zusatz.clear();
    aktiv = false;
    return;
  }
  auto styled = [&](const QString& code, bool aufzeichnen) {
    // Variant states are queried without recording; only the normal state ".." records a missing
    // key.
    return QZStyle_IstJa(QZStyle_Wert(gruppe + u'*' + code + QStringLiteral("*.StyleAktiv"), !aufzeichnen));
  };
  aktiv = true;
  // The order is "fh", ".h", "f.": with focus and hover but only "f." active, zusatz ends as "f."
  // with aktiv true.
  if (fokus && hover) {
    zusatz = QStringLiteral("fh");
    if (styled(zusatz, false)) return;
  }
  if (hover) {
    zusatz = QStringLiteral(".h");
    if (styled(zusatz, false)) return;
  }
  if (fokus) {
    zusatz = QStringLiteral("f.");
    if (styled(zusatz, false)) return;
  }
  aktiv = false;
  zusatz = QStringLiteral("..");
  // An inactive ".." leaves zusatz empty, so QZStyle_Aufloesen returns the default for every
  // property of the group.
  if (!styled(zusatz, true)) zusatz.clear();
}

QString QZStyle_Aufloesen(const QString& gruppe, const QString& zusatz, bool aktiv,
                          const QString& eigenschaft, const QString& standard, bool aufzeichnen) {
  if (gruppe.isEmpty() || zusatz.isEmpty()) return standard;
  if (eigenschaft.isEmpty()) throw EQZFehler(QStringLiteral("Style-Eigenschaft nicht angegeben!!"));
  QString wert;
  // The variant lookup never records its key.
  if (aktiv) wert = QZStyle_Wert(gruppe + u'*' + zusatz + u'*' + eigenschaft, true);
  if (wert.isEmpty()) {
    // ".StyleAktiv" is queried again under its own state, with recording if asked, rather than
    // falling back to "..".
    const QString code = eigenschaft == QLatin1String(".StyleAktiv") ? zusatz : QStringLiteral("..");
    wert = QZStyle_Wert(gruppe + u'*' + code + u'*' + eigenschaft, !aufzeichnen);
  }
  return wert.isEmpty() ? standard : wert;
}
