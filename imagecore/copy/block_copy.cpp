#include "imagecore/copy/block_copy.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool Multiple16(std::uintptr_t value) { return value % 16 == 0; }

void CopyRowMMX(uint8_t* d, const uint8_t* s, std::size_t n) {
    for (; n >= 64; n -= 64, d += 64, s += 64) {
        uint64_t words[8];
        std::memcpy(words, s, 64);
        std::memcpy(d, words, 64);
    }
    for (; n >= 8; n -= 8, d += 8, s += 8) std::memcpy(d, s, 8);
    for (; n; --n) *d++ = *s++;
}

#if defined(__SSE2__)
// The load and store of one 16-byte piece; Streaming chooses non-temporal stores, which need an
// aligned destination.
template <bool AlignedSource, bool Streaming>
inline void Move16(uint8_t* d, const uint8_t* s) {
    const __m128i v = AlignedSource ? _mm_load_si128(reinterpret_cast<const __m128i*>(s))
                                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    if constexpr (Streaming) _mm_stream_si128(reinterpret_cast<__m128i*>(d), v);
    else _mm_store_si128(reinterpret_cast<__m128i*>(d), v);
}

// Blocks of 128 bytes, then 16-byte pieces, onto an aligned destination; returns what is left.
template <bool AlignedSource, bool Streaming>
std::size_t CopyAlignedBody(uint8_t*& d, const uint8_t*& s, std::size_t n) {
    for (; n >= 128; n -= 128, d += 128, s += 128) {
        if constexpr (Streaming) _mm_prefetch(reinterpret_cast<const char*>(s + 512), _MM_HINT_NTA);
        for (int k = 0; k < 128; k += 16) Move16<AlignedSource, Streaming>(d + k, s + k);
    }
    for (; n >= 16; n -= 16, d += 16, s += 16) Move16<AlignedSource, Streaming>(d, s);
    return n;
}

template <bool Streaming>
void CopyRowAligned(uint8_t* d, const uint8_t* s, std::size_t n) {
    CopyAlignedBody<true, Streaming>(d, s, n);
}

// Rows of at least 16 bytes: the first 16 unaligned, then from the destination's next 16-byte
// boundary, and the remainder as one unaligned move that ends at the row's end.
template <bool Streaming>
void CopyRowUnaligned(uint8_t* d, const uint8_t* s, std::size_t n) {
    uint8_t* const end = d + n;
    const uint8_t* const sourceEnd = s + n;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    const std::size_t advance = 16 - reinterpret_cast<std::uintptr_t>(d) % 16;
    d += advance, s += advance, n -= advance;
    if (CopyAlignedBody<false, Streaming>(d, s, n))
        _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(sourceEnd - 16)));
}
#endif

template <void (*Row)(uint8_t*, const uint8_t*, std::size_t)>
void CopyRows(uint8_t* d, std::ptrdiff_t dStride, const uint8_t* s, std::ptrdiff_t sStride, std::size_t n, int32_t rows) {
    for (int32_t r = 0; r < rows; ++r, d += dStride, s += sStride) Row(d, s, n);
}

void CopyRowPlain(uint8_t* d, const uint8_t* s, std::size_t n) { std::memmove(d, s, n); }

}  // namespace

EBlockCopyKernel ChooseBlockCopyKernel(const CCpuFeatures& features, std::size_t bytesPerRow, int32_t rows,
                                       const uint8_t* destination, std::ptrdiff_t destinationStride,
                                       const uint8_t* source, std::ptrdiff_t sourceStride) {
    if (bytesPerRow < 16) return keBlockCopyPlain;
    if (!features.sse) return features.mmx ? keBlockCopyMMX : keBlockCopyPlain;
    const bool large = bytesPerRow * static_cast<std::size_t>(rows > 0 ? rows : 0) > kCachedCopyLimit;
    const bool aligned = Multiple16(bytesPerRow) && Multiple16(reinterpret_cast<std::uintptr_t>(destination)) &&
                         Multiple16(reinterpret_cast<std::uintptr_t>(source)) &&
                         Multiple16(static_cast<std::uintptr_t>(destinationStride)) &&
                         Multiple16(static_cast<std::uintptr_t>(sourceStride));
    if (aligned) return large ? keBlockCopyAlignedStreaming : keBlockCopyAligned;
    return large ? keBlockCopyUnalignedStreaming : keBlockCopyUnaligned;
}

void BlockCopy(EBlockCopyKernel kernel, uint8_t* destination, std::ptrdiff_t destinationStride, const uint8_t* source,
               std::ptrdiff_t sourceStride, std::size_t bytesPerRow, int32_t rows) {
    if (bytesPerRow == 0 || rows <= 0) return;
    // The aligned moves fault on other addresses: such a request takes the unaligned kernel.
    const bool aligned = Multiple16(bytesPerRow) && Multiple16(reinterpret_cast<std::uintptr_t>(destination)) &&
                         Multiple16(reinterpret_cast<std::uintptr_t>(source)) &&
                         Multiple16(static_cast<std::uintptr_t>(destinationStride)) &&
                         Multiple16(static_cast<std::uintptr_t>(sourceStride));
    if (!aligned && kernel == keBlockCopyAligned) kernel = keBlockCopyUnaligned;
    if (!aligned && kernel == keBlockCopyAlignedStreaming) kernel = keBlockCopyUnalignedStreaming;
    switch (kernel) {
        case keBlockCopyMMX:
            CopyRows<CopyRowMMX>(destination, destinationStride, source, sourceStride, bytesPerRow, rows);
            return;
#if defined(__SSE2__)
        case keBlockCopyAligned:
            CopyRows<CopyRowAligned<false>>(destination, destinationStride, source, sourceStride, bytesPerRow, rows);
            return;
        case keBlockCopyAlignedStreaming:
            CopyRows<CopyRowAligned<true>>(destination, destinationStride, source, sourceStride, bytesPerRow, rows);
            _mm_sfence();
            return;
        case keBlockCopyUnaligned:
            if (bytesPerRow < 16) break;
            CopyRows<CopyRowUnaligned<false>>(destination, destinationStride, source, sourceStride, bytesPerRow, rows);
            return;
        case keBlockCopyUnalignedStreaming:
            if (bytesPerRow < 16) break;
            CopyRows<CopyRowUnaligned<true>>(destination, destinationStride, source, sourceStride, bytesPerRow, rows);
            _mm_sfence();
            return;
#endif
        default: break;
    }
    CopyRows<CopyRowPlain>(destination, destinationStride, source, sourceStride, bytesPerRow, rows);
}
