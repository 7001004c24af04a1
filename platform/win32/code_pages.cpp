#include "platform/code_pages.h"

#include <windows.h>

#include <cstring>

namespace platform {

bool GetLeadByteRanges(uint32_t codePage, LeadByteRanges& ranges) {
    ranges = {};
    CPINFO info{};
    if (!GetCPInfo(codePage, &info)) return false;
    static_assert(sizeof(info.LeadByte) == 12);
    std::memcpy(ranges.data(), info.LeadByte, ranges.size());
    return true;
}

bool IsLeadByte(uint32_t codePage, uint8_t byte) { return IsDBCSLeadByteEx(codePage, byte) != FALSE; }

}  // namespace platform
