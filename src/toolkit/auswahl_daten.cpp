#include "toolkit/auswahl_daten.h"

#include "base/text_utils.h"
#include "base/texts.h"

#include <algorithm>

namespace {

const QString kBadge = QStringLiteral("{BADGE:");

// Strips the "{BADGE:n}" and "{picture}" prefixes (any number, the last of a
// kind wins). A brace without its closing brace is text.
QStringView PraefixeLesen(QStringView text, QString* bild, int* badge) {
  while (text.startsWith(u'{')) {
    const qsizetype zu = text.indexOf(u'}');
    if (zu < 0) break;
    const QStringView innen = text.sliced(1, zu - 1);
    if (innen.startsWith(QStringView(kBadge).sliced(1))) {
      bool ok = false;
      const int n = innen.sliced(kBadge.size() - 1).trimmed().toInt(&ok);
      if (badge) *badge = ok ? std::clamp(n, 0, 10) : 0;
    } else if (bild) {
      *bild = innen.toString();
    }
    text = text.sliced(zu + 1);
  }
  return text;
}

}  // namespace

namespace {

// How a text was split: the separator, and the part of the text that holds
// the entries (without the final separator).
struct RTeilung {
  QChar trenner;
  QStringView entries;
};

// Splits a choice-list text at its entry ends and calls `stueck(von, laenge)`
// for every entry that is not empty.
template <typename F>
RTeilung Teilen(const QString& text, QString* warnung, F&& stueck) {
  if (warnung) warnung->clear();
  // Empty, or a lone character: a separator with nothing before it.
  if (text.size() < 2) return {};
  const QChar ende(kListenEnde);
  QChar trenner = text.back();
  qsizetype bis = text.size() - 1;
  if (trenner != ende && text.contains(ende)) {
    // The final separator got lost: split at the entry end and keep the rest
    // as the last entry instead of one entry made of the whole list.
    trenner = ende;
    bis = text.size();
    if (warnung) *warnung = QStringLiteral("Auswahlliste ohne abschließendes Trennzeichen");
  }
  const QStringView v = QStringView(text).first(bis);
  qsizetype pos = 0;
  qsizetype leer = 0;
  for (;;) {
    const qsizetype e = v.indexOf(trenner, pos);
    const qsizetype b = e < 0 ? v.size() : e;
    if (b > pos)
      stueck(pos, b - pos);
    else
      ++leer;
    if (e < 0) break;
    pos = e + 1;
  }
  if (warnung && leer > 0) {
    if (!warnung->isEmpty()) *warnung += QStringLiteral("; ");
    *warnung += QString::number(leer) + QStringLiteral(" leere Einträge übergangen");
  }
  return {trenner, v};
}

}  // namespace

