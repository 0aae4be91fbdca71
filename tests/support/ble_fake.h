/*
 * Implements the Bluetooth backend interface from public script fields that the test sets before
 * the bridge runs: adapter state, advertisements and per-device behaviour keyed by device id.
 * Every call completes on the caller's thread. Starting a discovery replays the advertisements at
 * once, Verbinden fires the connection callback before returning, and Schreiben can drop the link
 * or deliver a notification inside the call. The mutex guards only the call log, the set of
 * connected ids and the stored callbacks. Callbacks are copied under the lock and invoked after it
 * is released, so a callback that calls back into the fake does not block on the non-recursive
 * mutex.
 */
#pragma once
// A scripted Bluetooth LE stack for the bridge's tests: advertisements of a
// discovery, devices that connect or not, their services and values,
// notifications and dropped links, and a record of what the bridge asked.
#include "platform/ble/ble_backend.h"

#include <QHash>
#include <QStringList>

#include <mutex>

class CFakeBle final : public IQZBleBackend {
 public:
  // The defaults describe a device that connects and has an empty service list.
  struct Geraet {
    bool verweigert = false;  // Verbinden refused at once
    bool verbindet = true;    // false: the connect never completes
    // std::nullopt makes Dienste answer just as it does for a device that is not connected.
    std::optional<QList<RQZBleDienst>> dienste = QList<RQZBleDienst>{};
    QHash<QString, QByteArray> werte;              // characteristic UUID -> value
    QHash<QString, EQZBleErgebnis> lese_fehler;    // characteristic UUID -> failure
    QHash<QString, EQZBleErgebnis> schreib_fehler;
    bool trennt_beim_schreiben = false;
    // A value the device notifies as soon as something is written to it.
    std::optional<QByteArray> antwort_auf_schreiben;
  };

  // The script; set before the bridge runs.
  bool an = true;
  QString name = QStringLiteral("hci-test");
  QList<RQZBleWerbung> werbungen;  // sent when a discovery starts
  bool suche_endet = true;         // false: only SucheStoppen ends it
  // An id missing here is refused by Verbinden.
  QHash<QString, Geraet> geraete;

  QStringList Protokoll() {
    std::lock_guard g(m_);
    return protokoll_;
  }
  bool NotifyAktiv() {
    std::lock_guard g(m_);
    return static_cast<bool>(notify_);
  }
  // A notification of the device (from the test's thread).
  void Notifizieren(const QByteArray& wert) {
    std::function<void(const QByteArray&)> cb;
    {
      std::lock_guard g(m_);
      cb = notify_;
    }
    if (cb) cb(wert);
  }
  // The device's link drops.
  void LinkWeg(const QString& id) {
    std::function<void(const QString&, bool)> cb;
    {
      std::lock_guard g(m_);
      verbunden_.removeAll(id);
      cb = verbindung_;
    }
    if (cb) cb(id, false);
  }

  bool Eingeschaltet() override { return an; }
  QString AdapterName() override { return name; }

  // The timeout is ignored. All advertisements are delivered before this call returns. The end
  // callback is either called at once or kept for SucheStoppen.
  bool SucheStarten(int, std::function<void(const RQZBleWerbung&)> gefunden, std::function<void()> ende) override {
    Log("Suche");
    for (const RQZBleWerbung& w : werbungen) gefunden(w);
    if (suche_endet) {
      ende();
    } else {
      std::lock_guard g(m_);
      suche_ende_ = ende;
    }
    return true;
  }
  void SucheStoppen() override {
    std::function<void()> ende;
    {
      std::lock_guard g(m_);
      // Exchanging with nullptr means a second stop, or a stop with no pending discovery, calls
      // nothing.
      ende = std::exchange(suche_ende_, nullptr);
    }
    if (ende) ende();
  }

