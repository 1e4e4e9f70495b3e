#include "picture_qt/png_file.h"

#include <cstring>
#include <new>

#include <QFile>

#include "picture_files/png_encoding.h"
#include "platform/errors.h"
#include "platform/file_writer.h"

namespace {

// The encoder takes RGB32 as it is; other formats are brought to RGB32 one line at a time. A whole-image conversion
// would go to Qt's thread pool for a picture this size, and wait for ever for a worker
// that could not start.
QImage Rgb32(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGB32)
        return picture;
    QImage rgb(picture.size(), QImage::Format_RGB32);
    if (rgb.isNull() && !picture.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < picture.height(); ++y) {
        const QImage line = picture.copy(0, y, picture.width(), 1).convertToFormat(QImage::Format_RGB32);
        if (line.isNull())
            throw std::bad_alloc();
        std::memcpy(rgb.scanLine(y), line.constScanLine(0), static_cast<std::size_t>(picture.width()) * 4);
    }
    return rgb;
}

} // namespace

std::vector<char> EncodeRgbPng(const QImage& picture)
{
    const QImage rgb = Rgb32(picture);
    // RGB32 lines are whole pixels.
    return EncodeRgb32Png(reinterpret_cast<const uint32_t*>(rgb.constBits()), rgb.width(), rgb.height(),
                          rgb.bytesPerLine() / 4);
}

QString WriteRgbPng(const QImage& picture, const QString& path)
{
    std::vector<char> bytes;
    try {
        bytes = EncodeRgbPng(picture);
    } catch (const AppError& e) {
        return QString::fromStdString(e.Message());
    }
    return QString::fromStdString(WriteWholeFile(QFile::encodeName(path).toStdString(), bytes));
}
