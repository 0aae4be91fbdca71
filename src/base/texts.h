#pragma once
// Special characters of texts exchanged with the server.
#include <QChar>

inline constexpr char16_t kZeilenMarke = 0x008A;     // line mark: a line break inside a text
inline constexpr char16_t kListenEnde = 0x009B;      // ends an entry of a local list
inline constexpr char16_t kListenTrenner = 0x009C;   // splits an entry of a local list
inline constexpr char16_t kEuroTransfer = 0x0080;    // the euro sign in the 8-bit transfer
inline constexpr char16_t kSprachtextButton = 0x00FF;  // button caption: language text of the button code
