// Where image-core images meet the noise-reduction engine: row tables of a source image and of a
// destination image (or one scratch line shared by every destination row), the engine's image
// records over them, one engine run with progress that can cancel, and the outcome as the
// framework's codes: 0; 102 when the engine ran out of memory; 100 for any other engine failure (a
// cancel included); 110 without a usable source.
// A front lives on its caller's stack; two fronts must never run at once (the engine is not
// re-entrant). Only 8-bit, non-indexed images bind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image.h"
#include "engine/multichannel.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/progress/progress.h"

inline constexpr int32_t kEngineFailed = keErrAborted;          // 100
inline constexpr int32_t kEngineOutOfMemory = keErrOutOfMemory;  // 102
inline constexpr int32_t kEngineNoRows = keErrNotAllocated;     // 110

// The framework's code for an engine result.
int32_t EngineResultCode(int engineResult);

// Answers non-zero to go on after the destination row y of `rows` is finished.
using EngineRowCallback = int (*)(const rg_image& rows, int32_t y, void* context);

// An engine image record over an image's rows (reading); empty rows when the image cannot bind.
struct EngineRows {
    std::vector<uint8_t*> table;
    rg_image image{};
};
bool BindEngineRows(const CImageBuffer& image, EngineRows& rows);

class CEngineFront {
public:
    // `destination` may be null; `progress` (may be null) is followed through a sub-range of it.
    CEngineFront(CImageBuffer* destination, const CImageBuffer* source, CProgress* progress);
    // Over rows already bound, which must stay valid while the front runs.
    CEngineFront(const rg_image& destination, const rg_image& source, CProgress* progress);
    CEngineFront(const CEngineFront&) = delete;
    CEngineFront& operator=(const CEngineFront&) = delete;

    void SetRowCallback(EngineRowCallback callback, void* context);

    // The noise-estimate kernel with window 2n + 1 on every plane.
    int32_t RunNoiseEstimates(int32_t n);
    // The multi-level noise-reduction graph with these parameters.
    int32_t RunDenoise(const nr_params* params);

    // Binds the source's and the destination's rows, once: later calls keep them. False when
    // they cannot bind; every run calls it first.
    bool PrepareRows();
    // Null outside [0, height).
    static uint8_t* GetRowAddress(const rg_image& rows, int32_t y);
    const rg_image& SourceRows() const { return source_.image; }
    const rg_image& DestinationRows() const { return destination_.image; }

private:
    int32_t Run(int32_t kind, int32_t split, const rg_params& params, int32_t threads);
    static int OnRow(void* front, int row);

    const CImageBuffer* sourceImage_ = nullptr;
    CImageBuffer* destinationImage_ = nullptr;
    std::unique_ptr<CProgress> progress_;
    EngineRowCallback rowCallback_ = nullptr;
    void* rowContext_ = nullptr;
    EngineRows source_;
    EngineRows destination_;
    std::vector<uint8_t> scratch_;
    bool bound_ = false;  // source_ and destination_ were given or are bound
};
