#include "plugin/parameters/row_iterator_parameter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/host/image_copy.h"
#include "framework/parameters/text_number.h"
#include "plugin/panel/pattern_geometry.h"

namespace {

static_assert(kMinSampleSide == kMinPatternExtent && kMaxSampleSide == kMaxPatternExtent);

bool IsSampleSide(int32_t side) { return side >= kMinSampleSide && side <= kMaxSampleSide; }

// The formats the text form carries: 8-bit grey and BGR, alpha dropped.
bool IsSampleTextFormat(int64_t format) { return format == keFormatGrey || format == keFormatBGR; }

// The number after `key` in the text; nothing when the key is missing or no number in range follows.
std::optional<int64_t> NumberAfter(std::string_view text, std::string_view key, int64_t minimum, int64_t maximum) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const std::optional<ParsedNumber> number = ParseDecimal(text.substr(at + key.size()), minimum, maximum);
    if (!number) return std::nullopt;
    return number->value;
}

// Up to `count` bytes, each a number 0..255 after a run of blanks; false at anything else, and when
// `whole`, at fewer bytes than `count` or at anything but blanks after them.
bool ReadByteList(std::string_view text, std::size_t count, bool whole, std::vector<uint8_t>& bytes) {
    std::size_t at = 0;
    while (bytes.size() < count) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at == text.size()) break;
        const std::optional<ParsedNumber> number = ParseDecimal(text.substr(at), 0, 255);
        if (!number) return false;
        at += number->length;
        if (at < text.size() && !IsBlank(text[at])) return false;
        bytes.push_back(static_cast<uint8_t>(number->value));
    }
    return !whole || (bytes.size() == count && TrimBlanks(text.substr(at)).empty());
}

}  // namespace

CRowIteratorParameter::CRowIteratorParameter() : CGenericParameter("Row Iterator Parameter", keRegNone, keParamKindValue) {}

void CRowIteratorParameter::WriteText(std::ostream& stream) const {
    if (!sample_ || !sample_->IsAllocated()) return;
    const int32_t width = sample_->GetWidth();
    const int32_t height = sample_->GetHeight();
    const CPixelFormat stored(sample_->GetFormat());
    const EFormat format = stored.WithoutAlpha();
    if (!IsSampleTextFormat(format) || !IsSampleSide(width) || !IsSampleSide(height)) return;
    const int storedBytes = stored.GetBitsPerPixel() / 8;
    const int writtenBytes = CPixelFormat(format).GetBitsPerPixel() / 8;

    std::string line = " Width=" + std::to_string(width) + " Height=" + std::to_string(height) +
                       " Format=" + std::to_string(static_cast<int>(format)) + " Bits:";
    line.reserve(line.size() + std::size_t(width) * height * writtenBytes * 4 + 1);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = nullptr;
        if (sample_->GetRowAddress(y, &row).GetCode() != 0) return;
        for (int32_t x = 0; x < width; ++x)
            for (int b = 0; b < writtenBytes; ++b) {
                line += ' ';
                line += std::to_string(row[x * storedBytes + b]);
            }
    }
    WriteKey(stream);
    stream << line << '\n';
}

int CRowIteratorParameter::ReadText(std::string_view text) { return Read(text, false); }

int CRowIteratorParameter::ReadPresetText(std::string_view text) { return Read(text, true); }

