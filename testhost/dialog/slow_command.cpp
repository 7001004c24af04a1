#include "testhost/dialog/slow_command.h"

#include <thread>

#include "framework/parameters/typed_parameters.h"
#include <algorithm>

namespace dialogcheck {

namespace {
constexpr int kTickMs = 5;
}

CSlowCommand::CSlowCommand() {
    parameters_.SetName(GetName());
    parameters_.Add<CIntegerParameter>(kLevelParameter, "Level", kLevelDefault, 0, 100);
}

int32_t CSlowCommand::Execute(CCommandRequest& request) {
    lastBegin_ = std::chrono::steady_clock::now();
    ++begun_;
    const int ticks = std::max(1, runMs_.load() / kTickMs);
    if (request.progress) request.progress->SetStepCount(ticks);
    for (int i = 0; i < ticks; ++i) {
        if (IsCancelled()) return keErrAborted;
        std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
        if (request.progress && request.progress->Step() != 0) return keErrAborted;
    }
    CImageBuffer* result = request.result;
    if (!result || !result->IsAllocated()) return keErrBadArgument;
    const int32_t bytes = result->GetBitsPerPixel() / 8;
    const int32_t colours = bytes == 4 || bytes == 2 ? bytes - 1 : bytes;
    for (int32_t y = 0; y < result->GetHeight(); ++y) {
        CImageRow row(result, y);
        uint8_t* pixel = row.Pixels();
        for (int32_t x = 0; x < result->GetWidth(); ++x, pixel += bytes)
            for (int32_t c = 0; c < colours; ++c) pixel[c] = uint8_t(255 - pixel[c]);
    }
    ++finished_;
    return 0;
}

}  // namespace dialogcheck
