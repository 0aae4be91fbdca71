#include "toolkit/auswahl_modell.h"

#include <algorithm>
#include <numeric>

CQZAuswahlModell::CQZAuswahlModell(const CQZAuswahlDaten* daten, QObject* parent)
    : QAbstractListModel(parent), FDaten(daten) {}

int CQZAuswahlModell::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FZeilen.size());
}

int CQZAuswahlModell::Eintrag(int zeile) const {
  if (zeile < 0 || zeile >= static_cast<int>(FZeilen.size())) return -1;
  return FZeilen[static_cast<size_t>(zeile)];
}

int CQZAuswahlModell::Zeile(int eintrag) const {
  if (eintrag < 0 || eintrag >= FDaten->Anzahl()) return -1;
  if (FAlle) return eintrag < static_cast<int>(FZeilen.size()) ? eintrag : -1;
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

void CQZAuswahlModell::Aufbauen(const std::vector<int>* basis) {
  std::vector<int> neu;
  const int n = FDaten->Anzahl();
  if (FWoerter.isEmpty()) {
    neu.resize(static_cast<size_t>(n));
    std::iota(neu.begin(), neu.end(), 0);
    FAlle = true;
  } else {
    if (basis) {
      for (int i : *basis)
        if (FDaten->Passt(i, FWoerter)) neu.push_back(i);
    } else {
      for (int i = 0; i < n; ++i)
        if (FDaten->Passt(i, FWoerter)) neu.push_back(i);
    }
    FAlle = false;
  }
  beginResetModel();
  FZeilen.swap(neu);
  endResetModel();
}

void CQZAuswahlModell::Neu() { Aufbauen(nullptr); }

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
  if (enger && !FAlle) {
    const std::vector<int> basis = FZeilen;
    Aufbauen(&basis);
  } else {
    Aufbauen(nullptr);
  }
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
  if (neu_aufbauen) Aufbauen(nullptr);
}
