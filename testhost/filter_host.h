// An editor stand-in that drives a filter module the way editors do: it fills a filter record at
// the offsets the published interface gives (never from the module's own headers), offers a
// handle suite and the scripting suites, and calls Parameters, Prepare, Start, Continue until
// every rectangle is empty, and Finish. The output buffer starts as junk, so that a sample the
// filter forgets shows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testhost/image_file.h"

using FilterEntry = void (*)(int16_t selector, void* record, intptr_t* data, int16_t* result);

// One value of a scripting descriptor.
struct ScriptValue {
    bool boolean = false;
    int32_t value = 0;
};
using ScriptValues = std::map<uint32_t, ScriptValue>;  // by four-character key

struct HostOptions {
    int16_t imageMode = -1;         // -1: from the image
    bool floating = false;
    bool descriptors = true;        // false: no descriptor parameters at all
    int16_t playInfo = 0;           // 1 asks the filter for its dialog
    int32_t rowPadding = 0;         // extra bytes at the end of every host row
    bool flatAlpha = false;         // alpha planes without layer transparency
    bool skipParameters = false;
};

struct HostRun {
    int16_t result = 0;
    double filterSeconds = 0;        // inside the filter's selector calls
    std::size_t hostBufferBytes = 0; // the input, output and mask planes the host lent the filter
    int16_t failedSelector = -1;   // the selector that answered non-zero
    ScriptValues recorded;         // what Finish wrote
    bool wroteDescriptor = false;
};

// Runs one filter call over `image` (filtered in place) with an optional 8-bit selection mask of
// the same size. The descriptor offers `replay` to the filter.
// A filter that copies its input to its output: what any filter at least costs the host.
void PassThroughEntry(int16_t selector, void* record, intptr_t* data, int16_t* result);

HostRun RunFilter(FilterEntry entry, intptr_t& dataSlot, TestImage& image, const TestImage* mask,
                  const ScriptValues& replay, const HostOptions& options);
