// Shared fixtures of the drawing tests: paths from point lists, elements collected from an
// iterator, a sink that records every call, and a raster that catches coverage spans.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "drawing/context/render_settings.h"
#include "drawing/geometry/path.h"
#include "drawing/geometry/pipeline.h"
#include "drawing/raster/coverage.h"
#include "drawing/raster/span_sink.h"

namespace drawing_test {

// Holds one reference on a path.
struct PathRef {
    explicit PathRef(CPath* adopted = CreatePath()) : path(adopted) {}
    PathRef(const PathRef&) = delete;
    PathRef& operator=(const PathRef&) = delete;
    ~PathRef() { ReleasePath(path); }
    CPath* operator->() const { return path; }
    CPath* path;
};

inline void Polygon(CPath* path, std::initializer_list<DoublePoint> points, bool close = true) {
    bool first = true;
    for (const DoublePoint& p : points) {
        if (first) path->MoveTo(p, nullptr);
        else path->LineTo(p, nullptr);
        first = false;
    }
    if (close) path->Close(nullptr);
}

inline std::vector<PathElement> Collect(IPathIterator& iterator, bool rewind = true) {
    std::vector<PathElement> out;
    if (rewind) iterator.Rewind();
    const PathElement* elements = nullptr;
    int32_t count = 0;
    while (iterator.NextBatch(elements, count))
        for (int32_t i = 0; i < count; ++i) out.push_back(elements[i]);
    return out;
}

inline std::vector<PathElement> CollectPath(CPath* path) {
    IteratorRef iterator(CreatePathIterator(path));
    return Collect(*iterator.Get());
}

// One recorded sink call: its name and the points it carried.
struct SinkCall {
    std::string op;
    std::vector<DoublePoint> points;
};

class CRecordingSink : public CPathSink {
public:
    bool LineTo(const DoublePoint& end, const CMatrix3* transform) override {
        current_ = end;
        DoublePoint mapped = end;
        CMatrix3::TransformPoint(transform, mapped);
        calls.push_back({"line", {mapped}});
        return refuseAfter < 0 || static_cast<int>(calls.size()) < refuseAfter;
    }
    bool MoveTo(const DoublePoint& point, const CMatrix3* transform) override {
        CPathSink::MoveTo(point, transform);
        DoublePoint mapped = point;
        CMatrix3::TransformPoint(transform, mapped);
        calls.push_back({"move", {mapped}});
        return true;
    }
    bool Begin() override {
        calls.push_back({"begin", {}});
        return true;
    }
    bool End() override {
        calls.push_back({"end", {}});
        return true;
    }
    int Count(const std::string& op) const {
        int n = 0;
        for (const SinkCall& call : calls) n += call.op == op ? 1 : 0;
        return n;
    }
    std::vector<SinkCall> calls;
    int refuseAfter = -1;  // refuse the line that makes this many calls
};

// Catches spans into a grid; counts pixels written twice and pixels outside the grid.
class CAlphaRaster : public ISpanSink {
public:
    CAlphaRaster(int32_t width, int32_t height, int32_t left = 0, int32_t top = 0)
        : width(width), height(height), left(left), top(top), alpha(static_cast<std::size_t>(width * height), 0),
          writes(static_cast<std::size_t>(width * height), 0) {}
    void FillSpan(int32_t x, int32_t y, uint8_t a, int32_t length) override {
        for (int32_t i = 0; i < length; ++i) {
            const int32_t px = x + i - left, py = y - top;
            if (px < 0 || py < 0 || px >= width || py >= height) {
                ++outside;
                continue;
            }
            const std::size_t at = static_cast<std::size_t>(py * width + px);
            if (writes[at]++) ++overwritten;
            alpha[at] = a;
        }
    }
    int At(int32_t x, int32_t y) const { return alpha[static_cast<std::size_t>((y - top) * width + (x - left))]; }
    // Covered area in pixels.
    double Area() const {
        double sum = 0;
        for (uint8_t a : alpha) sum += a;
        return sum / 255.0;
    }
    int32_t width, height, left, top;
    std::vector<uint8_t> alpha;
    std::vector<int> writes;
    int outside = 0;
    int overwritten = 0;
};

inline RenderQuality Quality(int32_t supersampling, int32_t mode = 2, bool evenOdd = false) {
    RenderQuality quality;
    quality.supersampling = supersampling;
    quality.antialiasMode = mode;
    quality.scanOption = evenOdd ? 1 : 0;
    return quality;
}

// Renders a fill of the iterator into a raster of the given size at the origin, clipped to it.
inline CAlphaRaster Render(IPathIterator& iterator, int32_t pathMode, const RenderQuality& quality, int32_t width,
                           int32_t height, const CMatrix3* transform = nullptr) {
    CAlphaRaster raster(width, height);
    const IntRect clip{0, 0, width, height};
    CoverageRef coverage(CreatePathCoverage(iterator, pathMode, &quality, &clip, transform, nullptr, false));
    if (coverage) coverage->Render(raster, quality.antialiasMode);
    return raster;
}

inline CAlphaRaster Fill(CPath* path, const RenderQuality& quality, int32_t width, int32_t height,
                         const CMatrix3* transform = nullptr) {
    IteratorRef iterator(CreatePathIterator(path));
    return Render(*iterator.Get(), kePathFill, quality, width, height, transform);
}

inline CAlphaRaster Stroke(CPath* path, const PenSettings& pen, const RenderQuality& quality, int32_t width,
                           int32_t height) {
    IteratorRef stroke(BuildStrokePipeline(CreatePathIterator(path), kePathStroke, pen, nullptr, quality.flatness,
                                           quality.supersampling, true));
    if (!stroke) return CAlphaRaster(width, height);
    return Render(*stroke.Get(), kePathStroke, quality, width, height);
}

}  // namespace drawing_test
