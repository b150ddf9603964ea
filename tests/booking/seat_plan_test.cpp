#include "designed.h"
#include "recording_view.h"
#include "seat_plan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace designed {
void PrintTo(const SeatDesign& design, std::ostream* os) {
    *os << design.seat << " (\"" << design.label << "\")";
}
} // namespace designed

namespace {

struct KeyCase {
    int k;
    std::string window; // "" where the key names no seat
    std::string aisle;
};

// Every key from -1 to 21, with the seats the design's two orders give it.
std::vector<KeyCase> keyCases() {
    std::vector<KeyCase> cases;
    for (int k = -1; k <= 21; ++k)
        cases.push_back({k,
                         std::string(designed::seatForKey(designed::kWindowOrder, k).value_or("")),
                         std::string(designed::seatForKey(designed::kAisleOrder, k).value_or(""))});
    return cases;
}

std::string codeFor(SeatClass seatClass, int k) {
    const auto seat = seatFor(seatClass, k);
    return seat ? seatCode(*seat) : "";
}

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "k = " << c.k << " (window seat \"" << c.window << "\", aisle seat \"" << c.aisle
        << "\")";
}

class SeatForKey : public testing::TestWithParam<KeyCase> {};

TEST_P(SeatForKey, GivesTheTableSeatOfEachClass) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(codeFor(SeatClass::Window, c.k), c.window);
    EXPECT_EQ(codeFor(SeatClass::Aisle, c.k), c.aisle);
}

INSTANTIATE_TEST_SUITE_P(KeysFromMinusOneTo21, SeatForKey, testing::ValuesIn(keyCases()),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             const int k = info.param.k;
                             return k < 0 ? "KeyMinus" + std::to_string(-k)
                                          : "Key" + std::to_string(k);
                         });

class SeatLabelOf : public testing::TestWithParam<designed::SeatDesign> {};

TEST_P(SeatLabelOf, IsTheDesignsLabel) {
    const auto& design = GetParam();
    const Seat seat{design.seat[0] - '0', design.seat[1]};
    EXPECT_EQ(seatLabel(seat), design.label);
}

INSTANTIATE_TEST_SUITE_P(Seats, SeatLabelOf, testing::ValuesIn(designed::kSeats),
                         [](const testing::TestParamInfo<designed::SeatDesign>& info) {
                             return "Seat" + std::string(info.param.seat);
                         });

TEST(SeatLabel, WritesARowNumberOfTwoDigits) {
    EXPECT_EQ(seatLabel({10, 'A'}), "Seat 10A (Window)");
}

TEST(SeatLabel, HasSixteenCharactersForWindowAndFifteenForAisle) {
    for (const Seat& seat : allSeats())
        EXPECT_EQ(seatLabel(seat).size(), seatClass(seat) == SeatClass::Window ? 16u : 15u)
            << seatCode(seat);
}

TEST(AllSeats, ListsRowsInOrderAndLettersAToDWithinEachRow) {
    const auto& seats = allSeats();
    ASSERT_EQ(seats.size(), designed::kSeats.size());
    for (std::size_t i = 0; i < seats.size(); ++i)
        EXPECT_EQ(seatCode(seats[i]), designed::kSeats[i].seat) << "seat " << i + 1;
}

TEST(SeatFor, WalkingTheKeysDownVisitsEachSeatOfTheClassOnce) {
    for (const SeatClass seatClassToWalk : {SeatClass::Window, SeatClass::Aisle}) {
        std::set<std::string> visited;
        for (int k = kFirstKey; k >= kLastKey; --k) {
            const auto seat = seatFor(seatClassToWalk, k);
            ASSERT_TRUE(seat) << k;
            EXPECT_EQ(seatClass(*seat), seatClassToWalk) << seatCode(*seat);
            EXPECT_TRUE(visited.insert(seatCode(*seat)).second) << seatCode(*seat);
        }
        EXPECT_EQ(visited.size(), designed::kWindowOrder.size());
    }
}

} // namespace
