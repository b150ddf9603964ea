#include "frm_main.h"

#include "accessible_roles.h"
#include "announcer.h"
#include "composition.h"
#include "design.h"
#include "design_fonts.h"
#include "face_button.h"
#include "one_line.h"
#include "picture_icon.h"
#include "seat_chart.h"
#include "wayland_size.h"
#include "window_size.h"
#include "x11_icon.h"

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextEdit>

#include <algorithm>
#include <utility>

namespace {

void setColours(QWidget* widget, QPalette::ColorRole back, QRgb backColour,
                QPalette::ColorRole fore, QRgb foreColour) {
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, back, QColor::fromRgb(backColour));
        palette.setColor(group, fore, QColor::fromRgb(foreColour));
    }
    widget->setPalette(palette);
}

// The window's own captions (the banner, the labels, the buttons and the frames' titles) are
// fixed Latin words, which need no OpenType shaping: laid out with the face's kerning table alone,
// they leave the shaper untouched until the agent types. That spares the start the shaping
// library's code and, for each font engine, the layout tables it copies whole, more than the
// frames' titles cost by needing an engine of their own beside the ticket's. The name box and the
// ticket show names in any script and keep full shaping, so they must not inherit this.
QFont fixedText(QFont font) {
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QFont captionFont(double points) {
    return fixedText(designFont("Tahoma", points, true));
}

constexpr qsizetype kLongTicket = 4000;

// The ticket as one spoken line: its lines in order, without the empty ones and without the
// rules of stars that frame it on screen. Split by hand: a regular expression was compiled anew
// for every request, a fifth of the request's own work. Trimming takes the CR off each line.
QString spokenLine(QStringView ticket) {
    QString spoken;
    for (const QStringView line : ticket.tokenize(u'\n')) {
        const QStringView trimmed = line.trimmed();
        const bool rule = std::ranges::all_of(trimmed, [](QChar c) { return c == u'*'; });
        if (!trimmed.isEmpty() && !rule) {
            if (!spoken.isEmpty())
                spoken += u", ";
            spoken += trimmed;
        }
    }
    return spoken;
}

} // namespace

frmMain::frmMain(QWidget* parent) : QWidget(parent) {
    installAccessibleRoles();
    setObjectName("frmMain");
    buildControls();
    placeControls();

    connect(Command4, &QPushButton::clicked, this, &frmMain::assignClicked);

    m_booking.initBooking();
    Text1->setFocus();
}

