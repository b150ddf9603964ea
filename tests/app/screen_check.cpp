// Reads screenshots for the end-to-end tests, which have no image library of their own.
//
//   screen_check grab-x11 WINDOW_ID OUT.png
//       saves what the X server shows of the window (run on the X display)
//   screen_check compare SHOT.png PART.png X Y [LEFT_OUT_X,Y,W,H]
//       whether PART lies pixel for pixel in SHOT at X, Y, leaving out the rectangle of PART
//       given (a text cursor, say); exits 1 and says how many pixels differ if not
//   screen_check find SHOT.png PART.png [LEFT_OUT_X,Y,W,H]
//       prints X Y where PART lies pixel for pixel in SHOT, leaving out the rectangle of PART
//       given; exits 1 if nowhere
//   screen_check scaled SHOT.png WINDOW.png SCALE [LEFT_OUT_X,Y,W,H...]
//       lays WINDOW, the window drawn at SCALE in device pixels, where its banner lies in SHOT,
//       and prints: the banner's place and size in SHOT, and how far the two differ: the mean
//       difference of a colour channel (0 to 255) and the share of pixels differing by more
//       than a quarter of the range in some channel, leaving out the rectangles given in the
//       window's logical pixels; exits 1 if SHOT has no banner
//   screen_check resize SHOT.png W H OUT.png
//       saves SHOT scaled to W x H, smoothly, as a compositor scales a window
//   screen_check crop SHOT.png X Y W H OUT.png
//       saves the rectangle of SHOT, as far as it lies in it
//   screen_check drawings SHOT.png SCALE
//       prints, for each embedded picture, where its drawing at SCALE lies in SHOT, unscaled
//       (of the cabin, the part no seat cell covers), as NAME X Y WIDTH HEIGHT; exits 1 if one
//       is missing
//   screen_check colours SHOT.png X,Y...
//       prints, for each point, the colour most of the 5 x 5 pixels around it have, as #rrggbb
//   screen_check holes SHOT.png #RRGGBB
//       prints the box the pixels of the colour fill in SHOT, as "box X Y W H", and how many of
//       the pixels inside it have another colour, as "holes N", with the first few of them;
//       exits 1 if the colour is nowhere
//   screen_check icon XPROP.txt THEME_DIR NAME
//       whether the _NET_WM_ICON that xprop printed as plain numbers holds, at each size, the
//       pixels of the theme's THEME_DIR/NxN/apps/NAME.png; says what differs and exits 1 if not

#include "design.h"
#include "picture.h"

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>

namespace {

// The pixels of the part that are compared: those it does not leave see-through, outside the
// left-out rectangle.
QList<QPoint> comparedPixels(const QImage& part, QRect leftOut) {
    QList<QPoint> compared;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if (qAlpha(part.pixel(x, y)) == 255 && !leftOut.contains(x, y))
                compared.append({x, y});
    return compared;
}

// How many of the compared pixels differ with the part laid at that place, counting up to
// enough.
qsizetype differing(const QImage& shot, const QImage& part, const QList<QPoint>& compared,
                    QPoint at, qsizetype enough) {
    qsizetype count = 0;
    for (const QPoint p : compared) {
        const auto* shown = reinterpret_cast<const QRgb*>(shot.constScanLine(at.y() + p.y()));
        const auto* drawn = reinterpret_cast<const QRgb*>(part.constScanLine(p.y()));
        count += (shown[at.x() + p.x()] & 0xFFFFFF) != (drawn[p.x()] & 0xFFFFFF);
        if (count >= enough)
            break;
    }
    return count;
}

// Where the part lies pixel for pixel in the shot, if it does.
std::optional<QPoint> locate(const QImage& shot, const QImage& part, QRect leftOut = {}) {
    const QList<QPoint> inOrder = comparedPixels(part, leftOut);
    if (inOrder.isEmpty())
        return std::nullopt;
    // Visited in a scattered order, so a wrong place, which often agrees with the part along a
    // plain stretch, shows a difference within the first few pixels.
    QList<QPoint> compared;
    compared.reserve(inOrder.size());
    qsizetype stride = 7919;
    while (std::gcd(stride, inOrder.size()) != 1) // so that every pixel comes once
        stride += 2;
    for (qsizetype i = 0, at = 0; i < inOrder.size(); ++i, at = (at + stride) % inOrder.size())
        compared.append(inOrder[at]);
    for (int y = 0; y + part.height() <= shot.height(); ++y)
        for (int x = 0; x + part.width() <= shot.width(); ++x)
            if (differing(shot, part, compared, {x, y}, 1) == 0)
                return QPoint(x, y);
    return std::nullopt;
}

// The largest stretch of the banner's colour, found as the bounding box of its pixels on the
// rows where they are most: the banner is the one large field of that colour in the window.
std::optional<QRect> banner(const QImage& image) {
    const QRgb blue = design::kBannerBack & 0xFFFFFF;
    int widest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        widest = std::max<int>(widest, int(std::count_if(row, row + image.width(), [blue](QRgb p) {
                                   return (p & 0xFFFFFF) == blue;
                               })));
    }
    if (widest < 20)
        return std::nullopt;
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = -1;
        int last = -1;
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFF) == blue) {
                first = first < 0 ? x : first;
                last = x;
                ++count;
            }
        if (count * 2 >= widest)
            box |= QRect(first, y, last - first + 1, 1);
    }
    return box;
}

