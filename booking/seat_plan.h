#pragma once
// The cabin: 9 rows of seats A to D, where A and D sit by the windows and B and C by the
// aisle. Each class is handed out by an allocation key counting down from 19 to 2: front to
// back along one side of the cabin, then back to front along the other.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

enum class SeatClass : std::uint8_t { Window, Aisle };

struct Seat {
    int row;     // 1 to 9, front to back
    char letter; // 'A' to 'D', across the cabin

    friend bool operator==(const Seat&, const Seat&) = default;
};

inline constexpr int kRows = 9;
inline constexpr int kSeatCount = 36;
inline constexpr int kFirstKey = 19;
inline constexpr int kLastKey = 2;

SeatClass seatClass(Seat seat);

// The seat of that class for allocation key k, or none for k outside 2 to 19.
std::optional<Seat> seatFor(SeatClass seatClass, int k);

// "Seat 1A (Window)" or "Seat 1B (Aisle)".
std::string seatLabel(Seat seat);

// The 36 seats row by row, A to D within a row.
const std::array<Seat, kSeatCount>& allSeats();
