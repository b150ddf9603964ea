// Renders the program's pictures: draw-pictures FONT_FILE OUT_DIR writes plane, child and meal,
// at each scale the program knows (1×, 1.25×, 1.5×, 2×), as the raw pictures the program embeds
// (name.txp, name@2x.txp) and as PNG files to look at (name.png, name@2x.png, …).

#include "picture.h"
#include "pictures.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    const QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: draw-pictures FONT_FILE OUT_DIR\n", stderr);
        return 2;
    }
    const int font = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[1]));
    if (font < 0) {
        std::fprintf(stderr, "draw-pictures: cannot load font %s\n", argv[1]);
        return 1;
    }
    const QString family = QFontDatabase::applicationFontFamilies(font).value(0);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (const char* name : {"plane", "child", "meal"}) {
        for (const double scale : kPictureScales) {
            const QImage image = pictures::render(name, scale, family);
            const QString base = out.filePath(QString(name) + scaleSuffix(scale));
            QFile raw(base + ".txp");
            if (image.isNull() || !image.save(base + ".png") || !raw.open(QIODevice::WriteOnly) ||
                raw.write(rawPicture(image)) < 0) {
                std::fprintf(stderr, "draw-pictures: cannot write %s\n", qPrintable(base));
                return 1;
            }
        }
    }
    return 0;
}
