#pragma once
// A BookingView that logs every call with its arguments, in order, and behaves like the window
// where the logic can notice: clearing empties the name, unchecking sets a toggle to 0.

#include "booking_view.h"
#include "seats.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

inline const char* toggleName(Toggle toggle) {
    switch (toggle) {
    case Toggle::UnattendedChild:
        return "UnattendedChild";
    case Toggle::SpecialMeal:
        return "SpecialMeal";
    case Toggle::WindowSeat:
        return "WindowSeat";
    }
    return "?";
}

class RecordingView : public BookingView {
public:
    std::vector<std::string> calls;
    std::string name;
    std::map<Toggle, int> toggles{
        {Toggle::UnattendedChild, 0}, {Toggle::SpecialMeal, 0}, {Toggle::WindowSeat, 0}};
    bool windowToggleEnabled = true;
    bool assignButtonEnabled = true;
    std::vector<Seat> taken;
    std::string ticket;

    // Sets up the next request as the agent would, and forgets the calls of earlier ones.
    void prepare(std::string passenger, bool window, bool child = false, bool meal = false) {
        calls.clear();
        name = std::move(passenger);
        toggles[Toggle::WindowSeat] = window ? 1 : 0;
        toggles[Toggle::UnattendedChild] = child ? 1 : 0;
        toggles[Toggle::SpecialMeal] = meal ? 1 : 0;
    }

    std::string passengerName() override {
        calls.push_back("passengerName");
        return name;
    }
    void clearPassengerName() override {
        calls.push_back("clearPassengerName");
        name.clear();
    }
    void focusPassengerName() override { calls.push_back("focusPassengerName"); }
    int toggleValue(Toggle toggle) override {
        calls.push_back(std::string("toggleValue ") + toggleName(toggle));
        return toggles[toggle];
    }
    void uncheckToggle(Toggle toggle) override {
        calls.push_back(std::string("uncheckToggle ") + toggleName(toggle));
        toggles[toggle] = 0;
    }
    void disableWindowToggle() override {
        calls.push_back("disableWindowToggle");
        windowToggleEnabled = false;
    }
    void disableAssignButton() override {
        calls.push_back("disableAssignButton");
        assignButtonEnabled = false;
    }
    void markSeatTaken(Seat seat) override {
        calls.push_back("markSeatTaken " + seatCode(seat));
        taken.push_back(seat);
    }
    void showMessage(const std::string& text, const std::optional<std::string>& title) override {
        calls.push_back("showMessage " + text + (title ? " | " + *title : std::string(" | -")));
    }
    void setTicketText(const std::string& text) override {
        calls.push_back("setTicketText");
        ticket = text;
    }
    void moveTicketCaretToEnd() override { calls.push_back("moveTicketCaretToEnd"); }

    std::vector<std::string> messages() const {
        std::vector<std::string> shown;
        for (const auto& call : calls)
            if (call.rfind("showMessage ", 0) == 0)
                shown.push_back(call.substr(12));
        return shown;
    }
};
