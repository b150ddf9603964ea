/*
 * Checks the booking rules by driving a BookingState through a RecordingView and comparing what
 * the view received and what the state kept. A test sets up the state with initBooking, loads one
 * request into the view with prepare, then passes the view to assignSeat, and that order is
 * repeated for each request. Table-driven suites cover single requests from chosen counter values,
 * while longer tests run through the last seat of a class or a whole aircraft. The final test
 * plays random flights against DeskModel, which works out its own answer to the same requests.
 * Expected texts and seat orders come from the designed namespace.
 */
#include "booking_state.h"
#include "designed.h"
#include "desk_model.h"
#include "recording_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The order matters, since sameCalls compares lists position by position. The focus call comes
// last, after the three toggles are unchecked.
const Calls kResetCalls = {"uncheckToggle UnattendedChild", "uncheckToggle SpecialMeal",
                           "uncheckToggle WindowSeat", "focusPassengerName"};

// Takes the list by value, so the reset is appended to a copy and the const table rows stay as
// written.
Calls withReset(Calls calls) {
    calls.insert(calls.end(), kResetCalls.begin(), kResetCalls.end());
    return calls;
}

// Whether the view was called as expected; if not, where the two lists part and a few calls
// either side, since both lists printed whole are too long to show where they differ.
testing::AssertionResult sameCalls(const Calls& shown, const Calls& expected) {
    // Ends as the index of the first difference, or as the length of the shorter list when that
    // list is a prefix of the other. Only when it equals both lengths are the lists the same.
    std::size_t at = 0;
    while (at < shown.size() && at < expected.size() && shown[at] == expected[at])
        ++at;
    if (at == shown.size() && at == expected.size())
        return testing::AssertionSuccess();
    // Shows up to two calls before the difference and two after it. With at = 5 and nine calls,
    // from is 3, so calls 3 to 7 are printed, > stands before call 5, and dots stand on both
    // sides. A list that ended at the difference has no call there, so it shows its last calls
    // without a mark.
    const auto around = [at](const Calls& calls) {
        std::string part;
        const std::size_t from = at < 2 ? 0 : at - 2;
        for (std::size_t i = from; i < calls.size() && i < at + 3; ++i)
            part += (i == from ? "" : ", ") + std::string(i == at ? ">" : "") + calls[i];
        return (from > 0 ? "..., " : "") + part + (at + 3 < calls.size() ? ", ..." : "");
    };
    return testing::AssertionFailure()
           << "the calls part at call " << at + 1 << " (of " << shown.size() << " made, "
           << expected.size() << " expected; > marks it)\n  made:     " << around(shown)
           << "\n  expected: " << around(expected);
}

// Splits at each CR LF and keeps empty lines, so n breaks give n + 1 lines. An empty ticket gives
// one empty line, which is why front() on the result always has an element to return.
std::vector<std::string> lines(const std::string& ticket) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t at; (at = ticket.find("\r\n", start)) != std::string::npos; start = at + 2)
        result.push_back(ticket.substr(start, at - start));
    // The text after the last break is added here, even when it is empty; the loop only adds lines
    // that end in a break.
    result.push_back(ticket.substr(start));
    return result;
}

// One state and one view live for the length of a test, so successive requests build on each
// other's counters, seats and ticket. GoogleTest makes a new fixture for each TEST_F, so nothing
// carries over between tests.
class AssignSeat : public testing::Test {
protected:
    void SetUp() override { state.initBooking(); }

    // Loads the view before the call because assignSeat takes no request values of its own and
    // reads the name and toggles back from the view.
    void request(const std::string& name, bool window, bool child = false, bool meal = false) {
        view.prepare(name, window, child, meal);
        state.assignSeat(view);
    }

    // Makes requests named P0, P1 and so on, all for one class. It checks nothing itself, so the
    // caller must pick a count the counters can still serve if every request is to be booked.
    void bookMany(int count, bool window) {
        for (int i = 0; i < count; ++i)
            request("P" + std::to_string(i), window);
    }

    BookingState state;
    RecordingView view;
};

