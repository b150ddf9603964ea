// assignSeat per request through a view that does nothing, over whole flights: 36 bookings and
// the three refusals that follow the last seat. The control builds the same tickets by plain
// string appends, so the ratio shows what the booking logic itself costs.

#include "booking_state.h"
#include "booking_view.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class NullView : public BookingView {
public:
    std::string name = "Ann Lee";
    bool window = false;

    std::string passengerName() override { return name; }
    void clearPassengerName() override {}
    void focusPassengerName() override {}
    int toggleValue(Toggle toggle) override { return toggle == Toggle::WindowSeat && window; }
    void uncheckToggle(Toggle) override {}
    void disableWindowToggle() override {}
    void disableAssignButton() override {}
    void markSeatTaken(Seat seat) override { benchmark::DoNotOptimize(seat); }
    void showMessage(const std::string& text, const std::optional<std::string>&) override {
        benchmark::DoNotOptimize(text.data());
    }
    void setTicketText(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
    void moveTicketCaretToEnd() override {}
};

constexpr int kRequestsPerFlight = 39;

void AssignSeatPerRequest(benchmark::State& bench) {
    NullView view;
    for (auto _ : bench) {
        BookingState state;
        state.initBooking();
        for (int i = 0; i < kRequestsPerFlight; ++i) {
            view.window = i % 2 == 0;
            state.assignSeat(view);
        }
        benchmark::DoNotOptimize(state.ticketText.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kRequestsPerFlight);
}
BENCHMARK(AssignSeatPerRequest);

void ControlTicketAppendsPerRequest(benchmark::State& bench) {
    NullView view;
    for (auto _ : bench) {
        std::string ticket;
        for (int i = 0; i < kRequestsPerFlight; ++i) {
            ticket = STAR_RULE;
            ticket += kLineBreak;
            ticket += "Passenger: ";
            ticket += view.passengerName();
            ticket += kLineBreak;
            ticket += "Seat 1A (Window)";
            for (int line = 0; line < 3; ++line)
                ticket += kLineBreak;
            ticket += STAR_RULE;
            view.setTicketText(ticket);
        }
        benchmark::DoNotOptimize(ticket.data());
    }
    bench.SetItemsProcessed(bench.iterations() * kRequestsPerFlight);
}
BENCHMARK(ControlTicketAppendsPerRequest);

} // namespace

BENCHMARK_MAIN();
