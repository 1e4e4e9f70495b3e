#pragma once
// A box of a bitmap's pixels: the columns left .. right - 1 of the rows top .. bottom - 1.
// A box with no row or no column is empty. What a paint changed, so that a front end can
// show only that.

#include <algorithm>

struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr bool Empty() const { return left >= right || top >= bottom; }
    constexpr int Width() const { return Empty() ? 0 : right - left; }
    constexpr int Height() const { return Empty() ? 0 : bottom - top; }

    // The smallest box holding both.
    constexpr PixelBox Union(const PixelBox& b) const
    {
        if (Empty())
            return b.Empty() ? PixelBox{} : b;
        if (b.Empty())
            return *this;
        return {std::min(left, b.left), std::min(top, b.top), std::max(right, b.right), std::max(bottom, b.bottom)};
    }

    friend constexpr bool operator==(const PixelBox&, const PixelBox&) = default;
};
