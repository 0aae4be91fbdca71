#pragma once
// CQZEingabe: the text input of server objects. One control covers free
// text, multi-line text, passwords, masks, numbers, dates and times. It keeps
// the value in the server's form and shows the display form; masks and
// numbers are edited key by key by the rules of eingabe_editor.h, free text
// by the platform edit. The typed text becomes the value when it is committed
// (focus exit, Enter, Ctrl+Enter in a memo, the query button); a commit that
// cannot be read back is refused and the focus returns.
//
// Editing is local and never waits for anything outside the main thread;
// only a commit that changes the value tells the owner (OnValueChanged).
#include "toolkit/ctrl_base.h"
#include "toolkit/eingabe_format.h"

#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class CQZButton;
class CQZEingabe;

using PQZEingabe_ValueChanged = std::function<void(CQZEingabe* sender)>;
using PQZEingabe_QueryClick = std::function<void(CQZEingabe* sender)>;

class CQZEingabe : public CQZCtrl_Base, public IQZCtrl_ScrollBounds, public IQZCtrl_Value {
  Q_OBJECT
 public:
  explicit CQZEingabe(QWidget* parent = nullptr);
  ~CQZEingabe() override;

  // ---- format and value
  // A different format text is parsed and the value shown again in its form.
  // An unreadable format gives free text (logged).
  void QZ_Format_Set(const QString& format);
  const CQZEingabeFormat& QZ_Format() const { return FFormat; }
  // Server form.
  QString QZ_Value() const override { return FQZValue.Value; }
  void SetQZ_Value(const QString& wert) override;
  void QZ_ValueApplyChanges() override;
  // The query button with a picture; an empty text removes it (a memo always
  // has its arrow).
  void QZ_Query_Set(const QString& bild);
  bool QZ_QueryActive() const { return FQueryActive; }

  QString QZ_Prompt() const { return FPrompt; }
  void SetQZ_Prompt(const QString& prompt);
  QString QZ_TextFarbe() const { return FTextFarbe; }
  void SetQZ_TextFarbe(const QString& farbe);
  int MaxZeilen() const { return FMaxZeilen; }
  void SetMaxZeilen(int zeilen);
  int AnzahlMaxZeichen() const { return FAnzahlMaxZeichen; }
  void SetAnzahlMaxZeichen(int anzahl);
  void SetOnValueChanged(PQZEingabe_ValueChanged cb) { FOnValueChanged = std::move(cb); }
  void SetOnQueryClicked(PQZEingabe_QueryClick cb) { FOnQueryClicked = std::move(cb); }

  // ---- commit
  // Commits; when accepted and the value changed (or a send is forced),
  // raises OnValueChanged. A refused commit puts the focus back (50 ms).
  virtual void QZ_SendValueChanged();
  // Reads the typed text back; false (text normalised on screen) when it is
  // not the same value once laid over the format.
  bool QZ_Uebernehmen();
  // The next QZ_SendValueChanged reports even an unchanged value (the owner
  // could not pass the last one on).
  void QZ_SendeErzwingen() { FSendForce = true; }
  // Enter and the memo's query button move on to the next control only from
  // a tab stop; without one the input part takes the focus by click only.
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool an);

  // ---- what is on screen
  // The input part's text (display form; a memo's line breaks as CR LF).
  QString QZ_Anzeige() const;
  // Remaining characters the counter shows.
  int QZ_Restzeichen() const;
  QWidget* InputObj() const { return FInputObj; }
  QLineEdit* Edit() const { return FEdit; }
  QPlainTextEdit* Memo() const { return FMemo; }
  CQZButton* QueryButton() const { return FQueryButton; }
  QLabel* AnzZeichenTxt() const { return FAnzZeichenTxt; }
  // The hint tooltip's texts in force (empty: the control's own).
  QString HinweisText() const { return FHinweisText; }

  // Caps Lock state query (tests replace it).
  static void SetCapsLockAbfrage(std::function<bool()> abfrage);
  // The process-wide Ctrl+Enter hint of memos (on at start).
  static bool CtrlEnterHinweis();
  static void SetCtrlEnterHinweis(bool an);

  // ---- toolkit
  TQZScrollBounds GetScrollBounds() const override;
  void QZ_AddChild(QObject* child) override;
  void QZ_ApplyChanges() override;
  void QZ_DoFocus() override;
  void QZ_OnEnter(QObject* sender) override;
  void QZ_AfterExit(QObject* sender) override;
  void QZ_OnMouseDown(QObject* sender, QMouseEvent* ev) override;
  void QZ_OnMouseMove(QObject* sender, QMouseEvent* ev) override;
  void QZ_OnMouseUp(QObject* sender, QMouseEvent* ev) override;
  void QZ_OnMouseWheel(QObject* sender, QWheelEvent* ev, bool& handled) override;
  void QZ_OnKeyDown(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;
  void QZ_OnKeyUp(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;
  RQZZugang QZ_Zugang() const override;

 protected:
  float QZ_DoResize() override;
  void QZ_TeileBenennen() override;
  void resizeEvent(QResizeEvent* ev) override;

 private:
  QString Beschreibung() const;
  bool Mehrzeilig() const { return FFormat.Typ() == TQZEingabeFormatType::teef_mehrzeilig; }
  // Shows a text (server form converted when asked) in the input part.
  void QZ_TextSetzen(const QString& text, bool konvertieren, int caret = -1);
  void ZaehlerAktualisieren();
  void HinweisAktualisieren();
  void QueryGeklickt();
  void MemoGeaendert();
  void TeileAnordnen();
  void EingabeTeilWaehlen();
  bool TasteBearbeiten(int key, const QString& zeichen, Qt::KeyboardModifiers mods);
  double MemoTextHoehe(double breite) const;
  double MemoZeilenHoehe() const;

  QWidget* FInputObj = nullptr;
  QLineEdit* FEdit = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  CQZButton* FQueryButton = nullptr;
  bool FQueryActive = false;
  QLabel* FAnzZeichenTxt = nullptr;
  bool FAnzZeichenActive = true;
  bool FSendForce = false;
  bool FWertGeaendert = false;  // committed but not yet reported
  bool FAbgelehnt = false;      // the last commit was refused
  bool FTabStop = true;
  QString FMerkOrigTooltip_Text;
  QString FMerkOrigTooltip_Hinweis;
  QString FHinweisText;
  PQZEingabe_ValueChanged FOnValueChanged;
  PQZEingabe_QueryClick FOnQueryClicked;
  float FMaxTextHoehe = 0;
  float FLastTextHoehe = 0;
  int FMaxZeilen = 5;
  int FInputMaxLength = 0;
  int FAnzahlMaxZeichen = 0;
  int FMemoGrenze = 0;
  QString FMemoLetzterText;
  bool FMemoScroll = false;
  bool FSetzt = false;  // the control itself is writing the input part
  QString FPrompt;
  QString FTextFarbe;
  RQZCtrl_Value FQZValue;
  CQZEingabeFormat FFormat;
};
