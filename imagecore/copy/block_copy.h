// Block copies between locked bands: a run of rows of equal byte width, each side advancing by its
// own stride. The kernel is chosen once per copy from the processor's features, the row width,
// the addresses and strides and the total size; every kernel copies the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagecore/rowops/cpu_features.h"

enum EBlockCopyKernel : int32_t {
    keBlockCopyPlain,
    keBlockCopyMMX,                 // 64-byte blocks of 8-byte words
    keBlockCopyAligned,             // 128-byte blocks of aligned 16-byte moves
    keBlockCopyAlignedStreaming,    // the same with non-temporal stores
    keBlockCopyUnaligned,           // 16-byte moves after aligning the destination
    keBlockCopyUnalignedStreaming,
};

// Copies above this many bytes in total stream past the caches.
inline constexpr std::size_t kCachedCopyLimit = 131071;

EBlockCopyKernel ChooseBlockCopyKernel(const CCpuFeatures& features, std::size_t bytesPerRow, int32_t rows,
                                       const uint8_t* destination, std::ptrdiff_t destinationStride,
                                       const uint8_t* source, std::ptrdiff_t sourceStride);

void BlockCopy(EBlockCopyKernel kernel, uint8_t* destination, std::ptrdiff_t destinationStride, const uint8_t* source,
               std::ptrdiff_t sourceStride, std::size_t bytesPerRow, int32_t rows);
