/*
 * Implements a selection control that shows its entries either inline, as a list view with a
 * search line above it, or as a query button whose click opens a shared selection box in a
 * background task. Data texts are parsed into FDaten. DatenUebernehmen and QZ_Data_Update mark the
 * changes, and QZ_DataApplyChanges then picks the display part in CheckAnzeigeCtrl and refills the
 * list. QZ_ValueApplyChanges shows the current value through WertAnzeigen. Every way of choosing
 * ends in AuswahlChange: list keys, box answers and leaving the control. AuswahlChange stores the
 * value, applies changes, moves focus and fires FQZ_OnValueChanged. Searching filters locally by
 * words, or with server search it reports the typed text after a timer through
 * FQZ_OnSearchChanged.
 */
#include "toolkit/ctrl_auswahl.h"

#include "base/texts.h"
#include "diag/debug.h"
#include "diag/sprache.h"
#include "toolkit/auswahl_delegate.h"
#include "toolkit/auswahl_liste.h"
#include "toolkit/auswahl_modell.h"
#include "toolkit/ctrl_button.h"
#include "toolkit/fonts.h"
#include "toolkit/ui_context.h"
#include "toolkit/ui_utils.h"

#include <QLineEdit>
#include <QMutex>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// A pseudo key that AuswahlChange treats as leaving the control rather than as a choice;
// QZ_AfterExit passes it.
const QString kDoExit = QStringLiteral("*DOEXIT*");
const QString kKlasse = QStringLiteral("CQZAuswahl.");

// The shared box lives in function-local statics behind this mutex, because QueryButtonClick reads
// it on the main thread and then calls it from a task thread.
QMutex& BoxLock() {
  static QMutex m;
  return m;
}
PQZAuswahlBox& BoxSlot() {
  static PQZAuswahlBox box;
  return box;
}

// Both the main Return key and the keypad Enter count as Enter.
bool IstEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

// The task in QueryButtonClick captures its own copy of the box, so a replacement here only
// affects boxes opened later.
void QZAuswahl_SetAuswahlBox(PQZAuswahlBox box) {
  QMutexLocker l(&BoxLock());
  BoxSlot() = std::move(box);
}

bool QZAuswahl_HatAuswahlBox() {
  QMutexLocker l(&BoxLock());
  return static_cast<bool>(BoxSlot());
}

// ------------------------------------------------------------------ construction

CQZAuswahl::CQZAuswahl(QWidget* parent) : CQZCtrl_Base(parent) {
  // Focus lands on the control itself, and QZ_DoFocus passes it on to the right part.
  setFocusPolicy(Qt::StrongFocus);
  FQZFocus.NeedExitDelay = true;

  FModell = new CQZAuswahlModell(&FDaten, this);
  FListView = new TListView_Wrapper(FModell, this);
  FListView->hide();
  // A choice made in the list is routed into AuswahlChange with the entry's key.
  FListView->FOnItemSelected = [this](QObject*, const QString& key) { AuswahlChange(key); };

  FSuchEingabe = new QLineEdit(this);
  FSuchEingabe->setPlaceholderText(QZSprache_Text(QStringLiteral("SEARCH_PLS")) + QStringLiteral(" ..."));
  QFont f(EU_Schriftart(QStringLiteral("Arial")));
  // 12 × 4/3 gives a 16 px font.
  EU_Schrift_SetPx(f, 12 * 4.0 / 3.0);
  FSuchEingabe->setFont(f);
  // ClickFocus keeps Tab from stopping in the search line; the key handlers and QZ_DoFocus move
  // focus into it on purpose.
  FSuchEingabe->setFocusPolicy(Qt::ClickFocus);
  FSuchEingabe->setClearButtonEnabled(true);
  FSuchEingabe->hide();
  FListView->SearchBox = FSuchEingabe;
  connect(FSuchEingabe, &QLineEdit::textChanged, this, [this](const QString& t) { Suche_OnChange(t); });

  FQueryButton = new CQZButton(this);
  FQueryButton->SetIgnoreMinHoehe(true);
  FQueryButton->SetTabStop(false);
  FQueryButton->hide();
  FQueryButton->SetOnButtonClick([this](CQZButton*) { QueryButtonClick(); });

  QZ_AddChild(FListView);
  QZ_AddChild(FSuchEingabe);
  QZ_AddChild(FQueryButton);

  // The single-shot timer delays server-search requests until typing pauses (see Suche_OnChange
  // and QZ_OnKeyUp).
  FSuchTimer = new QTimer(this);
  FSuchTimer->setSingleShot(true);
  connect(FSuchTimer, &QTimer::timeout, this, [this] { SucheAusloesen(); });

  // These are the default prompt; QZ_DataApplyChanges restores them whenever they are emptied.
  FQZAuswahl.QueryBild = QStringLiteral("IP_32_LIST");
  FQZAuswahl.QueryText = QZSprache_Text(QStringLiteral("AUSWAHL_QUERY"));
  QZ_SetStyleName(QStringLiteral("Auswahl"));
}