// Fills all three fields with values a new booking must not have, one of them negative, so the
// test fails if initBooking leaves one of them alone.
TEST(InitBooking, StartsBothCountersAt19WithAnEmptyTicket) {
    BookingState state;
    state.ticketText = "left over";
    state.windowCounter = 3;
    state.aisleCounter = -4;
    state.initBooking();
    EXPECT_EQ(state.windowCounter, 19);
    EXPECT_EQ(state.aisleCounter, 19);
    EXPECT_EQ(state.ticketText, "");
}

// The design's texts as the recording view writes them.
std::string box(const designed::MessageDesign& message) {
    return "showMessage " + designed::shown(message);
}
std::string label(std::string_view seat) {
    return std::string(designed::seatDesign(seat).label);
}
// A ticket of these lines, each line break CR LF.
std::string joined(const std::vector<std::string>& ticketLines) {
    // Puts breaks between lines and none after the last, so {"a", "b"} becomes a, CR LF, b. For a
    // non-empty list whose items hold no CR LF, lines() gives the same list back.
    std::string ticket;
    for (std::size_t i = 0; i < ticketLines.size(); ++i)
        ticket += (i == 0 ? "" : "\r\n") + ticketLines[i];
    return ticket;
}

// One request with the counters it starts from. With a missing name the expected calls hold no
// toggleValue, though all three toggles are on, because the request ends before they are read. Its
// focusPassengerName then shows up twice in the full list, once from the row and once from the
// reset.
struct CallsRow {
    const char* name;
    int windowCounter;
    int aisleCounter;
    std::string passenger;
    bool window, child, meal;
    Calls calls; // before the reset that ends every request
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as the row type. Without it a failing case would print the struct as raw bytes.
void PrintTo(const CallsRow& row, std::ostream* os) {
    *os << row.name << " (counters " << row.windowCounter << " and " << row.aisleCounter << ")";
}

// Each kind of request calls the view in the design's order, and every one ends in the reset.
const CallsRow kCallsRows[] = {
    {"BookedWindowRequest",
     19,
     19,
     "Ann Lee",
     true,
     true,
     false,
     {"passengerName", "toggleValue WindowSeat", "markSeatTaken 1A", "toggleValue UnattendedChild",
      "toggleValue SpecialMeal", "passengerName", "clearPassengerName", "setTicketText",
      "moveTicketCaretToEnd"}},
    {"MissingNameShowsTheUntitledMessage",
     19,
     19,
     "",
     true,
     true,
     true,
     {"passengerName", box(designed::kMissingName), "focusPassengerName"}},
    {"RefusedWindowRequestShowsTheMessageBeforeDisablingTheToggle",
     1,
     19,
     "Ann",
     true,
     false,
     false,
     {"passengerName", "toggleValue WindowSeat", box(designed::kNoWindowSeats),
      "disableWindowToggle", "toggleValue UnattendedChild", "toggleValue SpecialMeal",
      "setTicketText", "moveTicketCaretToEnd"}},
    {"RefusedAisleRequestDisablesNothing",
     19,
     0,
     "Ann",
     false,
     false,
     false,
     {"passengerName", "toggleValue WindowSeat", box(designed::kNoAisleSeats),
      "toggleValue UnattendedChild", "toggleValue SpecialMeal", "setTicketText",
      "moveTicketCaretToEnd"}},
    {"RequestOnAnEmptyAircraftShowsTheMessageBeforeDisablingTheButton",
     0,
     0,
     "Ann",
     false,
     false,
     false,
     {"passengerName", "toggleValue WindowSeat", box(designed::kNoSeats), "disableAssignButton",
      "toggleValue UnattendedChild", "toggleValue SpecialMeal", "setTicketText",
      "moveTicketCaretToEnd"}},
};

class ViewCalls : public testing::TestWithParam<CallsRow> {};

// Overwrites the counters after initBooking, which would otherwise set them back to 19. The whole
// call list is compared, so an extra, missing or swapped call fails the row.
TEST_P(ViewCalls, ComeInTheDesignsOrder) {
    const CallsRow& row = GetParam();
    BookingState state;
    state.initBooking();
    state.windowCounter = static_cast<std::int16_t>(row.windowCounter);
    state.aisleCounter = static_cast<std::int16_t>(row.aisleCounter);
    RecordingView view;
    view.prepare(row.passenger, row.window, row.child, row.meal);
    state.assignSeat(view);
    EXPECT_TRUE(sameCalls(view.calls, withReset(row.calls)));
    EXPECT_EQ(state.childText, "") << "the extras are forgotten after every request";
    EXPECT_EQ(state.mealText, "") << "the extras are forgotten after every request";
}

INSTANTIATE_TEST_SUITE_P(Requests, ViewCalls, testing::ValuesIn(kCallsRows),
                         [](const testing::TestParamInfo<CallsRow>& info) {
                             // The row's name becomes part of the test's name, so GoogleTest needs
                             // it to be unique within the table and made of letters and digits,
                             // without spaces.
                             return std::string(info.param.name);
                         });

// All three toggles start on, so the zeros at the end come from the reset. Counters, seats, ticket
// and both controls must stay as they were before the request.
TEST_F(AssignSeat, MissingNameChangesNothingButTheToggles) {
    request("", true, true, true);
    EXPECT_EQ(state.windowCounter, 19);
    EXPECT_EQ(state.aisleCounter, 19);
    EXPECT_TRUE(view.taken.empty());
    EXPECT_EQ(view.ticket, "");
    EXPECT_TRUE(view.windowToggleEnabled);
    EXPECT_TRUE(view.assignButtonEnabled);
    for (const auto& [toggle, value] : view.toggles)
        EXPECT_EQ(value, 0) << toggleName(toggle);
}

// Here before and after belong to the class being asked for and other to the opposite class, so
// one set of checks serves window and aisle rows alike. The counter must be at least 2 for a
// booking: from 2 it goes to 1, from 1 the request is refused and it goes to 0, and at 0 it stays.
struct StateRow {
    const char* name;
    bool window;
    int before;
    int other;
    const designed::MessageDesign* message; // none for a booked request
    const char* disabled;                   // "window", "assign" or ""
    int after;
    std::string_view firstLine;
};

// One case for each row of the desk's table of counters, for each class.
const StateRow kStateRows[] = {
    {"WindowFrom19Books", true, 19, 7, nullptr, "", 18, designed::kStarRule},
    {"WindowFrom2BooksWhateverTheOther", true, 2, 0, nullptr, "", 1, designed::kStarRule},
    {"AisleFrom19Books", false, 19, 7, nullptr, "", 18, designed::kStarRule},
    {"AisleFrom2BooksWhateverTheOther", false, 2, 0, nullptr, "", 1, designed::kStarRule},
    {"WindowAt1SuggestsAisle", true, 1, 5, &designed::kNoWindowSeats, "window", 0,
     designed::kTryAisle},
    {"AisleAt1SuggestsWindow", false, 1, 5, &designed::kNoAisleSeats, "", 0, designed::kTryWindow},
    {"WindowAt1WithAisleAt0IsFull", true, 1, 0, &designed::kNoWindowSeats, "window", 0,
     designed::kFlightFull},
    {"AisleAt1WithWindowAt0IsFull", false, 1, 0, &designed::kNoAisleSeats, "", 0,
     designed::kFlightFull},
    {"WindowAt0SuggestsAisle", true, 0, 5, &designed::kNoWindowSeats, "window", 0,
     designed::kTryAisle},
    {"AisleAt0SuggestsWindow", false, 0, 5, &designed::kNoAisleSeats, "", 0, designed::kTryWindow},
    // The other class's last counter value, 1, still counts as seats left.
    {"WindowAt0WithAisleAt1SuggestsAisle", true, 0, 1, &designed::kNoWindowSeats, "window", 0,
     designed::kTryAisle},
    {"AisleAt0WithWindowAt1SuggestsWindow", false, 0, 1, &designed::kNoAisleSeats, "", 0,
     designed::kTryWindow},
    {"WindowAt0WithAisleAt0HasNoSeats", true, 0, 0, &designed::kNoSeats, "assign", 0,
     designed::kFlightFull},
    {"AisleAt0WithWindowAt0HasNoSeats", false, 0, 0, &designed::kNoSeats, "assign", 0,
     designed::kFlightFull},
};

void PrintTo(const StateRow& row, std::ostream* os) {
    *os << row.name << " (" << (row.window ? "window" : "aisle") << " request, its counter at "
        << row.before << ", the other at " << row.other << ")";
}

class CounterTable : public testing::TestWithParam<StateRow> {};

// Writes before and other to whichever counters the request's class makes them. For
// AisleAt1SuggestsWindow the aisle counter starts at 1 and the window counter at 5; afterwards
// they must be 0 and 5, with the aisle message shown, no control disabled and a ticket that points
// to window seats.
TEST_P(CounterTable, RequestMovesCounterAndTellsTheAgent) {
    const StateRow& row = GetParam();
    BookingState state;
    state.initBooking();
    (row.window ? state.windowCounter : state.aisleCounter) = static_cast<std::int16_t>(row.before);
    (row.window ? state.aisleCounter : state.windowCounter) = static_cast<std::int16_t>(row.other);
    RecordingView view;
    view.prepare("Ann", row.window, true, true);
    state.assignSeat(view);

    // A null message marks a booking, and the checks below turn on it: one seat taken, the name
    // cleared and seatText set for a booking; no seat, the name kept and seatText empty for a
    // refusal.
    const bool booked = row.message == nullptr;
    EXPECT_EQ(row.window ? state.windowCounter : state.aisleCounter, row.after);
    EXPECT_EQ(row.window ? state.aisleCounter : state.windowCounter, row.other);
    EXPECT_EQ(view.messages(), booked ? std::vector<std::string>{}
                                      : std::vector<std::string>{designed::shown(*row.message)});
    // The disabled text names at most one control, so each row also checks that the other one
    // stays enabled. The cast to std::string makes this compare characters and not pointers.
    EXPECT_EQ(view.windowToggleEnabled, std::string(row.disabled) != "window");
    EXPECT_EQ(view.assignButtonEnabled, std::string(row.disabled) != "assign");
    EXPECT_EQ(view.taken.size(), booked ? 1u : 0u);
    EXPECT_EQ(lines(view.ticket).front(), row.firstLine);
    EXPECT_EQ(view.name, booked ? "" : "Ann") << "a guidance ticket keeps the name";
    EXPECT_EQ(state.seatText, booked ? seatLabel(view.taken.front()) : "");
}

INSTANTIATE_TEST_SUITE_P(Rows, CounterTable, testing::ValuesIn(kStateRows),
                         [](const testing::TestParamInfo<StateRow>& info) {
                             return std::string(info.param.name);
                         });

// Only the window counter is set by a row; the aisle counter keeps the 19 from initBooking. That
// is why the guidance row, a window request at counter 1, expects the text that suggests an aisle
// seat.
struct TicketRow {
    const char* name;
    int windowCounter;
    bool window, child, meal;
    std::vector<std::string> lines;
};

void PrintTo(const TicketRow& row, std::ostream* os) {
    *os << row.name << " (" << (row.window ? "window" : "aisle") << " request"
        << (row.child ? ", child" : "") << (row.meal ? ", meal" : "") << ")";
}

// Must stay above kTicketRows, which copies it: objects at namespace scope in one source file are
// initialised in the order they are defined.
const std::string kRuleLine(designed::kStarRule);

// The whole ticket of each kind of request for "Ann Lee", line by line.
const TicketRow kTicketRows[] = {
    {"BookedWithBothExtrasHasSixLines",
     19,
     true,
     true,
     true,
     {kRuleLine, "Passenger: Ann Lee", label("1A"), std::string(designed::kChild),
      std::string(designed::kMeal), kRuleLine}},
    {"BookedWithoutExtrasKeepsTwoEmptyLines",
     19,
     false,
     false,
     false,
     {kRuleLine, "Passenger: Ann Lee", label("1B"), "", "", kRuleLine}},
    {"ChildStandsOnItsOwnLine",
     19,
     false,
     true,
     false,
     {kRuleLine, "Passenger: Ann Lee", label("1B"), std::string(designed::kChild), "", kRuleLine}},
    {"MealStandsOnItsOwnLine",
     19,
     false,
     false,
     true,
     {kRuleLine, "Passenger: Ann Lee", label("1B"), "", std::string(designed::kMeal), kRuleLine}},
    {"GuidanceHasFourLinesAndDropsTheExtras",
     1,
     true,
     true,
     true,
     {std::string(designed::kTryAisle), "", "", kRuleLine}},
};

class Ticket : public testing::TestWithParam<TicketRow> {};

// Compares the ticket as one string, so the breaks and empty lines count too. A booked ticket
// keeps its six lines when an extra is missing, leaving that line empty.
TEST_P(Ticket, HoldsTheDesignsLines) {
    const TicketRow& row = GetParam();
    BookingState state;
    state.initBooking();
    state.windowCounter = static_cast<std::int16_t>(row.windowCounter);
    RecordingView view;
    view.prepare("Ann Lee", row.window, row.child, row.meal);
    state.assignSeat(view);
    EXPECT_EQ(view.ticket, joined(row.lines));
    // The row's first line tells the two layouts apart: a booked ticket opens with the star rule,
    // a guidance ticket with its advice.
    EXPECT_EQ(lines(view.ticket).size(),
              row.lines.front() == kRuleLine ? designed::kBookedLines : designed::kGuidanceLines);
}

INSTANTIATE_TEST_SUITE_P(Requests, Ticket, testing::ValuesIn(kTicketRows),
                         [](const testing::TestParamInfo<TicketRow>& info) {
                             return std::string(info.param.name);
                         });

// The first request turns both extras on but has no name, so it books nothing. The second books
// without extras, and its child and meal lines, at indexes 3 and 4 after rule, name and seat, must
// be empty.
TEST_F(AssignSeat, ExtrasAreForgottenAfterEveryRequest) {
    request("", false, true, true);
    request("A", false);
    EXPECT_EQ(lines(view.ticket)[3], "");
    EXPECT_EQ(lines(view.ticket)[4], "");
}

struct NameCase {
    const char* rowName;
    std::string name;
};

// Prints the size in bytes, not characters, and at most the first 24 bytes of the name, so a
// failure with a name of 100000 bytes stays readable.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.rowName << " (" << c.name.size() << " bytes: \"" << c.name.substr(0, 24)
        << (c.name.size() > 24 ? "\"...)" : "\")");
}

