#pragma once

// The windows were laid out in twips, 15 to a pixel at the 96 dpi they were drawn for.
namespace Twips {

inline constexpr int kPerPixel = 15;

// Twips to pixels, cut towards zero as the old layouts were.
constexpr int px(int twips) {
    return twips / kPerPixel;
}

// To the nearest pixel, halves away from zero (the about window's hand-placed pieces).
constexpr int pxRounded(int twips) {
    return twips >= 0 ? (2 * twips + kPerPixel) / (2 * kPerPixel)
                      : -((-2 * twips + kPerPixel) / (2 * kPerPixel));
}

// Towards minus infinity (the credits roll, whose text runs on above the window's top).
constexpr int pxFloor(int twips) {
    return twips >= 0 ? twips / kPerPixel : -((-twips + kPerPixel - 1) / kPerPixel);
}

} // namespace Twips