// The wait is bounded, so a box task that does not end cannot block destruction beyond it.
CQZAuswahl::~CQZAuswahl() {
  // An open box is answered "!RELEASE!" through the end flag of its task.
  if (FTask_AuswahlPopup) QZTask_WarteAufEnde(FTask_AuswahlPopup, 500);
}

void CQZAuswahl::QZ_TeileBenennen() {
  // Part names derive from the control's own name, so an unnamed control leaves its parts unnamed.
  if (objectName().isEmpty()) return;
  FListView->setObjectName(objectName() + QStringLiteral("_liste"));
  FSuchEingabe->setObjectName(objectName() + QStringLiteral("_suche"));
  FQueryButton->setObjectName(objectName() + QStringLiteral("_querybt"));
}

RQZZugang CQZAuswahl::QZ_Zugang() const {
  RQZZugang z;
  z.rolle = QAccessible::ComboBox;
  z.name = FQZAuswahl.QueryText;
  // Assistive tools get the entry's display text when the value is a known key, and the raw value
  // otherwise.
  const int i = FDaten.Suche(FQZValue.Value);
  z.wert = i >= 0 ? FDaten.Eintrag(i).anzeige : FQZValue.Value;
  return z;
}

// ------------------------------------------------------------------ data

void CQZAuswahl::SetQZ_DataText(const QString& text) {
  // A parse warning is only logged; the data is taken over anyway.
  QString warnung;
  FDaten.SetzenText(text, &warnung);
  if (!warnung.isEmpty())
    QZDebug_Log(QStringLiteral("OC"), kKlasse + "QZ_Data", objectName() + ": " + warnung);
  DatenUebernehmen();
}

QString CQZAuswahl::QZ_DataText() const { return FDaten.Text(); }

void CQZAuswahl::QZ_Data_Set_Liste(const QStringList& eintraege) {
  FDaten.Setzen(eintraege);
  DatenUebernehmen();
}

void CQZAuswahl::DatenUebernehmen() {
  // When the data carries a default entry, its image and text replace the prompt of the query
  // button.
  FQZAuswahl.DefaultInAuswahl = FDaten.DefaultInAuswahl();
  if (FDaten.DefaultInAuswahl()) {
    FQZAuswahl.QueryBild = FDaten.DefaultBild();
    FQZAuswahl.QueryText = FDaten.DefaultText();
  }
  // The entries stay in FDaten only (DataList stays empty): a copy per
  // entry would cost a long list's open what the data saves.
  FQZData.HasKey = FDaten.HasKey();
  FQZData.Mehrspaltig = FDaten.Mehrspaltig();
  FQZData.Changed = true;
  // A box opened on the old data is answered "!RELEASE!".
  if (FTask_AuswahlPopup) QZTask_SetzeEnde(FTask_AuswahlPopup);
  QZ_NeedApplyChanges();
  QZ_NeedResize();
}

