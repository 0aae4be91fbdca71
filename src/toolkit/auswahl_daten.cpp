#include "toolkit/auswahl_daten.h"

#include "base/text_utils.h"
#include "base/texts.h"

#include <algorithm>

namespace {

const QString kBadge = QStringLiteral("{BADGE:");

// Strips the "{BADGE:n}" and "{picture}" prefixes (any number, the last of a
// kind wins). A brace without its closing brace is text.
QStringView PraefixeLesen(QStringView text, QString& bild, int& badge) {
  while (text.startsWith(u'{')) {
    const qsizetype zu = text.indexOf(u'}');
    if (zu < 0) break;
    const QStringView innen = text.sliced(1, zu - 1);
    if (innen.startsWith(QStringView(kBadge).sliced(1))) {
      bool ok = false;
      const int n = innen.sliced(kBadge.size() - 1).trimmed().toInt(&ok);
      badge = ok ? std::clamp(n, 0, 10) : 0;
    } else {
      bild = innen.toString();
    }
    text = text.sliced(zu + 1);
  }
  return text;
}

}  // namespace

QStringList QZAuswahl_Aufteilen(const QString& text, QString* warnung) {
  if (warnung) warnung->clear();
  QStringList teile;
  if (text.isEmpty()) return teile;
  const QChar ende(kListenEnde);
  if (text.back() != ende && text.contains(ende)) {
    // The final separator got lost: split at the entry end and keep the rest
    // as the last entry instead of one entry made of the whole list.
    teile = text.split(ende);
    if (warnung) *warnung = QStringLiteral("Auswahlliste ohne abschließendes Trennzeichen");
  } else if (text.size() == 1) {
    // A lone character is a separator with nothing before it.
    return teile;
  } else {
    teile = ListeAufteilen(text);
  }
  const qsizetype vorher = teile.size();
  teile.removeIf([](const QString& t) { return t.isEmpty(); });
  if (warnung && teile.size() != vorher) {
    if (!warnung->isEmpty()) *warnung += QStringLiteral("; ");
    *warnung += QString::number(vorher - teile.size()) + QStringLiteral(" leere Einträge übergangen");
  }
  return teile;
}

RQZAuswahlEintrag QZAuswahl_EintragLesen(const QString& roh) {
  RQZAuswahlEintrag e;
  e.roh = roh;
  QStringView text(roh);
  const qsizetype trenner = roh.indexOf(QChar(kListenTrenner));
  if (trenner >= 0) {
    e.key = roh.left(trenner);
    text = text.sliced(trenner + 1);
  } else {
    e.key = roh;
  }
  if (e.key == kAC_Header) {
    e.header = true;
  } else if (text.contains(kAC_Header)) {
    // The marker may stand anywhere in the text: it goes, the text stays.
    e.header = true;
    e.key = kAC_Header;
  } else if (e.key == kAC_NoResults) {
    e.info = true;
  }
  QString s = PraefixeLesen(text, e.bild, e.badge).toString();
  if (e.header) s.remove(kAC_Header);
  s.replace(QChar(kAC_Spalte), QChar(kZeilenMarke));
  s = AnzeigeText(s);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  while (s.endsWith(u'\n')) s.chop(1);
  e.zeilen = static_cast<int>(s.count(u'\n')) + 1;
  e.such = s.toLower();
  e.anzeige = std::move(s);
  return e;
}

QStringList QZAuswahl_SuchWoerter(const QString& text) {
  QStringList w = text.toLower().split(u' ', Qt::SkipEmptyParts);
  return w;
}

bool QZAuswahl_Passt(const RQZAuswahlEintrag& e, const QStringList& woerter) {
  for (const QString& w : woerter)
    if (!e.such.contains(w)) return false;
  return true;
}

// ------------------------------------------------------------------ data

