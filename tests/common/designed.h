#pragma once
// The design as the tests expect it, from the one copy every test reads (design.json, made into
// designed_data.h when the build is configured): the cabin's orders, labels and cells, the
// message and ticket texts, the window's size and Tab order, and every control by what it is
// (controls::kWindowSeatToggle is "Check3"). It is written out by hand, independently of the
// code's tables, so a wrong table fails. Lengths are twips; pixelsOf gives pixels at 96 dpi.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace designed {

struct Twips {
    int left, top, width, height;
};

struct SeatDesign {
    std::string_view seat; // "1A"
    std::string_view label;
    std::string_view cell; // its cell's name, "Picture9(1)"
    int left, top;         // of its cell in the chart's frame
};

struct MessageDesign {
    std::string_view text;
    std::string_view title; // "" where the program gives none
};

struct ControlDesign {
    const char* name;
    const char* in; // the name of the window or frame it lies in
    Twips place;
    std::string_view caption;
    std::string_view accessible; // its name for assistive technology
};

} // namespace designed

#include "designed_data.h"

namespace designed {

// 15 twips to the pixel, rounded half up: a 1570-twip face is 105 pixels.
constexpr int pixelsOf(int twips) {
    return (2 * twips + 15) / 30;
}

// The seat handed out for allocation key k, of the order given; none outside the keys.
inline std::optional<std::string_view>
seatForKey(const std::array<std::string_view, kWindowOrder.size()>& order, int k) {
    if (k > kFirstKey || k < kLastKey)
        return std::nullopt;
    return order[static_cast<std::size_t>(kFirstKey - k)];
}

// Where each Tab from the name box leads, back round to the name box.
constexpr std::array<const char*, kTabOrder.size()> tabsFromTheNameBox() {
    std::array<const char*, kTabOrder.size()> next{};
    for (std::size_t i = 0; i < kTabOrder.size(); ++i)
        next[i] = kTabOrder[(i + 1) % kTabOrder.size()];
    return next;
}

inline const SeatDesign& seatDesign(std::string_view seat) {
    for (const SeatDesign& design : kSeats)
        if (design.seat == seat)
            return design;
    return kSeats.front(); // never reached for a seat of the cabin
}

inline const ControlDesign& controlDesign(std::string_view name) {
    for (const ControlDesign& design : kControls)
        if (name == design.name)
            return design;
    return kControls.front(); // never reached for a control of the design
}

// "text | title", or "text | -" without a title, as the recording view and the desk model
// write a message box.
inline std::string shown(const MessageDesign& message) {
    return std::string(message.text) + " | " +
           std::string(message.title.empty() ? "-" : message.title);
}

// The caption the box shows: the application's title where the program gives none.
inline std::string_view boxTitle(const MessageDesign& message) {
    return message.title.empty() ? kApplicationTitle : message.title;
}

} // namespace designed
