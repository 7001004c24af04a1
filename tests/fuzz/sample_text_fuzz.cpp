// libFuzzer target: the noise sample's text form. Reading must never crash; a sample it accepts
// writes back text that reads the same.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "plugin/parameters/row_iterator_parameter.h"

namespace {

// The value part of the preset line the parameter writes ("\t<name> : <value>\n").
std::string value_of(const CRowIteratorParameter& sample) {
    std::ostringstream line;
    sample.WriteText(line);
    std::string text = line.str();
    const std::size_t separator = text.find(" : ");
    if (separator == std::string::npos) return {};
    text.erase(0, separator + 3);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CRowIteratorParameter sample;
    if (sample.ReadText(std::string_view(reinterpret_cast<const char*>(data), size)) != 0) return 0;
    const std::string once = value_of(sample);
    if (once.empty()) return 0;  // a sample the text form cannot carry writes nothing
    CRowIteratorParameter copy;
    if (copy.ReadText(once) != 0 || value_of(copy) != once) __builtin_trap();
    return 0;
}
