#pragma once
// The picture as a PNG file, as the renderer writes it and the window saves it.

#include <QImage>
#include <QString>

// Writes `picture` as an 8-bit RGB PNG (no alpha, whatever the bitmap's own format).
// `path` is replaced only once the whole file is written. Returns why it could not be
// written, or an empty text.
QString WriteRgbPng(const QImage& picture, const QString& path);
