#pragma once
// Process-wide session state that every layer may read.
#include <QString>

#include <atomic>

// The program runs as the push-notification service ("-StartAsPushService").
extern std::atomic<bool> IsPushService;
// The start sequence is running: keys are swallowed, status goes to the start screen.
extern std::atomic<bool> StartLaeuft;

// Set by the server's settings; non-empty UserLoggedIn means a user is logged in.
QString UserLoggedIn();
void SetUserLoggedIn(const QString& user);
QString SessionID();
void SetSessionID(const QString& id);