// Unlike SetQZ_DataText, only entries whose content changed are touched; an empty result returns
// before any flag is set or resize requested.
void CQZAuswahl::QZ_Data_Update(const QString& text) {
  QString warnung;
  const QStringList eintraege = QZAuswahl_Aufteilen(text, &warnung);
  if (!warnung.isEmpty())
    QZDebug_Log(QStringLiteral("OC"), kKlasse + "QZ_Data_Update", objectName() + ": " + warnung);
  const std::vector<int> geaendert = FDaten.Update(eintraege);
  if (geaendert.empty()) return;
  FQZData.HasKey = FDaten.HasKey();
  FQZData.Mehrspaltig = FDaten.Mehrspaltig();
  if (ListeAngezeigt()) {
    FListView->Delegate()->Einstellen(FDaten.MaxZeilen(), FDaten.MitBild(), QZ_Zoom());
    // The highlight is remembered by entry index and re-marked by its new row, so it follows the
    // entry rather than staying on a row position.
    const int markiert = FModell->Eintrag(FListView->LV_Markiert());
    FModell->Geaendert(geaendert);
    FListView->LV_EintragMarkieren(FModell->Zeile(markiert));
  }
  // The shown value is redrawn, since its entry's text may be among the changed ones.
  FQZValue.Changed = true;
  QZ_NeedApplyChanges();
  QZ_NeedResize();
}

void CQZAuswahl::QZ_DataApplyChanges() {
  if (FQZAuswahl.QueryBild.isEmpty()) FQZAuswahl.QueryBild = QStringLiteral("IP_32_LIST");
  if (FQZAuswahl.QueryText.isEmpty()) FQZAuswahl.QueryText = QZSprache_Text(QStringLiteral("AUSWAHL_QUERY"));
  // This runs on every apply, not only on data changes, because the AUTO display depends on
  // whether a value is set.
  CheckAnzeigeCtrl();
  if (!FQZData.Changed) return;
  if (ListeAngezeigt()) {
    ListeFuellen();
    QZ_NeedResize();
  }
  FQZData.Changed = false;
  // The refilled list has lost its mark, so the value is shown again on the next value apply.
  FQZValue.Changed = true;
}

void CQZAuswahl::ListeFuellen() {
  FListView->Delegate()->Einstellen(FDaten.MaxZeilen(), FDaten.MitBild(), QZ_Zoom());
  FListView->Delegate()->BilderVergessen();
  // The words typed stay in force over new data (server search filters on
  // the server: its rows all pass).
  if (!FModell->Filtern(ServerSuche() ? QStringList() : FFilterWoerter)) FModell->Neu();
  FListView->verticalScrollBar()->setValue(0);
  // The search texts are made once the list is shown, before a person can
  // type: the open does not wait for them, nor does the first character.
  if (!ServerSuche())
    QTimer::singleShot(0, this, [this] {
      if (ListeAngezeigt()) FDaten.SuchTexteBereitstellen();
    });
}

// ------------------------------------------------------------------ value

void CQZAuswahl::SetQZ_Value(const QString& wert) {
  // An unchanged value returns early and requests no apply.
  if (wert == FQZValue.Value) return;
  FQZValue.Value = wert;
  FQZValue.Changed = true;
  QZ_NeedApplyChanges();
}

void CQZAuswahl::QZ_ValueApplyChanges() {
  if (!FQZValue.Changed) return;
  FQZValue.Changed = false;
  WertAnzeigen();
}

