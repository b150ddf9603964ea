// Window-manager actions on the window and on its message boxes, asked for as the title bar asks
// for them (QWindow::setWindowStates), on the platform the test is started in: a private weston
// or a virtual X display with a window manager. None may end the run, lose a booking, move or
// resize a control or scale what is drawn. The window keeps its one size: under X11 the window
// manager withholds maximize, and on Wayland, where weston grants it, the window asks it back. A
// message box takes the whole screen where the compositor maximizes it.
// Under X11, as xprop reads the window's hints, the window manager offers it minimize and close
// and withholds maximize and resize.

#include "agent.h"
#include "shown.h"
#include "wayland_size.h"

#include <QMap>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

namespace {

using Steps = QList<Qt::WindowStates>;

QString describe(Qt::WindowStates states) {
    if (states & Qt::WindowMaximized)
        return "maximize";
    if (states & Qt::WindowMinimized)
        return "minimize";
    return "restore";
}

// Counts the states the platform reports, as opposed to those asked for.
class ReportedStates : public QObject {
public:
    explicit ReportedStates(QWidget* window) { window->installEventFilter(this); }
    int maximized = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange &&
            (static_cast<QWidget*>(watched)->windowState() & Qt::WindowMaximized))
            ++maximized;
        return false;
    }
};

} // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Agent> agent;
    bool m_serverHeld = false;

    // Whether the platform has carried out the request; what it cannot tell is taken as done,
    // and the next step, which it can tell, shows that the compositor got past it.
    static bool carriedOut(const QWidget* window, Qt::WindowStates asked, QSize normalSize) {
        if ((asked & Qt::WindowMaximized) && qobject_cast<const frmMain*>(window)) {
            const auto* refusal = window->findChild<MaximizeRefusal*>();
            return !compositorSetsWindowSize() ||
                   (refusal && refusal->refused() > 0 && !window->isMaximized() &&
                    window->size() == normalSize);
        }
        if (asked & Qt::WindowMaximized)
            return !compositorSetsWindowSize() ||
                   (window->isMaximized() &&
                    window->frameGeometry().size() == window->screen()->geometry().size());
        if (asked & Qt::WindowMinimized)
            return compositorSetsWindowSize() || // Wayland never says so
                   (window->isMinimized() && windowManagerSays(window, "Iconic"));
        return window->isVisible() && !window->isMinimized() && !window->isMaximized() &&
               window->size() == normalSize;
    }

    // What xprop, another client of the X server, says; nothing once it has waited five
    // seconds, as it does while a client holds a grab of the server.
    static std::optional<QByteArray> xprop(const QStringList& arguments) {
        QProcess xprop;
        xprop.start("xprop", arguments);
        if (xprop.waitForFinished(5000))
            return xprop.readAllStandardOutput();
        xprop.kill();
        xprop.waitForFinished();
        return std::nullopt;
    }

    // Whether the X window manager has set the window's WM_STATE so: Qt reports a window
    // minimized as soon as it is unmapped, and a restore asked for before the window manager
    // has finished minimizing is lost.
    static bool windowManagerSays(const QWidget* window, const char* state) {
        const auto said = xprop({"-id", QString::number(window->winId()), "WM_STATE"});
        return said && said->contains(state);
    }

    // The program's icon in _NET_WM_ICON: a width, a height and the pixels at each of its
    // sizes, 16, 24, 32, 48, 64, 128 and 256 pixels square.
    static constexpr quint32 kIconNumbers = (2 * 7) + (16 * 16) + (24 * 24) + (32 * 32) +
                                            (48 * 48) + (64 * 64) + (128 * 128) + (256 * 256);

    // How many numbers the window's icon under X11 holds, read over the program's own
    // connection, which a grab of the server by the program does not hold up.
    static quint32 x11IconNumbers(QWidget* window) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return 0;
        static constexpr char kProperty[] = "_NET_WM_ICON";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, sizeof kProperty - 1, kProperty), nullptr);
        if (!atom)
            return 0;
        xcb_get_property_reply_t* icon = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, static_cast<xcb_window_t>(window->winId()), atom->atom,
                             XCB_ATOM_CARDINAL, 0, 0),
            nullptr);
        std::free(atom);
        const quint32 numbers = icon ? icon->bytes_after / 4 : 0;
        std::free(icon);
        return numbers;
    }

    // Shown and, under X11, taken over by the window manager, which ignores a request for a
    // window it does not manage yet.
    static bool managed(const QWidget* window) {
        return window->windowHandle() && window->windowHandle()->isExposed() &&
               (compositorSetsWindowSize() || windowManagerSays(window, "Normal"));
    }

    // Whether the X window manager holds the window, shown or minimized: it has given it a
    // WM_STATE, which xprop then prints.
    static bool held(const QWidget* window) {
        return compositorSetsWindowSize() || windowManagerSays(window, "window state:");
    }

    static void request(QWidget* window, Qt::WindowStates states) {
        window->windowHandle()->setWindowStates(states);
    }

    // Asks until the platform has carried the request out, as a user clicks again when the
    // window manager let a click pass: openbox now and then ignores a request for a dialog
    // that it has just mapped, and on a loaded machine for seconds. It is asked again only
    // while it holds the window, and each time gets a second longer to answer.
    static bool carryOut(QWidget* window, Qt::WindowStates asked, QSize normalSize) {
        const QDeadlineTimer deadline(10000);
        for (int wait = 1000; !deadline.hasExpired(); wait += 1000) {
            if (!QTest::qWaitFor([&] { return held(window); }, int(deadline.remainingTime())))
                break;
            request(window, asked);
            if (QTest::qWaitFor([&] { return carriedOut(window, asked, normalSize); },
                                int(std::min<qint64>(wait, deadline.remainingTime()))))
                return true;
        }
        return carriedOut(window, asked, normalSize);
    }

    // What must survive every action: where each control is, what each shows, the bookings.
    struct Look {
        QMap<QString, QRect> geometry;
        QMap<QString, QImage> face;
        QString ticket;
    };
    Look look() const {
        Look seen;
        for (const QWidget* control : agent->window->findChildren<QWidget*>())
            if (!control->objectName().isEmpty() && !control->objectName().startsWith("qt_"))
                seen.geometry.insert(control->objectName(), control->geometry());
        for (const char* name :
             {controls::kBanner, controls::kFeaturesFrame, controls::kCheckoutFrame,
              controls::kChartFrame, controls::kTicketBox})
            seen.face.insert(name, agent->control(name)->grab().toImage());
        seen.ticket = agent->ticketBox()->toPlainText();
        return seen;
    }
    static void compare(const Look& seen, const Look& before, const QString& after) {
        for (auto at = before.geometry.begin(); at != before.geometry.end(); ++at)
            QVERIFY2(seen.geometry.value(at.key()) == at.value(),
                     qPrintable(QString("%1 moved after %2").arg(at.key(), after)));
        for (auto at = before.face.begin(); at != before.face.end(); ++at)
            QVERIFY2(seen.face.value(at.key()) == at.value(),
                     qPrintable(QString("%1 is drawn otherwise after %2").arg(at.key(), after)));
        QCOMPARE(seen.ticket, before.ticket);
    }

    // Types nothing: weston's headless backend has no seat, and Qt 6.4's Wayland plug-in
    // crashes on a key event without one. The name goes into the box as a paste would put it.
    void book(const QString& name, const QStringList& toggles = {}) {
        agent->nameBox()->setText(name);
        agent->request({}, toggles);
    }

    static void addRows() {
        QTest::addColumn<Steps>("steps");
        QTest::newRow("maximize, restore") << Steps{Qt::WindowMaximized, Qt::WindowNoState};
        QTest::newRow("minimize, restore") << Steps{Qt::WindowMinimized, Qt::WindowNoState};
        QTest::newRow("maximize, minimize, restore")
            << Steps{Qt::WindowMaximized, Qt::WindowMinimized, Qt::WindowNoState};
        QTest::newRow("minimize, maximize, restore")
            << Steps{Qt::WindowMinimized, Qt::WindowMaximized, Qt::WindowNoState};
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() {
        if (m_serverHeld)
            QSKIP("the X server is still grabbed (see the first failure): nothing can be tested");
        // Boxes are answered by the tests themselves.
        agent = std::make_unique<Agent>(24 * 3600 * 1000);
        // On a loaded machine the platform may take longer than the agent waits.
        QVERIFY(agent->ready || QTest::qWaitForWindowActive(agent->window.get(), 30000));
        if (!compositorSetsWindowSize()) {
            // The icon is given once the first frame is shown, holding the server meanwhile;
            // other clients must be answered again afterwards.
            QTRY_VERIFY2_WITH_TIMEOUT(x11IconNumbers(agent->window.get()) == kIconNumbers,
                                      "the window has not the program's icon under X11", 30000);
            m_serverHeld = !xprop({"-root", "_NET_SUPPORTING_WM_CHECK"});
            QVERIFY2(!m_serverHeld,
                     "another client of the X server had no answer for 5 s once the window "
                     "had its icon: the server is still grabbed");
        }
        QTRY_VERIFY_WITH_TIMEOUT(managed(agent->window.get()), 30000);
    }
    void cleanup() { agent.reset(); }

    // GNOME's window manager restores a minimized window only when its shell asks, never when
    // the program does, and gives a message box no minimize: there a minimize cannot be
    // carried out to the end, and is not asked for. QSKIP ends only the function it is in, so
    // the test itself skips.
    static bool minimizeUnderGnome(const Steps& steps) {
        return qEnvironmentVariable("TAMRIX_SESSION") == "gnome-x11" &&
               steps.contains(Qt::WindowMinimized);
    }

    void windowActionsKeepTheRun_data() { addRows(); }
    void windowActionsKeepTheRun() {
        QFETCH(Steps, steps);
        if (minimizeUnderGnome(steps))
            QSKIP("GNOME's X11 window manager restores a minimized window only for its shell");
        frmMain& window = *agent->window;
        const QSize normalSize = window.size();
        QCOMPARE(normalSize, designedWindowSize());
        book("Ann Lee", {controls::kWindowSeatToggle});
        QCOMPARE(agent->ticketLines().value(2), designedLabel("1A"));
        const Look before = look();

        for (const Qt::WindowStates step : steps) {
            QVERIFY2(carryOut(&window, step, normalSize),
                     qPrintable(QString("%1: the window is %2 × %3 in state %4")
                                    .arg(describe(step))
                                    .arg(window.width())
                                    .arg(window.height())
                                    .arg(int(window.windowState()))));
            compare(look(), before, describe(step));
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(!window.isMaximized() && window.size() == normalSize,
                 qPrintable(QString("after the steps the window is %1 × %2 in state %3")
                                .arg(window.width())
                                .arg(window.height())
                                .arg(int(window.windowState()))));

        book("Bo Ek");
        QCOMPARE(agent->ticketLines().value(2), designedLabel("1B"));
    }

    // What the X11 window manager offers for the window (_NET_WM_ALLOWED_ACTIONS), and what the
    // window's Motif hints allow it, as xprop reads them.
    void x11WindowManagerOffersMinimizeAndCloseNotMaximize_data() {
        QTest::addColumn<QStringList>("actions"); // any of them offers it
        QTest::addColumn<int>("motifFunction");   // its bit in the Motif hints, 0 for none asked
        QTest::addColumn<bool>("offered");
        QTest::newRow("minimize") << QStringList{"_NET_WM_ACTION_MINIMIZE"} << 8 << true;
        QTest::newRow("close") << QStringList{"_NET_WM_ACTION_CLOSE"} << 32 << true;
        QTest::newRow("maximize") << QStringList{"_NET_WM_ACTION_MAXIMIZE_HORZ",
                                                 "_NET_WM_ACTION_MAXIMIZE_VERT"}
                                  << 16 << false;
        // Qt allows the Motif resize function to every window; its one size withholds it.
        QTest::newRow("resize") << QStringList{"_NET_WM_ACTION_RESIZE"} << 0 << false;
    }
    void x11WindowManagerOffersMinimizeAndCloseNotMaximize() {
        QFETCH(QStringList, actions);
        QFETCH(int, motifFunction);
        QFETCH(bool, offered);
        if (compositorSetsWindowSize())
            QSKIP("Wayland has no window manager's hints");
        const QStringList id{"-id", QString::number(agent->window->winId())};
        // "_NET_WM_ALLOWED_ACTIONS(ATOM) = _NET_WM_ACTION_MOVE, ..." once the manager has set it.
        QStringList allowed;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(allowed = QString(xprop(id + QStringList{"_NET_WM_ALLOWED_ACTIONS"}).value_or(""))
                            .section(" = ", 1)
                            .trimmed()
                            .split(", ", Qt::SkipEmptyParts))
                 .isEmpty(),
            10000);
        const bool shown = std::any_of(actions.begin(), actions.end(), [&](const QString& action) {
            return allowed.contains(action);
        });
        QVERIFY2(shown == offered,
                 qPrintable(QString("the window manager %1 %2: it allows %3")
                                .arg(shown ? "offers" : "withholds", QTest::currentDataTag(),
                                     allowed.join(", "))));

        // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2e, ...": the flags, then the functions.
        const QStringList motif = QString(xprop(id + QStringList{"_MOTIF_WM_HINTS"}).value_or(""))
                                      .section(" = ", 1)
                                      .split(", ");
        const bool functionsGiven = motif.size() > 1 && (motif[0].toUInt(nullptr, 16) & 1);
        const uint functions = functionsGiven ? motif[1].toUInt(nullptr, 16) : 1;
        // With the first bit set (all functions), the other bits are those taken out.
        const bool motifAllows = (functions & 1) ? !(functions & uint(motifFunction))
                                                 : (functions & uint(motifFunction)) != 0;
        if (motifFunction != 0)
            QVERIFY2(
                motifAllows == offered,
                qPrintable(QString("the window's Motif hints %1 %2: functions 0x%3")
                               .arg(motifAllows ? "allow" : "withhold", QTest::currentDataTag())
                               .arg(functions, 0, 16)));
    }

    // The design's one size, as the window's least and its largest, which is why X11 window
    // managers offer neither maximize nor resize.
    void x11SizeHintsGiveTheDesignsOneSize() {
        if (compositorSetsWindowSize())
            QSKIP("Wayland has no window manager's hints");
        const QString hints =
            QString(xprop({"-id", QString::number(agent->window->winId()), "WM_NORMAL_HINTS"})
                        .value_or(""));
        const QString size = QString("%1 by %2")
                                 .arg(designedWindowSize().width())
                                 .arg(designedWindowSize().height());
        for (const char* bound : {"minimum", "maximum"})
            QVERIFY2(hints.contains(QString("program specified %1 size: %2").arg(bound, size)),
                     qPrintable(QString("WM_NORMAL_HINTS give no %1 size of %2: %3")
                                    .arg(bound, size, hints.simplified())));
    }

    void messageBoxActionsKeepTheRun_data() { addRows(); }
    void messageBoxActionsKeepTheRun() {
        QFETCH(Steps, steps);
        if (minimizeUnderGnome(steps))
            QSKIP("GNOME's X11 window manager restores a minimized window only for its shell");
        QString text;
        int maximizedReports = -1;
        QTimer::singleShot(0, [&] {
            QMessageBox* box = nullptr;
            auto work = [&] {
                QTRY_VERIFY_WITH_TIMEOUT(
                    (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())), 30000);
                QTRY_VERIFY_WITH_TIMEOUT(managed(box), 30000);
                QVERIFY2(compositorSetsWindowSize() || x11IconNumbers(box) == kIconNumbers,
                         qPrintable(QString("the message box's icon under X11 holds %1 numbers, "
                                            "the program's %2")
                                        .arg(x11IconNumbers(box))
                                        .arg(kIconNumbers)));
                const QSize normalSize = box->size();
                ReportedStates reported(box);
                for (const Qt::WindowStates step : steps) {
                    QVERIFY2(carryOut(box, step, normalSize),
                             qPrintable(QString("%1: the box is %2 × %3 in state %4")
                                            .arg(describe(step))
                                            .arg(box->width())
                                            .arg(box->height())
                                            .arg(int(box->windowState()))));
                }
                maximizedReports = reported.maximized;
                text = box->text();
            };
            work();
            if (box)
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        agent->click(controls::kAssignButton); // with no name: the box that asks for one
        QCOMPARE(text, qtText(designed::kMissingName.text));
        QCOMPARE(maximizedReports > 0,
                 steps.contains(Qt::WindowMaximized) && compositorSetsWindowSize());

        book("Ann Lee");
        QCOMPARE(agent->ticketLines().value(2), designedLabel("1B"));
    }
};

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
