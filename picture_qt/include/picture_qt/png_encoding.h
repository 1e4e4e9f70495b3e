#pragma once
// libpng's encoder, the one PNG writer of the program: the renderer's picture and frames
// and the window's Save. Made for speed, as a run writes hundreds of frames: the "up"
// filter on every line and zlib's level 2, about four times faster than the smallest file
// (every filter tried on every line at the default level) for files about half as large
// again (some 15 KB at the defaults).

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "picture/pixel_surface.h"

// `width` x `height` pixels of 0xffRRGGBB, row y at pixels + y * stride, as 8-bit RGB PNG
// data (colour type 2). Starts no thread; safe to call from several threads at once.
// Raises std::bad_alloc when memory runs out, AppError when libpng fails otherwise.
QByteArray EncodeRgb32Png(const uint32_t* pixels, int width, int height, std::ptrdiff_t stride);
QByteArray EncodeRgbPng(const PixelPicture& picture);