class PassengerNames : public testing::TestWithParam<NameCase> {};

// Shows that names are not trimmed, shortened or converted. A single space counts as a name and is
// booked; only an empty one is treated as missing.
TEST_P(PassengerNames, AreBookedExactlyAsTyped) {
    BookingState state;
    state.initBooking();
    RecordingView view;
    view.prepare(GetParam().name, false);
    state.assignSeat(view);
    ASSERT_EQ(lines(view.ticket).size(), designed::kBookedLines);
    EXPECT_EQ(lines(view.ticket)[1], std::string(designed::kPassenger) + GetParam().name);
    EXPECT_EQ(view.taken.size(), 1u);
    EXPECT_EQ(view.name, "");
}

INSTANTIATE_TEST_SUITE_P(
    Names, PassengerNames,
    testing::Values(NameCase{"SingleSpace", " "}, NameCase{"SpacesAround", "  Ann Lee  "},
                    NameCase{"NonAscii", "Zoë Ñúñez 李小龍 🙂 Ωμέγα"},
                    NameCase{"HundredThousandCharacters", std::string(100000, 'x')},
                    NameCase{"HundredThousandWithSpaces",
                             [] {
                                 std::string name;
                                 // Adds 8 bytes a time, so it stops after 12500 rounds at exactly
                                 // 100000 bytes, with a space at the end that must survive on the
                                 // ticket.
                                 while (name.size() < 100000)
                                     name += "Ann Lee ";
                                 return name;
                             }()}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.rowName); });