QStringList QZAuswahl_Aufteilen(const QString& text, QString* warnung) {
  QStringList teile;
  Teilen(text, warnung, [&](qsizetype von, qsizetype laenge) { teile.append(text.mid(von, laenge)); });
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
  QString s = PraefixeLesen(text, &e.bild, &e.badge).toString();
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
QStringView KeyVon(QStringView roh) {
  const qsizetype trenner = roh.indexOf(QChar(kListenTrenner));
  const QStringView text = trenner >= 0 ? roh.sliced(trenner + 1) : roh;
  if (trenner < 0 && roh == kAC_Header) return kAC_Header;
  if (text.contains(kAC_Header)) return kAC_Header;
  return trenner >= 0 ? roh.first(trenner) : roh;
}

bool IstUmbruch(QChar c) {
  return c == QChar(kAC_Spalte) || c == QChar(kZeilenMarke) || c == u'\r' || c == u'\n';
}

// Lines of the display text: column and line marks, trailing ones not counted.
int ZeilenVon(QStringView roh) {
  qsizetype ende = roh.size();
  while (ende > 0 && IstUmbruch(roh.at(ende - 1))) --ende;
  int n = 1;
  for (qsizetype i = 0; i < ende; ++i) {
    const QChar c = roh.at(i);
    if (c == QChar(kAC_Spalte) || c == QChar(kZeilenMarke) || c == u'\n') ++n;
  }
  return n;
}

// Writes an entry's search text (its display text in small letters) at `z`,
// which has room for the entry's length, without reading the entry; returns
// its end. A header (its marker goes from the text) is left to
// QZAuswahl_EintragLesen: nullptr.
char16_t* SuchTextSchreiben(char16_t* z, QStringView roh) {
  const qsizetype trenner = roh.indexOf(QChar(kListenTrenner));
  const QStringView vor = trenner >= 0 ? roh.sliced(trenner + 1) : roh;
  const QStringView text = PraefixeLesen(vor, nullptr, nullptr);
  bool stern = false;
  for (const QChar qc : text) {
    char16_t c = qc.unicode();
    if (c < 0x80) {
      if (c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c + (u'a' - u'A'));
      else if (c == u'*')
        stern = true;
    } else if (c == kAC_Spalte || c == kZeilenMarke) {
      c = u'\n';
    } else if (c == kEuroTransfer) {
      c = 0x20AC;
    } else {
      c = static_cast<char16_t>(QChar::toLower(static_cast<char32_t>(c)));
    }
    *z++ = c;
  }
  if ((stern || vor.size() != text.size()) && vor.contains(kAC_Header)) return nullptr;
  return z;
}

}  // namespace

void CQZAuswahlDaten::Leeren() {
  FText.clear();
  FExtra.clear();
  FExtraBelegt = 0;
  FRohPos.clear();
  FEintraege.clear();
  FIndex.clear();
  FIndexAktuell = false;
  FSuch.clear();
  FSuchPos.clear();
  FSuchAktuell = false;
  FHasKey = FMehrspaltig = FMitBild = FDefault = false;
  FMaxZeilen = 1;
  FDefaultBild.clear();
  FDefaultText.clear();
}

QStringView CQZAuswahlDaten::Roh(int i) const {
  const RPos& p = FRohPos[static_cast<size_t>(i)];
  return QStringView(p.extra ? FExtra : FText).sliced(p.von, static_cast<qsizetype>(p.laenge));
}

void CQZAuswahlDaten::Merken(QStringView roh) {
  if (roh.contains(QChar(kListenTrenner))) FHasKey = true;
  if (roh.contains(QChar(kAC_Spalte))) FMehrspaltig = true;
  if (roh.contains(u'{')) FMitBild = true;
  FMaxZeilen = std::max(FMaxZeilen, ZeilenVon(roh));
}

void CQZAuswahlDaten::Setzen(const QStringList& eintraege) {
  Leeren();
  qsizetype laenge = 0;
  for (const QString& roh : eintraege) laenge += roh.size();
  FText.reserve(laenge);
  FRohPos.reserve(static_cast<size_t>(eintraege.size()));
  for (const QString& roh : eintraege) {
    if (FText.size() + roh.size() > kMaxText) break;
    FRohPos.push_back({static_cast<quint32>(FText.size()), static_cast<quint32>(roh.size()), 0});
    FText += roh;
    Merken(roh);
  }
  DefaultLesen();
}

void CQZAuswahlDaten::SetzenText(const QString& text, QString* warnung) {
  Leeren();
  FText = text;
  // A guess at the number of entries (counting them costs a pass of its
  // own); a list of shorter entries grows the vector on the way.
  FRohPos.reserve(static_cast<size_t>(text.size() / 16 + 1));
  bool gekuerzt = false;
  const RTeilung t = Teilen(text, warnung, [&](qsizetype von, qsizetype laenge) {
    if (von + laenge > kMaxText) {
      gekuerzt = true;
      return;
    }
    FRohPos.push_back({static_cast<quint32>(von), static_cast<quint32>(laenge), 0});
  });
  if (gekuerzt && warnung) {
    if (!warnung->isEmpty()) *warnung += QStringLiteral("; ");
    *warnung += QStringLiteral("Auswahlliste zu lang, gekürzt");
  }
  if (!FRohPos.empty()) {
    // A character some entry holds is in the text, and is not the separator:
    // one pass over the text per flag instead of one per entry.
    auto hat = [&](char16_t c) { return QChar(c) != t.trenner && t.entries.contains(QChar(c)); };
    FHasKey = hat(kListenTrenner);
    FMehrspaltig = hat(kAC_Spalte);
    FMitBild = hat(u'{');
    if (FMehrspaltig || hat(kZeilenMarke) || hat(u'\n'))
      for (int i = 0; i < Anzahl(); ++i) FMaxZeilen = std::max(FMaxZeilen, ZeilenVon(Roh(i)));
  }
  DefaultLesen();
}

