#pragma once
// The picture as a PNG file, as the renderer writes it and the window saves it.

#include <vector>

#include <QImage>
#include <QString>

// The picture as 8-bit RGB PNG data (no alpha, whatever the bitmap's own format), through
// EncodeRgb32Png. Starts no thread; safe to call from several threads at once. Raises
// std::bad_alloc when memory runs out and AppError when the encoder fails.
std::vector<char> EncodeRgbPng(const QImage& picture);

// EncodeRgbPng written to `path` whole or not at all (platform/file_writer.h). Returns why
// it could not be written, or an empty text; raises std::bad_alloc when memory runs out.
QString WriteRgbPng(const QImage& picture, const QString& path);
