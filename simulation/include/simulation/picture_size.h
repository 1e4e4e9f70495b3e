#pragma once
// The picture a dance is built for, as the simulation sees it: its size alone. The grid's
// size follows from it when the dance is built.

class PictureSize {
public:
    virtual ~PictureSize() = default;
    virtual int Width() const = 0;    // in pixels
    virtual int Height() const = 0;
};
