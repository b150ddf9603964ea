#include "recording_view.h"
#include "seat_plan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace {

struct KeyCase {
    int k;
    const char* window; // "" where the key names no seat
    const char* aisle;
};

// The allocation table as the desk knows it, written out rather than computed.
const KeyCase kKeyCases[] = {
    {-1, "", ""},     {0, "", ""},      {1, "", ""},      {2, "1D", "1C"},  {3, "2D", "2C"},
    {4, "3D", "3C"},  {5, "4D", "4C"},  {6, "5D", "5C"},  {7, "6D", "6C"},  {8, "7D", "7C"},
    {9, "8D", "8C"},  {10, "9D", "9C"}, {11, "9A", "9B"}, {12, "8A", "8B"}, {13, "7A", "7B"},
    {14, "6A", "6B"}, {15, "5A", "5B"}, {16, "4A", "4B"}, {17, "3A", "3B"}, {18, "2A", "2B"},
    {19, "1A", "1B"}, {20, "", ""},     {21, "", ""},
};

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

INSTANTIATE_TEST_SUITE_P(KeysFromMinusOneTo21, SeatForKey, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             const int k = info.param.k;
                             return k < 0 ? "KeyMinus" + std::to_string(-k)
                                          : "Key" + std::to_string(k);
                         });

TEST(SeatLabel, NamesRowLetterAndClass) {
    EXPECT_EQ(seatLabel({1, 'A'}), "Seat 1A (Window)");
    EXPECT_EQ(seatLabel({1, 'B'}), "Seat 1B (Aisle)");
    EXPECT_EQ(seatLabel({9, 'C'}), "Seat 9C (Aisle)");
    EXPECT_EQ(seatLabel({9, 'D'}), "Seat 9D (Window)");
    EXPECT_EQ(seatLabel({10, 'A'}), "Seat 10A (Window)") << "a row number of two digits";
}

TEST(SeatLabel, HasSixteenCharactersForWindowAndFifteenForAisle) {
    for (const Seat& seat : allSeats())
        EXPECT_EQ(seatLabel(seat).size(), seatClass(seat) == SeatClass::Window ? 16u : 15u)
            << seatCode(seat);
}

TEST(AllSeats, ListsRowsInOrderAndLettersAToDWithinEachRow) {
    const auto& seats = allSeats();
    ASSERT_EQ(seats.size(), 36u);
    for (std::size_t i = 0; i < seats.size(); ++i) {
        EXPECT_EQ(seats[i].row, static_cast<int>(i / 4) + 1);
        EXPECT_EQ(seats[i].letter, "ABCD"[i % 4]);
    }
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
        EXPECT_EQ(visited.size(), 18u);
    }
}

} // namespace