void CQZAuswahlDaten::DefaultLesen() {
  if (FRohPos.empty() || !Roh(0).startsWith(QChar(kListenTrenner))) return;
  FDefault = true;
  FDefaultText = PraefixeLesen(Roh(0).sliced(1), &FDefaultBild, nullptr).toString();
  if (!Ersetzen(0, kAC_NoValue + Roh(0).toString())) FDefault = false;
}

bool CQZAuswahlDaten::Anhaengen(const QString& roh) {
  if (!ExtraPlatz(roh.size())) return false;
  FRohPos.push_back({static_cast<quint32>(FExtra.size()), static_cast<quint32>(roh.size()), 1});
  FExtra += roh;
  FExtraBelegt += roh.size();
  return true;
}

bool CQZAuswahlDaten::Ersetzen(int i, const QString& roh) {
  if (!ExtraPlatz(roh.size())) return false;
  RPos& p = FRohPos[static_cast<size_t>(i)];
  if (p.extra) FExtraBelegt -= p.laenge;
  p = {static_cast<quint32>(FExtra.size()), static_cast<quint32>(roh.size()), 1};
  FExtra += roh;
  FExtraBelegt += roh.size();
  return true;
}

bool CQZAuswahlDaten::ExtraPlatz(qsizetype laenge) {
  ExtraAufraeumen();
  return FExtra.size() + laenge <= kMaxText;
}

void CQZAuswahlDaten::ExtraAufraeumen() {
  // Replaced texts are left behind; once they are most of the buffer it is
  // written anew with the texts in use.
  if (FExtra.size() < 4096 || FExtra.size() < 2 * FExtraBelegt) return;
  QString neu;
  neu.reserve(FExtraBelegt);
  for (RPos& p : FRohPos) {
    if (!p.extra) continue;
    const qsizetype von = neu.size();
    neu += QStringView(FExtra).sliced(p.von, static_cast<qsizetype>(p.laenge));
    p.von = static_cast<quint32>(von);
  }
  FExtra = std::move(neu);
}

std::unique_ptr<RQZAuswahlEintrag>& CQZAuswahlDaten::Gelesen(int i) const {
  const size_t block = static_cast<size_t>(i / kBlock);
  if (block >= FEintraege.size()) FEintraege.resize(block + 1);
  std::unique_ptr<TBlock>& b = FEintraege[block];
  if (!b) b = std::make_unique<TBlock>();
  return (*b)[static_cast<size_t>(i % kBlock)];
}

const RQZAuswahlEintrag& CQZAuswahlDaten::Eintrag(int i) const {
  std::unique_ptr<RQZAuswahlEintrag>& e = Gelesen(i);
  if (!e) e = std::make_unique<RQZAuswahlEintrag>(QZAuswahl_EintragLesen(Roh(i).toString()));
  return *e;
}

QStringList CQZAuswahlDaten::Liste() const {
  QStringList l;
  l.reserve(Anzahl());
  for (int i = 0; i < Anzahl(); ++i) l.append(Roh(i).toString());
  return l;
}

