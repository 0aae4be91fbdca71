#pragma once
// The main form's callback slots, the status record and the bottom-line texts.
//
// Lower layers reach the main form only through these operations; the main
// form fills the slots when it is created. Every visible effect runs on the
// main thread through the task framework.
#include <QString>

#include <functional>

using PQZM_StatusActionCallback = std::function<void()>;

struct RQZM_StatusData {
  QString text;         // the status line; "*" as a new text clears the status
  QString action_text;  // caption of the action button; empty = no button
  PQZM_StatusActionCallback action_cb;
  QString zusatz;       // additional line; "*" = none
};

namespace QZMain_Callbacks {
using BeendeSessionSlot = std::function<void(const QString& titel, const QString& text, bool restart)>;
using StatusSlot = std::function<void(const QString& stxt, const QString& atxt)>;
using BeendenSlot = std::function<bool()>;
using RefreshSlot = std::function<void()>;
using BottomInfoSlot = std::function<void()>;
using NotifBadgeSlot = std::function<void(const QString& count)>;

void SetBeendeSession(BeendeSessionSlot slot);
void SetStatus(StatusSlot slot);
void SetBeenden(BeendenSlot slot);
void SetRefresh(RefreshSlot slot);
void SetBottomInfo(BottomInfoSlot slot);
void SetNotifBadge(NotifBadgeSlot slot);
// Empties all six slots (the main form is gone).
void Clear();
}  // namespace QZMain_Callbacks

void QZMain_SetStatus(const QString& text, const QString& action_text = QString(),
                      PQZM_StatusActionCallback action_cb = {});
void QZMain_SetZusatz(const QString& zusatz);
RQZM_StatusData QZMain_GetStatus();
bool QZMain_HasStatusAction();
void QZMain_StatusAction();
void QZMain_SendStatusToGUI();

bool QZMain_Beenden();
void QZMain_BeendeSession(const QString& titel, const QString& text, bool restart);
void QZMain_RefreshGUI();

void QZMain_SetTestUmgebung(const QString& text);
void QZMain_SetTestMandant(const QString& text);
void QZMain_SetUmgebungsinfo(const QString& text);
QString QZMain_TestUmgebung();
QString QZMain_TestMandant();
QString QZMain_Umgebungsinfo();

void QZMain_SetNotificationBadge(const QString& count);
