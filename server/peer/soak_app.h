#pragma once
// The demo application under endurance load (vindra-server --soak). Every
// press of the start window's change button does what the demo does and
// more: a hidden window of 200 objects is built and deleted, every fifth
// press writes a record of the settings store, every seventh moves a file
// down to the client and back up and compares the bytes. Every fiftieth
// press is not answered: the line is cut before it is handled, so the client
// must reconnect and send it again.
//
// The log counts what happened ("soak click N" once per press as its
// handling starts, "soak done N" when it is handled, "soak cut", "soak
// transfer mismatch"), so a driver can hold the presses it
// made against the presses that arrived: none lost, none doubled.
#include "peer/demo_app.h"

#include <atomic>

namespace vsrv {

class CSoakApp : public CDemoApp {
 public:
  CSoakApp(const CServer& server, CDemoOptions options);

  static constexpr int kObjekteJeFenster = 200;
  static constexpr int kSchreibenAlle = 5;
  static constexpr int kTransferAlle = 7;
  static constexpr int kTrennenAlle = 50;

 protected:
  bool OnChange(CExchange& x, CDemoSession& s, const std::string& event) override;

 private:
  bool FensterAufUndAb(CExchange& x, long nummer);
  bool Schreiben(CExchange& x, long nummer);
  bool Transfer(CExchange& x, long nummer);
  void SoakLog(const std::string& text) const;

  std::function<void(const std::string&)> log_;
  std::atomic<long> gesehen_{0};
  std::atomic<long> klicks_{0};
};

}  // namespace vsrv
