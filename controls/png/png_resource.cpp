#include "controls/png/png_resource.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "controls/resources/module_resources.h"
#include "imagecore/create/image_create.h"

namespace {

// Frees the decoder's state on every way out.
struct PngReader {
    png_image image{};
    PngReader() { image.version = PNG_IMAGE_VERSION; }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() { png_image_free(&image); }
};

// Makes the image and copies the decoded rows in, reversed when asked.
int32_t Store(CImageBuffer& image, int32_t width, int32_t height, EFormat format, const std::vector<uint8_t>& rows,
              size_t rowBytes, bool reverse) {
    CErrorResult made = CreateImage(image, width, height, format, nullptr);
    if (const int32_t code = made.GetCode()) return code;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t source = reverse ? height - 1 - y : y;
        std::memcpy(image.GetRowOrThrow(y), rows.data() + static_cast<size_t>(source) * rowBytes, rowBytes);
        image.ReleaseRow(y);
    }
    return 0;
}

}  // namespace

int32_t DecodePng(const uint8_t* data, size_t size, CImageBuffer& image) {
    if (!data || size == 0) return keErrBadArgument;
    PngReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, data, size)) return keErrBadArgument;
    const png_uint_32 found = reader.image.format;
    const bool alpha = (found & PNG_FORMAT_FLAG_ALPHA) != 0;
    const bool colour = (found & PNG_FORMAT_FLAG_COLOR) != 0;
    reader.image.format = colour ? (alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR) : (alpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY);
    const EFormat format = colour ? (alpha ? keFormatBGRA : keFormatBGR) : (alpha ? keFormatGreyA : keFormatGrey);
    const png_uint_32 width = reader.image.width;
    const png_uint_32 height = reader.image.height;
    if (width == 0 || height == 0 || width > 0x7FFFFFFF / 8 || height > 0x7FFFFFFF) return keErrBadArgument;
    const size_t rowBytes = static_cast<size_t>(PNG_IMAGE_ROW_STRIDE(reader.image)) * PNG_IMAGE_PIXEL_COMPONENT_SIZE(reader.image.format);
    std::vector<uint8_t> rows(rowBytes * height);
    if (!png_image_finish_read(&reader.image, nullptr, rows.data(), static_cast<png_int_32>(rowBytes), nullptr)) {
        return keErrBadArgument;
    }
    // Built aside and handed over whole, so that a failure leaves the destination as it was.
    CImageBuffer decoded;
    if (const int32_t code = Store(decoded, static_cast<int32_t>(width), static_cast<int32_t>(height), format, rows, rowBytes, alpha)) {
        return code;
    }
    image.TakeFrom(decoded);
    return 0;
}

int32_t LoadPngResource(uint32_t id, CImageBuffer& image) {
    const ResourceBytes bytes = FindModuleResource(kPngResourceType, ResourceName{static_cast<uint16_t>(id & 0xFFFF), {}});
    if (!bytes.Found()) return kPngMissing;
    return DecodePng(bytes.data, bytes.size, image);
}
