#pragma once

#include <cmath>

// Window positions and sizes, column widths and view widths are kept in twips:
// 1440 to the logical inch.
namespace Twips {

inline constexpr double PerInch = 1440.0;
inline constexpr double DefaultDpi = 96.0;

// Pixels for a length in twips at a logical resolution, to the nearest pixel.
inline int ToPixels(double twips, double dpi = DefaultDpi)
{
    return static_cast<int>(std::lround(twips * dpi / PerInch));
}

// Twips for a length in pixels at a logical resolution.
inline double FromPixels(double pixels, double dpi = DefaultDpi)
{
    return pixels * PerInch / dpi;
}

} // namespace Twips
