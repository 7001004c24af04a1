#include "platform/code_pages.h"

namespace platform {

bool GetLeadByteRanges(uint32_t codePage, LeadByteRanges& ranges) {
    ranges = {};
    switch (codePage) {
        case 932: ranges = {0x81, 0x9F, 0xE0, 0xFC}; return true;
        case 936:
        case 949:
        case 950: ranges = {0x81, 0xFE}; return true;
        case 1361: ranges = {0x84, 0xD3, 0xD8, 0xDE, 0xE0, 0xF9}; return true;
        case 874:
        case 1250:
        case 1251:
        case 1252:
        case 1253:
        case 1254:
        case 1255:
        case 1256:
        case 1257:
        case 1258: return true;
        default: return false;
    }
}

bool IsLeadByte(uint32_t codePage, uint8_t byte) {
    LeadByteRanges ranges;
    GetLeadByteRanges(codePage, ranges);
    for (std::size_t i = 0; i + 1 < ranges.size() && (ranges[i] | ranges[i + 1]); i += 2)
        if (byte >= ranges[i] && byte <= ranges[i + 1]) return true;
    return false;
}

}  // namespace platform
