#pragma once
// What several tests expect of the window, written out once here rather than taken from the
// code: its client size, the order Tab walks its controls from the name box, how many lines a
// ticket holds and the title of a message box the program gives none.

#include <array>
#include <cstddef>

inline constexpr int kWindowWidth = 611;
inline constexpr int kWindowHeight = 489;

// From the name box, each Tab's next control, back round to the name box.
inline constexpr std::array<const char*, 6> kTabOrder{"Command4", "Text2",  "Check1",
                                                      "Check2",   "Check3", "Text1"};

// A booked ticket: the rule, the passenger, the seat, the two extras' lines, the rule.
inline constexpr std::size_t kBookedTicketLines = 6;
// A ticket of guidance: the guidance, two empty lines, the rule.
inline constexpr std::size_t kGuidanceTicketLines = 4;

// The title of a message box for which the program names none (the request for a name).
inline constexpr const char* kUntitledBoxTitle = "Tamrix Air Reservations";
