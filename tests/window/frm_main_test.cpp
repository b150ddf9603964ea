#include "agent.h"
#include "designed.h"
#include "face_button.h"
#include "one_line.h"
#include "shown.h"
#include "wayland_size.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGlyphRun>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextLayout>

#include <map>
#include <memory>
#include <optional>

class FrmMainTest : public AgentTest {
    Q_OBJECT

    const QString rule = qtText(designed::kStarRule);

    QColor colour(const char* name, QPalette::ColorRole role) const {
        return agent->control(name)->palette().color(role);
    }

    // How the control lines up its text across its width, "" for a control without that choice.
    static QString textAlignment(QWidget* control) {
        std::optional<Qt::Alignment> alignment;
        if (auto* label = qobject_cast<QLabel*>(control))
            alignment = label->alignment();
        else if (auto* line = qobject_cast<QLineEdit*>(control))
            alignment = line->alignment();
        else if (auto* box = qobject_cast<QTextEdit*>(control))
            alignment = box->document()->defaultTextOption().alignment();
        if (!alignment)
            return {};
        switch (int(*alignment & Qt::AlignHorizontal_Mask)) {
        case Qt::AlignHCenter:
            return "centred";
        case Qt::AlignLeft:
        case 0:
            return "left";
        case Qt::AlignRight:
            return "right";
        default:
            return QString("alignment %1").arg(int(*alignment & Qt::AlignHorizontal_Mask));
        }
    }

    static QString wrapModeName(QTextOption::WrapMode mode) {
        switch (mode) {
        case QTextOption::NoWrap:
            return "never";
        case QTextOption::WordWrap:
            return "at spaces only";
        case QTextOption::ManualWrap:
            return "at line breaks only";
        case QTextOption::WrapAnywhere:
            return "anywhere";
        case QTextOption::WrapAtWordBoundaryOrAnywhere:
            return "at spaces, or anywhere in a word too long for the line";
        }
        return QString("in wrap mode %1").arg(int(mode));
    }

    // A style that gives dialog buttons their stock icons, as the desktop themes of some
    // desktops do; otherwise the style it stands in for.
    class DialogButtonIcons : public QProxyStyle {
    public:
        using QProxyStyle::QProxyStyle;
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* returned) const override {
            if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
                return 1;
            return QProxyStyle::styleHint(hint, option, widget, returned);
        }
    };

    // Records which of the window's other widgets repaint any part of what lies under one
    // widget.
    class PaintsBehind : public QObject {
    public:
        explicit PaintsBehind(QWidget* front) : m_front(front) {
            QWidget* window = front->window();
            window->installEventFilter(this);
            for (QWidget* widget : window->findChildren<QWidget*>())
                if (widget != front && !front->isAncestorOf(widget))
                    widget->installEventFilter(this);
        }
        QStringList painted;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                auto* widget = static_cast<QWidget*>(watched);
                const QWidget* window = widget->window();
                const QRect front(m_front->mapTo(window, QPoint()), m_front->size());
                const QRegion region = static_cast<QPaintEvent*>(event)->region().translated(
                    widget == window ? QPoint() : widget->mapTo(window, QPoint()));
                if (region.intersects(front))
                    painted << widget->objectName();
            }
            return false;
        }

    private:
        QWidget* m_front;
    };

    // Whether a scrolling control shows its vertical scroll bar while it is empty, and so
    // whatever it holds; "" for a control that does not scroll.
    static QString verticalScrollBar(QWidget* control) {
        auto* area = qobject_cast<QAbstractScrollArea*>(control);
        if (!area)
            return {};
        if (!area->verticalScrollBar()->isVisibleTo(control))
            return "hidden";
        return area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? "always shown"
                                                                        : "shown as needed";
    }

