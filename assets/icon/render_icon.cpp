// Renders the icon's source into the sizes of the hicolor theme:
// render-icon ICON.svg OUT_DIR NAME writes OUT_DIR/NxN/apps/NAME.png for each size;
// render-icon --window-icon ICON.svg OUT_FILE writes the same sizes into one file, as X11 holds
// a window's icon (see picture.h), for the program's window.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include "picture.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    const QGuiApplication app(argc, argv);
    const bool windowIcon = argc == 4 && QByteArray(argv[1]) == "--window-icon";
    if (argc != 4) {
        std::fputs("usage: render-icon ICON.svg OUT_DIR NAME | "
                   "render-icon --window-icon ICON.svg OUT_FILE\n",
                   stderr);
        return 2;
    }
    if (windowIcon)
        ++argv;
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray sizes;
    for (const int size : kIconSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        if (windowIcon) {
            sizes += windowIconEntry(image);
            continue;
        }
        const QString folder =
            QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        QDir().mkpath(folder);
        const QString file = folder + "/" + QString::fromLocal8Bit(argv[3]) + ".png";
        if (!image.save(file)) {
            std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    if (windowIcon) {
        // Committed whole or not at all: a cut-short file could still unpack as a shorter icon.
        QSaveFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::WriteOnly) || file.write(sizes) != sizes.size() ||
            !file.commit()) {
            std::fprintf(stderr, "render-icon: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
