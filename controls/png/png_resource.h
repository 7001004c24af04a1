// The module's PNG art ("PNG" resources by numeric id) decoded into image-core images. 8-bit
// pictures with alpha come out as BGRA (or grey with alpha) with their rows reversed, image row 0
// holding the PNG's last row, which is why the art is stored upside down; pictures without alpha
// come out as BGR (or grey) in the PNG's own row order. On any failure the destination is left as
// it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagecore/image/image_buffer.h"

inline constexpr char kPngResourceType[] = "PNG";
inline constexpr int32_t kPngMissing = 201;  // the module has no "PNG" resource with that id

// 0; 201 for a missing resource; 101 for bytes that are not a PNG the decoder can read; the image
// core's own code when the image cannot be made. Only the low word of the id is used.
int32_t LoadPngResource(uint32_t id, CImageBuffer& image);
// The same for PNG bytes in memory (no 201).
int32_t DecodePng(const uint8_t* data, size_t size, CImageBuffer& image);
