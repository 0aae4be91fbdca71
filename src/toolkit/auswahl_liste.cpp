/*
 * Wraps a QListView over the choice model and delegate for keyboard and mouse choosing. Selection
 * moves by code through LV_EintragMarkieren or LV_Bewegen, and FIgnoreNextItemChange keeps those
 * moves from being reported. A left click reaches LV_OnChange, which passes a selectable entry's
 * key to FOnItemSelected. Headers and info rows are skipped when moving and are never reported.
 */
#include "toolkit/auswahl_liste.h"

#include "toolkit/auswahl_delegate.h"
#include "toolkit/auswahl_modell.h"

#include <QMouseEvent>
#include <QScrollBar>

TListView_Wrapper::TListView_Wrapper(CQZAuswahlModell* modell, QWidget* parent)
    : QListView(parent), FModell(modell), FDelegate(new CQZAuswahlDelegate(modell, this)) {
  setModel(modell);
  setItemDelegate(FDelegate);
  // Uniform sizes and a single layout pass let the view lay out very long lists without asking
  // each row for its size.
  setUniformItemSizes(true);
  setLayoutMode(QListView::SinglePass);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setTabKeyNavigation(false);
  setFocusPolicy(Qt::ClickFocus);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(false);
}

int TListView_Wrapper::LV_Markiert() const {
  const QModelIndexList s = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
  return s.isEmpty() ? -1 : s.first().row();
}

int TListView_Wrapper::LV_ErsteWaehlbare() const {
  const int n = FModell->rowCount();
  for (int z = 0; z < n; ++z)
    if (FModell->EintragVon(z)->Waehlbar()) return z;
  return -1;
}

int TListView_Wrapper::LV_LetzteWaehlbare() const {
  for (int z = FModell->rowCount() - 1; z >= 0; --z)
    if (FModell->EintragVon(z)->Waehlbar()) return z;
  return -1;
}

// Holds only because every row has the delegate's one height.
int TListView_Wrapper::LV_Gesamthoehe() const { return FModell->rowCount() * FDelegate->ZeilenHoehe(); }

void TListView_Wrapper::LV_EintragMarkieren(int zeile) {
  // Set while the selection changes here, so LV_OnChange does not report it as the user's choice.
  FIgnoreNextItemChange = true;
  if (zeile < 0 || zeile >= FModell->rowCount()) {
    clearSelection();
    setCurrentIndex(QModelIndex());
    FIgnoreNextItemChange = false;
    return;
  }
  const QModelIndex idx = FModell->index(zeile);
  selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
  // A header right above the row stays in view with it.
  if (zeile > 0 && FModell->EintragVon(zeile - 1)->header) scrollTo(FModell->index(zeile - 1));
  scrollTo(idx);
  FIgnoreNextItemChange = false;
}

void TListView_Wrapper::LV_Bewegen(int schritte) {
  const int n = FModell->rowCount();
  if (n == 0 || schritte == 0) return;
  int z = LV_Markiert();
  // With nothing selected, the search starts just before the first row or just after the last.
  if (z < 0) z = schritte > 0 ? -1 : n;
  const int richtung = schritte > 0 ? 1 : -1;
  int rest = std::abs(schritte);
  int ziel = -1;
  // Only selectable rows count as steps. For example, from row 2 with 2 steps, where row 3 is a
  // header, the target is row 5.
  for (int i = z + richtung; i >= 0 && i < n && rest > 0; i += richtung) {
    if (FModell->EintragVon(i)->Waehlbar()) {
      ziel = i;
      --rest;
    }
  }
  // When no selectable row lies in that direction, the selection goes to the last or first
  // selectable row.
  if (ziel < 0) ziel = richtung > 0 ? LV_LetzteWaehlbare() : LV_ErsteWaehlbare();
  if (ziel >= 0) LV_EintragMarkieren(ziel);
}

void TListView_Wrapper::mouseReleaseEvent(QMouseEvent* ev) {
  // The row under the pointer is taken before the base class handles the release.
  const QModelIndex idx = indexAt(ev->position().toPoint());
  QListView::mouseReleaseEvent(ev);
  if (ev->button() == Qt::LeftButton && idx.isValid()) LV_OnChange(idx.row());
}

void TListView_Wrapper::LV_OnChange(int zeile) {
  // Uses up the flag set by a change made in code: the row is scrolled into view but not reported.
  if (FIgnoreNextItemChange) {
    FIgnoreNextItemChange = false;
    scrollTo(FModell->index(zeile));
    return;
  }
  const RQZAuswahlEintrag* e = FModell->EintragVon(zeile);
  if (!e || !e->Waehlbar() || !FOnItemSelected) return;
  FOnItemSelected(this, e->key);
}

TQZScrollBounds TListView_Wrapper::GetScrollBounds() const {
  // Left and right are always bounds, because the horizontal scroll bar is always off.
  TQZScrollBounds b = TQZScrollBound::tqzsb_left | TQZScrollBound::tqzsb_right;
  const QScrollBar* sb = verticalScrollBar();
  if (!sb || sb->value() <= sb->minimum()) b |= TQZScrollBound::tqzsb_top;
  if (!sb || sb->value() >= sb->maximum()) b |= TQZScrollBound::tqzsb_bottom;
  return b;
}
