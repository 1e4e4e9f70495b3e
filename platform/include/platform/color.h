#pragma once
// The colour value of the picture: red in the low byte, green in the next, blue in the
// third; the top byte is 0.

#include <cstdint>

using TColor = uint32_t;

constexpr TColor RGBToColor(uint32_t red, uint32_t green, uint32_t blue)
{
    return (red & 0xFFu) | (green & 0xFFu) << 8 | (blue & 0xFFu) << 16;
}

constexpr uint32_t ColorRed(TColor c) { return c & 0xFFu; }
constexpr uint32_t ColorGreen(TColor c) { return (c >> 8) & 0xFFu; }
constexpr uint32_t ColorBlue(TColor c) { return (c >> 16) & 0xFFu; }

// The same colour as an opaque 0xAARRGGBB pixel (the layout of QImage::Format_RGB32).
constexpr uint32_t ColorToPixel(TColor c)
{
    return 0xFF000000u | ColorRed(c) << 16 | ColorGreen(c) << 8 | ColorBlue(c);
}
