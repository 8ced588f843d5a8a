// A picture of the screen: graticule and the traces of the channels that are on.
#pragma once

#include <vector>

#include "settings.hpp"

namespace scope_sim {

inline constexpr int kImageWidth = 800;
inline constexpr int kImageHeight = 480;

// The bytes of a 24-bit BMP file, kImageWidth x kImageHeight.
std::vector<unsigned char> ScreenBmp(const Settings &settings);

}  // namespace scope_sim
