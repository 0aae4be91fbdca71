#include "diag/sprache.h"

#include "base/error.h"
#include "base/texts.h"
#include "diag/debug.h"
#include "diag/sprache_tabelle.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const QString kStandardCode = QStringLiteral("de");
constexpr qint64 kMaxDateiGroesse = 16 * 1024 * 1024;
// Missing ids recorded per loaded table: error kinds come from outside, so
// the table and its file must not grow without end.
constexpr int kMaxAufgenommen = 500;

// What lookups see: the table and the code in use, replaced as a whole so
// that a reader never meets a half-loaded table.
struct Sprachstand {
  std::shared_ptr<const CQZSprachTabelle> tabelle;  // null before the first load
  QString code;
  int aufgenommen = 0;  // missing ids added to this table
};

struct Zustand {
  std::atomic<std::shared_ptr<const Sprachstand>> stand;
  std::mutex schreiben;  // loads, recorded ids and the file they go to
  QString resources;     // under `schreiben`
  bool endgueltig_fehlgeschlagen = false;
};

Zustand& zustand() {
  // Never freed: lookups may still run while the process ends.
  static Zustand* z = [] {
    auto* neu = new Zustand;
    neu->stand.store(std::make_shared<const Sprachstand>(Sprachstand{nullptr, kStandardCode}));
    return neu;
  }();
  return *z;
}

bool codeGueltig(const QString& code) {
  if (code.size() < 2 || code.size() > 3) return false;
  for (QChar c : code)
    if (c < u'a' || c > u'z') return false;
  return true;
}

// An id that may be written into a language file without changing its lines.
bool idFuerDatei(const QString& id) {
  for (QChar c : id)
    if (c.unicode() < 0x20 || c == u'=') return false;
  return true;
}

QString zeilenumbrueche(QString text) {
  text.replace(QChar(kZeilenMarke), QStringLiteral("\r\n"));
  text.replace(u'|', QStringLiteral("\r\n"));
  return text;
}

QString platzhalterVorlage(const QString& code, const QString& id, bool mit_stern) {
  return "[" + code + "*" + id + "*%1*%2*%3*%4*%5*%6*%7*%8*%9" + (mit_stern ? "*]" : "]");
}

std::shared_ptr<const CQZSprachTabelle> ladeCode(const QString& code, const QString& resources) {
  if (!resources.isEmpty()) {
    QFile datei(QDir(resources).filePath("qzsprache_" + code + ".lang"));
    if (datei.exists() && datei.size() <= kMaxDateiGroesse && datei.open(QIODevice::ReadOnly)) {
      const QByteArray inhalt = datei.readAll();
      if (datei.error() == QFileDevice::NoError) {
        auto t = std::make_shared<CQZSprachTabelle>(CQZSprachTabelle::Lesen(inhalt, code));
        if (t->Freigegeben()) return t;
        QZDebug_Log(QString(), QStringLiteral("QZSprache_Laden"),
                    "Sprachdatei wurde noch nicht freigegeben! (" + datei.fileName() + ")");
      }
    }
  }
  QFile eingebaut(":/lang/qzsprache_" + code);
  if (!eingebaut.open(QIODevice::ReadOnly)) return nullptr;
  return std::make_shared<CQZSprachTabelle>(CQZSprachTabelle::Lesen(eingebaut.readAll(), code));
}