// Each class has its own seat order and counter, so the aisle request gets the first aisle seat
// even though a window seat was booked just before.
TEST_F(AssignSeat, FirstWindowAndAisleRequestsGive1AAnd1B) {
    request("W", true);
    request("A", false);
    ASSERT_EQ(view.taken.size(), 2u);
    EXPECT_EQ(seatCode(view.taken[0]), designed::kWindowOrder.front());
    EXPECT_EQ(seatCode(view.taken[1]), designed::kAisleOrder.front());
}

// Seventeen bookings bring the window counter from 19 to 2. The 18th is booked and leaves 1; the
// 19th finds 1, is refused and leaves 0. A start of 19 therefore means 18 seats, which the count
// of taken seats confirms.
TEST_F(AssignSeat, EighteenthWindowRequestGives1DAndNineteenthIsRefused) {
    bookMany(17, true);
    request("18th", true);
    EXPECT_EQ(lines(view.ticket)[2], label(designed::kWindowOrder.back()));
    EXPECT_EQ(state.windowCounter, 1);
    request("19th", true);
    EXPECT_EQ(view.messages(), std::vector<std::string>{designed::shown(designed::kNoWindowSeats)});
    EXPECT_FALSE(view.windowToggleEnabled);
    EXPECT_EQ(state.windowCounter, 0);
    EXPECT_EQ(lines(view.ticket)[0], designed::kTryAisle);
    EXPECT_EQ(view.taken.size(), 18u);
}

