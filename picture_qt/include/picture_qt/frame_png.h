#pragma once
// A frame of a run as PNG data, made for speed: a run writes hundreds of them. The same
// 8-bit RGB pixels as EncodeRgbPng, about five times faster and about twice the size (the
// "up" filter on every line and zlib's fastest level, where the smallest file tries every
// filter on every line at the default level).

#include <QByteArray>
#include <QImage>

// `picture` must be RGB32. Starts no thread; safe to call from several threads at once.
// Raises std::bad_alloc when memory runs out, AppError when libpng fails otherwise.
QByteArray EncodeFramePng(const QImage& picture);