// Adds the placeholder of a missing id to the table and, with a known
// Resources folder, to the language file. Returns the text now in the table.
QString fehlendeIdAufnehmen(const QString& id, const QString& name) {
  Zustand& z = zustand();
  std::lock_guard g(z.schreiben);
  const auto stand = z.stand.load();
  QString wert;
  if (!stand->tabelle) return platzhalterVorlage(stand->code, id, false);
  if (stand->tabelle->Wert(name, &wert)) return wert;  // added meanwhile, or a new table

  const QString platzhalter = platzhalterVorlage(stand->code, id, true);
  // An id that would break the table's lines is answered but not recorded.
  if (!idFuerDatei(id) || stand->aufgenommen >= kMaxAufgenommen) return platzhalter;
  auto neu = std::make_shared<CQZSprachTabelle>(*stand->tabelle);
  QString version = neu->Stand();
  if (!version.startsWith(stand->code.toUpper())) version = QStringLiteral("*NEW_ID*");
  neu->WertSetzen(name, platzhalter);
  if (!z.resources.isEmpty()) {
    if (!version.contains(QLatin1String("*NEED_UPDATE*"))) version += QStringLiteral("*NEED_UPDATE*");
    neu->WertSetzen(QStringLiteral("*STAND"), version);
    QSaveFile datei(QDir(z.resources).filePath("qzsprache_" + stand->code + ".lang"));
    if (datei.open(QIODevice::WriteOnly)) {
      datei.write(neu->Text());
      datei.commit();
    }
  }
  z.stand.store(std::make_shared<const Sprachstand>(Sprachstand{neu, stand->code, stand->aufgenommen + 1}));
  return platzhalter;
}

// One id (or parameter) looked up in the given state.
QString nachschlagen(const QString& text, bool parameter, const Sprachstand& stand) {
  if (!QZSprache_IstId(text)) return text;
  const QString name = QZSprache_IdName(text);
  QString wert;
  if (stand.tabelle && stand.tabelle->Wert(name, &wert)) return zeilenumbrueche(wert);
  if (parameter) return text;
  if (!stand.tabelle) return platzhalterVorlage(stand.code, text, false);
  return zeilenumbrueche(fehlendeIdAufnehmen(text, name));
}

}  // namespace

bool QZSprache_IstId(const QString& text) {
  if (text.isEmpty() || text.size() >= 16) return false;
  bool buchstabe = false;
  for (QChar c : text)
    if (c.isLetter()) buchstabe = true;
  return buchstabe && text == text.toUpper();
}

void QZSprache_SetResourcesDir(const QString& dir) {
  Zustand& z = zustand();
  std::lock_guard g(z.schreiben);
  z.resources = dir;
}

void QZSprache_Laden(const QString& code_in) {
  Zustand& z = zustand();
  std::lock_guard g(z.schreiben);
  if (z.endgueltig_fehlgeschlagen) return;
  QString code = code_in;
  if (code.isEmpty() || code == QLatin1String("--") || code == QLatin1String("  ")) code = kStandardCode;
  // The code becomes part of a file name: anything but a plain code is
  // treated like an unknown language.
  if (!codeGueltig(code)) code = kStandardCode;
  auto tabelle = ladeCode(code, z.resources);
  if (!tabelle && code != kStandardCode) {
    code = kStandardCode;
    tabelle = ladeCode(code, z.resources);
  }
  if (!tabelle) {
    z.endgueltig_fehlgeschlagen = true;
    auto alt = z.stand.load()->tabelle;
    if (!alt) alt = std::make_shared<const CQZSprachTabelle>(CQZSprachTabelle::Lesen({}, code));
    z.stand.store(std::make_shared<const Sprachstand>(Sprachstand{alt, code}));
    throw EQZFehler(QStringLiteral("Fallback beim Laden der Sprachdateien ist fehlgeschlagen!"));
  }
  z.stand.store(std::make_shared<const Sprachstand>(Sprachstand{std::move(tabelle), code}));
}

void QZSprache_Setzen(const QString& code) { QZSprache_Laden(code); }

QString QZSprache_Aktuell() { return zustand().stand.load()->code; }

