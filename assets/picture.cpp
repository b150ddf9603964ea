#include "picture.h"

#include <QResource>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <vector>

#include <zlib.h>

namespace {

constexpr char kMagic[4] = {'T', 'X', 'P', '1'};
constexpr qsizetype kHeader = 12;

quint32 readLittleEndian(const uchar* at) {
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

void appendLittleEndian(QByteArray& out, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

} // namespace

double pictureScaleFor(double devicePixelRatio) {
    for (const double scale : kPictureScales)
        if (scale >= devicePixelRatio - 0.01)
            return scale;
    return kPictureScales.back();
}

QString scaleSuffix(double scale) {
    return scale == 1.0 ? QString() : QString("@%1x").arg(scale);
}

namespace {

QImage embeddedRaw(const QString& path) {
    // An uncompressed picture is read straight from the binary, which outlives it; a compressed
    // one is unpacked and copied.
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    const bool inPlace = resource.compressionAlgorithm() == QResource::NoCompression;
    const QByteArray unpacked = inPlace ? QByteArray() : resource.uncompressedData();
    const uchar* data = inPlace ? resource.data() : reinterpret_cast<const uchar*>(unpacked.data());
    const qint64 size = inPlace ? resource.size() : unpacked.size();
    if (size < kHeader || std::memcmp(data, kMagic, 4) != 0)
        return {};
    const quint32 width = readLittleEndian(data + 4);
    const quint32 height = readLittleEndian(data + 8);
    if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
        size != kHeader + (qint64(width) * height * 4))
        return {};
    QImage image(data + kHeader, int(width), int(height), qsizetype(width) * 4,
                 QImage::Format_ARGB32_Premultiplied);
    if (!inPlace)
        image = image.copy();
    return image;
}

} // namespace

QImage embeddedPicture(const char* name, double devicePixelRatio) {
    const double scale = pictureScaleFor(devicePixelRatio);
    QImage image = embeddedRaw(QString(":/pictures/%1%2.txp").arg(name, scaleSuffix(scale)));
    image.setDevicePixelRatio(scale);
    return image;
}

bool readWindowIcon(const std::function<bool(const quint32* numbers, qsizetype count)>& take) {
    // rcc stores a zlib stream behind the size it unpacks to, four bytes big-endian. It is
    // inflated through one small buffer: zlib's window is 32 KiB, where unpacking it whole would
    // take as much memory again as the icon itself.
    const QResource resource(":/icon/window-icon.argb");
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::ZlibCompression ||
        resource.size() < 4)
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(resource.data() + 4);
    stream.avail_in = uInt(resource.size() - 4);
    std::vector<quint32> piece(kWindowIconPiece);
    int status = Z_OK;
    bool taken = true;
    while (status == Z_OK && taken) {
        stream.next_out = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_out = uInt(piece.size() * 4);
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype bytes = (qsizetype(piece.size()) * 4) - stream.avail_out;
        if ((status != Z_OK && status != Z_STREAM_END) || bytes % 4 != 0)
            break;
        for (qsizetype i = 0; i < bytes / 4; ++i)
            piece[size_t(i)] = qFromLittleEndian(piece[size_t(i)]);
        taken = bytes == 0 || take(piece.data(), bytes / 4);
    }
    inflateEnd(&stream);
    return taken && status == Z_STREAM_END && stream.avail_in == 0;
}

QByteArray windowIconEntry(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray out;
    appendLittleEndian(out, quint32(pixels.width()));
    appendLittleEndian(out, quint32(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            appendLittleEndian(out, row[x]);
    }
    return out;
}

QByteArray rawPicture(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray out(kMagic, 4);
    appendLittleEndian(out, quint32(pixels.width()));
    appendLittleEndian(out, quint32(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y)
        out.append(reinterpret_cast<const char*>(pixels.constScanLine(y)),
                   qsizetype(pixels.width()) * 4);
    return out;
}
