// The host's image as the filter works on it: the planes of the host's input buffer within the
// selection's bounding box, read into an 8-bit working image (grey, grey-alpha, BGR or BGRA), a
// copy of it kept as the original, the selection mask cut to the same box, and the write-back of
// the working image into the host's output buffer. Everything here checks the host's record
// before it reads a byte: a record that cannot be read leaves every image empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "controls/view/image_view_interfaces.h"
#include "framework/host/host_records.h"
#include "imagecore/geometry/rect.h"
#include "imagecore/image/image_buffer.h"

// How the host's interleaved planes map onto the working image.
struct HostPixelLayout {
    EFormat working = keFormatNone;  // keFormatGrey, keFormatGreyA, keFormatBGR or keFormatBGRA
    int32_t planes = 0;              // host samples per pixel, the extra planes included
    int32_t bytesPerSample = 0;      // 1, or 2 for the 16-bit modes
    int32_t channels = 0;            // working channels
    int32_t alphaChannel = -1;       // working channel that holds alpha, -1 when none
    int32_t hostPlane[4] = {};       // host plane of each working channel
};

// The layout of a record's mode and planes; false for a mode or plane layout the filter refuses.
bool DescribeHostPixels(const CFilterRecord& record, HostPixelLayout* layout);

// A host sample as the working image holds it: v reduced to 8 bits, 32768 (the host's white) and
// everything above giving 255.
inline uint8_t ReduceSample16(uint16_t v) {
    const int reduced = (v >> 7) - (v >> 15);
    return uint8_t(reduced > 255 ? 255 : reduced);
}
// An 8-bit value as a host 16-bit sample: 0 gives 0, 255 gives 32768.
inline uint16_t ExpandSample8(uint8_t v) { return uint16_t((uint32_t(v) * 32896 + 128) >> 8); }

// The host's own rows for a run that reads the input buffer and writes the output buffer directly,
// with no working image between them: 8-bit grey (one plane) or RGB (three planes) with no mask,
// in and out not overlapping. The samples stand as the host holds them (RGB in plane order).
struct HostRows {
    const uint8_t* in = nullptr;
    std::ptrdiff_t inRowBytes = 0;
    uint8_t* out = nullptr;
    std::ptrdiff_t outRowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t planes = 0;  // 1 or 3
    std::size_t RowBytes() const { return std::size_t(width) * std::size_t(planes); }
};

class CHostImageSet : public IImageSource {
public:
    CHostImageSet() = default;
    CHostImageSet(const CHostImageSet&) = delete;
    CHostImageSet& operator=(const CHostImageSet&) = delete;
    ~CHostImageSet() override = default;

    // The original shares the working image's pixels as they were read, which saves a copy of
    // the whole box: change the working image only by replacing it (ReplaceWorkingImage), never
    // by writing its pixels in place, or the original changes with it.
    CImageBuffer* GetWorkingImage() override { return &working_; }
    CImageBuffer* GetMaskImage() override { return &mask_; }
    CImageBuffer* GetOriginalImage() override { return &original_; }
    // The working image takes over `image`'s storage; `image` is left empty.
    void ReplaceWorkingImage(CImageBuffer& image) { working_.TakeFrom(image); }

    void SetRecord(void* record) { record_ = record; }
    void* Record() const { return record_; }

    // Reads the host's input within the box. False, with every image empty, when there is no
    // record, the mode or planes are refused, a buffer is missing or its rows are too short, a
    // rectangle reaches outside the image, the mask's rectangle is not the input's, or no pixel is
    // selected. Image-core failures are raised as CJException.
    bool ReadFromHost();
    // Writes the input into the whole output rectangle, then the working image into the box.
    // Samples under mask 0 and alpha keep the host's input values. False when the record cannot
    // be written.
    bool WriteToHost();

    // The host's rows when the record allows a run on them (see HostRows), read off the record as
    // ReadFromHost checks it; false otherwise, and the run goes through the working image.
    bool LendHostRows(HostRows* rows) const;
    // Copies every input row into the output rows: what the host gets back from a run on its
    // rows that failed after writing some.
    static void RestoreHostRows(const HostRows& rows);

    bool HasMask() const { return hasMask_; }
    // In coordinates of the host's input rectangle; empty before a successful read.
    const IntRect& Box() const { return box_; }
    void Release();

    // The bounding box of the pixels that are not empty (0, or 255 when inverted); an empty
    // rectangle when there is none.
    static IntRect SelectedBoundingBox(const CImageBuffer& mask, bool inverted = false);
    static IntRect SelectedBoundingBox(const uint8_t* data, std::ptrdiff_t rowBytes, int32_t width, int32_t height,
                                       bool inverted = false);

private:
    CImageBuffer working_;
    void* record_ = nullptr;
    CImageBuffer mask_;
    bool hasMask_ = false;
    CImageBuffer original_;
    IntRect box_;
};
