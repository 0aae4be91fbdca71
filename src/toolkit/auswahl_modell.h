#pragma once
// CQZAuswahlModell: the rows a choice list shows, over the control's data:
// every entry, or those that pass the search words. Rows are cheap (an index
// each), so a list of 100,000 entries filters and resets in a few ms.
#include "toolkit/auswahl_daten.h"

#include <QAbstractListModel>

#include <vector>

class CQZAuswahlModell : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Rolle { KeyRolle = Qt::UserRole + 1, EintragRolle };

  explicit CQZAuswahlModell(const CQZAuswahlDaten* daten, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // After new data: every entry, filtered by the words in force.
  void Neu();
  // Filters by words (see QZAuswahl_SuchWoerter); no words shows every entry.
  // Returns whether the rows changed.
  bool Filtern(const QStringList& woerter);
  const QStringList& Woerter() const { return FWoerter; }
  // Entries that changed or were appended (index into the data).
  void Geaendert(const std::vector<int>& eintraege);

  // The data entry of a row (-1 for none) and the row of an entry (-1 when
  // it is not shown).
  int Eintrag(int zeile) const;
  int Zeile(int eintrag) const;
  const RQZAuswahlEintrag* EintragVon(int zeile) const;

 private:
  // Filters the rows anew; `enger`: only the rows shown can pass.
  void Aufbauen(bool enger);

  const CQZAuswahlDaten* FDaten;
  std::vector<int> FZeilen;  // the entries shown, unless FAlle
  bool FAlle = true;         // every entry, in order
  int FAnzahl = 0;           // rows
  QStringList FWoerter;
};