void CQZAuswahl::WertAnzeigen() {
  QString key = FQZValue.Value;
  // An empty value maps to kAC_NoValue only when the data has a default entry, so that entry is
  // found and shown.
  if (key.isEmpty() && FQZAuswahl.DefaultInAuswahl) key = kAC_NoValue;
  // No value is no entry: the prompt shows, not an unknown entry.
  const int i = key.isEmpty() ? -1 : FDaten.Suche(key);
  QString text;
  if (i >= 0) {
    const QString& roh = FDaten.Eintrag(i).roh;
    const qsizetype t = roh.indexOf(QChar(kListenTrenner));
    // The shown text is whatever follows the first list separator: a raw entry "K" + separator +
    // "Text" shows "Text", and a raw entry without a separator shows whole.
    text = t >= 0 ? roh.mid(t + 1) : roh;
    // With server search, the chosen raw entry plus end mark is kept, so leaving the control can
    // shrink the data back to just this entry.
    if (ServerSuche()) FSearchEintrag = roh + QChar(kListenEnde);
  } else if (!key.isEmpty()) {
    text = QStringLiteral("Unbekannter Eintrag '") + key + u'\'';
  }
  if (FAnzeigeCtrl == FQueryButton) {
    // No text becomes the prompt written as "{image}text" for the button.
    if (text.isEmpty()) text = u'{' + FQZAuswahl.QueryBild + u'}' + FQZAuswahl.QueryText;
    // Column markers become row markers, so a multi-column entry shows its columns on separate
    // lines in the button.
    text.replace(QChar(kAC_Spalte), QChar(kZeilenMarke));
    FQueryButton->SetQZ_Value(text);
    QZ_NeedResize();
  } else if (ListeAngezeigt()) {
    FListView->LV_EintragMarkieren(i < 0 ? -1 : FModell->Zeile(i));
  }
}

// ------------------------------------------------------------------ display part

void CQZAuswahl::SetQZ_AuswahlAnzeige(const QString& art) {
  // Any other string, including an empty one, selects the query-button display.
  if (art == QLatin1String("LISTE"))
    FQZAuswahl.AnzeigeArt = TQZAuswahl_AnzeigeArt::Liste;
  else if (art == QLatin1String("AUTO"))
    FQZAuswahl.AnzeigeArt = TQZAuswahl_AnzeigeArt::Automatic;
  else
    FQZAuswahl.AnzeigeArt = TQZAuswahl_AnzeigeArt::Query;
  QZ_NeedApplyChanges();
}

bool CQZAuswahl::ListeAngezeigt() const { return FAnzeigeCtrl == FListView; }

void CQZAuswahl::CheckAnzeigeCtrl() {
  TQZAuswahl_AnzeigeArt art = FQZAuswahl.AnzeigeArt;
  if (art == TQZAuswahl_AnzeigeArt::Automatic)
    art = FQZValue.Value.isEmpty() ? TQZAuswahl_AnzeigeArt::Liste : TQZAuswahl_AnzeigeArt::Query;
  if (ServerSuche() || SucheImmerSichtbar) art = TQZAuswahl_AnzeigeArt::Liste;
  QWidget* neu = art == TQZAuswahl_AnzeigeArt::Query ? static_cast<QWidget*>(FQueryButton) : FListView;
  FQZFrame->SetRandAbstand(art == TQZAuswahl_AnzeigeArt::Query ? 0 : -1);
  if (neu == FAnzeigeCtrl) return;
  // Focus is noted before the old part hides, so it can be handed to the new part afterwards.
  const bool hatte_fokus = QZ_Focussed_Child() != nullptr;
  if (FAnzeigeCtrl) FAnzeigeCtrl->hide();
  if (FAnzeigeCtrl == FListView) FSuchEingabe->hide();
  FAnzeigeCtrl = neu;
  neu->show();
  // The newly shown part has to be filled on the next apply.
  FQZData.Changed = true;
  QZ_NeedResize();
  if (hatte_fokus && !FQZFocus.FocusNextDisabled) QZ_Focus_Set();
}

// ------------------------------------------------------------------ choosing

