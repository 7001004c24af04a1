// A few row slots over one image that hand rows out in a working format: read caches convert image
// rows into it when taken, write-back caches convert slot rows into the image when given back.
// Where the image's access format is the working format, slots hand out the image rows themselves.
// A slot keeps its row and converted pixels after its last release, for a later Get of that row.
// One cache serves one image on one thread; Close (or the destructor) gives every row back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imagecore/format/pixel_format.h"
#include "imagecore/rowops/row_op.h"

class CImageBuffer;

enum ERowCacheDirection : int32_t {
    keRowCacheRead = 0,
    keRowCacheWriteBack = 1,
};

class CSourceRowCache {
public:
    CSourceRowCache() = default;
    CSourceRowCache(const CSourceRowCache&) = delete;
    CSourceRowCache& operator=(const CSourceRowCache&) = delete;
    ~CSourceRowCache() { Close(); }

    // false, closed, when a slot buffer cannot be had or no conversion binds.
    bool Open(CImageBuffer& image, EFormat working, int32_t slots, ERowCacheDirection direction);
    // Pixels x .. x + width - 1 of the row in the working format; null when every slot is in use,
    // the image refuses the row or it lies outside the image. Every non-null Get is matched by one
    // Release of the row.
    uint8_t* Get(int32_t row, int32_t x, int32_t width);
    void Release(int32_t row);
    void Close();
    bool IsConverting() const { return converting_; }

private:
    static constexpr int32_t kNeverUsed = -9999;
    struct Slot {
        int32_t row = -1;
        int32_t x = 0;
        int32_t width = 0;
        std::unique_ptr<uint8_t[]> buffer;
        uint8_t* imageRow = nullptr;
        int32_t useCount = kNeverUsed;
    };
    void Convert(Slot& slot, bool intoImage);

    CImageBuffer* image_ = nullptr;
    EFormat working_ = keFormatNone;
    ERowCacheDirection direction_ = keRowCacheRead;
    bool converting_ = false;
    std::vector<Slot> slots_;
    CRowCopy copy_;
    CRowProcessor processor_;
};