// How far the window, laid at the place, differs from what the shot shows there. A window whose
// logical size times the scale is no whole number of pixels covers its last column and row only
// in part, and the compositor blends those with what lies behind: they are left out.
void printDifference(const QImage& shot, const QImage& window, QPoint at,
                     const QList<QRect>& leftOut, double scale) {
    const int wholeWidth = int(std::floor(qRound(window.width() / scale) * scale));
    const int wholeHeight = int(std::floor(qRound(window.height() / scale) * scale));
    double sum = 0;
    qsizetype far = 0;
    qsizetype counted = 0;
    for (int y = 0; y < std::min(wholeHeight, window.height()); ++y)
        for (int x = 0; x < std::min(wholeWidth, window.width()); ++x) {
            const QPoint p = at + QPoint(x, y);
            if (!shot.rect().contains(p) ||
                std::any_of(leftOut.cbegin(), leftOut.cend(),
                            [x, y](const QRect& r) { return r.contains(x, y); }))
                continue;
            const QRgb a = shot.pixel(p);
            const QRgb b = window.pixel(x, y);
            const int dr = std::abs(qRed(a) - qRed(b));
            const int dg = std::abs(qGreen(a) - qGreen(b));
            const int db = std::abs(qBlue(a) - qBlue(b));
            sum += dr + dg + db;
            far += std::max({dr, dg, db}) > 64;
            ++counted;
        }
    const QRect placed(at, window.size());
    const double shown = 100.0 * double((placed & shot.rect()).width()) *
                         double((placed & shot.rect()).height()) /
                         (double(window.width()) * double(window.height()));
    std::printf("window %d %d %d %d\nshown %.1f%%\nmean %.2f\nfar %.2f%%\n", at.x(), at.y(),
                window.width(), window.height(), shown,
                counted ? sum / (3.0 * double(counted)) : 0.0,
                counted ? 100.0 * double(far) / double(counted) : 0.0);
}

QRect parseRect(const char* text) {
    const QStringList parts = QString::fromLatin1(text).split(',');
    if (parts.size() != 4)
        return {};
    return {parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()};
}

int usage() {
    std::fputs("usage: screen_check grab-x11 WINDOW_ID OUT.png | compare SHOT.png PART.png X Y "
               "[X,Y,W,H] | resize SHOT.png W H OUT.png | crop SHOT.png X Y W H OUT.png | find "
               "SHOT.png PART.png [X,Y,W,H] | scaled SHOT.png WINDOW.png SCALE [X,Y,W,H] | "
               "drawings SHOT.png SCALE | colours SHOT.png X,Y... | icon XPROP.txt "
               "THEME_DIR NAME\n",
               stderr);
    return 2;
}

