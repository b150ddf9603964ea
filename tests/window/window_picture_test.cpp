// The whole window as the agent sees it, at the screen's resolution (run at QT_SCALE_FACTOR 1 and
// 2), compared pixel by pixel with reference pictures that were looked at: fresh, and greyed once
// the flight is full. The fonts are pinned to the faces the program carries and to fixed
// rendering rules, so every machine draws the same letters. What Qt's releases still move, a
// glyph a pixel aside, passes, since a pixel counts as differing only where nothing within a
// pixel of it in the reference has its colour; a bevel ring, a caption out of its place or a
// control in another style changes far more pixels than the few allowed. On a failure the shown
// picture and a picture of the differences are written into the build tree, and the message says
// how many pixels differ and in which controls.

#include "agent.h"
#include "pinned_fonts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace {

// A pixel differs where no pixel of the reference within a pixel's reach comes within this of
// it in every channel: Qt 6.4 and 6.8 place the pictures' lettering a pixel apart here and there,
// which moves edges but makes no new colours.
constexpr int kChannelTolerance = 32;
constexpr int kReach = 1;
// How many pixels may differ, in the window's own (1x) pixels; at 2x four times as many.
constexpr int kDifferingAllowed = 25;

double scaleFactor() {
    const QByteArray set = qgetenv("QT_SCALE_FACTOR");
    return set.isEmpty() ? 1.0 : set.toDouble();
}

// The carried faces alone, drawn greyscale with slight hinting as Debian's desktops draw them.
bool pinFonts(const QTemporaryDir& folder) {
    return fontconfigPinned(folder, QStringLiteral(R"(  <dir>%1</dir>
  <cachedir>%2/cache</cachedir>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
)")
                                        .arg(QStringLiteral(TAMRIX_FONTS_DIR), folder.path()));
}

// The named control of the window that shows the pixel at a logical point.
QString controlAt(QWidget* window, QPoint point) {
    for (QWidget* control = window->childAt(point); control; control = control->parentWidget())
        if (!control->objectName().isEmpty() && !control->objectName().startsWith("qt_"))
            return control->objectName();
    return window->objectName();
}

struct Differences {
    int count = 0;
    QRect bounds;
    QMap<QString, int> byControl;
    QImage picture; // the reference faded, with the differing pixels in magenta
};

int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

bool matched(const QImage& shown, const QImage& reference, int x, int y) {
    for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx)
            if (reference.rect().contains(x + dx, y + dy) &&
                channelDistance(shown.pixel(x, y), reference.pixel(x + dx, y + dy)) <=
                    kChannelTolerance)
                return true;
    return false;
}

Differences differences(const QImage& shown, const QImage& reference, QWidget* window) {
    Differences found;
    found.picture = QImage(reference.size(), QImage::Format_RGB32);
    const double ratio = double(shown.width()) / window->width();
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            if (matched(shown, reference, x, y)) {
                const int grey = 192 + (qGray(reference.pixel(x, y)) / 4);
                found.picture.setPixel(x, y, qRgb(grey, grey, grey));
                continue;
            }
            found.picture.setPixel(x, y, qRgb(255, 0, 255));
            ++found.count;
            found.bounds |= QRect(x, y, 1, 1);
            ++found.byControl[controlAt(window, QPoint(int(x / ratio), int(y / ratio)))];
        }
    return found;
}

QString listed(const QMap<QString, int>& byControl) {
    QStringList parts;
    for (auto at = byControl.begin(); at != byControl.end(); ++at)
        parts << QString("%1 %2").arg(at.key()).arg(at.value());
    return parts.join(", ");
}

} // namespace

class WindowPictureTest : public AgentTest {
    Q_OBJECT

    // All 36 seats booked, then a window seat and two more seats asked for: WINDOW SEAT and
    // ASSIGN SEAT greyed, "Late" in the name box, "Flight is Full" on the ticket.
    void fillTheFlight() {
        for (int i = 0; i < 36; ++i)
            agent->request("P" + QString::number(i),
                           i % 2 ? QStringList{controls::kWindowSeatToggle} : QStringList{});
        agent->request("Late", {controls::kWindowSeatToggle});
        agent->click(controls::kAssignButton);
        agent->click(controls::kAssignButton);
        QCOMPARE(agent->boxes.take(), QStringList({"Tamrix Air: No Window Seats Available",
                                                   "Tamrix Air: No Aisle Seats Available",
                                                   "Tamrix Air: No Seats Available"}));
        QVERIFY(!agent->button(controls::kWindowSeatToggle)->isEnabled() &&
                !agent->button(controls::kAssignButton)->isEnabled());
        // The offscreen platform leaves no window active once the last box has closed; a window
        // manager would give the activation back.
        agent->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(agent->window.get()));
    }

private slots:
    void windowLooksAsItsReference_data() {
        QTest::addColumn<bool>("full");
        QTest::newRow("fresh") << false;
        QTest::newRow("greyed") << true;
    }
    void windowLooksAsItsReference() {
        QFETCH(bool, full);
        if (full)
            fillTheFlight();
        QTRY_COMPARE(QApplication::focusWidget(), agent->nameBox());
        const QImage shown = agent->window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString name =
            QString("frmMain-%1@%2x.png").arg(QTest::currentDataTag()).arg(scaleFactor());
        const QString referencePath = QStringLiteral(TAMRIX_REFERENCE_DIR "/") + name;
        const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);

        const QDir into(QStringLiteral(TAMRIX_SHOWN_DIR));
        const QString shownPath = into.filePath(name);
        QFile::remove(shownPath);
        QFile::remove(into.filePath("difference-" + name));
        if (reference.size() != shown.size()) {
            QVERIFY(into.mkpath(".") && shown.save(shownPath));
            QFAIL(qPrintable(QString("the window is shown %1x%2, its reference %3 is %4x%5; the "
                                     "shown picture is in %6")
                                 .arg(shown.width())
                                 .arg(shown.height())
                                 .arg(referencePath)
                                 .arg(reference.width())
                                 .arg(reference.height())
                                 .arg(shownPath)));
        }
        const Differences found = differences(shown, reference, agent->window.get());
        const int allowed = qRound(kDifferingAllowed * scaleFactor() * scaleFactor());
        if (found.count <= allowed)
            return;
        const QString differencePath = into.filePath("difference-" + name);
        QVERIFY(into.mkpath(".") && shown.save(shownPath) && found.picture.save(differencePath));
        QFAIL(qPrintable(QString("%1 pixels match no pixel of %2 within a pixel of them to %3 in "
                                 "each channel (at most %4 may not), within %5,%6 %7x%8, in %9; "
                                 "the shown picture is %10, its differences in magenta %11")
                             .arg(found.count)
                             .arg(referencePath)
                             .arg(kChannelTolerance)
                             .arg(allowed)
                             .arg(found.bounds.x())
                             .arg(found.bounds.y())
                             .arg(found.bounds.width())
                             .arg(found.bounds.height())
                             .arg(listed(found.byControl), shownPath, differencePath)));
    }
};

int main(int argc, char** argv) {
    const QTemporaryDir folder;
    if (!folder.isValid() || !pinFonts(folder))
        qFatal("could not write the private font configuration");
    QApplication application(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    // A caret that blinks would be in one grab and not the next; unblinking, it is always shown.
    QApplication::setCursorFlashTime(0);
    WindowPictureTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_picture_test.moc"
