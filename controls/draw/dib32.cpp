#include "controls/draw/dib32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uint32_t ReadWord(const PixelSource& source, int32_t x, int32_t y) {
    uint32_t word;
    std::memcpy(&word, source.pixels + (static_cast<size_t>(y) * source.width + x) * 4, sizeof word);
    return word;
}

uint32_t Channel(uint32_t word, int shift) { return (word >> shift) & 0xFF; }

}  // namespace

void CDib32::Attach(uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y) {
    Free();
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    x_ = x;
    y_ = y;
}

void CDib32::Allocate(int32_t width, int32_t height, int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
    if (!owned_.empty() && pixels_ == owned_.data() && width == width_ && height == height_) return;
    Free();
    if (width <= 0 || height <= 0) return;
    owned_.assign(static_cast<size_t>(width) * height, 0);
    pixels_ = owned_.data();
    width_ = width;
    height_ = height;
}

void CDib32::Free() {
    owned_.clear();
    owned_.shrink_to_fit();
    pixels_ = nullptr;
    width_ = 0;
    height_ = 0;
}

void CDib32::Fill(uint32_t colour) {
    if (IsEmpty()) return;
    std::fill_n(pixels_, static_cast<size_t>(width_) * height_, colour | 0xFF000000u);
}

void CDib32::SwapRedBlue() {
    if (IsEmpty()) return;
    for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i) {
        const uint32_t word = pixels_[i];
        pixels_[i] = (word & 0xFF00FF00u) | Channel(word, 16) | (Channel(word, 0) << 16);
    }
}

void CDib32::PutImage(const PixelSource& source, const IntRect& rect, int32_t mode) {
    if (IsEmpty() || source.IsEmpty()) return;
    IntRect clipped;
    if (!IntersectIntRects(clipped, rect, {0, 0, width_, height_})) return;
    switch (mode) {
        case kePutCopy: {
            const int32_t rows = std::min(clipped.Height(), source.height);
            const int32_t columns = std::min(clipped.Width(), source.width);
            for (int32_t k = 0; k < rows; ++k) {
                std::memcpy(&At(clipped.left, clipped.top + k), source.pixels + static_cast<size_t>(k) * source.width * 4,
                            static_cast<size_t>(columns) * 4);
            }
            break;
        }
        case kePutTileHorizontally:
            for (int32_t y = clipped.top; y < clipped.bottom; ++y) {
                const int32_t row = (y - clipped.top) % source.height;
                for (int32_t x = clipped.left; x < clipped.right; ++x) {
                    At(x, y) = ReadWord(source, (x - clipped.left) % source.width, row);
                }
            }
            break;
        case kePutStretchNearest:
            for (int32_t y = clipped.top; y < clipped.bottom; ++y) {
                const int32_t row = static_cast<int32_t>(int64_t{source.height} * (y - clipped.top) / clipped.Height());
                for (int32_t x = clipped.left; x < clipped.right; ++x) {
                    const int32_t column = static_cast<int32_t>(int64_t{source.width} * (x - clipped.left) / clipped.Width());
                    At(x, y) = ReadWord(source, column, row);
                }
            }
            break;
        default:
            break;
    }
}

void CDib32::BlendPixel(uint32_t& destination, uint32_t source) {
    // 255 maps to 256 so that an opaque source replaces the colour exactly.
    const uint32_t weight = Channel(source, 24) * 256 / 255;
    uint32_t result = destination & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t mixed = (Channel(source, shift) * weight + Channel(destination, shift) * (256 - weight)) >> 8;
        result |= mixed << shift;
    }
    destination = result;
}

void CDib32::Composite(CDib32& destination, const IntRect& area, uint32_t background, double opacity,
                       bool useDestination, std::initializer_list<const CDib32*> layers) {
    if (layers.size() == 0 || *layers.begin() == nullptr || destination.IsEmpty()) return;
    const uint32_t scale = static_cast<uint32_t>(opacity * 255.0);
    IntRect clipped;
    if (!IntersectIntRects(clipped, area, destination.Rect())) return;
    // The list ends at the first missing layer, as a list with an end marker would.
    std::vector<const CDib32*> present;
    for (const CDib32* layer : layers) {
        if (!layer) break;
        present.push_back(layer);
    }
    for (int32_t y = clipped.top; y < clipped.bottom; ++y) {
        for (int32_t x = clipped.left; x < clipped.right; ++x) {
            uint32_t& target = destination.At(x - destination.x_, y - destination.y_);
            uint32_t pixel = useDestination ? target : background;
            for (auto layer = present.rbegin(); layer != present.rend(); ++layer) {
                const CDib32& dib = **layer;
                const int32_t lx = x - dib.x_;
                const int32_t ly = y - dib.y_;
                if (dib.IsEmpty() || lx < 0 || ly < 0 || lx >= dib.width_ || ly >= dib.height_) continue;
                uint32_t word = dib.At(lx, ly);
                if (scale < 255) word = (word & 0x00FFFFFFu) | (((Channel(word, 24) * scale) >> 8) << 24);
                BlendPixel(pixel, word);
            }
            target = pixel;
        }
    }
}

void CDib32::DrawPointAA(double x, double y, uint32_t colour, double opacity) {
    if (IsEmpty() || !(x >= 0.0 && y >= 0.0 && x <= width_ - 1 && y <= height_ - 1)) return;
    const int32_t ix = static_cast<int32_t>(x);
    const int32_t iy = static_cast<int32_t>(y);
    const double fx = x - ix;
    const double fy = y - iy;
    const struct {
        int32_t dx, dy;
        double coverage;
    } corners[] = {
        {0, 0, (1 - fx) * (1 - fy)},
        {1, 0, fx * (1 - fy)},
        {1, 1, fx * fy},
        {0, 1, (1 - fx) * fy},
    };
    for (const auto& corner : corners) {
        const uint32_t alpha = static_cast<uint32_t>(255.0 * opacity * corner.coverage);
        if (alpha == 0) continue;
        // A zero fraction gives the far pixels no weight, so they never lie beyond the buffer.
        BlendPixel(At(ix + corner.dx, iy + corner.dy), (std::min(alpha, 255u) << 24) | (colour & 0x00FFFFFFu));
    }
}

void CDib32::DrawLineAA(double x0, double y0, double x1, double y1, uint32_t colour, bool dotted, double opacity) {
    if (IsEmpty()) return;
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    // Walk along the major axis (a), the minor one (b) follows.
    double a0 = steep ? y0 : x0, b0 = steep ? x0 : y0;
    double a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const double slope = a1 > a0 ? (b1 - b0) / (a1 - a0) : 0.0;
    const auto plot = [&](double a, double b, double alpha) {
        if (steep) {
            DrawPointAA(b, a, colour, alpha);
        } else {
            DrawPointAA(a, b, colour, alpha);
        }
    };
    const double first = std::floor(a0);
    plot(a0, b0, opacity * (first + 1.0 - a0));
    // Steps off the buffer draw nothing: the walk keeps to it.
    const double extent = steep ? height_ : width_;
    for (double a = std::max(first + 1.0, -1.0); a <= std::min(a1, extent); a += 1.0) {
        const int64_t step = static_cast<int64_t>(a - (first + 1.0));
        if (dotted && (step / 2) % 2 != 0) continue;
        plot(a, b0 + (a - a0) * slope, opacity);
    }
    plot(a1, b1, opacity * (a1 - std::floor(a1)));
}