struct AisleSoldOutRow {
    const char* name;
    int windowBookings; // after the 18 aisle bookings
};

void PrintTo(const AisleSoldOutRow& row, std::ostream* os) {
    *os << row.name << " (" << row.windowBookings << " window bookings)";
}

// The two rows leave the window counter at 19 or at 1. Both are above 0, so the guidance keeps
// suggesting a window seat.
class AisleSoldOut : public testing::TestWithParam<AisleSoldOutRow> {};

// Also while the window counter stands at 1, where the next window request is refused itself.
TEST_P(AisleSoldOut, SuggestsWindowSeatOnEveryRequest) {
    BookingState state;
    state.initBooking();
    RecordingView view;
    // Books every aisle seat, which leaves the aisle counter at 1 and not at 0.
    for (int i = 0; i < 18; ++i) {
        view.prepare("A" + std::to_string(i), false);
        state.assignSeat(view);
    }
    for (int i = 0; i < GetParam().windowBookings; ++i) {
        view.prepare("W" + std::to_string(i), true);
        state.assignSeat(view);
    }
    // The first attempt finds the aisle counter at 1 and lowers it to 0, and the next two find it
    // at 0. All three must look the same to the agent. One message is expected each time, so
    // messages() has to cover only the latest request, while taken keeps growing over the whole
    // flight.
    for (int attempt = 0; attempt < 3; ++attempt) {
        view.prepare("late", false);
        state.assignSeat(view);
        EXPECT_EQ(view.messages(),
                  std::vector<std::string>{designed::shown(designed::kNoAisleSeats)});
        EXPECT_EQ(lines(view.ticket)[0], designed::kTryWindow);
        EXPECT_EQ(view.name, "late");
        EXPECT_TRUE(view.windowToggleEnabled);
        EXPECT_TRUE(view.assignButtonEnabled);
    }
    EXPECT_EQ(state.aisleCounter, 0);
    EXPECT_EQ(state.windowCounter, 19 - GetParam().windowBookings);
}

