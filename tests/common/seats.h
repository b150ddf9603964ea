#pragma once
// How the tests name a seat: its row and letter, "1A" to "9D".

#include "seat_plan.h"

#include <string>

inline std::string seatCode(Seat seat) {
    return std::to_string(seat.row) + seat.letter;
}
