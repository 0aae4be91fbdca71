#pragma once
// TListView_Wrapper: the list part of a choice control. A view over the
// choice model that paints only the visible rows (uniform row heights), so
// lists of many thousands of entries open and scroll at once. A click on a
// choosable row reports its key; keys are left to the owning control.
#include "toolkit/ctrl_interfaces.h"

#include <functional>

#include <QListView>

class CQZAuswahlModell;
class CQZAuswahlDelegate;
class QLineEdit;

class TListView_Wrapper : public QListView {
  Q_OBJECT
 public:
  TListView_Wrapper(CQZAuswahlModell* modell, QWidget* parent = nullptr);

  CQZAuswahlModell* Modell() const { return FModell; }
  CQZAuswahlDelegate* Delegate() const { return FDelegate; }

  // Selects a row (-1: none) and scrolls it into view; a header just above
  // it is shown too.
  void LV_EintragMarkieren(int zeile);
  // The selected row, -1 for none.
  int LV_Markiert() const;
  // Moves the selection by rows (skipping rows that cannot be chosen);
  // not a choice.
  void LV_Bewegen(int schritte);
  // The first row that can be chosen (-1 for none), and the last one.
  int LV_ErsteWaehlbare() const;
  int LV_LetzteWaehlbare() const;
  // Total height of all rows.
  int LV_Gesamthoehe() const;
  TQZScrollBounds GetScrollBounds() const;

  bool FIgnoreNextItemChange = false;
  std::function<void(QObject* sender, const QString& key)> FOnItemSelected;
  QLineEdit* SearchBox = nullptr;

 protected:
  void mouseReleaseEvent(QMouseEvent* ev) override;

 private:
  void LV_OnChange(int zeile);

  CQZAuswahlModell* FModell;
  CQZAuswahlDelegate* FDelegate;
};
