// A window of the toolkit alone, with none of the program's corrections: what Qt itself does,
// for the tests that watch for a fault of the toolkit to end. Its application is named
// "toolkit-alone" over AT-SPI. `toolkit_window --release` prints the running Qt's release, as
// "6.8", for the canaries' words; `--corrections` prints, a line each, which of the corrections
// that the canaries watch are on for it ("output_scale on"), as their own headers decide.
// `--fixed WxH` gives the window that one size and prints, a line each, the window states the
// compositor says ("states maximized") and the sizes the window takes ("size 300x200").
// `--corrects-device-pixels`, on the display it is given, prints whether the program's
// correction would tell places there in device pixels (corrections/accessible_proxy.h), "yes" or
// "no". `--part-repainted` shows a plain window in one colour; at each line on its standard
// input it repaints itself whole in another, then a few small squares of it at once, and says
// "repainted". With the compositor stopped in between, the first repaint's buffer stays held, so
// the second goes into another buffer.
#include "accessible_proxy.h"
#include "output_scale.h"
#include "wayland_size.h"
#include "whole_repaint.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPalette>
#include <QRegion>
#include <QSocketNotifier>
#include <QVersionNumber>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace {

// Says what the compositor and the toolkit make of the window, as it happens.
class Reporter : public QObject {
public:
    explicit Reporter(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == m_window)
            m_window->windowHandle()->installEventFilter(this);
        // The compositor's word on the state comes as a spontaneous event.
        if (event->type() == QEvent::WindowStateChange && watched != m_window &&
            event->spontaneous()) {
            const Qt::WindowStates states = m_window->windowHandle()->windowStates();
            std::printf("states%s%s%s\n", states & Qt::WindowMaximized ? " maximized" : "",
                        states & Qt::WindowFullScreen ? " fullscreen" : "",
                        states & Qt::WindowMinimized ? " minimized" : "");
        }
        if (event->type() == QEvent::Resize && watched == m_window)
            std::printf("size %dx%d\n", m_window->width(), m_window->height());
        return false;
    }

private:
    QWidget* m_window;
};

constexpr QRgb kFirst = 0x4060a0;
constexpr QRgb kSecond = 0xf0e0c0;

class PartRepainted : public QWidget {
public:
    PartRepainted() : m_input(0, QSocketNotifier::Read) {
        setWindowTitle(QStringLiteral("Part repainted"));
        setFixedSize(240, 160);
        setAutoFillBackground(true);
        paintIn(kFirst);
        connect(&m_input, &QSocketNotifier::activated, this, &PartRepainted::repaintTwice);
    }

private:
    void paintIn(QRgb colour) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(colour));
        setPalette(palette);
    }

    // The whole window in the second colour, then squares of it at each of four offsets, so
    // that at any scale and title bar some of their edges fall between two device pixels.
    void repaintTwice() {
        char line[64];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            m_input.setEnabled(false);
            return;
        }
        paintIn(kSecond);
        repaint();
        QRegion squares;
        for (int i = 0; i < 4; ++i)
            squares += QRect(40 + (i * 41), 40 + (i * 21), 20, 20);
        repaint(squares);
        std::printf("repainted\n");
        std::fflush(stdout);
    }

    QSocketNotifier m_input;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "--release") == 0) {
        const QVersionNumber version = QLibraryInfo::version();
        std::printf("%d.%d\n", version.majorVersion(), version.minorVersion());
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--corrections") == 0) {
        const auto say = [](const char* name, bool on) {
            std::printf("%s %s\n", name, on ? "on" : "off");
        };
        say("output_scale", outputScaleNeedsFollowing());
        say("maximize_refusal", maximizeNeedsRefusing());
        say("largest_size", largestSizeNeedsLifting());
        say("design_size", designSizeNeedsHolding());
        say("whole_repaint", wholeRepaintNeeded());
        return 0;
    }
    int width = 0;
    int height = 0;
    if (argc == 3 && std::strcmp(argv[1], "--fixed") == 0 &&
        std::sscanf(argv[2], "%dx%d", &width, &height) != 2)
        return 2;
    // Read line by line by the canaries while the window runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--corrects-device-pixels") == 0) {
        std::printf("%s\n", correctsDevicePixels() ? "yes" : "no");
        return 0;
    }
    QApplication::setApplicationName(QStringLiteral("toolkit-alone"));
    if (argc == 2 && std::strcmp(argv[1], "--part-repainted") == 0) {
        PartRepainted window;
        window.show();
        return QApplication::exec();
    }
    QLineEdit box;
    box.setAccessibleName(QStringLiteral("Name"));
    if (width > 0) {
        box.setFixedSize(width, height);
        new Reporter(&box);
    }
    box.setWindowTitle(QStringLiteral("toolkit-alone"));
    // Away from the screen's corner, so that its place shows the scale as its size does.
    box.move(40, 30);
    box.show();
    return QApplication::exec();
}
