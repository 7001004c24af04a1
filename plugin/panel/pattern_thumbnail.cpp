#include "plugin/panel/pattern_thumbnail.h"

#include "imagecore/resample/resample_methods.h"
#include "imagecore/view/access_views.h"

bool MakePatternThumbnail(CImageBuffer& source, ThumbnailSize size, CImageBuffer& thumbnail) {
    if (size.width <= 0 || size.height <= 0 || source.GetWidth() <= 0 || source.GetHeight() <= 0) return false;
    if (thumbnail.Create(size.width, size.height, keFormatBGRA).GetCode() != 0) return false;
    const EFormat ownFormat = source.GetAccessFormat();
    const int32_t ownMode = source.GetAccessMode();
    // A source whose view cannot become BGRA (a channel view, say) is converted by the resampling.
    const bool viewed = SetAccessFormat(source, keFormatBGRA, keAccessRead).GetCode() == 0;
    const IntRect d{0, 0, size.width, size.height};
    const CDoubleRect s{0, 0, static_cast<double>(source.GetWidth()), static_cast<double>(source.GetHeight())};
    // Bilinear refuses a source rectangle whose covering reaches past the image: nearest then.
    bool made = ResampleBilinear(thumbnail, source, d, s, nullptr) == 0 ||
                ResampleNearest(thumbnail, source, d, s, nullptr) == 0;
    if (viewed && SetAccessFormat(source, ownFormat, ownMode).GetCode() != 0) made = false;
    return made;
}
