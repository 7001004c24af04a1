// Lead-byte ranges of the system's code pages, as text readers need them to split multibyte
// strings. On Windows they come from the system; elsewhere from a table of the East Asian code
// pages (every other code page has none).
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// Up to five [first, last] pairs, ended by a zero pair, as the system reports them.
using LeadByteRanges = std::array<uint8_t, 12>;

// false when the code page is not known; the ranges are then all zero.
bool GetLeadByteRanges(uint32_t codePage, LeadByteRanges& ranges);
bool IsLeadByte(uint32_t codePage, uint8_t byte);

}  // namespace platform
