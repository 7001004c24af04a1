#include "imagecore/rowops/core_tables.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "imagecore/format/pixel_format.h"
#include "imagecore/numeric/numeric_helpers.h"

namespace {

template <class T>
struct SharedTable {
    std::unique_ptr<T[]> owned;
    const T* table = nullptr;

    void Provide(const void* provided) {
        owned.reset();
        table = static_cast<const T*>(provided);
    }
    T* Build(std::size_t size) {
        owned.reset(new (std::nothrow) T[size]);
        table = owned.get();
        return owned.get();
    }
    void Free() {
        owned.reset();
        table = nullptr;
    }
};

SharedTable<uint8_t> mulDiv255;
SharedTable<uint8_t> dither;
SharedTable<uint8_t> squareRoot;
SharedTable<uint32_t> reciprocal;
SharedTable<uint8_t> unpremultiply;

void BuildMulDiv255() {
    if (uint8_t* t = mulDiv255.Build(kMulDiv255Size))
        for (std::size_t i = 0; i < kMulDiv255Size; ++i) t[i] = static_cast<uint8_t>((i + 128) / 255);
}

void BuildDither() {
    uint8_t* t = dither.Build(kDitherTableSide * kDitherTableSide);
    if (!t) return;
    CRuntimeRandom random(1);
    for (std::size_t i = 0; i < kDitherTableSide * kDitherTableSide; ++i) t[i] = static_cast<uint8_t>(random.Next() % 254);
}

void BuildSqrt() {
    if (uint8_t* t = squareRoot.Build(kSqrtTableSize))
        for (std::size_t i = 0; i < kSqrtTableSize; ++i)
            t[i] = static_cast<uint8_t>(std::sqrt(static_cast<double>(i) / 255.0) * 255.0);
}

void BuildReciprocal() {
    uint32_t* t = reciprocal.Build(kReciprocalRows * 256);
    if (!t) return;
    for (uint32_t r = 0; r < kReciprocalRows; ++r) {
        // The blend kernels read column 0 too; a quotient by 0 has no value, so it reads as 0.
        t[r * 256] = 0;
        for (uint32_t i = 1; i < 256; ++i) t[r * 256 + i] = (r * 65536 + i / 2) / i;
    }
}

}  // namespace

bool InitCoreTables(CoreTableProvider provider) {
    if (provider) {
        dither.Provide(provider(keTableDither));
        squareRoot.Provide(provider(keTableSqrt));
        reciprocal.Provide(provider(keTableReciprocal));
        mulDiv255.Provide(provider(keTableMulDiv255));
    } else {
        BuildDither();
        BuildSqrt();
        BuildReciprocal();
        BuildMulDiv255();
    }
    GetUnpremultiplyTable();
    return dither.table && squareRoot.table && reciprocal.table && mulDiv255.table;
}

void FreeCoreTables() {
    dither.Free();
    squareRoot.Free();
    reciprocal.Free();
    mulDiv255.Free();
    unpremultiply.Free();
}

const uint8_t* GetMulDiv255Table() { return mulDiv255.table; }
const uint8_t* GetDitherTable() { return dither.table; }
const uint8_t* GetSqrtTable() { return squareRoot.table; }
const uint32_t* GetReciprocalTable() { return reciprocal.table; }

const uint8_t* GetUnpremultiplyTable() {
    if (unpremultiply.table) return unpremultiply.table;
    uint8_t* t = unpremultiply.Build(kUnpremultiplySide * kUnpremultiplySide);
    if (!t) return nullptr;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t value = a == 0 ? 0 : a == 255 ? v : 255 * v / a;
            t[a * 256 + v] = static_cast<uint8_t>(value > 255 ? 255 : value);
        }
    return t;
}

AlphaScaleKernel GetAlphaScaleKernel(int32_t format) {
    if (format == keFormatBGRA) return ScaleAlphaBytes;
    if (format == keFormatBGRxA) return ScalePixelBytes;
    return nullptr;
}

void SplitAlignedRun(const void* address, std::size_t length, std::size_t alignment, std::size_t step,
                     std::size_t& head, std::size_t& body, std::size_t& tail) {
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(address) % alignment;
    head = misalignment ? alignment - misalignment : 0;
    if (head > length) head = length;
    const std::size_t rest = length - head;
    body = step ? rest / step * step : 0;
    tail = rest - body;
}

void InvertBytes(void* bytes, std::size_t count) {
    uint8_t* p = static_cast<uint8_t*>(bytes);
    for (; count >= 4; count -= 4, p += 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        word = ~word;
        std::memcpy(p, &word, 4);
    }
    for (; count; --count, ++p) *p = static_cast<uint8_t>(~*p);
}
