// The demo's order form: what its summary says and what its log shows.
#include "peer/demo_bestellung.h"
#include "peer/demo_screens.h"
#include "peer/wire.h"

#include <gtest/gtest.h>

namespace {

using namespace vsrv;

// An empty order shows "-" for the customer; with values set, 12 × 1,234.50 gives 14814.00,
// 20241224 becomes 24.12.2024, the kZeile break becomes a space, and the password appears only as
// its length.
TEST(DemoBestellung, SummaryEchoesTheValuesAndOnlyThePasswordsLength) {
  CDemoBestellung b;
  EXPECT_NE(OrderSummary(b).find("Kunde: -"), std::string::npos);
  b.kunde = "KD-01234";
  b.menge = "12";
  b.preis = "1,234.50";
  b.datum = "20241224";
  b.notiz = std::string("eins") + kZeile + "zwei";
  b.kennwort = true;
  b.kennwort_laenge = 8;
  const std::string s = OrderSummary(b);
  for (const char* teil : {"KD-01234", "Menge: 12", "1,234.50 = 14814.00", "24.12.2024", "eins zwei", "8 Zeichen"})
    EXPECT_NE(s.find(teil), std::string::npos) << teil << " in " << Printable(s);
}

// The window prefix is split off the event name; in the log the kennwort value becomes five
// asterisks whatever its length (six characters here), and other fields are left as sent.
TEST(DemoBestellung, EventsOfTheFormAreReadAndThePasswordIsMaskedInTheLog) {
  const CDemoEvent e = ParseDemoEvent("BESTELLUNG_menge\x02" "12\x02");
  EXPECT_EQ(e.fenster, kBestellFenster);
  EXPECT_EQ(e.objekt, "menge");
  EXPECT_EQ(e.wert, "12");
  EXPECT_EQ(OrderEventLogText("BESTELLUNG_kennwort\x02geheim\x02"), "BESTELLUNG_kennwort\x02*****\x02");
  EXPECT_EQ(OrderEventLogText("BESTELLUNG_menge\x02" "12\x02"), "BESTELLUNG_menge\x02" "12\x02");
}

}  // namespace