int CRowIteratorParameter::Read(std::string_view text, bool whole) {
    const std::optional<int64_t> width = NumberAfter(text, "Width=", kMinSampleSide, kMaxSampleSide);
    const std::optional<int64_t> height = NumberAfter(text, "Height=", kMinSampleSide, kMaxSampleSide);
    const std::optional<int64_t> format = NumberAfter(text, "Format=", 1, keFormatBGRA_f32);
    const std::size_t bitsAt = text.find("Bits:");
    if (!width || !height || !format || !IsSampleTextFormat(*format) || bitsAt == std::string_view::npos)
        return kParamUnreadable;

    const auto sampleFormat = static_cast<EFormat>(*format);
    const std::size_t rowBytes = std::size_t(*width) * (CPixelFormat(sampleFormat).GetBitsPerPixel() / 8);
    std::vector<uint8_t> bytes;
    if (!ReadByteList(text.substr(bitsAt + 5), rowBytes * std::size_t(*height), whole, bytes)) return kParamUnreadable;

    // The sample is built in new storage: the old pixels may be shared with a clone of this
    // parameter. A short byte list keeps the old pixels of a same-sized sample beyond its end.
    CImageBuffer image;
    if (image.Create(static_cast<int32_t>(*width), static_cast<int32_t>(*height), sampleFormat).GetCode() != 0)
        return kParamUnreadable;
    const bool keepOld = ownImage_.IsAllocated() && ownImage_.GetWidth() == *width &&
                         ownImage_.GetHeight() == *height && ownImage_.GetFormat() == sampleFormat;
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* row = nullptr;
        if (image.GetRowAddress(y, &row).GetCode() != 0) return kParamUnreadable;
        const std::size_t start = std::size_t(y) * rowBytes;
        const std::size_t given = start < bytes.size() ? std::min(rowBytes, bytes.size() - start) : 0;
        if (given < rowBytes && keepOld) {
            uint8_t* old = nullptr;
            if (ownImage_.GetRowAddress(y, &old).GetCode() == 0) std::memcpy(row, old, rowBytes);
        }
        if (given > 0) std::memcpy(row, bytes.data() + start, given);
    }
    ownImage_.TakeFrom(image);
    sample_ = &ownImage_;
    return kParamOk;
}

std::unique_ptr<CGenericParameter> CRowIteratorParameter::Clone() const {
    auto clone = std::make_unique<CRowIteratorParameter>();
    clone->SetName(GetName());
    clone->SetPresetFlag(GetPresetFlag());
    clone->ReferTo(*this);
    return clone;
}

void CRowIteratorParameter::CopyTo(CGenericParameter& other) const {
    if (auto* target = dynamic_cast<CRowIteratorParameter*>(&other); target && target != this) target->ReferTo(*this);
}

bool CRowIteratorParameter::Equals(const CGenericParameter& other) const {
    const auto* that = dynamic_cast<const CRowIteratorParameter*>(&other);
    if (!that) return false;
    const CImageBuffer* a = sample_;
    const CImageBuffer* b = that->sample_;
    if (a == b) return true;
    if (!a || !b || !a->IsAllocated() || !b->IsAllocated()) return false;
    if (a->GetFormat() != b->GetFormat() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
        return false;
    uint8_t* rowA = nullptr;
    uint8_t* rowB = nullptr;
    return a->GetRowAddress(0, &rowA).GetCode() == 0 && b->GetRowAddress(0, &rowB).GetCode() == 0 && rowA == rowB;
}

void CRowIteratorParameter::SetData(const CImageBuffer* image) {
    if (image == &ownImage_) return;
    if (ownImage_.IsAllocated()) ownImage_.Free();
    sample_ = image;
}

bool CRowIteratorParameter::KeepOwnCopy() {
    if (!sample_ || sample_ == &ownImage_) return true;
    try {
        CImageBuffer from, copy;
        from.ShareFrom(*sample_);
        if (from.IsAllocated()) CopyImageDeep(from, copy);
        if (copy.IsAllocated()) {
            ownImage_.TakeFrom(copy);
            sample_ = &ownImage_;
            return true;
        }
    } catch (const CJException&) {
    }
    SetData(nullptr);
    return false;
}

// A sample in this parameter's own image is shared into the other's, so that neither refers into
// the other's storage.
void CRowIteratorParameter::ReferTo(const CRowIteratorParameter& source) {
    if (source.sample_ == &source.ownImage_) {
        ownImage_.ShareFrom(source.ownImage_);
        sample_ = &ownImage_;
    } else {
        sample_ = source.sample_;
    }
}