INSTANTIATE_TEST_SUITE_P(WindowSeats, AisleSoldOut,
                         testing::Values(AisleSoldOutRow{"AllWindowSeatsFree", 0},
                                         AisleSoldOutRow{"LastWindowSeatGone", 18}),
                         [](const testing::TestParamInfo<AisleSoldOutRow>& info) {
                             return std::string(info.param.name);
                         });

// The three lists run in parallel, one entry per click, and must be equally long, since the test
// uses the index of windowRequests for the other two.
struct AfterFullCase {
    const char* name;
    std::vector<bool> windowRequests;
    std::vector<designed::MessageDesign> messages;
    std::vector<std::string_view> tickets;
};

void PrintTo(const AfterFullCase& c, std::ostream* os) {
    *os << c.name << " (then";
    for (const bool window : c.windowRequests)
        *os << (window ? " window" : " aisle");
    *os << ")";
}

class ClicksAfterTheLastSeat : public testing::TestWithParam<AfterFullCase> {};

// With WindowFirst, both counters start at 1 after the 36 bookings. Click 0 lowers the window
// counter to 0 and suggests the aisle, click 1 lowers the aisle counter to 0 and reports a full
// flight, and click 2 finds both at 0 and disables the button. It thus takes three refusals, not
// one, to end the flight.
TEST_P(ClicksAfterTheLastSeat, RefuseUntilTheButtonIsDisabled) {
    BookingState state;
    state.initBooking();
    RecordingView view;
    // Alternates the classes, starting with window, so each gets its 18 bookings.
    for (int i = 0; i < 36; ++i) {
        view.prepare("P", i % 2 == 0);
        state.assignSeat(view);
    }
    const auto& c = GetParam();
    for (std::size_t i = 0; i < c.windowRequests.size(); ++i) {
        // Together with the check after the loop, this pins the disabling to the last click: the
        // button must still be enabled before each one. It stops the test because no agent could
        // click a disabled button.
        ASSERT_TRUE(view.assignButtonEnabled) << "click " << i;
        // A disabled toggle cannot be switched on, so the request falls back to aisle once the
        // view has disabled the window toggle.
        view.prepare("Late", c.windowRequests[i] && view.windowToggleEnabled);
        state.assignSeat(view);
        EXPECT_EQ(view.messages(), std::vector<std::string>{designed::shown(c.messages[i])})
            << "click " << i;
        EXPECT_EQ(lines(view.ticket)[0], c.tickets[i]) << "click " << i;
    }
    EXPECT_FALSE(view.assignButtonEnabled);
    EXPECT_FALSE(view.windowToggleEnabled);
    EXPECT_EQ(view.taken.size(), 36u);
}

