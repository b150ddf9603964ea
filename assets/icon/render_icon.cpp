// Renders the icon's source into the sizes of the hicolor theme:
// render-icon ICON.svg OUT_DIR NAME writes OUT_DIR/NxN/apps/NAME.png for each size;
// render-icon --raw ICON.svg OUT_DIR writes OUT_DIR/icon-N.txp, the same sizes in the raw form
// the program embeds for its window icon.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "picture.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const bool raw = argc == 4 && QByteArray(argv[1]) == "--raw";
    if (argc != 4) {
        std::fputs(
            "usage: render-icon ICON.svg OUT_DIR NAME | render-icon --raw ICON.svg OUT_DIR\n",
            stderr);
        return 2;
    }
    if (raw)
        ++argv;
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    for (const int size : kIconSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        if (raw) {
            QDir().mkpath(QString::fromLocal8Bit(argv[2]));
            QFile file(QString("%1/icon-%2.txp").arg(QString::fromLocal8Bit(argv[2])).arg(size));
            if (!file.open(QIODevice::WriteOnly) || file.write(rawPicture(image)) < 0) {
                std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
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
    return 0;
}
