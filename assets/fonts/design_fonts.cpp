#include "design_fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QResource>
#include <QString>
#include <QStringList>

namespace {

struct FontStandIn {
    const char* designFamily;
    const char* style;
    const char* freeFamily;
    const char* carriedFile;
};
constexpr FontStandIn kStandIns[] = {
    {"Tahoma", "Bold", "DejaVu Sans Condensed", ":/fonts/DejaVuSansCondensed-Bold.ttf"},
    {"MS Sans Serif", "Regular", "Liberation Sans", ":/fonts/LiberationSans-Regular.ttf"},
};

// A bitmap-only copy of a family would show the captions at the wrong size, so it counts as
// missing. The families are looked up by name in the one list the font database keeps:
// QFontDatabase::hasFamily first asks fontconfig to resolve the name as an alias, which runs
// every substitution rule of its configuration on each call.
bool scalable(const QString& family, const char* style) {
    static const QStringList installed = [] {
        // A family that several foundries ship is listed as "Family [Foundry]".
        QStringList names = QFontDatabase::families();
        for (QString& name : names)
            if (const qsizetype foundry = name.endsWith(u']') ? name.lastIndexOf(u" [") : -1;
                foundry > 0)
                name.truncate(foundry);
        return names;
    }();
    return installed.contains(family, Qt::CaseInsensitive) &&
           QFontDatabase::isSmoothlyScalable(family, style);
}

// The carried files are stored uncompressed in the binary, so the font database reads them in
// place: loading them by file name would copy each into the heap first.
void addCarriedFont(const char* resourcePath) {
    const QResource resource(resourcePath);
    QFontDatabase::addApplicationFontFromData(
        resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                      static_cast<qsizetype>(resource.size()))
            : resource.uncompressedData());
}

QString resolvedFamily(const char* family) {
    static QHash<QString, QString> resolved;
    if (const auto known = resolved.constFind(family); known != resolved.constEnd())
        return *known;
    QString use = family;
    for (const FontStandIn& standIn : kStandIns) {
        if (use != standIn.designFamily || scalable(use, standIn.style))
            continue;
        // Reading a font file costs start-up time, so the carried copy is loaded only when the
        // system has none.
        if (!scalable(standIn.freeFamily, standIn.style))
            addCarriedFont(standIn.carriedFile);
        use = standIn.freeFamily;
    }
    resolved.insert(family, use);
    return use;
}

} // namespace

QFont designFont(const char* family, double points, bool bold) {
    QFont font(resolvedFamily(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
