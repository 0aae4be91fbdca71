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

void CQZAuswahlDaten::Merken(const RQZAuswahlEintrag& e) {
  if (e.roh.contains(QChar(kListenTrenner))) FHasKey = true;
  if (e.roh.contains(QChar(kAC_Spalte))) FMehrspaltig = true;
  if (!e.bild.isEmpty()) FMitBild = true;
  FMaxZeilen = std::max(FMaxZeilen, e.zeilen);
}

void CQZAuswahlDaten::Setzen(const QStringList& eintraege) {
  FEintraege.clear();
  FEintraege.reserve(static_cast<size_t>(eintraege.size()));
  FIndex.clear();
  FIndexAktuell = false;
  FHasKey = FMehrspaltig = FMitBild = FDefault = false;
  FMaxZeilen = 1;
  FDefaultBild.clear();
  FDefaultText.clear();
  for (qsizetype i = 0; i < eintraege.size(); ++i) {
    QString roh = eintraege.at(i);
    if (i == 0 && roh.startsWith(QChar(kListenTrenner))) {
      FDefault = true;
      QString bild;
      int badge = 0;
      FDefaultText = PraefixeLesen(QStringView(roh).sliced(1), bild, badge).toString();
      FDefaultBild = bild;
      roh = kAC_NoValue + roh;
    }
    FEintraege.push_back(QZAuswahl_EintragLesen(roh));
    Merken(FEintraege.back());
  }
}

std::vector<int> CQZAuswahlDaten::Update(const QStringList& eintraege) {
  std::vector<int> geaendert;
  for (const QString& roh : eintraege) {
    RQZAuswahlEintrag e = QZAuswahl_EintragLesen(roh);
    // By the key as sent: a header marker in the new text does not hide it.
    const qsizetype trenner = roh.indexOf(QChar(kListenTrenner));
    const int i = Suche(trenner >= 0 ? roh.left(trenner) : roh);
    if (i >= 0) {
      // A text that turns the entry into a header changes its key.
      if (e.key.toCaseFolded() != FEintraege[static_cast<size_t>(i)].key.toCaseFolded()) FIndexAktuell = false;
      FEintraege[static_cast<size_t>(i)] = std::move(e);
      Merken(FEintraege[static_cast<size_t>(i)]);
      geaendert.push_back(i);
    } else {
      FEintraege.push_back(std::move(e));
      Merken(FEintraege.back());
      const int neu = Anzahl() - 1;
      if (FIndexAktuell) FIndex.insert(FEintraege.back().key.toCaseFolded(), neu);
      geaendert.push_back(neu);
    }
  }
  return geaendert;
}

QStringList CQZAuswahlDaten::Liste() const {
  QStringList l;
  l.reserve(Anzahl());
  for (const RQZAuswahlEintrag& e : FEintraege) l.append(e.roh);
  return l;
}

QString CQZAuswahlDaten::Text() const {
  QString t;
  qsizetype n = 0;
  for (const RQZAuswahlEintrag& e : FEintraege) n += e.roh.size() + 1;
  t.reserve(n);
  for (const RQZAuswahlEintrag& e : FEintraege) {
    t += e.roh;
    t += QChar(kListenEnde);
  }
  return t;
}

void CQZAuswahlDaten::IndexAufbauen() const {
  FIndex.clear();
  FIndex.reserve(Anzahl());
  // The first entry of a key wins, as a search from the top would find it.
  for (int i = Anzahl() - 1; i >= 0; --i) FIndex.insert(FEintraege[static_cast<size_t>(i)].key.toCaseFolded(), i);
  FIndexAktuell = true;
}

int CQZAuswahlDaten::Suche(const QString& key) const {
  if (!FIndexAktuell) IndexAufbauen();
  return FIndex.value(key.toCaseFolded(), -1);
}