// Each size in the property (width, height, then the pixels as unpremultiplied ARGB) against
// the theme's picture of that size.
int checkIcon(const char* printed, const QString& theme, const QString& name) {
    QFile file(QString::fromLocal8Bit(printed));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "screen_check: cannot read %s\n", printed);
        return 1;
    }
    // xprop prints "NAME = n, n, ..." for a property it found, and "NAME:  not found." otherwise.
    const QByteArray text = file.readAll();
    const qsizetype equals = text.indexOf('=');
    if (equals < 0) {
        std::printf("the window has no icon: %s\n", text.trimmed().constData());
        return 1;
    }
    QList<quint32> numbers;
    for (const QByteArray& number : text.mid(equals + 1).split(',')) {
        bool ok = false;
        numbers.append(number.trimmed().toUInt(&ok));
        if (!ok) {
            std::printf("the icon holds \"%s\", not a number\n", number.trimmed().constData());
            return 1;
        }
    }
    QStringList wrong;
    qsizetype at = 0;
    while (at < numbers.size()) {
        if (at + 2 > numbers.size()) {
            wrong << "the icon ends in a lone number";
            break;
        }
        const int width = int(numbers[at]);
        const int height = int(numbers[at + 1]);
        at += 2;
        if (width <= 0 || height <= 0) {
            wrong << QString("a picture of %1 x %2 pixels").arg(width).arg(height);
            break;
        }
        if (qsizetype(width) > (numbers.size() - at) / height) {
            wrong << QString("the %1 x %2 picture is cut short").arg(width).arg(height);
            break;
        }
        const QString path =
            QString("%1/%2x%3/apps/%4.png").arg(theme).arg(width).arg(height).arg(name);
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
        qsizetype differ = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, ++at)
                differ += expected.isNull() || expected.pixel(x, y) != numbers[at];
        if (expected.isNull())
            wrong << QString("no %1 to compare the %2 x %3 picture with")
                         .arg(path)
                         .arg(width)
                         .arg(height);
        else if (differ > 0)
            wrong << QString("%1 of the %2 x %3 pixels differ from %4")
                         .arg(differ)
                         .arg(width)
                         .arg(height)
                         .arg(path);
        else
            std::printf("%d x %d\n", width, height);
    }
    for (const QString& line : wrong)
        std::printf("%s\n", qPrintable(line));
    return wrong.isEmpty() ? 0 : 1;
}

