// libFuzzer target: preset text read into the filter's own parameters. Reading must never crash;
// text it accepts leaves every parameter in its range and writes back text that reads the same.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/parameters/preset_text.h"
#include "framework/parameters/registry.h"
#include "plugin/noise_filter_command.h"

namespace {

std::string written(const CParameterSet& set) {
    std::ostringstream text;
    set.WriteText(text);
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CMemoryRegistry registry;
    CNoiseFilterCommand command(registry);
    CParameterSet& set = command.Parameters();
    const std::string before = written(set);
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    if (ReadPreset(text, set) != kPresetOk) {
        if (written(set) != before) __builtin_trap();  // a refused preset changes nothing
        return 0;
    }
    const struct { int32_t id, low, high; } ranges[] = {
        {keParamStrength, 0, 100}, {keParamBlending, 0, 100}, {keParamAdjustFineDetails, 0, 1},
        {keParamFineDetailsMode, 0, 1}, {keParamRemoveImpulseNoise, 0, 1}, {keParamSpeckleSize, 1, 21}};
    for (const auto& r : ranges) {
        const int32_t v = set.GetParameter(r.id)->GetInteger();
        if (v < r.low || v > r.high) __builtin_trap();
    }
    const std::string once = written(set);
    std::istringstream again(once);
    if (ReadPreset(again, set) != kPresetOk || written(set) != once) __builtin_trap();
    return 0;
}
