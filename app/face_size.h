// The face's sizes: the size it is designed at, the sizes it can be drawn
// at, and the one rounding from the first to the second.
#pragma once

// The width and height the face is designed at, in pixels; every length
// in DrawFace is given at this size.
constexpr int kBackBufferSize = 600;
// The sizes the face can be drawn at.
constexpr int kMinFaceSize = 120;
constexpr int kMaxFaceSize = 2400;

// The one place a length of the 600-pixel design becomes a length at the
// face's size: multiplied by size / 600 and rounded to the nearest pixel
// (halves up), once. At 600 every length is itself.
class FaceScale {
public:
    explicit constexpr FaceScale(int size) : m_size(size) {}
    constexpr int size() const { return m_size; }
    // A non-negative length or position of the design.
    constexpr int operator()(int design) const
    {
        return static_cast<int>((2 * static_cast<long long>(design) * m_size + kBackBufferSize) /
                                (2 * kBackBufferSize));
    }
    // A pen width or font size, which never shrinks to nothing.
    constexpr int at_least_one(int design) const
    {
        const int scaled = (*this)(design);
        return scaled < 1 ? 1 : scaled;
    }

private:
    int m_size;
};
