// The conversion table of the image core: one plain row kernel for each of the 96 format pairs
// that convert (every format to and from keFormatBGRA and keFormatBGRA_u16; no float formats),
// the in-place premultiply kernels and the bit-run copy of the 1- and 4-bit rows.
// Luma grey is (77 R + 151 G + 28 B) >> 8 on the source's channel values. 16-bit channels narrow
// to their high byte and 8-bit ones widen by 257.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imagecore/rowops/row_op.h"

std::span<const RowKernelEntry> ConversionTable();

// In place on the destination row of the block.
void PremultiplyBGRARow(const RowOpArgs& args);    // alpha 0 clears only the colour bytes
void UnpremultiplyBGRARow(const RowOpArgs& args);
void UnpremultiplyGreyARow(const RowOpArgs& args);

// Copies `count` bits, most significant bit first, between bit positions; exactly `count`
// destination bits change.
void CopyBits(uint8_t* destination, std::size_t destinationBit, const uint8_t* source, std::size_t sourceBit,
              std::size_t count);
