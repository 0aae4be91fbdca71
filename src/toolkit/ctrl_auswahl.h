#pragma once
// CQZAuswahl: picks one entry from a list the server supplies. Shows either
// a query button (the chosen entry, or a picture and a prompt) that opens a
// choice box, or the list itself with a search box. The chosen key goes out
// through QZ_OnValueChanged; with server-side search the typed text goes out
// through QZ_OnSearchChanged, 400 ms after the last key release.
//
// The choice box lives above the toolkit: the layer that has it registers
// its opener (QZAuswahl_SetAuswahlBox).
#include "runtime/task.h"
#include "toolkit/auswahl_daten.h"
#include "toolkit/ctrl_base.h"

#include <QPointer>

#include <functional>

class CQZButton;
class CQZAuswahl;
class CQZAuswahlModell;
class QLineEdit;
class QTimer;
class TListView_Wrapper;

// A control reports a value (a chosen key, a search text).
using PQZCtrl_OnValueChanged = std::function<void(QObject* sender, const QString& value)>;

enum class TQZAuswahl_AnzeigeArt { Query, Liste, Automatic };

struct RQZAuswahl {
  TQZAuswahl_AnzeigeArt AnzeigeArt = TQZAuswahl_AnzeigeArt::Query;
  QString QueryBild;
  QString QueryText;
  bool TextMitKey = false;
  bool MehrfachAuswahl = false;
  bool VariInput = false;
  bool AutoReset = false;         // a chosen entry is reported, the value stays
  bool MaxHoehe = false;          // may grow to 80 % of the window content height
  bool DefaultInAuswahl = false;  // the data has a default entry
};

// What the query button asks the choice box for.
struct RQZAuswahlBoxAnfrage {
  QString titel;
  QString daten;  // QZ_Data read form
  QString wert;
  QPointer<CQZAuswahl> snap;  // attach to this control (Snap_AuswahlPopUp), else none
};
// Opens a choice box and waits for its answer: runs on a pool task, never on
// the main thread; the task's end flag ends the wait with "!RELEASE!".
using PQZAuswahlBox = std::function<QString(const RQZAuswahlBoxAnfrage&)>;
void QZAuswahl_SetAuswahlBox(PQZAuswahlBox box);
bool QZAuswahl_HatAuswahlBox();

class CQZAuswahl : public CQZCtrl_Base, public IQZCtrl_Data, public IQZCtrl_Value, public IQZCtrl_ScrollBounds {
  Q_OBJECT
 public:
  explicit CQZAuswahl(QWidget* parent = nullptr);
  ~CQZAuswahl() override;

  // ---- data
  // The server's text (entries split at its last character).
  void SetQZ_DataText(const QString& text);
  // Every entry followed by U+009B.
  QString QZ_DataText() const;
  void QZ_Data_Set_Liste(const QStringList& eintraege);
  // Updates or appends entries (key U+009C text each).
  void QZ_Data_Update(const QString& text);
  const CQZAuswahlDaten& Daten() const { return FDaten; }

  // ---- IQZCtrl_Data
  void QZ_DataApplyChanges() override;
  RQZCtrl_Data& QZ_Data() override { return FQZData; }

  // ---- IQZCtrl_Value
  void QZ_ValueApplyChanges() override;
  QString QZ_Value() const override { return FQZValue.Value; }
  void SetQZ_Value(const QString& wert) override;

  // ---- IQZCtrl_ScrollBounds
  TQZScrollBounds GetScrollBounds() const override;

  // ---- settings
  RQZAuswahl& Auswahl() { return FQZAuswahl; }
  // "LISTE" list, "AUTO" automatic, anything else the query button.
  void SetQZ_AuswahlAnzeige(const QString& art);
  void SetQZ_OnValueChanged(PQZCtrl_OnValueChanged cb) { FQZ_OnValueChanged = std::move(cb); }
  void SetQZ_OnSearchChanged(PQZCtrl_OnValueChanged cb) { FQZ_OnSearchChanged = std::move(cb); }
  bool ServerSuche() const { return static_cast<bool>(FQZ_OnSearchChanged); }
  bool Snap_AuswahlPopUp() const { return FSnap_AuswahlPopUp; }
  void SetSnap_AuswahlPopUp(bool v) { FSnap_AuswahlPopUp = v; }
  bool SucheImmerSichtbar = false;

  // ---- search
  bool QZ_Suche_Sichtbar() const;
  QString QZ_Suche_Text() const;
  void SetQZ_Suche_Text(const QString& text);
  void ResetFilter();

  // ---- parts (tests, the choice box)
  TListView_Wrapper* ListView() const { return FListView; }
  QLineEdit* SuchEingabe() const { return FSuchEingabe; }
  CQZButton* QueryButton() const { return FQueryButton; }
  QWidget* AnzeigeCtrl() const { return FAnzeigeCtrl; }
  bool ListeAngezeigt() const;
  // A box is open for the query button.
  bool BoxOffen() const;

  // An entry is chosen (the list, the choice box); "*DOEXIT*": the focus left.
  void AuswahlChange(const QString& key);
  void QueryButtonClick();

  void QZ_OnKeyDown(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;
  void QZ_OnKeyUp(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;
  void QZ_OnGesture(QObject* sender, const RQZGeste& geste, bool& handled) override;
  void QZ_AfterExit(QObject* sender) override;
  void QZ_DoFocus() override;
  QWidget* QZ_Focussed_Child() override;
  RQZZugang QZ_Zugang() const override;

 protected:
  void QZ_PreResize() override;
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;
  void resizeEvent(QResizeEvent* ev) override;

 private:
  void DatenUebernehmen();
  void CheckAnzeigeCtrl();
  void ListeFuellen();
  void WertAnzeigen();
  void TeilePlatzieren();
  void Suche_OnChange(const QString& text);
  void SucheAusloesen();
  float SuchHoehe() const;

  RQZCtrl_Value FQZValue;
  RQZCtrl_Data FQZData;
  CQZAuswahlDaten FDaten;
  CQZAuswahlModell* FModell = nullptr;
  QWidget* FAnzeigeCtrl = nullptr;
  QLineEdit* FSuchEingabe = nullptr;
  CQZButton* FQueryButton = nullptr;
  TListView_Wrapper* FListView = nullptr;
  QString FFilterText = QStringLiteral("*HIERNACH_SUCHT_BESTIMMT_KEINER*");
  QStringList FFilterWoerter;
  IQZTask FTask_AuswahlPopup;
  QTimer* FSuchTimer = nullptr;  // the search debounce (main thread)
  QString FSearchValue;
  QString FSearchEintrag;
  bool FSnap_AuswahlPopUp = false;
  bool FSucheSichtbar = false;
  PQZCtrl_OnValueChanged FQZ_OnValueChanged;
  PQZCtrl_OnValueChanged FQZ_OnSearchChanged;
  RQZAuswahl FQZAuswahl;
};
