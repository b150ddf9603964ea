#pragma once
// Everything the booking logic needs of the window, in plain C++ types. Names are UTF-8 text.

#include "seat_plan.h"

#include <cstdint>
#include <optional>
#include <string>

// Check1, Check2 and Check3 of the window.
enum class Toggle : std::uint8_t { UnattendedChild, SpecialMeal, WindowSeat };

inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;

class BookingView {
public:
    virtual ~BookingView() = default;

    // The name box's text exactly as typed, never trimmed.
    virtual std::string passengerName() = 0;
    virtual void clearPassengerName() = 0;
    virtual void focusPassengerName() = 0;

    virtual int toggleValue(Toggle toggle) = 0;
    virtual void uncheckToggle(Toggle toggle) = 0;
    virtual void disableWindowToggle() = 0;
    virtual void disableAssignButton() = 0;

    virtual void markSeatTaken(Seat seat) = 0;

    // Modal, OK only, no icon; returns once dismissed. Without a title (nullopt) the box carries
    // the application's own title.
    virtual void showMessage(const std::string& text, const std::optional<std::string>& title) = 0;

    virtual void setTicketText(const std::string& text) = 0;
    virtual void moveTicketCaretToEnd() = 0;
};
