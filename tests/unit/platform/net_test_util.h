#pragma once
// Shared pieces of the network tests: one server identity per process and a
// one-shot signal between the test and a server handler.
#include <condition_variable>
#include <mutex>

#include "peer/tls_identity.h"

inline const vsrv::CTlsIdentity& TestIdentity() {
  static const vsrv::CTlsIdentity id = vsrv::CTlsIdentity::Generate();
  return id;
}

class CSignal {
 public:
  void Setzen() {
    std::lock_guard<std::mutex> lock(m_);
    gesetzt_ = true;
    cv_.notify_all();
  }
  // False after 10 s, so a broken test fails instead of hanging.
  bool Warten() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return gesetzt_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool gesetzt_ = false;
};
