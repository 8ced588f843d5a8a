// A picture of the screen: graticule and the traces of the channels that are on.
#ifndef VARNELO_SIM_SCOPE_SCREEN_IMAGE_H
#define VARNELO_SIM_SCOPE_SCREEN_IMAGE_H

#include "settings.h"

#include <vector>

namespace scope_sim {

inline constexpr int kImageWidth = 800;
inline constexpr int kImageHeight = 480;

// The bytes of a 24-bit BMP file, kImageWidth x kImageHeight.
std::vector<unsigned char> screenBmp(const Settings &settings);

} // namespace scope_sim

#endif
