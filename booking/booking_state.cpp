#include "booking_state.h"

#include "booking_view.h"
#include "seat_plan.h"

void BookingState::initBooking() {
    ticketText = "";
    aisleCounter = kFirstKey;
    windowCounter = kFirstKey;
}

void BookingState::assignSeat(BookingView& view) {
    ticketText = STAR_RULE;
    ticketText += kLineBreak;

    if (view.passengerName().empty()) {
        view.showMessage(std::string(kMsgEnterName), std::nullopt);
        view.focusPassengerName();
    } else {
        const bool windowRequest = view.toggleValue(Toggle::WindowSeat) == kChecked;
        const SeatClass requested = windowRequest ? SeatClass::Window : SeatClass::Aisle;
        std::int16_t& counter = windowRequest ? windowCounter : aisleCounter;
        const std::int16_t otherCounter = windowRequest ? aisleCounter : windowCounter;

        if (const auto seat = seatFor(requested, counter)) {
            view.markSeatTaken(*seat);
            seatText = seatLabel(*seat);
        } else {
            const std::string title(kShortageTitle);
            if (counter == 0 && otherCounter == 0) {
                view.showMessage(std::string(kMsgNoSeats), title);
                view.disableAssignButton();
            } else if (windowRequest) {
                view.showMessage(std::string(kMsgNoWindowSeats), title);
                view.disableWindowToggle();
            } else {
                view.showMessage(std::string(kMsgNoAisleSeats), title);
            }
            seatText = "";
        }
        if (counter > 0)
            --counter;

        if (view.toggleValue(Toggle::UnattendedChild) == kChecked)
            childText = "Unattended Child";
        if (view.toggleValue(Toggle::SpecialMeal) == kChecked)
            mealText = "Special Meal";

        // The window toggle's value is the one read above: disabling it leaves the value alone.
        std::string_view guidance;
        if (windowCounter > 0 && aisleCounter == 0 && !windowRequest)
            guidance = kTryWindow;
        else if (windowCounter == 0 && aisleCounter > 0 && windowRequest)
            guidance = kTryAisle;
        else if (windowCounter == 0 && aisleCounter == 0)
            guidance = kFlightFull;

        if (!guidance.empty()) {
            ticketText = guidance;
            childText = "";
            mealText = "";
        } else {
            ticketText += "Passenger: ";
            ticketText += view.passengerName();
            ticketText += kLineBreak;
            view.clearPassengerName();
        }

        for (const std::string_view part :
             {std::string_view(seatText), kLineBreak, std::string_view(childText), kLineBreak,
              std::string_view(mealText), kLineBreak, STAR_RULE})
            ticketText += part;
        view.setTicketText(ticketText);
        view.moveTicketCaretToEnd();
    }

    view.uncheckToggle(Toggle::UnattendedChild);
    view.uncheckToggle(Toggle::SpecialMeal);
    view.uncheckToggle(Toggle::WindowSeat);
    view.focusPassengerName();
    childText = "";
    mealText = "";
}
