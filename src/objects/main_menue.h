#pragma once
// The main menu: a drawer that slides in from the right edge of the main form
// with a header, the fixed entries the active window allows (end the session,
// the server application's main menu, settings), the two groups of entries
// the server sends with HAUPTMENUE, and the time left until the session ends.
// Choosing an entry closes the drawer and hands its key to the navigation
// callback of the main form.
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPropertyAnimation;

struct RQZMainMenue_Settings {
  bool Logout = false;
  bool Verteiler = false;
  bool Settings = false;
  QString NotVertPkt;
  QString FavVertPkt;
  qint64 Aenderung = 0;  // change counter; 0 at start
};

class CQZMainMenue : public QWidget {
  Q_OBJECT
 public:
  // form: the main form the drawer lies over.
  CQZMainMenue(QWidget* form, const QString& titel);
  ~CQZMainMenue() override;

  void ShowMenue();
  void HideMenue();
  void ShowHideSwitch();
  void RefreshMenueListe(bool force);
  void SetLogoutTimer(const QString& time_left);
  QWidget* ActiveMasterButton() const { return FMaster; }
  void SetActiveMasterButton(QWidget* b) { FMaster = b; }

  bool Offen() const { return FOffen; }
  QListWidget* MenueListe() const { return FListe; }
  QLineEdit* Suche() const { return FSuche; }
  // The sliding widget (the menu itself).
  QWidget* Schublade() { return this; }
  QString LogoutText() const;
  bool LogoutSichtbar() const;
  // The menu data the list was last built from.
  QString Daten() const { return FDaten; }
  // The animation of the last opening (benchmarks, tests).
  QPropertyAnimation* Animation() const { return FAnimation; }
  void SetAnimationDauer(int ms) { FDauer = ms; }

 protected:
  bool eventFilter(QObject* watched, QEvent* ev) override;
  void mousePressEvent(QMouseEvent* ev) override;

 private:
  void Gewaehlt(QListWidgetItem* item);
  // Shows the entries whose text holds every typed word; a header stays
  // while an entry below it does.
  void Filtern();
  void ErsteWaehlbare();
  void Vorwaermen();
  QRect ZielRect(bool offen) const;
  // A pointer event beside the open drawer: closes it on a press; true when
  // the event must go no further.
  bool AusserhalbGeklickt(QWidget* w, QEvent* ev);

  QString FTitel;
  QLabel* FLogoutTimer = nullptr;
  QListWidget* FListe = nullptr;
  QLineEdit* FSuche = nullptr;
  QPropertyAnimation* FAnimation = nullptr;
  QPointer<QWidget> FMaster;
  QPointer<QWidget> FFokusVorher;
  qint64 FLastChange = -1;
  QString FDaten;
  bool FOffen = false;
  bool FGedrueckt = false;
  bool FLoslassenSchlucken = false;  // a press beside closed the drawer
  bool FVorwaermenGeplant = false;
  int FDauer = 200;
};

// ---- module operations (any thread; the work runs on the main thread)
void QZMainMenue_SetActive(CQZMainMenue* menue);
void QZMainMenue_SetButtons(bool logout, bool verteiler, bool settings);
void QZMainMenue_SetFavVertPkt(const QString& text);
void QZMainMenue_SetNotVertPkt(const QString& text);
bool QZMainMenue_UpdateLogoutTimer(const QString& time_left);
void QZMainMenue_Hide();
void QZMainMenue_ShowHide_Switch();
// HAUPTMENUE: item 0 selects, item 1 is the value.
QString QZMainMenue_Befehl(const QStringList& args);
void QZMainMenue_Registrieren();
void QZMainMenue_Abmelden();

// The navigation bar's menu button, and the main form's navigation callback.
void QZMainMenue_SetMenuButton(QWidget* button);
void QZMainMenue_SetNaviCallback(std::function<void(const QString&)> cb);
RQZMainMenue_Settings QZMainMenue_Settings();
// The menu data for the current settings (header, fixed entries, groups).
QString QZMainMenue_Daten(const QString& titel);
