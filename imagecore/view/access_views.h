// Access-format and channel views: an image set to hand out its rows in another pixel format, or
// as one channel of its pixels, through the row converters and row cache of the image buffer.
// GetRow then returns converted rows and ReleaseRow writes changes back. A failed request leaves
// the previous setting in force.
#pragma once

#include <cstdint>

#include "imagecore/error/error_result.h"
#include "imagecore/format/pixel_format.h"

class CImageBuffer;

// Channel view codes (besides the channel numbers 0 blue, 1 green, 2 red, 3 alpha).
inline constexpr int32_t kChannelViewNone = -2;
inline constexpr int32_t kChannelViewColour = -3;  // B, G, R of a BGRA pixel as keFormatBGR
inline constexpr int32_t kChannelViewGrey = 4;
inline constexpr int32_t kChannelViewIndex = 5;

// format keFormatNone means the stored format. 101: a pair or mode not allowed (read-only pairs
// take only keAccessRead), or a new format while a channel view is set; 102: no row cache.
CErrorResult SetAccessFormat(CImageBuffer& image, EFormat format, int32_t accessMode);
// 101: a channel the stored format lacks, or a channel while another access format is active.
CErrorResult SetChannelView(CImageBuffer& image, int32_t channelView, int32_t accessMode);

// The rounded unpremultiply table of the views: [alpha * 256 + value], built on first use.
const uint8_t* ViewUnpremultiplyTable();
