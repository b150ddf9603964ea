#pragma once
// A model of the desk written from the agent's point of view, independently of the booking
// logic: the seats left of each class in the order the design hands them out, and whether a
// class has already been refused once. Tests compare the program against it request by request.

#include "designed.h"

#include <set>
#include <string>
#include <vector>

struct DeskModel {
    std::vector<std::string> windowSeats, aisleSeats; // the next seat last
    bool windowRefused = false, aisleRefused = false;
    bool windowToggleEnabled = true, assignEnabled = true;
    std::set<std::string> taken;

    DeskModel()
        : windowSeats(designed::kWindowOrder.rbegin(), designed::kWindowOrder.rend()),
          aisleSeats(designed::kAisleOrder.rbegin(), designed::kAisleOrder.rend()) {}

    struct Outcome {
        std::string message; // "text | title", "text | -" without a title, "" for none
        std::string ticket;  // "" when the ticket box is left alone
    };

    Outcome request(const std::string& name, bool window, bool child, bool meal) {
        const std::string rule(designed::kStarRule);
        if (name.empty())
            return {designed::shown(designed::kMissingName), ""};
        auto& seats = window ? windowSeats : aisleSeats;
        bool& refused = window ? windowRefused : aisleRefused;
        const bool otherRefused = window ? aisleRefused : windowRefused;
        if (!seats.empty()) {
            const std::string seat = seats.back();
            seats.pop_back();
            taken.insert(seat);
            return {"", rule + "\r\n" + std::string(designed::kPassenger) + name + "\r\n" +
                            std::string(designed::seatDesign(seat).label) + "\r\n" +
                            std::string(child ? designed::kChild : "") + "\r\n" +
                            std::string(meal ? designed::kMeal : "") + "\r\n" + rule};
        }
        std::string message;
        if (refused && otherRefused) {
            message = designed::shown(designed::kNoSeats);
            assignEnabled = false;
        } else {
            message = designed::shown(window ? designed::kNoWindowSeats : designed::kNoAisleSeats);
            if (window)
                windowToggleEnabled = false;
        }
        refused = true;
        const std::string_view guidance = windowRefused && aisleRefused ? designed::kFlightFull
                                          : window                      ? designed::kTryAisle
                                                                        : designed::kTryWindow;
        return {message, std::string(guidance) + "\r\n\r\n\r\n" + rule};
    }
};