void CQZAuswahlDaten::SuchTextSetzen(int i) const {
  const QStringView roh = Roh(i);
  const qsizetype von = FSuch.size();
  FSuch.resize(von + roh.size());
  char16_t* ende = SuchTextSchreiben(reinterpret_cast<char16_t*>(FSuch.data()) + von, roh);
  if (ende) {
    FSuch.resize(ende - reinterpret_cast<const char16_t*>(FSuch.constData()));
  } else {
    FSuch.resize(von);
    FSuch += QZAuswahl_EintragLesen(roh.toString()).such;
  }
  FSuchPos[static_cast<size_t>(i)] = {von, FSuch.size() - von};
}

void CQZAuswahlDaten::SuchPufferAufbauen() const {
  // Made at the first search, in one pass: the buffer is sized once for the
  // entries' text (a search text is never longer than its entry, a header's
  // aside) and written in place.
  FSuchPos.assign(static_cast<size_t>(Anzahl()), {0, 0});
  qsizetype rest = 0;
  for (const RPos& p : FRohPos) rest += static_cast<qsizetype>(p.laenge);
  FSuch.clear();
  FSuch.resize(rest);
  qsizetype von = 0;
  for (int i = 0; i < Anzahl(); ++i) {
    const QStringView roh = Roh(i);
    rest -= roh.size();
    char16_t* basis = reinterpret_cast<char16_t*>(FSuch.data());
    char16_t* ende = SuchTextSchreiben(basis + von, roh);
    qsizetype laenge = ende ? ende - (basis + von) : 0;
    if (!ende) {
      const QString such = QZAuswahl_EintragLesen(roh.toString()).such;
      if (von + such.size() + rest > FSuch.size()) FSuch.resize(von + such.size() + rest);
      std::copy(such.begin(), such.end(), FSuch.begin() + von);
      laenge = such.size();
    }
    FSuchPos[static_cast<size_t>(i)] = {von, laenge};
    von += laenge;
  }
  FSuch.resize(von);
  FSuchAktuell = true;
}

void CQZAuswahlDaten::SuchTexteBereitstellen() const {
  if (!FSuchAktuell) SuchPufferAufbauen();
}

bool CQZAuswahlDaten::Passt(int i, const QStringList& woerter) const {
  if (woerter.isEmpty()) return true;
  SuchTexteBereitstellen();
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
      const bool key_neu = e.key.toCaseFolded() != Eintrag(i).key.toCaseFolded();
      if (!Ersetzen(i, roh)) continue;
      // A text that turns the entry into a header changes its key.
      if (key_neu) FIndexAktuell = false;
    } else {
      if (!Anhaengen(roh)) continue;
      if (FSuchAktuell) FSuchPos.emplace_back(0, 0);
      ziel = Anzahl() - 1;
      if (FIndexAktuell) FIndex.insert(e.key.toCaseFolded(), ziel);
    }
    Gelesen(ziel) = std::make_unique<RQZAuswahlEintrag>(std::move(e));
    if (FSuchAktuell) SuchTextSetzen(ziel);
    Merken(roh);
    geaendert.push_back(ziel);
  }
  return geaendert;
}

QString CQZAuswahlDaten::Text() const {
  QString t;
  qsizetype n = 0;
  for (const RPos& p : FRohPos) n += static_cast<qsizetype>(p.laenge) + 1;
  t.reserve(n);
  for (int i = 0; i < Anzahl(); ++i) {
    t += Roh(i);
    t += QChar(kListenEnde);
  }
  return t;
}

void CQZAuswahlDaten::IndexAufbauen() const {
  FIndex.clear();
  FIndex.reserve(Anzahl());
  // The first entry of a key wins, as a search from the top would find it.
  for (int i = Anzahl() - 1; i >= 0; --i) FIndex.insert(KeyVon(Roh(i)).toString().toCaseFolded(), i);
  FIndexAktuell = true;
}

int CQZAuswahlDaten::Suche(const QString& key) const {
  if (FIndexAktuell) return FIndex.value(key.toCaseFolded(), -1);
  // One look-up: through the list, without building an index.
  for (int i = 0; i < Anzahl(); ++i)
    if (KeyVon(Roh(i)).compare(key, Qt::CaseInsensitive) == 0) return i;
  return -1;
}