namespace {

// The key as an entry is read, without reading the rest of it.
QStringView KeyVon(const QString& roh) {
  const qsizetype trenner = roh.indexOf(QChar(kListenTrenner));
  const QStringView text = trenner >= 0 ? QStringView(roh).sliced(trenner + 1) : QStringView(roh);
  if (trenner < 0 && roh == kAC_Header) return kAC_Header;
  if (text.contains(kAC_Header)) return kAC_Header;
  return trenner >= 0 ? QStringView(roh).first(trenner) : QStringView(roh);
}

// Lines of the display text: column and line marks, trailing ones not counted.
int ZeilenVon(const QString& roh) {
  qsizetype ende = roh.size();
  auto umbruch = [](QChar c) {
    return c == QChar(kAC_Spalte) || c == QChar(kZeilenMarke) || c == u'\r' || c == u'\n';
  };
  while (ende > 0 && umbruch(roh.at(ende - 1))) --ende;
  int n = 1;
  for (qsizetype i = 0; i < ende; ++i) {
    const QChar c = roh.at(i);
    if (c == QChar(kAC_Spalte) || c == QChar(kZeilenMarke) || c == u'\n') ++n;
  }
  return n;
}

}  // namespace

void CQZAuswahlDaten::Merken(const QString& roh) {
  if (roh.contains(QChar(kListenTrenner))) FHasKey = true;
  if (roh.contains(QChar(kAC_Spalte))) FMehrspaltig = true;
  if (roh.contains(u'{')) FMitBild = true;
  FMaxZeilen = std::max(FMaxZeilen, ZeilenVon(roh));
}

void CQZAuswahlDaten::Setzen(const QStringList& eintraege) {
  FRoh = eintraege;
  FEintraege.clear();
  FEintraege.resize(static_cast<size_t>(FRoh.size()));
  FIndex.clear();
  FIndexAktuell = false;
  FSuch.clear();
  FSuchPos.clear();
  FSuchAktuell = false;
  FHasKey = FMehrspaltig = FMitBild = FDefault = false;
  FMaxZeilen = 1;
  FDefaultBild.clear();
  FDefaultText.clear();
  if (!FRoh.isEmpty() && FRoh.front().startsWith(QChar(kListenTrenner))) {
    FDefault = true;
    QString bild;
    int badge = 0;
    FDefaultText = PraefixeLesen(QStringView(FRoh.front()).sliced(1), bild, badge).toString();
    FDefaultBild = bild;
    FRoh.front().prepend(kAC_NoValue);
  }
  // One pass per entry while it is in the cache: flags, lines and the search
  // text (the first typed character must not wait for every entry).
  FSuchPos.assign(static_cast<size_t>(Anzahl()), {0, 0});
  qsizetype laenge = 0;
  for (const QString& roh : std::as_const(FRoh)) laenge += roh.size();
  FSuch.reserve(laenge);
  for (int i = 0; i < Anzahl(); ++i) {
    Merken(FRoh.at(i));
    SuchTextSetzen(i);
  }
  FSuchAktuell = true;
}

const RQZAuswahlEintrag& CQZAuswahlDaten::Eintrag(int i) const {
  std::unique_ptr<RQZAuswahlEintrag>& e = FEintraege[static_cast<size_t>(i)];
  if (!e) e = std::make_unique<RQZAuswahlEintrag>(QZAuswahl_EintragLesen(FRoh.at(i)));
  return *e;
}

// Appends an entry's search text (its display text in small letters) to the
// buffer without reading the entry: one pass, no allocation per entry.
static void SuchTextAnhaengen(QString& puffer, const QString& roh) {
  const qsizetype trenner = roh.indexOf(QChar(kListenTrenner));
  QStringView text = trenner >= 0 ? QStringView(roh).sliced(trenner + 1) : QStringView(roh);
  if (text.contains(kAC_Header)) {
    puffer += QZAuswahl_EintragLesen(roh).such;
    return;
  }
  QString bild;
  int badge = 0;
  text = PraefixeLesen(text, bild, badge);
  for (const QChar c : text) {
    if (c == QChar(kAC_Spalte) || c == QChar(kZeilenMarke))
      puffer += u'\n';
    else if (c == QChar(kEuroTransfer))
      puffer += QChar(0x20AC);
    else
      puffer += c.toLower();
  }
}