INSTANTIATE_TEST_SUITE_P(
    BothOrders, ClicksAfterTheLastSeat,
    testing::Values(
        AfterFullCase{"WindowFirst",
                      {true, false, false},
                      {designed::kNoWindowSeats, designed::kNoAisleSeats, designed::kNoSeats},
                      {designed::kTryAisle, designed::kFlightFull, designed::kFlightFull}},
        AfterFullCase{"AisleFirst",
                      {false, true, false},
                      {designed::kNoAisleSeats, designed::kNoWindowSeats, designed::kNoSeats},
                      {designed::kTryWindow, designed::kFlightFull, designed::kFlightFull}}),
    [](const testing::TestParamInfo<AfterFullCase>& info) { return std::string(info.param.name); });

struct Interleaving {
    const char* name;
    std::vector<bool> windowRequests; // 18 window and 18 aisle requests in some order
};

void PrintTo(const Interleaving& c, std::ostream* os) {
    *os << c.name << " (";
    for (const bool window : c.windowRequests)
        *os << (window ? 'W' : 'A');
    *os << ")";
}

// Starts with 18 window requests followed by 18 aisle requests, which is what kind 0 returns. Kind
// 1 reverses that, kind 2 alternates starting with window, and kind 3 shuffles by the seed, which
// the other kinds ignore. Every kind keeps 18 of each. The same seed may give another order under
// a different standard library, since the standard does not fix how std::shuffle draws its
// numbers.
Interleaving interleaving(const char* name, int kind, unsigned seed = 0) {
    std::vector<bool> order(36, false);
    std::fill(order.begin(), order.begin() + 18, true);
    if (kind == 1)
        std::reverse(order.begin(), order.end());
    else if (kind == 2)
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i % 2 == 0;
    else if (kind == 3)
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    return {name, order};
}

class WholeFlight : public testing::TestWithParam<Interleaving> {};

