/*
 * Shows a notification through the tray icon when a tray counts as available, otherwise through a
 * CQZNotDBus desktop notification. Clicks from either path go to the one callback set with
 * SetOnKlick. The tray check runs on every Zeigen, so a later call may take the other path.
 */
#include "notify/notif_anzeige.h"

#include "diag/debug.h"
#include "notify/notif_dbus.h"
#include "notify/notif_symbol.h"

#include <QSystemTrayIcon>

#include <atomic>

namespace {

std::atomic<int> g_tray_verfuegbar{-1};

bool TrayDa() {
  const int v = g_tray_verfuegbar.load();
  // -1 asks the platform on each call; 0 and 1 force the answer.
  return v < 0 ? QSystemTrayIcon::isSystemTrayAvailable() : v == 1;
}

constexpr int kBallonMs = 5000;

}  // namespace

void CQZNotAnzeige::SetTrayVerfuegbar(int verfuegbar) { g_tray_verfuegbar = verfuegbar; }

CQZNotAnzeige::CQZNotAnzeige(QObject* parent) : QObject(parent) {}

CQZNotAnzeige::~CQZNotAnzeige() { Zuruecknehmen(); }

void CQZNotAnzeige::Klick() {
  if (klick_) klick_();
}

void CQZNotAnzeige::Zeigen(const QString& titel, const QString& text, const QString& anzahl) {
  anzahl_ = anzahl;
  if (TrayDa()) {
    // Signals are connected only when the icon is created, so repeated Zeigen calls never connect
    // Klick twice.
    if (!tray_) {
      tray_ = new QSystemTrayIcon(this);
      connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) Klick();
      });
      connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] { Klick(); });
    }
    tray_->setIcon(QZNotif_Symbol(anzahl));
    tray_->setToolTip(titel + QStringLiteral("\r\n") + text);
    tray_->setVisible(true);
    tray_->showMessage(titel, text, QSystemTrayIcon::Information, kBallonMs);
    return;
  }
  if (!dbus_) {
    dbus_ = new CQZNotDBus(this);
    dbus_->SetOnKlick([this] { Klick(); });
  }
  dbus_->Zeigen(titel, text, anzahl);
}

void CQZNotAnzeige::Zuruecknehmen() {
  anzahl_.clear();
  if (tray_) {
    tray_->hide();
    // The icon is deleted rather than hidden, so the next Zeigen builds and connects a new one.
    // The bus object stays and is only asked to withdraw.
    delete tray_;
    tray_ = nullptr;
  }
  if (dbus_) dbus_->Zuruecknehmen();
}
