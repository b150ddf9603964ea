#pragma once
// One run of the reservations desk: two allocation keys counting down from 19, and the texts
// the current request builds its ticket from. assignSeat talks to the window only through
// BookingView, in a fixed order of calls.

#include <cstdint>
#include <string>
#include <string_view>

class BookingView;

inline constexpr std::string_view STAR_RULE = "***********************";
inline constexpr std::string_view kLineBreak = "\r\n";

inline constexpr std::string_view kMsgEnterName = "Please Enter Passenger Name";
inline constexpr std::string_view kMsgNoSeats = "No Seats Available";
inline constexpr std::string_view kMsgNoWindowSeats = "No Window Seats Available";
inline constexpr std::string_view kMsgNoAisleSeats = "No Aisle Seats Available";
inline constexpr std::string_view kShortageTitle = "Tamrix Air";

inline constexpr std::string_view kTryWindow = "Try Selecting Window Seat";
inline constexpr std::string_view kTryAisle = "Try Selecting Aisle Seat";
inline constexpr std::string_view kFlightFull = "Flight is Full";

struct BookingState {
    std::int16_t windowCounter = 0;
    std::int16_t aisleCounter = 0;
    std::string ticketText;
    std::string seatText;
    std::string childText;
    std::string mealText;

    // Run once when the window loads, before it is first shown.
    void initBooking();

    // One click of the assign button.
    void assignSeat(BookingView& view);
};
