// A host record in memory for the tests: interleaved planes, an optional mask, and the record's
// fields at this build's offsets; the output starts as junk.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/host/host_records.h"

namespace test {

struct FakeHost {
    std::vector<unsigned char> record = std::vector<unsigned char>(1024, 0);
    std::vector<unsigned char> in, out, mask;
    int32_t width = 0, height = 0, planes = 0, sampleBytes = 1;
    std::ptrdiff_t rowBytes = 0;
    bool outIsIn = false;  // the host hands one buffer as both input and output

    FakeHost(int32_t w, int32_t h, int16_t mode, int32_t p, int32_t padding = 0)
        : width(w), height(h), planes(p), sampleBytes(mode >= keModeGrey16 ? 2 : 1) {
        rowBytes = std::ptrdiff_t(w) * p * sampleBytes + padding;
        in.assign(std::size_t(rowBytes) * h, 0);
        out.assign(in.size(), 0xA5);
        CFilterRecord r = Record();
        r.Set(kFilterRecordLayout.imageSize, HostPoint{int16_t(h), int16_t(w)});
        r.Set(kFilterRecordLayout.planes, int16_t(p));
        r.Set(kFilterRecordLayout.imageMode, mode);
        const int16_t colour = mode == keModeGrey || mode == keModeGrey16 ? 1 : 3;
        if (p > colour) {
            r.Set(kFilterRecordLayout.inLayerPlanes, colour);
            r.Set(kFilterRecordLayout.inTransparencyMask, int16_t(1));
        }
        r.SetInRect({0, 0, int16_t(h), int16_t(w)});
        r.SetOutRect({0, 0, int16_t(h), int16_t(w)});
        Point();
    }
    CFilterRecord Record() { return CFilterRecord(record.data()); }
    void Point() {
        CFilterRecord r = Record();
        r.Set(kFilterRecordLayout.inData, static_cast<const unsigned char*>(in.data()));
        r.Set(kFilterRecordLayout.inRowBytes, int32_t(rowBytes));
        r.Set(kFilterRecordLayout.outData, static_cast<unsigned char*>(outIsIn ? in.data() : out.data()));
        r.Set(kFilterRecordLayout.outRowBytes, int32_t(rowBytes));
        if (!mask.empty()) {
            r.Set(kFilterRecordLayout.haveMask, uint8_t(1));
            r.Set(kFilterRecordLayout.maskData, static_cast<const unsigned char*>(mask.data()));
            r.Set(kFilterRecordLayout.maskRowBytes, int32_t(width));
            r.SetMaskRect(r.InRect());
        }
    }
    void SetMask(uint8_t value) {
        mask.assign(std::size_t(width) * height, value);
        Point();
    }
    uint8_t& Mask(int32_t x, int32_t y) { return mask[std::size_t(y) * width + x]; }
    // Sample c of pixel (x, y), 8- or 16-bit.
    uint32_t Get(const std::vector<unsigned char>& plane, int32_t x, int32_t y, int32_t c) const {
        const unsigned char* at = plane.data() + std::ptrdiff_t(y) * rowBytes + (std::ptrdiff_t(x) * planes + c) * sampleBytes;
        if (sampleBytes == 1) return *at;
        uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    void Put(int32_t x, int32_t y, int32_t c, uint32_t value) {
        unsigned char* at = in.data() + std::ptrdiff_t(y) * rowBytes + (std::ptrdiff_t(x) * planes + c) * sampleBytes;
        if (sampleBytes == 1) {
            *at = uint8_t(value);
        } else {
            const uint16_t v = uint16_t(value);
            std::memcpy(at, &v, 2);
        }
    }
    uint32_t In(int32_t x, int32_t y, int32_t c) const { return Get(in, x, y, c); }
    uint32_t Out(int32_t x, int32_t y, int32_t c) const { return Get(outIsIn ? in : out, x, y, c); }
};

}  // namespace test
