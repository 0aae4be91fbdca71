#include "services/device_info.h"

#include "diag/debug.h"

#include <atomic>

namespace {
std::atomic<CDeviceInfo*> g_aktuell{nullptr};
const QString kQuelle = QStringLiteral("CDeviceInfo.DbgDeviceInfos");
}  // namespace

CDeviceInfo::CDeviceInfo() { g_aktuell.store(this); }

CDeviceInfo::~CDeviceInfo() {
  CDeviceInfo* ich = this;
  g_aktuell.compare_exchange_strong(ich, nullptr);
}

CDeviceInfo* CDeviceInfo::Aktuell() { return g_aktuell.load(); }

QString CDeviceInfo::DeviceID() const {
  std::lock_guard<std::mutex> g(lock_);
  return device_id_;
}

void CDeviceInfo::SetDeviceID(const QString& id) {
  std::lock_guard<std::mutex> g(lock_);
  device_id_ = id;
}

int CDeviceInfo::Index(const QString& name) const {
  const QString kopf = name + QLatin1Char('=');
  for (int i = 0; i < info_list_.size(); ++i)
    if (info_list_[i].startsWith(kopf)) return i;
  return -1;
}

void CDeviceInfo::Setze(const QString& name, const QString& wert) {
  std::lock_guard<std::mutex> g(lock_);
  const QString zeile = name + QLatin1Char('=') + wert;
  const int i = Index(name);
  if (i >= 0)
    info_list_[i] = zeile;
  else
    info_list_.append(zeile);
}

QString CDeviceInfo::Wert(const QString& name) const {
  std::lock_guard<std::mutex> g(lock_);
  const int i = Index(name);
  return i < 0 ? QString() : info_list_[i].mid(name.size() + 1);
}

QStringList CDeviceInfo::Liste() const {
  std::lock_guard<std::mutex> g(lock_);
  return info_list_;
}

QString CDeviceInfo::ListeText() const {
  std::lock_guard<std::mutex> g(lock_);
  QString text;
  for (const QString& zeile : info_list_) {
    text += zeile;
    text += QChar(0x04);
  }
  return text;
}

QSizeF CDeviceInfo::FormPixels() const {
  std::lock_guard<std::mutex> g(lock_);
  return form_pixels_;
}

QSizeF CDeviceInfo::Pixels() const {
  std::lock_guard<std::mutex> g(lock_);
  return screen_pixels_;
}

void CDeviceInfo::SetBildschirm(const QSizeF& form_pixels, const QSizeF& screen_pixels) {
  std::lock_guard<std::mutex> g(lock_);
  form_pixels_ = form_pixels;
  screen_pixels_ = screen_pixels;
}

QString CDeviceInfo::FirebaseToken() const {
  std::lock_guard<std::mutex> g(lock_);
  return firebase_token_;
}

void CDeviceInfo::DbgDeviceInfos(const QString& grund) const {
  const QString kat = QStringLiteral("DEVINFO");
  if (!QZDebug_Aktiv(kat)) return;
  QStringList zeilen;
  zeilen << QStringLiteral("-------------------------> (") + grund + QLatin1Char(')');
  {
    std::lock_guard<std::mutex> g(lock_);
    zeilen << QStringLiteral("DEV_ID_Klartext: ") + device_id_;
    zeilen += info_list_;
  }
  zeilen << QStringLiteral("<------------------------");
  QZDebug_LogListe(kat, kQuelle, zeilen);
}