void frmMain::buildControls() {
    setWindowTitle("Welcome To Tamrix Air");
    setFont(designFont("MS Sans Serif", design::kWindowPoints, false));

    Label2 = new QLabel("TAMRIX AIR RESERVATIONS", this);
    Label2->setObjectName("Label2");
    Label2->setFont(captionFont(design::kBannerPoints));
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setAutoFillBackground(true);
    setColours(Label2, QPalette::Window, design::kBannerBack, QPalette::WindowText,
               design::kBannerText);

    // Label1 reaches down behind the top of Text1, so its caption sits at the top.
    Label1 = new QLabel("Passenger Name", this);
    Label1->setObjectName("Label1");
    Label1->setFont(captionFont(design::kCaptionPoints));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // The name box and the ticket lay out their empty text as soon as they are made, in the
    // application's font; made while that is the window's, they load no font engine for a face
    // the window never shows. (QGuiApplication's setter, unlike QApplication's, leaves alone the
    // fonts the desktop gives message boxes and menus. The price: once the application's font
    // has been set, Qt no longer follows a change of the desktop's font while the program runs.)
    const QFont applicationFont = QGuiApplication::font();
    QGuiApplication::setFont(font());
    Text1 = new OneLineBox(this);
    Text2 = new QTextEdit(this);
    QGuiApplication::setFont(applicationFont);

    Text1->setObjectName("Text1");
    Text1->setAccessibleName("Passenger Name");
    Text1->setFont(designFont("MS Sans Serif", design::kNamePoints, false));
    Text1->installEventFilter(new ShortcutKeysTypeNothing(Text1));
    m_composition = new Composition(Text1);
    setColours(Text1, QPalette::Base, design::kTextBoxBack, QPalette::Text, design::kControlText);

    Text2->setObjectName("Text2");
    Text2->setAccessibleName("Ticket");
    Text2->setAcceptRichText(false);
    Text2->setTabChangesFocus(true);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QTextOption centred = Text2->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    Text2->document()->setDefaultTextOption(centred);
    setColours(Text2, QPalette::Base, design::kTextBoxBack, QPalette::Text, design::kControlText);

    Frame1 = new QGroupBox("Special Features", this);
    Frame1->setObjectName("Frame1");
    Frame1->setFont(fixedText(font()));

    Check1 = new FaceButton(Frame1);
    Check1->setObjectName("Check1");
    Check1->setAccessibleName("Unattended Child");
    Check1->setIcon(pictureIcon("child"));

    Check2 = new FaceButton(Frame1);
    Check2->setObjectName("Check2");
    Check2->setAccessibleName("Special Meal");
    Check2->setIcon(pictureIcon("meal"));

    Check3 = new FaceButton(Frame1, QColor::fromRgb(design::kWindowSeatBack));
    Check3->setObjectName("Check3");
    Check3->setText("WINDOW SEAT");
    Check3->setFont(captionFont(design::kCaptionPoints));

    for (FaceButton* check : {Check1, Check2})
        check->setIconSize(QSize(100, 100));
    for (FaceButton* check : {Check1, Check2, Check3})
        check->setCheckable(true);

    Frame2 = new QGroupBox("Checkout", this);
    Frame2->setObjectName("Frame2");
    Frame2->setFont(fixedText(font()));

    Command4 = new FaceButton(Frame2, QColor::fromRgb(design::kAssignBack));
    Command4->setObjectName("Command4");
    Command4->setText("ASSIGN SEAT");
    Command4->setFont(captionFont(design::kCaptionPoints));
    // Reached with Tab, but a click leaves the focus where it is: every request ends by giving
    // it back to the name box, and moving it there and back would repaint both twice.
    Command4->setFocusPolicy(Qt::TabFocus);
    // Return and keypad Enter press it while it has the focus, as on the agents' desktops. The
    // window is no dialog, so Return in the name box still presses nothing.
    Command4->setAutoDefault(true);

    frPlane = new QGroupBox("Seating Chart", this);
    frPlane->setObjectName("frPlane");
    frPlane->setFont(fixedText(font()));
    m_seatChart = new SeatChart(frPlane);

    m_announcer = new Announcer(this);

    // Frames and text boxes are drawn in the classic style that matches the button faces; it
    // also repaints them several times faster than a rounded, antialiased style would.
    m_classicStyle = QStyleFactory::create("Windows");
    if (m_classicStyle) {
        m_classicStyle->setParent(this);
        for (QWidget* control :
             std::initializer_list<QWidget*>{Text1, Text2, Frame1, Frame2, frPlane})
            control->setStyle(m_classicStyle);
        Text2->verticalScrollBar()->setStyle(m_classicStyle);
    }

    setTabOrder(Text1, Command4);
    setTabOrder(Command4, Text2);
    setTabOrder(Text2, Check1);
    setTabOrder(Check1, Check2);
    setTabOrder(Check2, Check3);
}

void frmMain::placeControls() {
    const QRect client = toPixels(design::kClientArea);
    giveDesignSize(this, client.size());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The buttons lie in their frames, which carry them along.
    Check1->setGeometry(toPixels(design::kCheck1));
    Check2->setGeometry(toPixels(design::kCheck2));
    Check3->setGeometry(toPixels(design::kCheck3));
    Command4->setGeometry(toPixels(design::kCommand4));
    layOutControls(QPoint(0, 0));

    if (const QScreen* screen = this->screen())
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                 screen->availableGeometry())
                 .topLeft());
}

