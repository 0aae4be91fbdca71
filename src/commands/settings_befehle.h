#pragma once
// The server's settings commands "SET_SETTINGS" and "GET_SETTINGS", the
// window and screen report GetResizeInfos and the automatic-login data.
//
// The handlers belong to the session; what they change of the session
// client, the ping timer, the main window and the object controller they
// reach through the targets below, so they run without those components
// (a missing target is skipped; see each one). Process-wide values (session
// id, login, language, bottom-line texts, device id, text-property default)
// are set directly.
#include "comm/dispatcher.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CDatenbank;
class CFileCtrl;

struct RQZSettingsZiele {
  // The program's settings store (database "system", table "settings") and
  // the file controller; null while they do not exist. The store is used by
  // one settings command at a time.
  std::function<CDatenbank*()> Datenbank;
  std::function<CFileCtrl*()> FileCtrl;
  // Session client: reconnect permission (empty id: off).
  std::function<void(const QString& sec_id)> SetReconnect;
  // Ping timer.
  std::function<void(int sekunden)> PingSetTimeout;
  std::function<void(int sekunden)> PingSetServerTimeout;
  std::function<void(bool resize)> PingSendResize;
  // Called on the main thread. Client area of the main window (missing: the
  // toolkit's main form, else 0x0); objects per row of the object controller
  // (missing: there is no object controller, the entry is left out).
  std::function<QSize()> ClientSize;
  std::function<int()> ObjProZeile;
  // Update, uninstall and cleanup: "OK" or an error text. Missing: the
  // maintenance work is not available and the command fails with a text
  // saying so.
  std::function<QString(const QString& aktion)> DeinstallBereinigen;
};

class CQZSettingsBefehle {
 public:
  // dispatcher: where Registrieren() puts the handlers (null: the session's
  // dispatcher CQZDispatcher::Instance()).
  explicit CQZSettingsBefehle(RQZSettingsZiele ziele, CQZDispatcher* dispatcher = nullptr);
  // Removes the handlers when they are registered. A handler running at that
  // moment finishes with the state it started with.
  ~CQZSettingsBefehle();
  CQZSettingsBefehle(const CQZSettingsBefehle&) = delete;
  CQZSettingsBefehle& operator=(const CQZSettingsBefehle&) = delete;

  // "SET_SETTINGS" and "GET_SETTINGS" with the dispatcher; also makes the
  // distribution program text part of crash reports. One instance at a time.
  void Registrieren();
  void Entfernen();

  // The answer text for the argument items (item 0: the setting's name).
  // Missing items raise EQZFehler (the dispatcher answers "!FEHLER!").
  QString Befehl_Set_Settings(IQZSendeVorgang* vorgang, const QStringList& set_data);
  QString Befehl_Get_Settings(IQZSendeVorgang* vorgang, const QStringList& get_data);

  // "ClientSize=WxH", "ClientPixels=WxH", "ScreenPixels=WxH",
  // "Obj_Pro_Zeile=N", each ended by the line mark, built on the main thread;
  // "!FEHLER!" when the main thread could not be reached.
  QString GetResizeInfos();

  // User + line mark + password from section "AutoLogin" of the home
  // directory's "vindra.ini"; a password stored in plain text is replaced by
  // its encrypted form. The password is registered as a secret of the log.
  static QString HoleAutoLogin();

  // "yyyymmdd_hhnn_sszzz_" + whole hours of the UTC offset of that time.
  static QString LocalTime(const QDateTime& zeit);

  // Distribution program text set by "SERVER_VERTPRG".
  static QString VertProg();

 private:
  struct Zustand;
  std::shared_ptr<Zustand> z_;
  CQZDispatcher* dispatcher_;
  bool registriert_ = false;
};
