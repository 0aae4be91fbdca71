#pragma once
// The debug panel across the top of the main form: the on-screen log, the
// list of log categories with check boxes, and the footer buttons "+++",
// "Optionen", "Reset", "---" that change its height in tenths of the form.
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
struct CQZDebug_Option;

class CQZDebugPanel : public QWidget {
  Q_OBJECT
 public:
  explicit CQZDebugPanel(QWidget* parent);

  // Height step: -1 never shown yet, 0 header and footer only, 1..5 tenths
  // of the form height, 8 while the options list is shown.
  int Stufe() const { return FDebugAnzeigeSize; }
  void SetStufe(int stufe);
  // Lays the panel out for the current step; `verfuegbar` is the form height
  // below the panel's top. `aktiv`: the debug controller exists and logs.
  void DebugResize(int verfuegbar, bool aktiv);

  // One log line (main thread): more than 250 lines clear the memo first.
  void LogZeile(const QString& zeile);
  int Zeilen() const;
  void DebugOptionsUpdate(const CQZDebug_Option& opt);
  // Checking an item: (tag, new state).
  void SetOptionGeaendert(std::function<void(const QString&, bool)> cb) { FOptionGeaendert = std::move(cb); }

  QPlainTextEdit* Memo() const { return MDebug; }
  QListWidget* Optionen() const { return LBDebug_Options; }
  QPushButton* More() const { return BDebug_More; }
  QPushButton* Less() const { return BDebug_Less; }
  QPushButton* OptionenButton() const { return BDebug_Options; }
  QPushButton* Reset() const { return BDebug_Reset; }
  // The widget is one of the panel's (the form does not make it active).
  bool GehoertDazu(const QWidget* w) const;

 private:
  void Optionen_Click();
  void Neu();

  QLabel* TDebugHead = nullptr;
  QPlainTextEdit* MDebug = nullptr;
  QListWidget* LBDebug_Options = nullptr;
  QWidget* FFooter = nullptr;
  QPushButton* BDebug_More = nullptr;
  QPushButton* BDebug_Options = nullptr;
  QPushButton* BDebug_Reset = nullptr;
  QPushButton* BDebug_Less = nullptr;
  int FDebugAnzeigeSize = -1;
  int FDebugMerkeSize = 0;
  bool FDebugOptionsSichtbar = false;
  int FVerfuegbar = 0;
  bool FAktiv = false;
  bool FSetzeHaken = false;
  std::function<void(const QString&, bool)> FOptionGeaendert;
};