void frmMain::layOutControls(QPoint origin) {
    m_origin = origin;
    const auto place = [origin](QWidget* control, TwipsRect rect) {
        control->setGeometry(toPixels(rect).translated(origin));
    };
    place(Label2, design::kLabel2);
    place(Label1, design::kLabel1);
    place(Text1, design::kText1);
    place(Text2, design::kText2);
    place(Frame1, design::kFrame1);
    place(Frame2, design::kFrame2);
    place(frPlane, design::kFrPlane);
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    holdDesignSize(this);
    const QPoint origin = designOrigin(size(), toPixels(design::kClientArea).size());
    if (origin != m_origin)
        layOutControls(origin);
}

void frmMain::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Task bars under X11 read the program's icon from the window. Sending it at every size is
    // not what the agent waits for, so it is given once the first frame is on the screen.
    if (!m_iconGiven) {
        m_iconGiven = true;
        QMetaObject::invokeMethod(this, "giveWindowIcon", Qt::QueuedConnection);
    }
}

void frmMain::giveWindowIcon() {
    if (!giveX11WindowIcon(this))
        QApplication::setWindowIcon(programIcon());
}

void frmMain::assignClicked() {
    // An input method may still be composing in the name box: a click leaves the focus there and
    // tells it nothing, so the request would read the box without what the agent sees in it.
    m_composition->commit();
    m_booking.assignSeat(*this);
}

FaceButton* frmMain::buttonFor(Toggle toggle) const {
    switch (toggle) {
    case Toggle::UnattendedChild:
        return Check1;
    case Toggle::SpecialMeal:
        return Check2;
    case Toggle::WindowSeat:
        return Check3;
    }
    return Check3;
}

std::string frmMain::passengerName() {
    return Text1->wholeText().toStdString();
}

void frmMain::clearPassengerName() {
    Text1->setText("");
}

void frmMain::focusPassengerName() {
    Text1->setFocus(Qt::OtherFocusReason);
    // Every request ends here, so the outcome is spoken once the focus is back in the name box;
    // a screen reader would drop the ticket's own change, which happens away from the focus.
    if (!m_outcome.isEmpty())
        m_announcer->announce(std::exchange(m_outcome, QString()));
}

int frmMain::toggleValue(Toggle toggle) {
    return buttonFor(toggle)->isChecked() ? kChecked : kUnchecked;
}

void frmMain::uncheckToggle(Toggle toggle) {
    buttonFor(toggle)->setChecked(false);
}

void frmMain::disableWindowToggle() {
    Check3->setEnabled(false);
}

void frmMain::disableAssignButton() {
    Command4->setEnabled(false);
}

void frmMain::markSeatTaken(Seat seat) {
    m_seatChart->markSeatTaken(seat);
}

void frmMain::showMessage(const std::string& text, const std::optional<std::string>& title) {
    MessageBox box(this);
    box.setWindowTitle(title ? QString::fromStdString(*title) : kApplicationTitle);
    box.setText(QString::fromStdString(text));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    giveX11WindowIcon(&box);
    box.exec();
}

void frmMain::setTicketText(const std::string& text) {
    // Breaking anywhere inside a word costs time that grows with the square of a line's length,
    // seconds for a name of 100,000 letters without a space; so a very long ticket breaks at
    // spaces only, and an ordinary one wherever it must to fit the box.
    const QString ticket = QString::fromStdString(text);
    Text2->setWordWrapMode(ticket.size() > kLongTicket ? QTextOption::WordWrap
                                                       : QTextOption::WrapAtWordBoundaryOrAnywhere);
    Text2->setPlainText(ticket);
    m_outcome = spokenLine(ticket);
}

void frmMain::moveTicketCaretToEnd() {
    // Measured on what the box holds: it keeps a line break as one character, not as CR LF.
    QTextCursor caret = Text2->textCursor();
    caret.setPosition(static_cast<int>(Text2->toPlainText().size()));
    Text2->setTextCursor(caret);
    Text2->ensureCursorVisible();
}