// With exactly 18 requests for each class none may be refused, whatever the order, and both
// counters must end at 1. Distinct seats are counted twice, by the text in seatText and by the
// seat marked in the view, so a repeat in either one leaves its set short of 36.
TEST_P(WholeFlight, GivesEverySeatOnceInAnyInterleaving) {
    BookingState state;
    state.initBooking();
    RecordingView view;
    std::set<std::string> labels;
    for (const bool window : GetParam().windowRequests) {
        view.prepare("P", window);
        state.assignSeat(view);
        EXPECT_TRUE(view.messages().empty());
        // Calling rfind with position 0 only matches at the start of the string, so this counts
        // the calls that begin with mark. One is expected per request, which relies on the view
        // listing the calls of the latest request only.
        EXPECT_EQ(std::count_if(view.calls.begin(), view.calls.end(),
                                [](const std::string& call) { return call.rfind("mark", 0) == 0; }),
                  1);
        labels.insert(state.seatText);
    }
    EXPECT_EQ(labels.size(), 36u);
    std::set<std::string> taken;
    for (const Seat& seat : view.taken)
        taken.insert(seatCode(seat));
    EXPECT_EQ(taken.size(), 36u);
    EXPECT_EQ(state.windowCounter, 1);
    EXPECT_EQ(state.aisleCounter, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, WholeFlight,
    testing::Values(interleaving("WindowSeatsFirst", 0), interleaving("AisleSeatsFirst", 1),
                    interleaving("Alternating", 2), interleaving("Shuffled3", 3, 3),
                    interleaving("Shuffled4", 3, 4), interleaving("Shuffled5", 3, 5),
                    interleaving("Shuffled6", 3, 6), interleaving("Shuffled7", 3, 7)),
    [](const testing::TestParamInfo<Interleaving>& info) { return std::string(info.param.name); });

// Plays 200 flights, each until the model disables the assign button. State, view and model are
// new for each flight, but the generator runs on, so the flights differ while the fixed seed makes
// a failure repeatable. The checks are ASSERTs because once the two sides part, later requests
// would only repeat the same failure.
TEST(SeededRandomRequests, MatchAnIndependentDeskModel) {
    const unsigned seed = 20261222;
    std::mt19937 random(seed);
    // The empty name exercises requests that book nothing; the others include blanks, a tab and
    // non-ASCII text, which must reach the ticket unchanged.
    const std::vector<std::string> names = {"", " ", "Ann", "  Bo ", "Zoë 李", "x\ty"};
    for (int flight = 0; flight < 200; ++flight) {
        BookingState state;
        state.initBooking();
        RecordingView view;
        DeskModel model;
        while (model.assignEnabled) {
            const std::string name = names[random() % names.size()];
            // Draws the number before looking at the toggle, so every request uses four draws
            // whatever the state. The toggle must be read before model.request, which may disable
            // it for the next round.
            const bool window = random() % 2 == 0 && model.windowToggleEnabled;
            const bool child = random() % 3 == 0, meal = random() % 3 == 0;
            // Saved before the request because the model answers with an empty ticket when the
            // text should not change, as with a missing name. The view must then still show the
            // earlier ticket.
            const std::string ticketBefore = view.ticket;
            view.prepare(name, window, child, meal);
            state.assignSeat(view);
            const auto expected = model.request(name, window, child, meal);
            const auto shown = view.messages();
            // An empty message from the model means none is expected. The count is checked first,
            // so front() is only read when there is a message.
            ASSERT_EQ(shown.size(), expected.message.empty() ? 0u : 1u) << "seed " << seed;
            if (!shown.empty()) {
                ASSERT_EQ(shown.front(), expected.message) << "seed " << seed;
            }
            ASSERT_EQ(view.ticket, expected.ticket.empty() ? ticketBefore : expected.ticket)
                << "seed " << seed;
            ASSERT_EQ(view.windowToggleEnabled, model.windowToggleEnabled) << "seed " << seed;
            ASSERT_EQ(view.assignButtonEnabled, model.assignEnabled) << "seed " << seed;
        }
        // Compares seat codes as sets, so the flight must have filled the same seats as the model,
        // without regard to the order in which they were given.
        std::set<std::string> taken;
        for (const Seat& seat : view.taken)
            taken.insert(seatCode(seat));
        ASSERT_EQ(taken, model.taken) << "seed " << seed;
    }
}

} // namespace
