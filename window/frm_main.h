#pragma once
// The reservations window. It lays out its controls where the design puts them, owns the run's
// BookingState and serves as its BookingView; a click on the assign button is the one request it
// serves. The seat chart in the "Seating Chart" frame marks the seats given.

#include "booking_state.h"
#include "booking_view.h"

#include <QPoint>
#include <QString>
#include <QWidget>

class Announcer;
class Composition;
class FaceButton;
class OneLineBox;
class QGroupBox;
class QLabel;
class QPaintEvent;
class QResizeEvent;
class QStyle;
class QTextEdit;
class SeatChart;

// The caption of message boxes for which the booking logic gives no title.
inline const QString kApplicationTitle = QStringLiteral("Tamrix Air Reservations");

class frmMain : public QWidget, public BookingView {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);

    std::string passengerName() override;
    void clearPassengerName() override;
    void focusPassengerName() override;
    int toggleValue(Toggle toggle) override;
    void uncheckToggle(Toggle toggle) override;
    void disableWindowToggle() override;
    void disableAssignButton() override;
    void markSeatTaken(Seat seat) override;
    void showMessage(const std::string& text, const std::optional<std::string>& title) override;
    void setTicketText(const std::string& text) override;
    void moveTicketCaretToEnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void placeControls();
    // Puts the window's own controls where the design does, with its corner at origin.
    void layOutControls(QPoint origin);
    void assignClicked();
    Q_INVOKABLE void giveWindowIcon();
    FaceButton* buttonFor(Toggle toggle) const;

    BookingState m_booking;

    // The controls, named as the window was laid out.
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    OneLineBox* Text1 = nullptr;
    QTextEdit* Text2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    FaceButton* Check1 = nullptr;
    FaceButton* Check2 = nullptr;
    FaceButton* Check3 = nullptr;
    QGroupBox* Frame2 = nullptr;
    FaceButton* Command4 = nullptr;
    QGroupBox* frPlane = nullptr;
    SeatChart* m_seatChart = nullptr;
    Announcer* m_announcer = nullptr;
    Composition* m_composition = nullptr;
    // What the request under way will say once it is over; empty when its message box said it.
    QString m_outcome;
    QStyle* m_classicStyle = nullptr;
    bool m_iconGiven = false;
    QPoint m_origin;
};
