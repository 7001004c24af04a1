#include "imagecore/resample/source_row_cache.h"

#include <new>

#include "imagecore/image/image_buffer.h"

bool CSourceRowCache::Open(CImageBuffer& image, EFormat working, int32_t slots, ERowCacheDirection direction) {
    Close();
    if (slots < 1) return false;
    image_ = &image;
    working_ = working;
    direction_ = direction;
    converting_ = image.GetAccessFormat() != working;
    slots_.resize(std::size_t(slots));
    if (converting_) {
        RowOpArgs args;
        if (direction == keRowCacheRead) {
            args.destination.format = working;
            args.SetSource(image, 0, 0);
        } else {
            args.SetDestination(image, 0, 0);
            args.source.format = working;
        }
        if (!processor_.Bind(copy_, args, keKernelBest)) {
            Close();
            return false;
        }
        const std::size_t rowBytes = (std::size_t(image.GetWidth()) * CPixelFormat(working).GetBitsPerPixel() + 31) / 32 * 4;
        for (Slot& slot : slots_) {
            slot.buffer.reset(new (std::nothrow) uint8_t[rowBytes]);
            if (!slot.buffer) {
                Close();
                return false;
            }
        }
    }
    return true;
}

void CSourceRowCache::Convert(Slot& slot, bool intoImage) {
    RowOpArgs args;
    if (intoImage) {
        args.SetDestination(*image_, slot.x, slot.row);
        args.destination.row = slot.imageRow;
        args.source.format = working_;
        args.source.row = slot.buffer.get();
    } else {
        args.destination.format = working_;
        args.destination.row = slot.buffer.get();
        args.SetSource(*image_, slot.x, slot.row);
        args.source.row = slot.imageRow;
    }
    args.destination.width = args.source.width = slot.width;
    processor_.Run(args).GetCode();
}

uint8_t* CSourceRowCache::Get(int32_t row, int32_t x, int32_t width) {
    if (!image_ || row < 0 || row >= image_->GetHeight() || x < 0 || width < 1 || x + width > image_->GetWidth())
        return nullptr;
    Slot* chosen = nullptr;
    bool fresh = true;
    for (Slot& slot : slots_)
        if (slot.useCount != kNeverUsed && slot.row == row && slot.x == x && slot.width == width) {
            chosen = &slot;
            fresh = false;
            break;
        }
    if (!chosen)
        for (Slot& slot : slots_)
            if (slot.useCount == kNeverUsed) {
                chosen = &slot;
                break;
            }
    if (!chosen)
        for (Slot& slot : slots_)
            if (slot.useCount == 0) {
                chosen = &slot;
                break;
            }
    if (!chosen) return nullptr;

    if (fresh || chosen->useCount == 0) {
        uint8_t* imageRow = nullptr;
        CErrorResult result = image_->GetRowEx(row, x, width, &imageRow);
        if (result.GetCode() != 0 || !imageRow) return nullptr;
        chosen->imageRow = imageRow;
    }
    if (fresh) {
        chosen->row = row;
        chosen->x = x;
        chosen->width = width;
        chosen->useCount = 0;
        if (converting_ && direction_ == keRowCacheRead) Convert(*chosen, false);
    }
    ++chosen->useCount;
    return converting_ ? chosen->buffer.get() : chosen->imageRow;
}

void CSourceRowCache::Release(int32_t row) {
    for (Slot& slot : slots_) {
        if (slot.useCount <= 0 || slot.row != row) continue;
        if (converting_ && direction_ == keRowCacheWriteBack) Convert(slot, true);
        if (--slot.useCount == 0) image_->ReleaseRow(row);
        return;
    }
}

void CSourceRowCache::Close() {
    for (Slot& slot : slots_)
        if (slot.useCount > 0 && image_) image_->ReleaseRow(slot.row);
    slots_.clear();
    processor_.Release();
    image_ = nullptr;
    converting_ = false;
}
