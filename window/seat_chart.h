#pragma once
// The seat chart inside the "Seating Chart" frame: the cabin picture with one small square per
// seat laid over it, green while free and red once given. It is only a display and takes
// neither focus nor mouse input; assistive technology reads it as one group of 36 seats, each
// named by its label and its state, as in "Seat 1A (Window), free".

#include "seat_plan.h"

#include <QWidget>

#include <array>

class QLabel;

class SeatChart : public QWidget {
    Q_OBJECT
public:
    // Covers the whole frame, so cells are placed relative to the frame; the cabin picture goes
    // into the frame beneath it.
    explicit SeatChart(QWidget* frame);

    void markSeatTaken(Seat seat);
    bool isTaken(Seat seat) const;
    QWidget* cell(Seat seat) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static std::size_t indexOf(Seat seat);
    void showCabin();

    QLabel* imgPlane;
    std::array<QWidget*, kSeatCount> m_cells{};
    std::array<bool, kSeatCount> m_taken{};
};
