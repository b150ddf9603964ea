#include "seat_plan.h"

namespace {

using Order = std::array<Seat, kFirstKey - kLastKey + 1>;

// Indexed by kFirstKey - k.
constexpr Order kWindowOrder{{{1, 'A'},
                              {2, 'A'},
                              {3, 'A'},
                              {4, 'A'},
                              {5, 'A'},
                              {6, 'A'},
                              {7, 'A'},
                              {8, 'A'},
                              {9, 'A'},
                              {9, 'D'},
                              {8, 'D'},
                              {7, 'D'},
                              {6, 'D'},
                              {5, 'D'},
                              {4, 'D'},
                              {3, 'D'},
                              {2, 'D'},
                              {1, 'D'}}};

constexpr Order kAisleOrder{{{1, 'B'},
                             {2, 'B'},
                             {3, 'B'},
                             {4, 'B'},
                             {5, 'B'},
                             {6, 'B'},
                             {7, 'B'},
                             {8, 'B'},
                             {9, 'B'},
                             {9, 'C'},
                             {8, 'C'},
                             {7, 'C'},
                             {6, 'C'},
                             {5, 'C'},
                             {4, 'C'},
                             {3, 'C'},
                             {2, 'C'},
                             {1, 'C'}}};

constexpr std::array<Seat, kSeatCount> kAllSeats{{
    {1, 'A'}, {1, 'B'}, {1, 'C'}, {1, 'D'}, {2, 'A'}, {2, 'B'}, {2, 'C'}, {2, 'D'}, {3, 'A'},
    {3, 'B'}, {3, 'C'}, {3, 'D'}, {4, 'A'}, {4, 'B'}, {4, 'C'}, {4, 'D'}, {5, 'A'}, {5, 'B'},
    {5, 'C'}, {5, 'D'}, {6, 'A'}, {6, 'B'}, {6, 'C'}, {6, 'D'}, {7, 'A'}, {7, 'B'}, {7, 'C'},
    {7, 'D'}, {8, 'A'}, {8, 'B'}, {8, 'C'}, {8, 'D'}, {9, 'A'}, {9, 'B'}, {9, 'C'}, {9, 'D'},
}};

static_assert(kSeatCount == kRows * 4, "every row has seats A to D");
static_assert(Order{}.size() * 2 == kSeatCount, "the two orders hand out every seat once");

} // namespace

SeatClass seatClass(Seat seat) {
    return seat.letter == 'A' || seat.letter == 'D' ? SeatClass::Window : SeatClass::Aisle;
}

std::optional<Seat> seatFor(SeatClass seatClass, int k) {
    if (k < kLastKey || k > kFirstKey)
        return std::nullopt;
    const Order& order = seatClass == SeatClass::Window ? kWindowOrder : kAisleOrder;
    return order[static_cast<std::size_t>(kFirstKey - k)];
}

std::string seatLabel(Seat seat) {
    std::string label = "Seat ";
    label += std::to_string(seat.row);
    label += seat.letter;
    label += seatClass(seat) == SeatClass::Window ? " (Window)" : " (Aisle)";
    return label;
}

const std::array<Seat, kSeatCount>& allSeats() {
    return kAllSeats;
}
