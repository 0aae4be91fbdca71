/*
 * Puts a Qt position source, either the system's default or an NMEA file replayed in simulation,
 * behind IQZPositionsQuelle. Positions and errors from the source update a state text and reach
 * the BeiPosition and BeiZustand callbacks, and Aktivieren starts and stops updates. When no
 * source can be made, an object is still returned; it reports no sensor and ignores activation.
 */
#include "platform/location/positions_quelle.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

namespace {

class CQtPositionsQuelle final : public IQZPositionsQuelle {
 public:
  // `geraet` is kept alive as long as the source reads it.
  CQtPositionsQuelle(std::unique_ptr<QGeoPositionInfoSource> quelle, std::unique_ptr<QIODevice> geraet = {})
      : geraet_(std::move(geraet)), quelle_(std::move(quelle)) {
    if (!quelle_) return;
    QObject::connect(quelle_.get(), &QGeoPositionInfoSource::positionUpdated, quelle_.get(),
                     [this](const QGeoPositionInfo& info) {
                       // Invalid fixes are dropped; the first valid one sets the state to Ready.
                       if (!info.isValid()) return;
                       Setze(QStringLiteral("Ready"));
                       if (BeiPosition) BeiPosition(info.coordinate().latitude(), info.coordinate().longitude());
                     });
    QObject::connect(quelle_.get(), &QGeoPositionInfoSource::errorOccurred, quelle_.get(),
                     [this](QGeoPositionInfoSource::Error e) { Setze(ZustandVon(e)); });
  }

  ~CQtPositionsQuelle() override {
    // The callbacks are cleared first, so stopping the source can reach none of them.
    BeiPosition = nullptr;
    BeiZustand = nullptr;
    if (quelle_) quelle_->stopUpdates();
    quelle_.reset();  // before the device it reads
  }

  bool HatSensor() const override { return quelle_ != nullptr; }
  // Access counts as granted until an AccessError has been seen.
  bool Berechtigt() const override { return zustand_ != QLatin1String("AccessDenied"); }

  void Aktivieren(bool an) override {
    // Repeated calls with the same value do nothing.
    if (!quelle_ || an == aktiv_) return;
    aktiv_ = an;
    if (an) {
      Setze(QStringLiteral("Initializing"));
      quelle_->startUpdates();
      // A source that fails at once reports it through error().
      if (quelle_->error() != QGeoPositionInfoSource::NoError) Setze(ZustandVon(quelle_->error()));
    } else {
      quelle_->stopUpdates();
    }
  }
  bool Aktiv() const override { return aktiv_; }
  QString Zustand() const override { return zustand_; }
  QString Beschreibung() const override {
    return quelle_ ? QStringLiteral("QGeoPositionInfoSource(") + quelle_->sourceName() + u')'
                   : QStringLiteral("QGeoPositionInfoSource(-)");
  }

 private:
  // Maps Qt's errors to state texts, for example UpdateTimeoutError to "NoData".
  static QString ZustandVon(QGeoPositionInfoSource::Error e) {
    switch (e) {
      case QGeoPositionInfoSource::AccessError: return QStringLiteral("AccessDenied");
      case QGeoPositionInfoSource::ClosedError: return QStringLiteral("Removed");
      case QGeoPositionInfoSource::UpdateTimeoutError: return QStringLiteral("NoData");
      case QGeoPositionInfoSource::NoError: return QStringLiteral("Ready");
      default: return QStringLiteral("Error");
    }
  }
  void Setze(const QString& z) {
    // BeiZustand fires only on a change, so a stream of valid positions calls it once.
    if (z == zustand_) return;
    zustand_ = z;
    if (BeiZustand) BeiZustand();
  }

  // Declared before quelle_, so by reverse destruction order the device outlives the source that
  // reads it.
  std::unique_ptr<QIODevice> geraet_;
  std::unique_ptr<QGeoPositionInfoSource> quelle_;
  // The state before the first activation.
  QString zustand_ = QStringLiteral("Added");
  bool aktiv_ = false;
};

}  // namespace

std::unique_ptr<IQZPositionsQuelle> QZPosition_SystemQuelle() {
  return std::make_unique<CQtPositionsQuelle>(
      std::unique_ptr<QGeoPositionInfoSource>(QGeoPositionInfoSource::createDefaultSource(nullptr)));
}

std::unique_ptr<IQZPositionsQuelle> QZPosition_NmeaQuelle(const QString& datei) {
  auto f = std::make_unique<QFile>(datei);
  // A file that cannot be opened still yields a source object, one without a sensor.
  if (!f->open(QIODevice::ReadOnly)) return std::make_unique<CQtPositionsQuelle>(nullptr);
  auto nmea = std::make_unique<QNmeaPositionInfoSource>(QNmeaPositionInfoSource::SimulationMode);
  nmea->setDevice(f.get());
  // The file goes along with the source, so it stays open as long as the source reads it.
  return std::make_unique<CQtPositionsQuelle>(std::move(nmea), std::move(f));
}
