// The filter's noise sample (parameter 1): the image its noise profile is measured from. It is not
// kept in the registry; a preset carries the whole sample on one line,
//   "\t<name> : Width=<w> Height=<h> Format=<5 grey | 7 BGR> Bits: <b> <b> ...",
// every byte of every pixel (colour bytes only) from the top row down, so that loading the preset
// restores the exact sample. Samples are 21..80 pixels on a side, as the noise pattern is.
// The current sample is either the parameter's own image (read from a preset) or an image owned by
// the settings panel, which must outlive the reference; Reset keeps it.
#pragma once

#include "framework/parameters/generic_parameter.h"
#include "imagecore/image/image_buffer.h"

inline constexpr int32_t kMinSampleSide = 21;
inline constexpr int32_t kMaxSampleSide = 80;

class CRowIteratorParameter final : public CGenericParameter {
public:
    CRowIteratorParameter();

    // Writes no line when there is no sample, or one without pixels, outside 21..80 pixels on a side
    // (the pattern of an image smaller than that), or in a format other than 8-bit grey or BGR (with
    // or without alpha), so a preset keeps its later lines and always reads back.
    void WriteText(std::ostream& stream) const override;
    // 0 when the sample was read. Missing keys, a size outside 21..80, a format other than 5 or 7, or
    // a byte that is not a number 0..255: -1, nothing changed. A byte list that ends early leaves the
    // rest of a same-sized own image as it was (zero in a new one).
    int ReadText(std::string_view text) override;
    // As ReadText, but the byte list must be whole: a sample cut short, or anything after its last
    // byte, gives -1 and changes nothing.
    int ReadPresetText(std::string_view text) override;

    // A parameter with the same sample; its own image shares this one's pixels.
    std::unique_ptr<CGenericParameter> Clone() const override;
    // The other parameter takes the same sample.
    void CopyTo(CGenericParameter& other) const override;
    // True when both samples are the same pixels (or both are absent).
    bool Equals(const CGenericParameter& other) const override;

    // Frees the own image's storage and refers to `image` (may be null).
    void SetData(const CImageBuffer* image);
    // The current sample; null when there is none.
    const CImageBuffer* GetData() const { return sample_; }
    // A sample that another owns (the panel's pattern image) becomes a copy in this parameter's own
    // image, so that it may outlive its owner. False when it cannot be copied: there is no sample then.
    bool KeepOwnCopy();

private:
    int Read(std::string_view text, bool whole);
    void ReferTo(const CRowIteratorParameter& source);

    CImageBuffer ownImage_;
    const CImageBuffer* sample_ = nullptr;
};
