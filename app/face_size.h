// The face's sizes: the size it is designed at, the sizes it can be drawn
// at, and the one rounding from the first to the second.
#pragma once

#include <cmath>

// The width and height the face is designed at, in pixels; every length
// in DrawFace is given at this size.
constexpr int kBackBufferSize = 600;
// The sizes a user can give the face, in the desktop's logical pixels.
constexpr int kMinFaceSize = 120;
constexpr int kMaxFaceSize = 2400;
// The largest picture the face is drawn in, in device pixels: 4800 x 4800
// at three bytes a pixel is 66 MB, and a desktop scaled beyond that for a
// face of the largest size gets a smaller face rather than a bigger one.
constexpr int kMaxDeviceFaceSize = 4800;

// The sizes of a face `logical` pixels wide on a display of the given scale
// (device pixels per logical pixel for the picture, screen units per logical
// pixel for the window).
struct FaceSizes {
    int device = 0;         // the picture's side, in device pixels
    int window = 0;         // the window's side, in screen units
    bool capped = false;    // the picture would have been bigger than the largest
};
// `largest` is the biggest picture the face may take, in device pixels:
// kMaxDeviceFaceSize, or less on a monitor shorter than that.
inline FaceSizes FaceSizesAt(int logical, double picture_scale, double screen_scale,
                             int largest = kMaxDeviceFaceSize)
{
    FaceSizes sizes;
    largest = largest < 1 ? 1 : largest > kMaxDeviceFaceSize ? kMaxDeviceFaceSize : largest;
    const double wanted = std::round(logical * picture_scale);
    sizes.device = wanted < 1 ? 1 : static_cast<int>(std::fmin(wanted, largest));
    if (wanted > largest) {
        sizes.capped = true;
        // A whole scale wants a picture a whole number of times the window,
        // as a surface with a buffer scale must be.
        if (picture_scale == std::floor(picture_scale) && largest >= picture_scale)
            sizes.device = largest / static_cast<int>(picture_scale) * static_cast<int>(picture_scale);
    }
    // Where the screen counts device pixels the window is the picture;
    // elsewhere it is the face's size in the screen's own unit, the picture
    // shown over it.
    if (screen_scale == picture_scale)
        sizes.window = sizes.device;
    else
        sizes.window = static_cast<int>(std::round(sizes.device / picture_scale * screen_scale));
    return sizes;
}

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
