#pragma once

// Outlines drawn by the footer, as SVG path data on a 24 x 24 grid; the buttons that
// stroke them fit them to their own size.
namespace vlib::paths
{

// The maker's mark: a V inside a ring.
inline constexpr const char* makerLogo =
    "M23 12A11 11 0 1 1 1 12A11 11 0 1 1 23 12Z"
    "M6.5 7L12 17.5L17.5 7";

// A six-toothed gear around a round hole.
inline constexpr const char* cog =
    "M10.17 4.21L10.62 1.09A11 11 0 0 1 13.38 1.09L13.83 4.21A8 8 0 0 1 17.83 6.52L20.76 5.35"
    "A11 11 0 0 1 22.14 7.74L19.66 9.69A8 8 0 0 1 19.66 14.31L22.14 16.26A11 11 0 0 1 20.76 18.65"
    "L17.83 17.48A8 8 0 0 1 13.83 19.79L13.38 22.91A11 11 0 0 1 10.62 22.91L10.17 19.79"
    "A8 8 0 0 1 6.17 17.48L3.24 18.65A11 11 0 0 1 1.86 16.26L4.34 14.31A8 8 0 0 1 4.34 9.69"
    "L1.86 7.74A11 11 0 0 1 3.24 5.35L6.17 6.52A8 8 0 0 1 10.17 4.21Z"
    "M15.5 12A3.5 3.5 0 1 1 8.5 12A3.5 3.5 0 1 1 15.5 12Z";

} // namespace vlib::paths
