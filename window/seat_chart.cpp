#include "seat_chart.h"

#include "accessible_roles.h"
#include "design.h"
#include "picture.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>

namespace {

// A cell for every seat: a row added to the plan needs its place and names in the design.
static_assert(design::kCellLeftByRow.size() == kRows, "a cell position for every row");
static_assert(design::kCellNames.size() == kRows, "cell names for every row");
static_assert(design::kCellTopByLetter.size() * kRows == kSeatCount, "a cell for every seat");

void paintCell(QWidget* cell, QRgb colour) {
    QPalette palette = cell->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(colour));
    cell->setPalette(palette);
}

// The state is part of the name because screen readers read a text's name when they review the
// screen, never its description.
QString accessibleSeatName(Seat seat, bool taken) {
    return QString::fromStdString(seatLabel(seat)) + (taken ? ", taken" : ", free");
}

} // namespace

SeatChart::SeatChart(QWidget* frame) : QWidget(frame) {
    setObjectName("seatChart");
    setGeometry(QRect(QPoint(0, 0), toPixels(design::kFrPlane).size()));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    installAccessibleRoles();
    setAccessibleName("Seat chart");

    // The picture lies in the frame beneath the chart, so the chart's only children are cells.
    imgPlane = new QLabel(frame);
    imgPlane->setObjectName("imgPlane");
    showCabin();
    imgPlane->installEventFilter(this);
    imgPlane->setGeometry(toPixels(design::kImgPlane));
    imgPlane->setAccessibleName("Cabin of the aircraft");
    imgPlane->setAttribute(Qt::WA_TransparentForMouseEvents);
    imgPlane->lower();

    // The cells take the free colour from the chart, which paints no background of its own:
    // one palette for all of them instead of one each.
    paintCell(this, design::kSeatFree);
    for (const Seat& seat : allSeats()) {
        auto* cell = new QWidget(this);
        const auto letter = static_cast<std::size_t>(seat.letter - 'A');
        const auto row = static_cast<std::size_t>(seat.row - 1);
        cell->setObjectName(design::kCellNames[row][letter]);
        cell->setGeometry(toPixels({design::kCellLeftByRow[row], design::kCellTopByLetter[letter],
                                    design::kCellSize, design::kCellSize}));
        cell->setAutoFillBackground(true);
        cell->setAccessibleName(accessibleSeatName(seat, false));
        m_cells[indexOf(seat)] = cell;
    }
}

// The drawing for the screen the window is on now, so it is never scaled up.
void SeatChart::showCabin() {
    const double drawnAt = pictureScaleFor(devicePixelRatioF());
    if (!imgPlane->pixmap().isNull() && imgPlane->pixmap().devicePixelRatio() == drawnAt)
        return;
    imgPlane->setPixmap(QPixmap::fromImage(embeddedPicture("plane", drawnAt)));
}

bool SeatChart::eventFilter(QObject* watched, QEvent* event) {
    // Chosen as the cabin is painted: Qt 6.4 tells a window that moved to another screen, but
    // not one whose screen changed its scale, and either way the next paint has the new ratio.
    if (watched == imgPlane && event->type() == QEvent::Paint)
        showCabin();
    return QWidget::eventFilter(watched, event);
}

std::size_t SeatChart::indexOf(Seat seat) {
    return (static_cast<std::size_t>(seat.row - 1) * 4) +
           static_cast<std::size_t>(seat.letter - 'A');
}

void SeatChart::markSeatTaken(Seat seat) {
    m_taken[indexOf(seat)] = true;
    paintCell(m_cells[indexOf(seat)], design::kSeatTaken);
    m_cells[indexOf(seat)]->setAccessibleName(accessibleSeatName(seat, true));
}

bool SeatChart::isTaken(Seat seat) const {
    return m_taken[indexOf(seat)];
}

QWidget* SeatChart::cell(Seat seat) const {
    return m_cells[indexOf(seat)];
}
