#pragma once
// Reading the options of a message box: system flag, timeout, the three button
// slots with their codes and captions, and the default slot after the slots
// have been moved into place (1 left, 2 centre, 3 right).
#include <QString>

#include <array>

struct RQZMeldungSlot {
  QString Kennung;     // button code; empty = slot unused
  QString CustomText;  // caption; U+00FF = the language text of the code
};

struct RQZMeldungOptionen {
  bool System = false;  // keeps waiting while the program ends
  int Timeout = 0;      // seconds, 0 = none
  std::array<RQZMeldungSlot, 3> Slots;
  int Default = 0;      // default slot 1..3, 0 = none
  // Number of used slots.
  int Anzahl() const;
  // Slot (1..3) carrying that code, 0 if none.
  int SlotVon(const QString& kennung) const;
};

// Longest timeout a box accepts (a day); longer ones are cut to it.
inline constexpr int kQZBoxMaxTimeout = 24 * 60 * 60;

// Never fails: unknown button sets give one "OK" button, an unreadable or
// negative timeout none, a default outside 0..3 none.
RQZMeldungOptionen QZBox_MeldungOptionen(const QString& optionen, int default_button);
