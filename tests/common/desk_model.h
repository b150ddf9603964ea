#pragma once
// A model of the desk written from the agent's point of view, independently of the booking
// logic: the seats left of each class in the order they are handed out, and whether a class has
// already been refused once. Tests compare the program against it request by request.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

inline const std::string kStarRule = "***********************";

struct DeskModel {
    std::vector<std::string> windowSeats, aisleSeats;
    bool windowRefused = false, aisleRefused = false;
    bool windowToggleEnabled = true, assignEnabled = true;
    std::set<std::string> taken;

    DeskModel() {
        for (int row = 1; row <= 9; ++row) {
            windowSeats.push_back(std::to_string(row) + "A");
            aisleSeats.push_back(std::to_string(row) + "B");
        }
        for (int row = 9; row >= 1; --row) {
            windowSeats.push_back(std::to_string(row) + "D");
            aisleSeats.push_back(std::to_string(row) + "C");
        }
        std::reverse(windowSeats.begin(), windowSeats.end());
        std::reverse(aisleSeats.begin(), aisleSeats.end());
    }

    struct Outcome {
        std::string message; // "text | title", "text | -" without a title, "" for none
        std::string ticket;  // "" when the ticket box is left alone
    };

    Outcome request(const std::string& name, bool window, bool child, bool meal) {
        if (name.empty())
            return {"Please Enter Passenger Name | -", ""};
        auto& seats = window ? windowSeats : aisleSeats;
        bool& refused = window ? windowRefused : aisleRefused;
        const bool otherRefused = window ? aisleRefused : windowRefused;
        if (!seats.empty()) {
            const std::string seat = seats.back();
            seats.pop_back();
            taken.insert(seat);
            return {"", kStarRule + "\r\nPassenger: " + name + "\r\nSeat " + seat +
                            (window ? " (Window)" : " (Aisle)") + "\r\n" +
                            (child ? "Unattended Child" : "") + "\r\n" +
                            (meal ? "Special Meal" : "") + "\r\n" + kStarRule};
        }
        std::string message;
        if (refused && otherRefused) {
            message = "No Seats Available | Tamrix Air";
            assignEnabled = false;
        } else {
            message = window ? "No Window Seats Available | Tamrix Air"
                             : "No Aisle Seats Available | Tamrix Air";
            if (window)
                windowToggleEnabled = false;
        }
        refused = true;
        const std::string guidance = windowRefused && aisleRefused ? "Flight is Full"
                                     : window                      ? "Try Selecting Aisle Seat"
                                                                   : "Try Selecting Window Seat";
        return {message, guidance + "\r\n\r\n\r\n" + kStarRule};
    }
};
