/*
 * Keeps the push-service and start flags as atomics, and the logged-in user and session id behind
 * one mutex, so any thread reads a whole value.
 */
#include "runtime/app_state.h"

#include <mutex>

std::atomic<bool> IsPushService{false};
std::atomic<bool> StartLaeuft{false};

namespace {
std::mutex g_lock;
QString g_user_logged_in;
QString g_session_id;
}  // namespace

QString UserLoggedIn() {
  std::lock_guard g(g_lock);
  return g_user_logged_in;
}
void SetUserLoggedIn(const QString& user) {
  std::lock_guard g(g_lock);
  g_user_logged_in = user;
}
QString SessionID() {
  std::lock_guard g(g_lock);
  return g_session_id;
}
void SetSessionID(const QString& id) {
  std::lock_guard g(g_lock);
  g_session_id = id;
}
