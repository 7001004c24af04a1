// The lookup tables shared by the row kernels, built once at image-core start-up (InitCoreTables)
// on the host's thread before any worker exists, and only read afterwards. A table provider may
// hand in tables of its own; those stay the provider's and are never freed here.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kMulDiv255Size = 65026;      // t[a * b] = a * b / 255 rounded
inline constexpr std::size_t kDitherTableSide = 128;       // 128 x 128 bytes, row-major
inline constexpr std::size_t kSqrtTableSize = 256;
inline constexpr std::size_t kReciprocalRows = 256;        // 256 x 256 16.16 quotients
inline constexpr std::size_t kUnpremultiplySide = 256;     // [alpha][value]

enum ECoreTable : int32_t {
    keTableMulDiv255 = 0,
    keTableReciprocal = 1,
    keTableSqrt = 2,
    keTableDither = 3,
};

// Returns the table of the given index, or null when it has none.
using CoreTableProvider = const void* (*)(ECoreTable table);

// True when all four start-up tables exist afterwards.
bool InitCoreTables(CoreTableProvider provider);
// Frees the tables built here; provided ones are only forgotten.
void FreeCoreTables();

// Null before InitCoreTables.
const uint8_t* GetMulDiv255Table();
const uint8_t* GetDitherTable();
const uint8_t* GetSqrtTable();
// Row r, entry i at [r * 256 + i]; entry 0 of every row is 0.
const uint32_t* GetReciprocalTable();
// Built on the first call (start-up makes that call). [alpha * 256 + value].
const uint8_t* GetUnpremultiplyTable();

// The Microsoft C runtime's rand() sequence, written out so that every build fills the dither
// table with the same bytes.
class CRuntimeRandom {
public:
    explicit CRuntimeRandom(uint32_t seed = 1) : state_(seed) {}
    int32_t Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// A row kernel over pixels in place, scaling by an 8-bit factor (see numeric_helpers.h).
using AlphaScaleKernel = void (*)(uint8_t* pixels, std::size_t count, uint32_t factor);
// keFormatBGRA scales only alpha, keFormatBGRxA all four bytes; other formats have none (null).
AlphaScaleKernel GetAlphaScaleKernel(int32_t format);

// head = bytes up to the next multiple of `alignment` (at most `length`), body = the largest
// multiple of `step` in the rest, tail = the remainder.
void SplitAlignedRun(const void* address, std::size_t length, std::size_t alignment, std::size_t step,
                     std::size_t& head, std::size_t& body, std::size_t& tail);
void InvertBytes(void* bytes, std::size_t count);