  void SetVerbindungsRueckruf(std::function<void(const QString&, bool)> rueckruf) override {
    std::lock_guard g(m_);
    verbindung_ = std::move(rueckruf);
  }
  bool Verbinden(const QString& id) override {
    Log("Verbinden " + id);
    // value() gives a default Geraet for an unknown id, so contains decides whether the id exists
    // at all.
    const Geraet g = geraete.value(id);
    if (!geraete.contains(id) || g.verweigert) return false;
    // Reports that the connect started but neither marks the device connected nor fires the
    // callback, so it stays pending forever.
    if (!g.verbindet) return true;
    std::function<void(const QString&, bool)> cb;
    {
      std::lock_guard l(m_);
      verbunden_ << id;
      cb = verbindung_;
    }
    if (cb) cb(id, true);
    return true;
  }
  void Trennen(const QString& id) override {
    Log("Trennen " + id);
    std::lock_guard g(m_);
    verbunden_.removeAll(id);
  }
  bool IstVerbunden(const QString& id) override {
    std::lock_guard g(m_);
    return verbunden_.contains(id);
  }
  std::optional<QList<RQZBleDienst>> Dienste(const QString& id, int) override {
    if (!IstVerbunden(id)) return std::nullopt;
    return geraete.value(id).dienste;
  }
  EQZBleErgebnis Lesen(const QString& id, const QString&, const QString& merkmal, QByteArray& wert, int) override {
    Log("Lesen " + merkmal);
    if (!IstVerbunden(id)) return EQZBleErgebnis::Getrennt;
    const Geraet g = geraete.value(id);
    // A scripted read failure takes precedence over a stored value. A characteristic with neither
    // gives NichtGefunden.
    if (g.lese_fehler.contains(merkmal)) return g.lese_fehler.value(merkmal);
    if (!g.werte.contains(merkmal)) return EQZBleErgebnis::NichtGefunden;
    wert = g.werte.value(merkmal);
    return EQZBleErgebnis::OK;
  }
  EQZBleErgebnis Schreiben(const QString& id, const QString&, const QString& merkmal, const QByteArray& wert,
                           int) override {
    Log("Schreiben " + merkmal + " " + QString::fromUtf8(wert));
    if (!IstVerbunden(id)) return EQZBleErgebnis::Getrennt;
    const Geraet g = geraete.value(id);
    // Drops the link through LinkWeg, so the bridge receives the disconnect callback before
    // Getrennt is returned.
    if (g.trennt_beim_schreiben) {
      LinkWeg(id);
      return EQZBleErgebnis::Getrennt;
    }
    if (g.schreib_fehler.contains(merkmal)) return g.schreib_fehler.value(merkmal);
    // The scripted reply reaches the notify callback inside this call, before Schreiben returns
    // OK.
    if (g.antwort_auf_schreiben) Notifizieren(*g.antwort_auf_schreiben);
    return EQZBleErgebnis::OK;
  }
  EQZBleErgebnis NotifyAn(const QString& id, const QString&, const QString& merkmal,
                          std::function<void(const QByteArray&)> wert) override {
    Log("NotifyAn " + merkmal);
    if (!IstVerbunden(id)) return EQZBleErgebnis::Getrennt;
    std::lock_guard g(m_);
    // Only one notify callback exists, whatever the characteristic. A later NotifyAn replaces it,
    // and NotifyAus clears it for any merkmal.
    notify_ = std::move(wert);
    return EQZBleErgebnis::OK;
  }
  void NotifyAus(const QString&, const QString&, const QString& merkmal) override {
    Log("NotifyAus " + merkmal);
    std::lock_guard g(m_);
    notify_ = nullptr;
  }

 private:
  void Log(const QString& text) {
    std::lock_guard g(m_);
    protokoll_ << text;
  }

  std::mutex m_;
  QStringList protokoll_;
  QStringList verbunden_;
  std::function<void(const QString&, bool)> verbindung_;
  std::function<void(const QByteArray&)> notify_;
  std::function<void()> suche_ende_;
};
