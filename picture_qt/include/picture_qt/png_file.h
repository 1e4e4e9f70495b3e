#pragma once
// The picture as a PNG file, as the renderer writes it and the window saves it.

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture as 8-bit RGB PNG data (no alpha, whatever the bitmap's own format), as small
// as Qt's writer makes it. Starts no thread. Raises std::bad_alloc when memory runs out
// and AppError when Qt's writer fails.
QByteArray EncodeRgbPng(const QImage& picture);

// EncodeRgbPng written to `path` whole or not at all (platform/file_writer.h). Returns why
// it could not be written, or an empty text; raises std::bad_alloc when memory runs out.
QString WriteRgbPng(const QImage& picture, const QString& path);