QString QZSprache_Text(const QString& id, const QStringList& params) {
  const auto stand = zustand().stand.load();
  const QString vorlage = nachschlagen(id, false, *stand);

  // One pass over the template: inserted parameters are never scanned again.
  QString aus;
  std::vector<bool> aus_parameter;  // per character: comes from a parameter
  aus.reserve(vorlage.size());
  aus_parameter.reserve(size_t(vorlage.size()));
  for (qsizetype i = 0; i < vorlage.size(); ++i) {
    const QChar c = vorlage.at(i);
    if (c == u'%' && i + 1 < vorlage.size() && vorlage.at(i + 1) >= u'1' && vorlage.at(i + 1) <= u'9') {
      const int nr = vorlage.at(i + 1).unicode() - u'1';
      if (nr < params.size()) {
        const QString p = nachschlagen(params.at(nr), true, *stand);
        aus += p;
        aus_parameter.insert(aus_parameter.end(), size_t(p.size()), true);
      }
      ++i;
      continue;
    }
    aus += c;
    aus_parameter.push_back(false);
  }

  // A run of two or more template stars before a template "]" shrinks to
  // one: the placeholder of a missing id keeps only the given parameters.
  if (!aus.contains(QLatin1String("**]"))) return aus;
  QString ergebnis;
  ergebnis.reserve(aus.size());
  qsizetype i = 0;
  while (i < aus.size()) {
    if (aus.at(i) == u'*' && !aus_parameter[size_t(i)]) {
      qsizetype j = i;
      while (j < aus.size() && aus.at(j) == u'*' && !aus_parameter[size_t(j)]) ++j;
      const bool vor_klammer = j < aus.size() && aus.at(j) == u']' && !aus_parameter[size_t(j)];
      ergebnis += vor_klammer ? QStringLiteral("*") : aus.mid(i, j - i);
      i = j;
      continue;
    }
    ergebnis += aus.at(i);
    ++i;
  }
  return ergebnis;
}

namespace {

// The inner part of a tag split at the first "#"; no "#" gives two empty parts.
void teilen(const QString& innen, QString* links, QString* rechts) {
  const qsizetype raute = innen.indexOf(u'#');
  if (raute < 0) {
    links->clear();
    rechts->clear();
    return;
  }
  *links = innen.left(raute);
  *rechts = innen.mid(raute + 1);
}

QString fehlerTag(const QString& innen) {
  QString art, name;
  teilen(innen, &art, &name);
  art = art.toUpper();
  if (art == QLatin1String("NO_PERMISSION")) art = QStringLiteral("NO_PERM");
  else if (art == QLatin1String("NICHT_VORHANDEN")) art = QStringLiteral("NOT_EXIST");
  else if (art == QLatin1String("ANGABE_UNGUELTIG")) art = QStringLiteral("INVALID");
  if (art == QLatin1String("TCODE")) name = name.toUpper();
  return QZSprache_Text("E_" + art, {name}) + QChar(kZeilenMarke);
}

QString wertTag(const QString& innen) {
  QString name, wert;
  teilen(innen, &name, &wert);
  return QZSprache_Text(QStringLiteral("E_WERT"), {name.toUpper(), wert}) + QChar(kZeilenMarke);
}

struct Stueck {
  QString text;
  bool original;
};

// Replaces the tags that begin with `anfang` inside the original pieces.
std::vector<Stueck> tagsErsetzen(const std::vector<Stueck>& stuecke, QLatin1String anfang,
                                 QString (*darstellen)(const QString&)) {
  std::vector<Stueck> aus;
  for (const Stueck& s : stuecke) {
    if (!s.original) {
      aus.push_back(s);
      continue;
    }
    qsizetype pos = 0;
    while (true) {
      const qsizetype a = s.text.indexOf(anfang, pos);
      const qsizetype e = a < 0 ? -1 : s.text.indexOf(u'>', a + anfang.size());
      if (e < 0) {
        aus.push_back({s.text.mid(pos), true});
        break;
      }
      aus.push_back({s.text.mid(pos, a - pos), true});
      aus.push_back({darstellen(s.text.mid(a + anfang.size(), e - a - anfang.size())), false});
      pos = e + 1;
    }
  }
  return aus;
}

}  // namespace

void QZFehlertext_Aufloesen(QString& text) {
  if (!text.contains(QLatin1String("<Error:")) && !text.contains(QLatin1String("<Wert:"))) return;
  std::vector<Stueck> stuecke{{text, true}};
  stuecke = tagsErsetzen(stuecke, QLatin1String("<Error:"), fehlerTag);
  stuecke = tagsErsetzen(stuecke, QLatin1String("<Wert:"), wertTag);
  QString aus;
  for (const Stueck& s : stuecke) aus += s.text;
  text = aus;
}