private slots:

    void windowIsFixedCentredAndCaptioned() {
        frmMain& window = *agent->window;
        QCOMPARE(window.windowTitle(), qtText(designed::kCaption));
        QCOMPARE(window.size(), designedWindowSize());
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        const QRect screen = window.screen()->availableGeometry();
        // Within the few pixels that the platform's frame adds.
        const QPoint offCentre = window.frameGeometry().center() - screen.center();
        QVERIFY2(qAbs(offCentre.x()) <= 3 && qAbs(offCentre.y()) <= 3,
                 qPrintable(QString("the window's centre lies %1, %2 pixels from the screen's")
                                .arg(offCentre.x())
                                .arg(offCentre.y())));
    }

    // Qt's platform plug-ins by the names they load under: on each Wayland one the compositor
    // sizes a maximized window, and a window that kept a fixed size would have its connection
    // ended.
    void compositorSizesTheWindowOnEveryWaylandPlatform_data() {
        QTest::addColumn<bool>("compositorSizes");
        for (const char* wayland : {"wayland", "wayland-egl", "wayland-brcm",
                                    "wayland-xcomposite-egl", "wayland-xcomposite-glx"})
            QTest::newRow(wayland) << true;
        for (const char* other : {"xcb", "offscreen", "minimal", "eglfs", "linuxfb", "vnc"})
            QTest::newRow(other) << false;
    }
    void compositorSizesTheWindowOnEveryWaylandPlatform() {
        QFETCH(bool, compositorSizes);
        const QString platform = QTest::currentDataTag();
        QVERIFY2(compositorSetsWindowSize(platform) == compositorSizes,
                 qPrintable(QString("on the platform %1 the window is taken to be sized by %2, "
                                    "expected by %3")
                                .arg(platform, compositorSizes ? "itself" : "the compositor",
                                     compositorSizes ? "the compositor" : "itself")));
    }

    // Every control but the cabin picture, which the seat chart's test places in its frame.
    void controlsLieWhereTheDesignPutsThem_data() {
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("geometry");
        for (const designed::ControlDesign& design : designed::kControls)
            if (design.name != std::string_view(controls::kCabinPicture))
                QTest::newRow(design.name) << design.in << designedPixels(design.place);
    }
    void controlsLieWhereTheDesignPutsThem() {
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        QWidget* control = agent->control(QTest::currentDataTag());
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parentName);
        QCOMPARE(control->geometry(), geometry);
    }

    // A compositor may force a bigger size on the window (a tiling or kiosk one does): the
    // form then lies in its middle, each frame's buttons where they were in their frame.
    void formLiesInTheMiddleOfAForcedSize_data() { controlsLieWhereTheDesignPutsThem_data(); }
    void formLiesInTheMiddleOfAForcedSize() {
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        frmMain& window = *agent->window;
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window.resize(window.size() + QSize(201, 100));
        QTRY_COMPARE(window.size(), designedWindowSize() + QSize(201, 100));
        const QPoint shift = parentName == controls::kMainWindow ? QPoint(100, 50) : QPoint(0, 0);
        QCOMPARE(agent->control(QTest::currentDataTag())->geometry(), geometry.translated(shift));
        // Back at the design's size, the form is where the design puts it.
        window.resize(designedWindowSize());
        QTRY_COMPARE(agent->control(QTest::currentDataTag())->geometry(), geometry);
    }

    void controlsLookAsDesigned_data() {
        QTest::addColumn<QColor>("back");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("alignment"); // of the text, "" where the control has none
        QTest::addColumn<QString>("scrollBar"); // the vertical one, "" for none
        const QColor none;
        const QString tahoma = "DejaVu Sans Condensed", sansSerif = "Liberation Sans";
        QTest::newRow(controls::kBanner)
            << QColor(0, 0, 255) << QColor(128, 255, 128) << tahoma << 15.75 << true << "centred"
            << "";
        QTest::newRow(controls::kNameCaption)
            << none << none << tahoma << 14.25 << true << "centred"
            << "";
        QTest::newRow(controls::kNameBox)
            << QColor(192, 192, 255) << QColor(0, 0, 0) << sansSerif << 18.0 << false << "left"
            << "";
        QTest::newRow(controls::kTicketBox)
            << QColor(192, 192, 255) << QColor(0, 0, 0) << sansSerif << 8.25 << false << "centred"
            << "always shown";
        QTest::newRow(controls::kChildToggle) << none << none << sansSerif << 8.25 << false << ""
                                              << "";
        QTest::newRow(controls::kMealToggle) << none << none << sansSerif << 8.25 << false << ""
                                             << "";
        QTest::newRow(controls::kWindowSeatToggle)
            << QColor(255, 255, 0) << none << tahoma << 14.25 << true << ""
            << "";
        QTest::newRow(controls::kAssignButton)
            << QColor(0, 255, 0) << none << tahoma << 14.25 << true << ""
            << "";
        QTest::newRow(controls::kFeaturesFrame) << none << none << sansSerif << 8.25 << false << ""
                                                << "";
        QTest::newRow(controls::kCheckoutFrame) << none << none << sansSerif << 8.25 << false << ""
                                                << "";
        QTest::newRow(controls::kChartFrame) << none << none << sansSerif << 8.25 << false << ""
                                             << "";
    }
    void controlsLookAsDesigned() {
        QFETCH(QColor, back);
        QFETCH(QColor, text);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(QString, alignment);
        QFETCH(QString, scrollBar);
        const char* name = QTest::currentDataTag();
        QWidget* control = agent->control(name);
        if (back.isValid()) {
            if (auto* face = qobject_cast<FaceButton*>(control))
                QCOMPARE(face->faceColour(), back);
            else if (qobject_cast<QLabel*>(control))
                QCOMPARE(colour(name, QPalette::Window), back);
            else
                QCOMPARE(colour(name, QPalette::Base), back);
        }
        if (text.isValid())
            QCOMPARE(colour(name,
                            qobject_cast<QLabel*>(control) ? QPalette::WindowText : QPalette::Text),
                     text);
        const QFontInfo font(control->font());
        QCOMPARE(font.family(), family);
        QCOMPARE(control->font().pointSizeF(), points);
        QCOMPARE(font.bold(), bold);
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(control))
            shown = label->text();
        else if (auto* button = qobject_cast<QPushButton*>(control))
            shown = button->text();
        else if (auto* frame = qobject_cast<QGroupBox*>(control))
            shown = frame->title();
        else if (auto* line = qobject_cast<QLineEdit*>(control))
            shown = line->text();
        else if (auto* box = qobject_cast<QTextEdit*>(control))
            shown = box->toPlainText();
        QCOMPARE(shown, qtText(designed::controlDesign(name).caption));
        QCOMPARE(textAlignment(control), alignment);
        QCOMPARE(verticalScrollBar(control), scrollBar);
    }

    // What the window shows of its colours in a grab: one line per point that differs from the
    // design, "" when all match. The name box's typed text is looked for as its darkest pixel.
    static QString coloursShownOtherwise(const Agent& shown) {
        const QImage shot = shown.window->grab().toImage();
        const auto at = [&](const char* name, QPoint point) {
            QWidget* control = shown.control(name);
            return shot.pixelColor(control->mapTo(shown.window.get(), point));
        };
        const struct {
            const char* what;
            QColor colour;
            QColor expected;
        } points[] = {
            {"the banner Label2", at(controls::kBanner, QPoint(4, 30)), QColor(0, 0, 255)},
            {"the name box Text1", at(controls::kNameBox, QPoint(200, 30)), QColor(192, 192, 255)},
            {"the ticket Text2", at(controls::kTicketBox, QPoint(100, 80)), QColor(192, 192, 255)},
            {"WINDOW SEAT Check3", at(controls::kWindowSeatToggle, QPoint(12, 12)),
             QColor(255, 255, 0)},
            {"ASSIGN SEAT Command4", at(controls::kAssignButton, QPoint(12, 12)),
             QColor(0, 255, 0)},
        };
        QString differences;
        for (const auto& point : points)
            if (point.colour != point.expected)
                differences +=
                    QString("; %1 shows %2, expected %3")
                        .arg(point.what, colourName(point.colour), colourName(point.expected));
        QWidget* nameBox = shown.nameBox();
        const QImage typed =
            shot.copy(QRect(nameBox->mapTo(shown.window.get(), QPoint()), nameBox->size()));
        QColor darkest(255, 255, 255);
        for (int y = 4; y < typed.height() - 4; ++y)
            for (int x = 4; x < typed.width() - 4; ++x)
                if (typed.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = typed.pixelColor(x, y);
        if (darkest != QColor(0, 0, 0))
            differences += "; the name typed in Text1 is drawn at darkest in " +
                           colourName(darkest) + ", expected black";
        return differences.mid(2);
    }

    // The design's colours hold under a desktop theme whose colours differ from it, and whose
    // inactive windows differ again, as many themes grey them: while the window is active, while
    // another window is, and while it sits behind its own message box.
    void coloursHoldUnderADarkTheme_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("active") << "active";
        QTest::newRow("inactive") << "inactive";
        QTest::newRow("behind its own message box") << "behind its box";
    }
    void coloursHoldUnderADarkTheme() {
        QFETCH(QString, state);
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            dark.setColor(role, QColor(0x20, 0x20, 0x24));
            dark.setColor(QPalette::Inactive, role, QColor(0x80, 0x80, 0x80));
        }
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            dark.setColor(role, QColor(0xEE, 0xEE, 0xEE));
            dark.setColor(QPalette::Inactive, role, QColor(0xC0, 0xC0, 0xC0));
        }
        QApplication::setPalette(dark);
        const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
        // The boxes are answered here, once their window has been looked at.
        Agent darkAgent(24 * 3600 * 1000);
        QVERIFY(darkAgent.ready);
        Agent::type(darkAgent.nameBox(), "Ann");
        if (state == "active") {
            QVERIFY(darkAgent.window->isActiveWindow());
            QCOMPARE(coloursShownOtherwise(darkAgent), QString());
        } else if (state == "inactive") {
            QWidget other;
            other.show();
            other.activateWindow();
            QTRY_VERIFY(!darkAgent.window->isActiveWindow());
            QCOMPARE(coloursShownOtherwise(darkAgent), QString());
        } else {
            darkAgent.nameBox()->clear();
            QString seen = "no message box came up";
            QTimer::singleShot(0, [&] {
                QMessageBox* box = nullptr;
                QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())));
                QTRY_VERIFY(box->isActiveWindow() && !darkAgent.window->isActiveWindow());
                Agent::type(darkAgent.nameBox(), "Ann");
                seen = coloursShownOtherwise(darkAgent);
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            });
            darkAgent.click(controls::kAssignButton);
            QCOMPARE(seen, QString());
        }
    }

    void togglesStartUncheckedAndEnabled_data() {
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("pressedByReturn"); // while it has the focus
        QTest::newRow(controls::kChildToggle) << true << false;
        QTest::newRow(controls::kMealToggle) << true << false;
        QTest::newRow(controls::kWindowSeatToggle) << true << false;
        QTest::newRow(controls::kAssignButton) << false << true;
    }
    void togglesStartUncheckedAndEnabled() {
        QFETCH(bool, checkable);
        QFETCH(bool, pressedByReturn);
        QPushButton* button = agent->button(QTest::currentDataTag());
        QCOMPARE(button->isCheckable(), checkable);
        QVERIFY(!button->isChecked());
        QVERIFY(button->isEnabled());
        QVERIFY(!button->isDefault());
        QCOMPARE(button->autoDefault(), pressedByReturn);
    }

    void pictureTogglesShowTheirPictureCentredWithoutCaption() {
        for (const char* name : {controls::kChildToggle, controls::kMealToggle}) {
            QPushButton* button = agent->button(name);
            QVERIFY(button->text().isEmpty());
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->iconSize(), QSize(100, 100));
            const QImage face = button->grab().toImage();
            // The pictures are yellow signs that reach nearly to the edge of the face.
            const QColor middle = face.pixelColor(12, 20);
            QVERIFY2(middle.red() > 200 && middle.green() > 150 && middle.blue() < 80, name);
        }
    }

    void twoWordCaptionsWrapOntoTwoLines() {
        for (const char* name : {controls::kWindowSeatToggle, controls::kAssignButton}) {
            QPushButton* button = agent->button(name);
            const QFontMetrics metrics(button->font());
            const QRect oneLine = metrics.boundingRect(button->text());
            QVERIFY2(oneLine.width() > button->width() - 6, "caption fits on one line");
            const QRect wrapped =
                metrics.boundingRect(QRect(0, 0, button->width() - 6, 200),
                                     Qt::AlignCenter | Qt::TextWordWrap, button->text());
            QVERIFY(wrapped.height() >= 2 * metrics.height());
            QVERIFY(wrapped.height() < 3 * metrics.height());
        }
    }

    // A booked request writes the six-line ticket, empties the name box, raises every toggle
    // and gives the name box the focus.
    void bookedRequestWritesTheTicketAndResetsTheDesk_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("toggles");
        QTest::addColumn<QStringList>("ticket");
        const QString passenger = qtText(designed::kPassenger);
        QTest::newRow("window seat gives 1A")
            << "Ann Lee" << QStringList{controls::kWindowSeatToggle}
            << QStringList{rule, passenger + "Ann Lee", designedLabel("1A"), "", "", rule};
        QTest::newRow("aisle seat with both extras notes them")
            << "Bo" << QStringList{controls::kChildToggle, controls::kMealToggle}
            << QStringList{rule,
                           passenger + "Bo",
                           designedLabel("1B"),
                           qtText(designed::kChild),
                           qtText(designed::kMeal),
                           rule};
    }
    void bookedRequestWritesTheTicketAndResetsTheDesk() {
        QFETCH(QString, name);
        QFETCH(QStringList, toggles);
        QFETCH(QStringList, ticket);
        agent->request(name, toggles);
        QCOMPARE(agent->boxes.take(), QStringList());
        QCOMPARE(agent->ticketLines(), ticket);
        QCOMPARE(agent->nameBox()->text(), QString());
        for (const char* toggle :
             {controls::kChildToggle, controls::kMealToggle, controls::kWindowSeatToggle})
            QVERIFY2(!agent->button(toggle)->isChecked(), toggle);
        QTRY_COMPARE(QApplication::focusWidget(), agent->nameBox());
    }

    // Under a style that gives dialog buttons their stock icons, as KDE's does, the box's OK
    // stays plain too.
    void missingNameAsksForItAndRaisesTheToggle_data() {
        QTest::addColumn<bool>("buttonsHaveIcons");
        QTest::newRow("plain style") << false;
        QTest::newRow("style with dialog button icons") << true;
    }
    void missingNameAsksForItAndRaisesTheToggle() {
        QFETCH(bool, buttonsHaveIcons);
        const QString styleBefore = QApplication::style()->name();
        const auto restore = qScopeGuard([&] { QApplication::setStyle(styleBefore); });
        if (buttonsHaveIcons) {
            QApplication::setStyle(new DialogButtonIcons(QStyleFactory::create(styleBefore)));
            QMessageBox probe;
            probe.setStandardButtons(QMessageBox::Ok);
            QVERIFY2(!probe.button(QMessageBox::Ok)->icon().isNull(),
                     "the style gives a message box's OK no icon, so the test cannot tell");
        }
        agent->request("", {controls::kMealToggle});
        QTRY_COMPARE(agent->boxes.seen.size(), std::size_t(1));
        const SeenBox box = agent->boxes.seen.front();
        QCOMPARE(box.title, qtText(designed::kApplicationTitle));
        QCOMPARE(box.text, qtText(designed::kMissingName.text));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttonCount, 1);
        QVERIFY2(!box.okHasIcon, "the box's OK button shows an icon");
        QVERIFY(box.ownedByWindow);
        QVERIFY(box.modal);
        QVERIFY(!agent->button(controls::kMealToggle)->isChecked());
        QCOMPARE(agent->ticketBox()->toPlainText(), QString());
        QTRY_COMPARE(agent->window->focusWidget(), agent->nameBox());
    }

    void wholeFlightEndsWithNoSeatsAvailable() {
        for (int i = 0; i < 36; ++i)
            agent->request("P" + QString::number(i),
                           i % 2 ? QStringList{controls::kWindowSeatToggle} : QStringList{});
        QCOMPARE(agent->boxes.take(), QStringList());
        QCOMPARE(agent->ticketLines().at(2), designedLabel("1D"));

        agent->request("Late", {controls::kWindowSeatToggle});
        QCOMPARE(agent->boxes.take(), QStringList{boxSummary(designed::kNoWindowSeats)});
        QVERIFY(!agent->button(controls::kWindowSeatToggle)->isEnabled());
        QCOMPARE(agent->ticketLines().first(), qtText(designed::kTryAisle));
        QCOMPARE(agent->nameBox()->text(), QString("Late"));

        agent->click(controls::kAssignButton);
        QCOMPARE(agent->boxes.take(), QStringList{boxSummary(designed::kNoAisleSeats)});
        QCOMPARE(agent->ticketLines().first(), qtText(designed::kFlightFull));
        QVERIFY(agent->button(controls::kAssignButton)->isEnabled());

        agent->click(controls::kWindowSeatToggle); // greyed: the click is ignored
        QVERIFY(!agent->button(controls::kWindowSeatToggle)->isChecked());
        agent->click(controls::kAssignButton);
        QCOMPARE(agent->boxes.take(), QStringList{boxSummary(designed::kNoSeats)});
        QVERIFY(!agent->button(controls::kAssignButton)->isEnabled());
        QVERIFY(!agent->button(controls::kWindowSeatToggle)->isEnabled());
        QCOMPARE(agent->ticketLines(), QStringList({qtText(designed::kFlightFull), "", "", rule}));

        agent->click(controls::kAssignButton); // greyed: nothing happens
        agent->click(controls::kChildToggle);  // the extras still flip
        QVERIFY(agent->button(controls::kChildToggle)->isChecked());
        QTest::keyClicks(agent->nameBox(), "!");
        QCOMPARE(agent->nameBox()->text(), QString("Late!"));
        QVERIFY2(agent->settled(), "a message box stayed open");
        QCOMPARE(agent->boxes.take(), QStringList());
    }

    void ticketShowsCentredLinesWithTheCaretAtTheEnd_data() {
        QTest::addColumn<bool>("guidance");
        QTest::newRow("booked") << false;
        QTest::newRow("guidance") << true;
    }
    void ticketShowsCentredLinesWithTheCaretAtTheEnd() {
        QFETCH(bool, guidance);
        if (guidance) {
            for (int i = 0; i < 18; ++i)
                agent->request("P");
        }
        agent->request("Ann Lee", {controls::kChildToggle});
        agent->boxes.take();
        QTextEdit* box = agent->ticketBox();
        const QString shown = box->toPlainText();
        QVERIFY(!shown.contains('\r'));
        QCOMPARE(std::size_t(agent->ticketLines().size()),
                 guidance ? designed::kGuidanceLines : designed::kBookedLines);
        QCOMPARE(box->textCursor().position(), shown.size());
        QVERIFY(box->textCursor().atEnd());
        const double width = box->document()->textWidth();
        for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
            if (block.text().isEmpty())
                continue;
            const QRectF line =
                block.layout()->lineAt(0).naturalTextRect().translated(block.layout()->position());
            QVERIFY2(qAbs(line.center().x() - width / 2) <= 1.0,
                     qPrintable(QString("\"%1\" is centred at x = %2 in a box %3 wide")
                                    .arg(block.text())
                                    .arg(line.center().x())
                                    .arg(width)));
        }
        QVERIFY(box->cursorRect().bottom() <= box->viewport()->height());
    }

    void enterInTheNameBoxDoesNothing() {
        QTest::keyClicks(agent->nameBox(), "Ann");
        QTest::keyClick(agent->nameBox(), Qt::Key_Return);
        QTest::keyClick(agent->nameBox(), Qt::Key_Escape);
        QVERIFY2(agent->settled(), "a message box stayed open");
        QCOMPARE(agent->boxes.take(), QStringList());
        QCOMPARE(agent->ticketBox()->toPlainText(), QString());
        QCOMPARE(agent->nameBox()->text(), QString("Ann"));
    }

    // A name longer than the box is wide is broken to fit it, inside a word if it must; but
    // breaking anywhere costs time that grows with the square of a line's length, so a very long
    // ticket breaks at spaces only and its horizontal scroll bar shows the rest.
    void longNamesAreBookedAndWrapped_data() {
        QTest::addColumn<int>("letters");
        QTest::addColumn<bool>("wrapsInsideTheBox");
        QTest::newRow("80 letters without a space") << 80 << true;
        QTest::newRow("100,000 letters without a space") << 100000 << false;
    }
    void longNamesAreBookedAndWrapped() {
        QFETCH(int, letters);
        QFETCH(bool, wrapsInsideTheBox);
        QString name;
        while (name.size() < letters)
            name += QChar(char16_t(u'A' + name.size() % 26));
        agent->nameBox()->insert(name);
        QCOMPARE(qobject_cast<OneLineBox*>(agent->nameBox())->wholeText().size(), name.size());
        agent->click(controls::kAssignButton);
        QCOMPARE(agent->ticketLines().at(1), qtText(designed::kPassenger) + name);

        QTextEdit* box = agent->ticketBox();
        const QTextLayout* layout = box->document()->findBlockByNumber(1).layout();
        const QTextOption::WrapMode mode = layout->textOption().wrapMode();
        if (!wrapsInsideTheBox) {
            QVERIFY2(mode != QTextOption::WrapAnywhere &&
                         mode != QTextOption::WrapAtWordBoundaryOrAnywhere,
                     qPrintable("the name's line breaks " + wrapModeName(mode)));
            return;
        }
        const int visible = box->viewport()->width();
        QVERIFY2(layout->lineCount() > 1,
                 qPrintable(QString("the name stands on one line %1 pixels wide in a box %2 wide")
                                .arg(layout->lineAt(0).naturalTextWidth())
                                .arg(visible)));
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QRectF line = layout->lineAt(i).naturalTextRect().translated(layout->position());
            const double left = line.left(), right = line.right();
            QVERIFY2(left >= 0 && right <= visible,
                     qPrintable(QString("line %1 of the name runs from x = %2 to %3; the box "
                                        "shows 0 to %4")
                                    .arg(i + 1)
                                    .arg(left)
                                    .arg(right)
                                    .arg(visible)));
        }
        QCOMPARE(box->horizontalScrollBar()->maximum(), 0);
    }

    // A name has no length limit, and no name freezes the window: a paste of ten million
    // characters, and keys typed at a name of a million, are answered at once, and the bookings
    // before and after stand. The bound is generous: a line edit given the whole name took
    // seconds for the paste, and most of a second for each key at a million.
    void hugeNamesLeaveTheWindowAnsweringWithItsBookings_data() {
        QTest::addColumn<int>("pasted");
        QTest::addColumn<int>("typed");
        QTest::addColumn<bool>("booked");
        QTest::newRow("10 MB pasted, then cleared") << 10'000'000 << 200 << false;
        QTest::newRow("a million letters pasted and typed at, then booked")
            << 1'000'000 << 1000 << true;
    }
    void hugeNamesLeaveTheWindowAnsweringWithItsBookings() {
        QFETCH(int, pasted);
        QFETCH(int, typed);
        QFETCH(bool, booked);
        constexpr qint64 kBoundMs = 15000;
        agent->request("Ann Lee", {controls::kWindowSeatToggle});
        QCOMPARE(agent->ticketLines().at(2), designedLabel("1A"));

        QString name;
        name.reserve(pasted);
        while (name.size() < pasted)
            name += "Ann Lee ";
        name.truncate(pasted);
        QApplication::clipboard()->setText(name);
        auto* box = qobject_cast<OneLineBox*>(agent->nameBox());
        QVERIFY(box);
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QVERIFY2(clock.elapsed() < kBoundMs,
                 qPrintable(QString("the paste of %1 characters took %2 ms; expected under %3")
                                .arg(pasted)
                                .arg(clock.elapsed())
                                .arg(kBoundMs)));
        for (int key = 1; key <= typed; ++key) {
            Agent::type(box, "x");
            if (clock.elapsed() > kBoundMs)
                QFAIL(qPrintable(QString("the paste and %1 keys at %2 characters took %3 ms; "
                                         "expected %4 keys in under %5")
                                     .arg(key)
                                     .arg(pasted)
                                     .arg(clock.elapsed())
                                     .arg(typed)
                                     .arg(kBoundMs)));
        }
        const QString whole = name + QString(typed, u'x');
        QVERIFY2(box->wholeText() == whole,
                 qPrintable(QString("the box holds %1 characters ending \"%2\"; expected %3 "
                                    "ending \"%4\"")
                                .arg(box->wholeText().size())
                                .arg(box->wholeText().right(12))
                                .arg(whole.size())
                                .arg(whole.right(12))));
        bool answered = false;
        QTimer::singleShot(0, box, [&answered] { answered = true; });
        QTRY_VERIFY(answered);

        if (booked) {
            agent->click(controls::kAssignButton);
            QVERIFY2(agent->ticketLines().at(1) == qtText(designed::kPassenger) + whole,
                     qPrintable(QString("the ticket's name line has %1 characters; expected %2")
                                    .arg(agent->ticketLines().at(1).size())
                                    .arg(qtText(designed::kPassenger).size() + whole.size())));
            QCOMPARE(agent->ticketLines().at(2), designedLabel("1B"));
            QCOMPARE(box->wholeText(), QString());
        } else {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
            QCOMPARE(box->wholeText(), QString());
        }
        agent->request("Bo", {controls::kWindowSeatToggle});
        QCOMPARE(agent->boxes.take(), QStringList());
        QCOMPARE(agent->ticketLines().mid(1, 2),
                 QStringList({qtText(designed::kPassenger) + "Bo", designedLabel("2A")}));
    }

    void nonAsciiNameIsTakenAsTyped() {
        const QString name = QString::fromUtf8("  Zoë Ñúñez 李小龍 ");
        Agent::type(agent->nameBox(), name);
        agent->click(controls::kAssignButton);
        QCOMPARE(agent->ticketLines().at(1), qtText(designed::kPassenger) + name);
    }

    // What the agent types is shaped in full, as a script whose letters join needs: each box's
    // font gives the glyphs of the toolkit's default strategy, not unshaped ones.
    void joiningScriptNameIsShapedInTheNameBoxAndTheTicket() {
        const QString name = QString::fromUtf8("\u0633\u0644\u0645\u0649 \u0645\u0631\u0627\u062f");
        const auto glyphs = [](const QString& text, QFont font,
                               std::optional<QFont::StyleStrategy> strategy = {}) {
            if (strategy)
                font.setStyleStrategy(*strategy);
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            QList<quint32> indexes;
            for (const QGlyphRun& run : layout.glyphRuns())
                indexes += run.glyphIndexes();
            return indexes;
        };
        const QFont probe = agent->nameBox()->font();
        QVERIFY2(glyphs(name, probe, QFont::PreferDefault) !=
                     glyphs(name, probe, QFont::PreferNoShaping),
                 "no font here joins the sample's letters, so the test cannot tell");

        Agent::type(agent->nameBox(), name);
        agent->click(controls::kAssignButton);
        const QString line = agent->ticketBox()->document()->findBlockByNumber(1).text();
        QCOMPARE(line, qtText(designed::kPassenger) + name);
        const std::pair<const char*, QFont> boxes[] = {
            {"name box", agent->nameBox()->font()},
            {"ticket", agent->ticketBox()->document()->defaultFont()}};
        for (const auto& [box, font] : boxes)
            QVERIFY2(glyphs(line, font) == glyphs(line, font, QFont::PreferDefault),
                     qPrintable(QString("the %1 lays the name out unshaped").arg(box)));
    }

    void pastedLineBreaksBecomeSpacesAndTheTicketKeepsSixLines() {
        QApplication::clipboard()->setText("Ann\r\nLee\tJr\nThe Third");
        agent->nameBox()->setFocus();
        QTest::keyClick(agent->nameBox(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(agent->nameBox()->text(), QString("Ann Lee\tJr The Third"));
        QCOMPARE(agent->nameBox()->cursorPosition(), agent->nameBox()->text().size());
        agent->click(controls::kAssignButton);
        QCOMPARE(std::size_t(agent->ticketLines().size()), designed::kBookedLines);
        QCOMPARE(agent->ticketLines().at(1),
                 qtText(designed::kPassenger) + "Ann Lee\tJr The Third");
    }

    // An HTML clipboard, as a browser or a word processor leaves it, pastes as its plain text in
    // the box's own font and colour, not red 30-point bold.
    void htmlClipboardPastesAsPlainText_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("ticket box") << controls::kTicketBox;
        QTest::newRow("name box") << controls::kNameBox;
    }
    void htmlClipboardPastesAsPlainText() {
        QFETCH(QString, box);
        auto* html = new QMimeData;
        html->setHtml("<p><span style=\"color:#ff0000; font-size:30pt; font-weight:bold\">Ann "
                      "Lee</span></p>");
        html->setText("Ann Lee");
        QApplication::clipboard()->setMimeData(html);
        QWidget* control = agent->control(qPrintable(box));
        control->setFocus();
        QTest::keySequence(control, QKeySequence::Paste);

        QStringList carried;
        if (auto* ticket = qobject_cast<QTextEdit*>(control)) {
            QCOMPARE(ticket->toPlainText(), QString("Ann Lee"));
            for (QTextBlock block = ticket->document()->begin(); block.isValid();
                 block = block.next())
                for (auto at = block.begin(); !at.atEnd(); ++at) {
                    const QTextCharFormat format = at.fragment().charFormat();
                    QStringList own;
                    if (format.hasProperty(QTextFormat::ForegroundBrush))
                        own << colourName(format.foreground().color());
                    if (format.hasProperty(QTextFormat::FontPointSize))
                        own << QString("%1 pt").arg(format.fontPointSize());
                    if (format.hasProperty(QTextFormat::FontWeight))
                        own << QString("weight %1").arg(format.fontWeight());
                    if (format.hasProperty(QTextFormat::FontFamilies))
                        own << format.fontFamilies().toStringList().join("/");
                    if (!own.isEmpty())
                        carried << QString("\"%1\" in %2").arg(at.fragment().text(), own.join(" "));
                }
        } else {
            QCOMPARE(qobject_cast<QLineEdit*>(control)->text(), QString("Ann Lee"));
        }
        QVERIFY2(carried.isEmpty(),
                 qPrintable("the pasted text carries formats of its own: " + carried.join(", ")));
        const QImage shown = control->grab().toImage();
        int red = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                red += pixel.red() > 160 && pixel.green() < 96 && pixel.blue() < 96;
            }
        QVERIFY2(red == 0, qPrintable(QString("%1 shows %2 red pixels after the paste, expected "
                                              "the box's own black")
                                          .arg(box)
                                          .arg(red)));
    }

    // Where a button's face with the focus differs from its face without: "" when it differs
    // on the dotted focus rectangle inside the bevel, and only there, at enough pixels to show.
    static QString focusRectangleMissing(const QString& name, const QImage& focused,
                                         const QImage& unfocused) {
        // As the face draws it: a rectangle drawn with a one-pixel pen covers one more column
        // and row than the QRect it is given.
        const QRect ring = focused.rect().adjusted(4, 4, -4, -4);
        int onRing = 0;
        QStringList elsewhere;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x) {
                if (focused.pixel(x, y) == unfocused.pixel(x, y))
                    continue;
                const bool acrossRing = x >= ring.left() && x <= ring.right();
                const bool downRing = y >= ring.top() && y <= ring.bottom();
                const bool onEdge = ((x == ring.left() || x == ring.right()) && downRing) ||
                                    ((y == ring.top() || y == ring.bottom()) && acrossRing);
                if (onEdge)
                    ++onRing;
                else if (elsewhere.size() < 3)
                    elsewhere << QString("%1,%2").arg(x).arg(y);
            }
        // The picture toggles' signs hide most of the rectangle under their black edge; their
        // rounded corners leave these many of its dots to be seen.
        const int enough = 8;
        if (onRing >= enough && elsewhere.isEmpty())
            return {};
        return QString("%1 with the focus differs from %1 without at %2 pixels of its focus "
                       "rectangle %3,%4 %5x%6 (expected at least %7) and elsewhere at %8")
            .arg(name)
            .arg(onRing)
            .arg(ring.x())
            .arg(ring.y())
            .arg(ring.width())
            .arg(ring.height())
            .arg(enough)
            .arg(elsewhere.isEmpty() ? "none" : elsewhere.join(" "));
    }

    // Each Tab moves the focus to the next control, and a button face that has it shows it.
    void tabWalksTheControlsInOrderFromTheNameBox() {
        QTRY_COMPARE(QApplication::focusWidget(), agent->nameBox());
        std::map<QString, QImage> unfocused;
        for (const char* name : {controls::kChildToggle, controls::kMealToggle,
                                 controls::kWindowSeatToggle, controls::kAssignButton})
            unfocused[name] = agent->button(name)->grab().toImage();
        for (const char* expected : designed::tabsFromTheNameBox()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString(expected));
            if (unfocused.count(expected))
                QCOMPARE(focusRectangleMissing(expected, agent->button(expected)->grab().toImage(),
                                               unfocused[expected]),
                         QString());
        }
    }

    void typingGoesStraightIntoTheNameBox() {
        QTest::keyClicks(QApplication::focusWidget(), "Ann");
        QCOMPARE(agent->nameBox()->text(), QString("Ann"));
    }

    // Space, Return and keypad Enter press ASSIGN SEAT once the Tab has reached it, as a focused
    // push button is pressed on the agents' desktops.
    void keysOnTheFocusedAssignButtonAssign_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void keysOnTheFocusedAssignButtonAssign() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QTest::keyClicks(agent->nameBox(), "Ann");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), agent->button(controls::kAssignButton));
        QTest::keyClick(agent->button(controls::kAssignButton), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QCOMPARE(agent->ticketLines().value(2), designedLabel("1B"));
    }

    // Return on a focused toggle is no press: the toggles keep to Space.
    void returnOnAFocusedToggleChecksNothing() {
        QPushButton* check3 = agent->button(controls::kWindowSeatToggle);
        check3->setFocus(Qt::TabFocusReason);
        QTest::keyClick(check3, Qt::Key_Return);
        QVERIFY2(!check3->isChecked(), "Return checked WINDOW SEAT");
        QTest::keyClick(check3, Qt::Key_Space);
        QVERIFY2(check3->isChecked(), "Space left WINDOW SEAT unchecked");
    }

    // Keys held with Alt or Meta are shortcuts and type nothing, though the toolkit gives them
    // their letter as text; Ctrl's editing keys keep working.
    void shortcutKeysInTheNameBox_data() {
        QTest::addColumn<QString>("keys"); // pressed after typing "Maria Lopez"
        QTest::addColumn<QString>("name"); // what the name box holds then
        const QString typed("Maria Lopez");
        QTest::newRow("Alt+A") << "Alt+A" << typed;
        QTest::newRow("Alt+Shift+S") << "Alt+Shift+S" << typed;
        QTest::newRow("Alt+W") << "Alt+W" << typed;
        QTest::newRow("Meta+W") << "Meta+W" << typed;
        QTest::newRow("Ctrl+A selects all") << "Ctrl+A, X"
                                            << "x";
        QTest::newRow("Ctrl+X cuts") << "Ctrl+A, Ctrl+X"
                                     << "";
        QTest::newRow("Ctrl+V pastes what was cut") << "Ctrl+A, Ctrl+X, Ctrl+V" << typed;
        QTest::newRow("Ctrl+C copies") << "Ctrl+A, Ctrl+C, End, Ctrl+V" << typed + typed;
        QTest::newRow("Ctrl+Z undoes") << "Ctrl+Z"
                                       << "";
    }
    void shortcutKeysInTheNameBox() {
        QFETCH(QString, keys);
        QFETCH(QString, name);
        QLineEdit* box = agent->nameBox();
        QTest::keyClicks(box, "Maria Lopez");
        QTest::keySequence(box, QKeySequence(keys));
        QCOMPARE(box->text(), name);
    }

    void disabledWindowToggleStaysGreyedAndUncheckable() {
        for (int i = 0; i < 19; ++i)
            agent->request("P", {controls::kWindowSeatToggle});
        QCOMPARE(agent->boxes.take(), QStringList{boxSummary(designed::kNoWindowSeats)});
        QPushButton* check3 = agent->button(controls::kWindowSeatToggle);
        QVERIFY(!check3->isEnabled());
        // Greyed caption: no black left on the face.
        const QImage face = check3->grab().toImage();
        std::optional<QPoint> black;
        for (int y = 10; y < face.height() - 10 && !black; ++y)
            for (int x = 10; x < face.width() - 10 && !black; ++x)
                if (face.pixelColor(x, y) == QColor(0, 0, 0))
                    black = QPoint(x, y);
        QVERIFY2(!black, qPrintable(QString("the greyed WINDOW SEAT (Check3) shows black at %1,%2 "
                                            "of its face, where its caption should be grey")
                                        .arg(black.value_or(QPoint()).x())
                                        .arg(black.value_or(QPoint()).y())));
        agent->request("Q", {controls::kWindowSeatToggle});
        QCOMPARE(agent->ticketLines().at(2), designedLabel("1B"));
    }

    // The faces paint every pixel, so a click, which repaints a face as it goes down and again
    // as it comes up, must not repaint the frame and the window behind it.
    void pressingAButtonRepaintsNothingBehindIt_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("style");
        for (const char* name : {controls::kChildToggle, controls::kMealToggle,
                                 controls::kWindowSeatToggle, controls::kAssignButton})
            QTest::newRow(name) << name << QString();
        QTest::newRow("Command4 after a change of style") << controls::kAssignButton << "Fusion";
    }
    void pressingAButtonRepaintsNothingBehindIt() {
        QFETCH(QString, button);
        QFETCH(QString, style);
        QPushButton* pressed = agent->button(qPrintable(button));
        if (!style.isEmpty()) {
            QStyle* restyled = QStyleFactory::create(style);
            QVERIFY2(restyled, qPrintable("no style " + style));
            restyled->setParent(agent->window.get());
            pressed->setStyle(restyled);
        }
        Agent::type(agent->nameBox(), "Ann Lee");
        QCoreApplication::processEvents();
        PaintsBehind behind(pressed);
        agent->click(qPrintable(button));
        QCoreApplication::processEvents();
        QVERIFY2(behind.painted.isEmpty(), qPrintable(QString("pressing %1 repainted %2 behind it")
                                                          .arg(button, behind.painted.join(", "))));
        QCOMPARE(agent->boxes.take(), QStringList());
    }

    // A face that says it paints every pixel must do so under a theme whose button colour is
    // see-through, or the pixels behind it would show through stale.
    void pictureToggleFacesStayOpaqueUnderAClearThemeColour() {
        QPushButton* check1 = agent->button(controls::kChildToggle);
        QPalette clear = check1->palette();
        clear.setColor(QPalette::Button, QColor(0x20, 0x40, 0x60, 0x40));
        check1->setPalette(clear);
        const QImage face = check1->grab().toImage();
        QCOMPARE(face.pixelColor(2, 2), QColor(0x20, 0x40, 0x60));
    }

    void buttonFacesKeepTheirColourPressedAndRaised() {
        QPushButton* check3 = agent->button(controls::kWindowSeatToggle);
        const QImage raised = check3->grab().toImage();
        agent->click(controls::kWindowSeatToggle);
        const QImage pressed = check3->grab().toImage();
        QCOMPARE(raised.pixelColor(12, 12), QColor(255, 255, 0));
        QCOMPARE(pressed.pixelColor(12, 12), QColor(255, 255, 0));
        // Raised: light top-left edge; pressed: dark top-left edge.
        QVERIFY(raised.pixelColor(1, 20).lightness() > pressed.pixelColor(1, 20).lightness());
    }

    // The raised bevel's black edge is the face's last row and column: no strip of the face
    // colour shows outside it.
    void raisedBevelEndsAtTheFacesEdge_data() {
        QTest::addColumn<QString>("button");
        for (const char* name : {controls::kChildToggle, controls::kMealToggle,
                                 controls::kWindowSeatToggle, controls::kAssignButton})
            QTest::newRow(name) << name;
    }
    void raisedBevelEndsAtTheFacesEdge() {
        QFETCH(QString, button);
        const QImage face = agent->button(qPrintable(button))->grab().toImage();
        const int right = face.width() - 1;
        const int bottom = face.height() - 1;
        for (const QPoint at : {QPoint(right, bottom / 2), QPoint(right / 2, bottom)})
            QVERIFY2(face.pixelColor(at) == QColor(0, 0, 0),
                     qPrintable(QString("%1 at %2,%3 is %4, not the bevel's black")
                                    .arg(button)
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(face.pixelColor(at).name())));
    }
};

QTEST_MAIN(FrmMainTest)
#include "frm_main_test.moc"