// The colour most of the 5 x 5 pixels around a point have, so that a letter or an edge
// through the point does not decide it; "outside" off the shot.
QString mostCommonColour(const QImage& shot, QPoint at) {
    QHash<QRgb, int> counts;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (const QPoint p = at + QPoint(dx, dy); shot.rect().contains(p))
                ++counts[shot.pixel(p) & 0xFFFFFF];
    if (counts.isEmpty())
        return QStringLiteral("outside");
    const auto most = std::max_element(counts.cbegin(), counts.cend());
    return QStringLiteral("#%1").arg(most.key(), 6, 16, QLatin1Char('0'));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4)
        return usage();
    const QByteArray command = argv[1];
    if (command != "grab-x11")
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    if (command == "grab-x11") {
        const QPixmap shown = QGuiApplication::primaryScreen()->grabWindow(
            static_cast<WId>(QByteArray(argv[2]).toULongLong(nullptr, 0)));
        return shown.save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }

    if (command == "icon" && argc == 5)
        return checkIcon(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));

    const QImage shot(QString::fromLocal8Bit(argv[2]));
    if (shot.isNull()) {
        std::fprintf(stderr, "screen_check: cannot read %s\n", argv[2]);
        return 1;
    }
    const QImage hay = shot.convertToFormat(QImage::Format_RGB32);
    if (command == "compare" && argc >= 6) {
        const QImage part =
            QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_ARGB32);
        const QPoint at(QByteArray(argv[4]).toInt(), QByteArray(argv[5]).toInt());
        if (part.isNull() || !hay.rect().contains(QRect(at, part.size()))) {
            std::printf("%s does not fit into the shot at %d %d\n", argv[3], at.x(), at.y());
            return 1;
        }
        const QList<QPoint> compared =
            comparedPixels(part, argc > 6 ? parseRect(argv[6]) : QRect());
        const qsizetype count = differing(hay, part, compared, at, compared.size());
        if (count > 0) {
            std::printf("%lld of %lld pixels differ\n", static_cast<long long>(count),
                        static_cast<long long>(compared.size()));
            return 1;
        }
        return 0;
    }
    if (command == "resize" && argc == 6) {
        const QSize size(QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
        return shot.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .save(QString::fromLocal8Bit(argv[5]))
                   ? 0
                   : 1;
    }
    if (command == "crop" && argc == 8) {
        const QRect part(QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(),
                         QByteArray(argv[5]).toInt(), QByteArray(argv[6]).toInt());
        return shot.copy(part & shot.rect()).save(QString::fromLocal8Bit(argv[7])) ? 0 : 1;
    }
    if (command == "find") {
        const QImage part =
            QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_ARGB32);
        const auto at = part.isNull() ? std::nullopt
                                      : locate(hay, part, argc > 4 ? parseRect(argv[4]) : QRect());
        if (!at)
            return 1;
        std::printf("%d %d\n", at->x(), at->y());
        return 0;
    }
    if (command == "scaled" && argc >= 5) {
        const QImage window =
            QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_RGB32);
        const auto shown = banner(hay);
        const auto drawn = banner(window);
        if (!shown || !drawn) {
            std::printf("no banner in %s\n", shown ? argv[3] : argv[2]);
            return 1;
        }
        std::printf("banner %d %d %d %d\n", shown->x(), shown->y(), shown->width(),
                    shown->height());
        // The left-out rectangles are given in the window's logical pixels.
        const double scale = QByteArray(argv[4]).toDouble();
        QList<QRect> leftOut;
        for (int i = 5; i < argc; ++i)
            if (const QRect logical = parseRect(argv[i]); logical.isValid())
                leftOut.append(
                    QRect(QPoint(qFloor(logical.left() * scale), qFloor(logical.top() * scale)),
                          QPoint(qCeil((logical.right() + 1) * scale),
                                 qCeil((logical.bottom() + 1) * scale))));
        printDifference(hay, window, shown->topLeft() - drawn->topLeft(), leftOut, scale);
        return 0;
    }
    if (command == "drawings") {
        const double scale = QByteArray(argv[3]).toDouble();
        bool all = true;
        for (const char* name : {"plane", "child", "meal"}) {
            QImage drawing = embeddedPicture(name, scale);
            // The seat cells lie over the middle of the cabin; its nose is bare.
            if (QByteArray(name) == "plane")
                drawing = drawing.copy(0, 0, drawing.width() / 3, drawing.height());
            const auto at = locate(hay, drawing.convertToFormat(QImage::Format_ARGB32));
            if (at) {
                std::printf("%s %d %d %d %d\n", name, at->x(), at->y(), drawing.width(),
                            drawing.height());
            } else {
                std::printf("%s nowhere\n", name);
                all = false;
            }
        }
        return all ? 0 : 1;
    }
    if (command == "holes") {
        const QRgb colour = QColor(QString::fromLatin1(argv[3])).rgb() & 0xFFFFFF;
        QRect box;
        for (int y = 0; y < hay.height(); ++y)
            for (int x = 0; x < hay.width(); ++x)
                if ((hay.pixel(x, y) & 0xFFFFFF) == colour)
                    box |= QRect(x, y, 1, 1);
        if (box.isEmpty()) {
            std::printf("%s nowhere\n", argv[3]);
            return 1;
        }
        QStringList holes;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if ((hay.pixel(x, y) & 0xFFFFFF) != colour)
                    holes << QStringLiteral("%1,%2 #%3")
                                 .arg(x - box.left())
                                 .arg(y - box.top())
                                 .arg(hay.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        std::printf("box %d %d %d %d\nholes %lld\n", box.x(), box.y(), box.width(), box.height(),
                    static_cast<long long>(holes.size()));
        for (const QString& hole : holes.mid(0, 8))
            std::printf("at %s\n", qPrintable(hole));
        return 0;
    }
    if (command == "colours") {
        for (int i = 3; i < argc; ++i) {
            const QList<QByteArray> xy = QByteArray(argv[i]).split(',');
            const QPoint at(xy.value(0).toInt(), xy.value(1).toInt());
            std::printf("%s\n", qPrintable(mostCommonColour(hay, at)));
        }
        return 0;
    }
    return usage();
}