void CQZAuswahl::AuswahlChange(const QString& key_in) {
  // Only real entries change the value: the exit marker, header rows and the no-results row do
  // not, and kAC_NoValue stands for an empty value.
  const QString key = key_in == kAC_NoValue ? QString() : key_in;
  const bool doexit = key == kDoExit;
  const bool echt = !doexit && key != kAC_Header && key != kAC_NoResults;
  QZDebug_Log(QStringLiteral("OC"), kKlasse + "AuswahlChange", objectName() + ": " + key);
  // The guard is needed because the apply, the resize or the focus move may destroy this control.
  QPointer<CQZAuswahl> self(this);
  if (echt && !FQZAuswahl.AutoReset) {
    SetQZ_Value(key);
    if (ServerSuche()) {
      // With server search the value is shown at once instead of waiting for the next apply, so
      // FSearchEintrag already holds this entry.
      FQZValue.Changed = false;
      WertAnzeigen();
    }
  }
  if (doexit) {
    if (ListeAngezeigt() && FQZValue.Value.isEmpty()) FListView->LV_EintragMarkieren(-1);
    // Server search: the list shrinks back to the chosen entry.
    if (ServerSuche()) SetQZ_DataText(FSearchEintrag);
  }
  QZ_ApplyChanges();
  if (FQZBase.State.testFlag(TQZBaseState::tqzbs_needResize)) QZ_ResizeNow(false);
  if (!self) return;
  // On exit focus is already leaving, so it is not moved again.
  if (!doexit) QZ_Focus_Next();
  // The callback fires only for real choices and only while the control still exists.
  if (self && echt && FQZ_OnValueChanged) FQZ_OnValueChanged(this, key);
}

bool CQZAuswahl::BoxOffen() const { return QZTask_IstAktiv(FTask_AuswahlPopup); }