void CQZAuswahlDaten::SuchTextSetzen(int i) const {
  const qsizetype von = FSuch.size();
  SuchTextAnhaengen(FSuch, FRoh.at(i));
  FSuchPos[static_cast<size_t>(i)] = {von, FSuch.size() - von};
}

void CQZAuswahlDaten::SuchPufferAufbauen() const {
  FSuch.clear();
  FSuchPos.assign(static_cast<size_t>(Anzahl()), {0, 0});
  qsizetype laenge = 0;
  for (const QString& roh : FRoh) laenge += roh.size();
  FSuch.reserve(laenge);
  for (int i = 0; i < Anzahl(); ++i) SuchTextSetzen(i);
  FSuchAktuell = true;
}

bool CQZAuswahlDaten::Passt(int i, const QStringList& woerter) const {
  if (woerter.isEmpty()) return true;
  if (!FSuchAktuell) SuchPufferAufbauen();
  const auto& [von, laenge] = FSuchPos[static_cast<size_t>(i)];
  const QStringView text = QStringView(FSuch).sliced(von, laenge);
  for (const QString& w : woerter)
    if (!text.contains(w)) return false;
  return true;
}

std::vector<int> CQZAuswahlDaten::Update(const QStringList& eintraege) {
  std::vector<int> geaendert;
  // Many entries at once: look them up through an index.
  if (eintraege.size() > 16 && !FIndexAktuell) IndexAufbauen();
  for (const QString& roh : eintraege) {
    // By the key as sent: a header marker in the new text does not hide it.
    const qsizetype trenner = roh.indexOf(QChar(kListenTrenner));
    const int i = Suche(trenner >= 0 ? roh.left(trenner) : roh);
    RQZAuswahlEintrag e = QZAuswahl_EintragLesen(roh);
    int ziel = i;
    if (i >= 0) {
      // A text that turns the entry into a header changes its key.
      if (e.key.toCaseFolded() != Eintrag(i).key.toCaseFolded()) FIndexAktuell = false;
      FRoh[i] = roh;
    } else {
      FRoh.append(roh);
      FEintraege.emplace_back();
      if (FSuchAktuell) FSuchPos.emplace_back(0, 0);
      ziel = Anzahl() - 1;
      if (FIndexAktuell) FIndex.insert(e.key.toCaseFolded(), ziel);
    }
    FEintraege[static_cast<size_t>(ziel)] = std::make_unique<RQZAuswahlEintrag>(std::move(e));
    if (FSuchAktuell) SuchTextSetzen(ziel);
    Merken(roh);
    geaendert.push_back(ziel);
  }
  return geaendert;
}

QString CQZAuswahlDaten::Text() const {
  QString t;
  qsizetype n = 0;
  for (const QString& roh : FRoh) n += roh.size() + 1;
  t.reserve(n);
  for (const QString& roh : FRoh) {
    t += roh;
    t += QChar(kListenEnde);
  }
  return t;
}

void CQZAuswahlDaten::IndexAufbauen() const {
  FIndex.clear();
  FIndex.reserve(Anzahl());
  // The first entry of a key wins, as a search from the top would find it.
  for (int i = Anzahl() - 1; i >= 0; --i) FIndex.insert(KeyVon(FRoh.at(i)).toString().toCaseFolded(), i);
  FIndexAktuell = true;
}

int CQZAuswahlDaten::Suche(const QString& key) const {
  if (FIndexAktuell) return FIndex.value(key.toCaseFolded(), -1);
  // One look-up: through the list, without building an index.
  for (int i = 0; i < Anzahl(); ++i)
    if (KeyVon(FRoh.at(i)).compare(key, Qt::CaseInsensitive) == 0) return i;
  return -1;
}
