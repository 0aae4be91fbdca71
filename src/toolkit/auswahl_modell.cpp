#include "toolkit/auswahl_modell.h"

#include <algorithm>

CQZAuswahlModell::CQZAuswahlModell(const CQZAuswahlDaten* daten, QObject* parent)
    : QAbstractListModel(parent), FDaten(daten) {}

int CQZAuswahlModell::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FAnzahl;
}

int CQZAuswahlModell::Eintrag(int zeile) const {
  if (zeile < 0 || zeile >= FAnzahl) return -1;
  return FAlle ? zeile : FZeilen[static_cast<size_t>(zeile)];
}

int CQZAuswahlModell::Zeile(int eintrag) const {
  if (eintrag < 0 || eintrag >= FDaten->Anzahl()) return -1;
  if (FAlle) return eintrag < FAnzahl ? eintrag : -1;
  const auto it = std::lower_bound(FZeilen.begin(), FZeilen.end(), eintrag);
  return it != FZeilen.end() && *it == eintrag ? static_cast<int>(it - FZeilen.begin()) : -1;
}

const RQZAuswahlEintrag* CQZAuswahlModell::EintragVon(int zeile) const {
  const int i = Eintrag(zeile);
  return i < 0 ? nullptr : &FDaten->Eintrag(i);
}

QVariant CQZAuswahlModell::data(const QModelIndex& index, int role) const {
  const RQZAuswahlEintrag* e = EintragVon(index.row());
  if (!e) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return e->anzeige;
    case KeyRolle:
      return e->key;
    case EintragRolle:
      return Eintrag(index.row());
    default:
      return {};
  }
}

Qt::ItemFlags CQZAuswahlModell::flags(const QModelIndex& index) const {
  const RQZAuswahlEintrag* e = EintragVon(index.row());
  if (!e) return Qt::NoItemFlags;
  // Headers and informational rows can be seen, not chosen.
  return e->Waehlbar() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void CQZAuswahlModell::Aufbauen(bool enger) {
  const int n = FDaten->Anzahl();
  beginResetModel();
  // The row list keeps its memory from filter to filter: a long list is
  // filtered without allocating (fresh memory costs a page fault a page).
  if (FWoerter.isEmpty()) {
    // Every entry needs no row list: row and entry are the same.
    FZeilen.clear();
    FAlle = true;
    FAnzahl = n;
  } else if (enger && !FAlle) {
    // The new rows are a subset of the shown ones, in the same order.
    std::erase_if(FZeilen, [&](int i) { return !FDaten->Passt(i, FWoerter); });
    FAnzahl = static_cast<int>(FZeilen.size());
  } else {
    FZeilen.clear();
    FZeilen.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      if (FDaten->Passt(i, FWoerter)) FZeilen.push_back(i);
    FAlle = false;
    FAnzahl = static_cast<int>(FZeilen.size());
  }
  endResetModel();
}

void CQZAuswahlModell::Neu() { Aufbauen(false); }

bool CQZAuswahlModell::Filtern(const QStringList& woerter) {
  if (woerter == FWoerter) return false;
  // Every old word lies inside one of the new words: the new rows are a
  // subset of the shown ones, so only those need a look.
  bool enger = !FWoerter.isEmpty();
  for (const QString& alt : FWoerter)
    if (std::none_of(woerter.begin(), woerter.end(), [&](const QString& w) { return w.contains(alt); })) {
      enger = false;
      break;
    }
  FWoerter = woerter;
  Aufbauen(enger);
  return true;
}

void CQZAuswahlModell::Geaendert(const std::vector<int>& eintraege) {
  bool neu_aufbauen = false;
  for (int i : eintraege) {
    const int z = Zeile(i);
    const bool passt = FDaten->Passt(i, FWoerter);
    if (z < 0 && passt) {
      neu_aufbauen = true;  // appended, or now passes the filter
    } else if (z >= 0 && !passt) {
      neu_aufbauen = true;
    } else if (z >= 0) {
      emit dataChanged(index(z), index(z));
    }
  }
  if (neu_aufbauen) Aufbauen(false);
}
