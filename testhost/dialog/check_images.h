// The image set a dialog check runs on: an RGB image of two colour halves (left and right), read
// into a CHostImageSet through a filter record in memory, as a host would lend it. With
// transparency, the upper left quarter is transparent (the view shows its checkerboard there) and
// the lower half lies outside the selection (the view tints it with its overlay).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/host/host_image_set.h"

namespace dialogcheck {

// Host colours as 0x00RRGGBB.
inline constexpr uint32_t kLeftColour = 0x2850C8;
inline constexpr uint32_t kRightColour = 0xE0A040;
inline constexpr uint32_t Inverted(uint32_t colour) { return ~colour & 0xFFFFFF; }

class CCheckImages {
public:
    // False when the set cannot read the record.
    bool Make(int32_t width, int32_t height, bool transparency = false);
    CHostImageSet& Set() { return set_; }
    // The working image's pixel as 0x00RRGGBB.
    uint32_t WorkingPixel(int32_t x, int32_t y);

private:
    std::vector<unsigned char> record_;
    std::vector<unsigned char> in_, out_, mask_;
    CHostImageSet set_;
};

}  // namespace dialogcheck