void CQZAuswahl::QueryButtonClick() {
  // Only one box per control can be open at a time.
  if (BoxOffen()) return;
  PQZAuswahlBox box;
  {
    QMutexLocker l(&BoxLock());
    // A copy is taken under the lock, so the possibly long box call runs unlocked.
    box = BoxSlot();
  }
  if (!box) {
    QZDebug_Log(QStringLiteral("OC"), kKlasse + "QueryButtonClick", QStringLiteral("Keine Auswahlbox verfügbar"));
    return;
  }
  RQZAuswahlBoxAnfrage a;
  a.titel = FQZAuswahl.QueryText;
  a.daten = QZ_DataText();
  a.wert = FQZValue.Value;
  // In snap mode the box gets no title and is tied to this control instead.
  if (FSnap_AuswahlPopUp) {
    a.titel.clear();
    a.snap = this;
  }
  QZTask_WarteAufEnde(FTask_AuswahlPopup, 10);
  QPointer<CQZAuswahl> self(this);
  // The box call runs in the task and blocks there; an empty answer, "CANCEL" or "!RELEASE!"
  // chooses nothing.
  QZTask_NeuerTask(FTask_AuswahlPopup, kKlasse + "QueryButtonClick", [box, a, self] {
    const QString antwort = box(a);
    if (antwort.isEmpty() || antwort == QLatin1String("CANCEL") || antwort == QLatin1String("!RELEASE!")) return;
    IQZTask ich = TQZTask::CurrentTask();
    // The answer is applied on the main thread, and only if the control still exists and is not
    // being torn down.
    QZTask_SyncToMain(kKlasse + "QueryButtonClick|AuswahlChange", [self, antwort] {
      if (self && !self->QZ_WirdZerstoert()) self->AuswahlChange(antwort);
    });
    // The focus move waits at most 10 × 10 ms = 100 ms, ending early if the task's end flag is
    // set.
    for (int i = 0; i < 10 && !(ich && ich->GetEndFlag()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QZTask_SyncToMain(kKlasse + "QueryButtonClick|FokusNext", [self] {
      if (self && !self->QZ_WirdZerstoert()) self->QZ_Focus_Next();
    });
  });
}

// ------------------------------------------------------------------ search

bool CQZAuswahl::QZ_Suche_Sichtbar() const { return ListeAngezeigt() && FSucheSichtbar && !EU_Verborgen(FSuchEingabe); }

QString CQZAuswahl::QZ_Suche_Text() const { return FSuchEingabe->text(); }

void CQZAuswahl::SetQZ_Suche_Text(const QString& text) {
  // Search text is dropped while the button is shown, and an empty text clears the filter.
  const QString t = ListeAngezeigt() ? text : QString();
  if (t != FSuchEingabe->text()) FSuchEingabe->setText(t);
  if (t.isEmpty() && ListeAngezeigt()) FModell->Filtern({});
  FQZValue.Changed = true;
  QZ_NeedApplyChanges();
}

void CQZAuswahl::ResetFilter() {
  // With server search the typed text is kept, since it is the server's query rather than a local
  // filter.
  if (!ServerSuche()) FSuchEingabe->clear();
  if (ListeAngezeigt()) FModell->Filtern({});
}

void CQZAuswahl::Suche_OnChange(const QString& text) {
  if (!ServerSuche()) {
    // The text is compared lowercased with a trailing space: typing "Ap" gives "ap ", and a repeat
    // of the same text does nothing.
    const QString klein = text.toLower() + u' ';
    if (klein == FFilterText) return;
    FFilterText = klein;
    FFilterWoerter = QZAuswahl_SuchWoerter(klein);
    const int markiert = FModell->Eintrag(FListView->LV_Markiert());
    // The highlight is kept by entry index across the filtering, as in QZ_Data_Update.
    if (FModell->Filtern(FFilterWoerter)) FListView->LV_EintragMarkieren(FModell->Zeile(markiert));
    return;
  }
  FSearchValue = text;
  // Typing clears the mark, so Enter does not choose a stale entry.
  if (!text.isEmpty() && ListeAngezeigt()) FListView->LV_EintragMarkieren(-1);
  // Each change starts the wait over; a key release shortens it to 400 ms.
  FSuchTimer->start(1000);
}

void CQZAuswahl::SucheAusloesen() {
  // The value reported is the text saved when the timer was last started.
  if (FQZ_OnSearchChanged) FQZ_OnSearchChanged(this, FSearchValue);
}

// ------------------------------------------------------------------ keys

void CQZAuswahl::QZ_OnKeyDown(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) {
  // While the search line is hidden, every key sent from it is swallowed and logged.
  if (sender == FSuchEingabe) {
    if (!FSuchEingabe->isVisible()) {
      QZDebug_Log(QStringLiteral("TASK"), QStringLiteral("Suche_OnKeyDown"), objectName());
      key = 0;
      zeichen.clear();
      return;
    }
    // Handled on release; the form must not see them meanwhile.
    if (ListeAngezeigt() &&
        (IstEnter(key) || key == Qt::Key_PageDown || key == Qt::Key_End || key == Qt::Key_Down)) {
      key = 0;
      zeichen.clear();
    }
    return;
  }
  if (sender != FListView) return;
  // Space acts as Return.
  if (key == Qt::Key_Space) key = Qt::Key_Return;
  const int markiert = FListView->LV_Markiert();
  // At the top means that nothing is marked or the mark is at or above the first selectable row.
  const bool oben = markiert < 0 || markiert <= FListView->LV_ErsteWaehlbare();
  const bool hoch = key == Qt::Key_PageUp || key == Qt::Key_Home || key == Qt::Key_Up;
  // Moving up from the top, or pressing F1, hands focus to the search line when it is visible; the
  // key is eaten either way.
  if ((hoch && oben) || key == Qt::Key_F1) {
    if (QZ_Suche_Sichtbar()) {
      FListView->LV_EintragMarkieren(-1);
      FQZFocus.NextChildFocus = FSuchEingabe;
      QZ_Focus_Set();
    }
    key = 0;
    zeichen.clear();
    return;
  }
  // A page is the number of rows that fit in the viewport, at least one: a 300 px viewport with 24
  // px rows gives 12.
  const int seite = std::max(1, FListView->viewport()->height() / std::max(1, FListView->Delegate()->ZeilenHoehe()));
  switch (key) {
    case Qt::Key_Up: FListView->LV_Bewegen(-1); break;
    case Qt::Key_Down: FListView->LV_Bewegen(1); break;
    case Qt::Key_PageUp: FListView->LV_Bewegen(-seite); break;
    case Qt::Key_PageDown: FListView->LV_Bewegen(seite); break;
    case Qt::Key_Home: FListView->LV_EintragMarkieren(FListView->LV_ErsteWaehlbare()); break;
    case Qt::Key_End: FListView->LV_EintragMarkieren(FListView->LV_LetzteWaehlbare()); break;
    // These keys are consumed here so the form does not see them, and QZ_OnKeyUp acts on them.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      break;
    // Any other key passes on to the form unchanged.
    default:
      return;
  }
  Q_UNUSED(mods);
  key = 0;
  zeichen.clear();
}

void CQZAuswahl::QZ_OnKeyUp(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) {
  if (sender == FSuchEingabe) {
    // A key release while a request is pending shortens the wait to 400 ms; without a pending
    // request no timer is started.
    if (FSuchTimer->isActive()) FSuchTimer->start(400);
    if (!FSuchEingabe->isVisible() || !ListeAngezeigt()) {
      key = 0;
      zeichen.clear();
      return;
    }
    // Focus moves down into the list only if the list has rows.
    if ((IstEnter(key) || key == Qt::Key_PageDown || key == Qt::Key_End || key == Qt::Key_Down) &&
        FModell->rowCount() > 0) {
      FQZFocus.NextChildFocus = FListView;
      QZ_Focus_Set();
      key = 0;
      zeichen.clear();
    }
    return;
  }
  if (sender != FListView) return;
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    // Tab moves the mark one row down, and Backtab or Shift+Tab one row up.
    FListView->LV_Bewegen(key == Qt::Key_Backtab || mods.testFlag(Qt::ShiftModifier) ? -1 : 1);
  } else if (key == Qt::Key_Space || IstEnter(key)) {
    const RQZAuswahlEintrag* e = FModell->EintragVon(FListView->LV_Markiert());
    key = 0;
    zeichen.clear();
    // Only a marked, selectable entry is chosen.
    if (e && e->Waehlbar()) AuswahlChange(e->key);
    return;
  } else {
    return;
  }
  key = 0;
  zeichen.clear();
}

void CQZAuswahl::QZ_OnGesture(QObject* sender, const RQZGeste& geste, bool& handled) {
  CQZCtrl_Base::QZ_OnGesture(sender, geste, handled);
  // After the base handling, a shown list claims every gesture.
  if (ListeAngezeigt()) handled = true;
}

// ------------------------------------------------------------------ focus

void CQZAuswahl::QZ_AfterExit(QObject*) {
  // The search line stays read-only until QZ_DoFocus runs again, and leaving the control is
  // reported through AuswahlChange with the exit marker.
  FSuchEingabe->setReadOnly(true);
  AuswahlChange(kDoExit);
}

// The control's own parts are checked first, then the control itself, then any other focused
// child.
QWidget* CQZAuswahl::QZ_Focussed_Child() {
  for (QWidget* w : {static_cast<QWidget*>(FListView), static_cast<QWidget*>(FSuchEingabe),
                     static_cast<QWidget*>(FQueryButton)})
    if (w->hasFocus()) return w;
  if (hasFocus()) return this;
  return EU_Ctrl_FocussedChild(this);
}

// The target is chosen in this order: the requested NextChildFocus if still valid, the part that
// had focus, the visible search line, the shown part, and finally the control itself.
void CQZAuswahl::QZ_DoFocus() {
  FSuchEingabe->setReadOnly(false);
  QWidget* ziel = FQZFocus.NextChildFocus && EU_Ctrl_Gueltig(FQZFocus.NextChildFocus) ? FQZFocus.NextChildFocus.data()
                                                                                      : nullptr;
  if (!ziel) {
    QWidget* hatte = QZ_Focussed_Child();
    if (hatte && hatte != this) ziel = hatte;
  }
  if (!ziel) ziel = ListeAngezeigt() && QZ_Suche_Sichtbar() ? static_cast<QWidget*>(FSuchEingabe) : FAnzeigeCtrl;
  if (!ziel) ziel = this;
  if (ziel == FSuchEingabe) {
    // The cursor moves to the end without selecting, so the next character adds to the search
    // text.
    FSuchEingabe->end(false);
    FSuchEingabe->deselect();
  } else if (ziel == FListView && !FListView->hasFocus()) {
    // A list gaining focus keeps its mark or marks the first selectable row.
    int z = FListView->LV_Markiert();
    if (z < 0) z = FListView->LV_ErsteWaehlbare();
    FListView->LV_EintragMarkieren(z);
  }
  if (ziel->isVisible() || ziel == this) ziel->setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------------ layout

TQZScrollBounds CQZAuswahl::GetScrollBounds() const {
  // The button reports all four bounds, and the list reports its own.
  if (ListeAngezeigt()) return FListView->GetScrollBounds();
  return TQZScrollBound::tqzsb_top | TQZScrollBound::tqzsb_left | TQZScrollBound::tqzsb_bottom |
         TQZScrollBound::tqzsb_right;
}

// The search line's height comes from its size hint.
float CQZAuswahl::SuchHoehe() const { return static_cast<float>(FSuchEingabe->sizeHint().height()); }

void CQZAuswahl::QZ_PreResize() {
  // A height already given is kept; with MaxHoehe, 80 % of the content height is taken, so 500
  // becomes 400.
  if (FQZBase.ResizeHoehe != 0) return;
  const double inhalt = QZCtrl_FensterWerte().InhaltHoehe;
  if (FQZAuswahl.MaxHoehe) FQZBase.ResizeHoehe = static_cast<float>(0.8 * inhalt);
  // A list has no height of its own to fall back on.
  if (FQZBase.ResizeHoehe == 0 && inhalt <= 0) FQZBase.ResizeHoehe = 400;
}

// The button takes its own height plus frame. The list wants one row height per entry, at least
// one row, plus frame. The search line appears when forced or when the rows exceed the offered
// height: 30 rows × 20 + 4 = 604 > 400 shows it and clamps to 400.
float CQZAuswahl::QZ_DoResize() {
  QZ_ApplyChanges();
  const double w = EU_Ctrl_InnenBreite(this, FQZBase.ResizeBreite);
  const double rand = QZ_Frame_Rand();
  if (FAnzeigeCtrl == FQueryButton) {
    FSucheSichtbar = false;
    FSuchEingabe->hide();
    const double h = FQueryButton->QZ_Resize(static_cast<float>(w), -1);
    FQueryButton->setGeometry(static_cast<int>(QZ_Padding().left()), static_cast<int>(QZ_Padding().top()),
                              EU_Pixel(w), EU_Pixel(h));
    return static_cast<float>(h + rand);
  }
  const double angeboten = FQZBase.ResizeHoehe > 0 ? FQZBase.ResizeHoehe : 400;
  const double zeile = FListView->Delegate()->ZeilenHoehe();
  double h = std::max(1, FDaten.Anzahl()) * zeile + rand;
  FSucheSichtbar = SucheImmerSichtbar || ServerSuche() || h > angeboten;
  if (FSucheSichtbar) h += SuchHoehe();
  FSuchEingabe->setVisible(FSucheSichtbar);
  h = std::min(h, angeboten);
  // Room for the search box and one row at least.
  h = std::max(h, (FSucheSichtbar ? SuchHoehe() : 0) + zeile + rand);
  return static_cast<float>(h);
}

void CQZAuswahl::resizeEvent(QResizeEvent* ev) {
  // The parts are placed after the base class has applied the new size.
  CQZCtrl_Base::resizeEvent(ev);
  TeilePlatzieren();
}

// The search line takes the top strip and the list fills the rest, while the button keeps the
// height QZ_DoResize gave it.
void CQZAuswahl::TeilePlatzieren() {
  const QMarginsF p = QZ_Padding();
  const int x = static_cast<int>(p.left());
  const int y = static_cast<int>(p.top());
  const int w = std::max(1, static_cast<int>(width() - p.left() - p.right()));
  const int h = std::max(0, static_cast<int>(height() - p.top() - p.bottom()));
  if (FAnzeigeCtrl == FQueryButton) {
    FQueryButton->setGeometry(x, y, w, FQueryButton->height());
    return;
  }
  const int s = FSucheSichtbar ? static_cast<int>(SuchHoehe()) : 0;
  if (FSucheSichtbar) FSuchEingabe->setGeometry(x, y, w, s);
  FListView->setGeometry(x, y + s, w, std::max(0, h - s));
}
