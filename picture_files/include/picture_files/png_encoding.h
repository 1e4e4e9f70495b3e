#pragma once
// The one PNG writer of the program: the renderer's picture and frames and the window's
// Save. Needs no Qt. Made for speed, as a run writes hundreds of frames: the rows are
// filtered here and deflated by zlib in batches, libpng writes the file's chunks.
// Every stream's Adler-32 is libdeflate's.
// A picture is written as 8-bit RGB: the "up" filter on every line and zlib's level 2,
// about four times faster than the smallest file (every filter tried on every line at
// the default level) for files about half as large again (some 15 KB at the defaults).
// A frame is written in the fewest bytes that hold its pixels exactly.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "picture/pixel_surface.h"

// `width` x `height` pixels of 0xffRRGGBB, row y at pixels + y * stride, as 8-bit RGB PNG
// data (colour type 2). A picture of some megabytes is deflated in bands side by side on
// up to `threads` threads (the calling one among them; 1 starts none), which decode to the
// same pixels. Safe to call from several threads at once. Raises std::bad_alloc when memory
// runs out, AppError when libpng fails otherwise.
std::vector<char> EncodeRgb32Png(const uint32_t* pixels, int width, int height, std::ptrdiff_t stride,
                                 int threads = 1);
std::vector<char> EncodeRgbPng(const PixelPicture& picture, int threads = 1);

// What makes a picture's pixels a few rows at a time: paint(first, count, pixels) puts rows
// first .. first + count - 1 (0xffRRGGBB) at pixels, row after row without gaps.
using RowPainter = std::function<void(int first, int count, uint32_t* pixels)>;

// The same PNG data as EncodeRgb32Png gives for the picture painted, which is never all in
// memory: each band's rows are painted as they are deflated, by a painter of the band's
// own that `painterOfBand` makes on the band's thread (so on several at once) and calls for
// its rows from the top down, a few at a time. Raises as EncodeRgb32Png, and what the painters raise.
std::vector<char> EncodePaintedRgbPng(int width, int height, const std::function<RowPainter()>& painterOfBand,
                                      int threads = 1);
// The most EncodePaintedRgbPng takes at once, its painters `painterBytes` each: the threads
// it starts, each band's rows and deflater, and the deflated data, counted as large as
// rows that do not shrink, once in its bands and once in the stream they make, or once in
// the stream and once in the file. How far the data shrinks shows only as it is deflated.
uint64_t PaintedRgbPngBytes(int width, int height, int threads, uint64_t painterBytes);

// A frame of a run: the picture with an 8-bit palette (colour type 3) when it holds at
// most 256 colours, as the ramp's pictures mostly do, deflated as runs; otherwise as
// EncodeRgbPng. It decodes to the same pixels either way. Raises as EncodeRgbPng.
std::vector<char> EncodeFramePng(const PixelPicture& picture);
