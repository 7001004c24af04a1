// How the drawing engine describes geometry. Paths are built through IPathSink and read back through
// IPathIterator as flat PathElement records; every later stage speaks these two interfaces. Also
// here: the reference-counted path CPath, its iterator, ReplayPath (iterator into sink), path bounds,
// the polyline trimmer and CSegmentBuffer, a fixed-capacity buffer that is both sink and iterator.
// Coordinates are doubles; a null transform is the identity. Paths, iterators and buffers belong to
// one thread at a time, and a path must outlive its iterators and stay unchanged while they run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imagecore/geometry/matrix3.h"

enum EPathElementType : int32_t {
    kePathMove = 0,
    kePathLine = 1,
    kePathQuadratic = 2,
    kePathCubic = 3,
    kePathArc = 4,
    kePathClose = 5,
};

// Control data by type: a quadratic's control point in control1; a cubic's two control points; an
// arc's radii in control1, its rotation (degrees) in control2.x and its two flags as 0 or 1. Fields a
// type does not use are zero; a close carries no point.
struct PathElement {
    DoublePoint control1;
    DoublePoint control2;
    DoublePoint end;
    int32_t type = kePathMove;
    int32_t subpath = 0;
    int32_t tag = 0;  // copied by the transform and dash stages to every element made from one
    int32_t arcSweep = 0;
    int32_t arcLarge = 0;
};

// The count starts at 1; Release destroys the object at 0.
class CRefCounted {
public:
    virtual ~CRefCounted() = default;
    void AddRef() { ++references_; }
    void Release() {
        if (--references_ == 0) delete this;
    }
    int32_t References() const { return references_; }

private:
    int32_t references_ = 1;
};

class ISubpathInfo {
public:
    virtual ~ISubpathInfo() = default;
    virtual int32_t GetSubpathCount() = 0;
    // Closed with Close, or its last point returns to its first within the tolerance.
    virtual bool IsSubpathClosed(int32_t index) = 0;
    virtual bool IsSubpathHidden(int32_t index) = 0;
};

class IPathSink {
public:
    virtual ~IPathSink() = default;
    // Each answers false to stop the producer.
    virtual bool LineTo(const DoublePoint& end, const CMatrix3* transform) = 0;
    virtual bool MoveTo(const DoublePoint& point, const CMatrix3* transform) = 0;
    virtual bool Begin() = 0;
    virtual bool End() = 0;
    virtual bool Close(const CMatrix3* transform) = 0;
    // The flatness (a squared distance) to which the sink flattens its own curves.
    virtual double GetFlatness(double hint) = 0;
    virtual bool QuadTo(const DoublePoint& control, const DoublePoint& end, const CMatrix3* transform) = 0;
    virtual bool CubicTo(const DoublePoint& control1, const DoublePoint& control2, const DoublePoint& end,
                         const CMatrix3* transform) = 0;
    virtual bool ArcTo(const DoublePoint& radii, double rotationDegrees, bool large, bool sweep,
                       const DoublePoint& end, const CMatrix3* transform) = 0;
};

class IPathIterator {
public:
    virtual ~IPathIterator() = default;
    virtual bool Rewind() = 0;
    // count consecutive elements, valid until the next call; false at the end.
    virtual bool NextBatch(const PathElement*& elements, int32_t& count) = 0;
    virtual bool IsValid() = 0;
    virtual ISubpathInfo* GetSubpathInfo() = 0;
    // Null for an iterator whose owner destroys it (a segment buffer).
    virtual CRefCounted* GetRefObject() = 0;
};

void AddRefIterator(IPathIterator* iterator);
void ReleaseIterator(IPathIterator* iterator);

// Holds one reference on an iterator and releases it when destroyed.
class IteratorRef {
public:
    IteratorRef() = default;
    explicit IteratorRef(IPathIterator* adopted) : iterator_(adopted) {}
    IteratorRef(const IteratorRef&) = delete;
    IteratorRef& operator=(const IteratorRef&) = delete;
    IteratorRef(IteratorRef&& other) noexcept : iterator_(other.Detach()) {}
    IteratorRef& operator=(IteratorRef&& other) noexcept;
    ~IteratorRef() { ReleaseIterator(iterator_); }
    IPathIterator* Get() const { return iterator_; }
    IPathIterator* operator->() const { return iterator_; }
    explicit operator bool() const { return iterator_ != nullptr; }
    IPathIterator* Detach();

private:
    IPathIterator* iterator_ = nullptr;
};

// The engine-wide default flatness (initially 0.05); answers the previous value. A plain global:
// flattening on two threads at once is not supported.
double SetDefaultFlatness(double value);
double GetDefaultFlatness();

// Base of the engine's sinks that understand only lines: curves and arcs are flattened from the
// current point into LineTo, at GetFlatness. A derived LineTo keeps the current point.
class CPathSink : public IPathSink {
public:
    bool MoveTo(const DoublePoint& point, const CMatrix3* transform) override;
    bool Begin() override { return true; }
    bool End() override { return true; }
    bool Close(const CMatrix3* transform) override { return LineTo(start_, transform); }
    double GetFlatness(double hint) override;
    bool QuadTo(const DoublePoint& control, const DoublePoint& end, const CMatrix3* transform) override;
    bool CubicTo(const DoublePoint& control1, const DoublePoint& control2, const DoublePoint& end,
                 const CMatrix3* transform) override;
    bool ArcTo(const DoublePoint& radii, double rotationDegrees, bool large, bool sweep, const DoublePoint& end,
               const CMatrix3* transform) override;

    const DoublePoint& CurrentPoint() const { return current_; }

protected:
    DoublePoint start_;
    DoublePoint current_;
};

class CPath : public CRefCounted, public IPathSink {
public:
    struct Segment {
        DoublePoint control1;
        DoublePoint control2;
        DoublePoint start;
        DoublePoint end;
        int32_t kind = 0;  // one less than the element type
        int32_t arcSweep = 0;
        int32_t arcLarge = 0;
    };
    struct Subpath {
        std::vector<Segment> segments;
        bool closed = false;
    };

    bool LineTo(const DoublePoint& end, const CMatrix3* transform) override;
    bool MoveTo(const DoublePoint& point, const CMatrix3* transform) override;
    bool Begin() override { return true; }
    bool End() override { return true; }
    bool Close(const CMatrix3* transform) override;
    double GetFlatness(double hint) override { return GetDefaultFlatness(); }
    bool QuadTo(const DoublePoint& control, const DoublePoint& end, const CMatrix3* transform) override;
    bool CubicTo(const DoublePoint& control1, const DoublePoint& control2, const DoublePoint& end,
                 const CMatrix3* transform) override;
    bool ArcTo(const DoublePoint& radii, double rotationDegrees, bool large, bool sweep, const DoublePoint& end,
               const CMatrix3* transform) override;

    const std::vector<Subpath>& Subpaths() const { return subpaths_; }
    ISubpathInfo& Info() { return info_; }

private:
    class CInfo : public ISubpathInfo {
    public:
        explicit CInfo(CPath& path) : path_(path) {}
        int32_t GetSubpathCount() override { return static_cast<int32_t>(path_.subpaths_.size()); }
        bool IsSubpathClosed(int32_t index) override;
        bool IsSubpathHidden(int32_t) override { return false; }

    private:
        CPath& path_;
    };

    bool AddSegment(Segment segment);
    bool OpenSubpath();

    std::vector<Subpath> subpaths_;
    bool haveCurrent_ = false;
    DoublePoint start_;
    DoublePoint current_;
    CInfo info_{*this};
};

CPath* CreatePath();
// Drops one reference of any reference-counted engine object.
void ReleasePath(CRefCounted* object);
CPath* CreateRectPath(double x0, double y0, double x1, double y1);
// A new iterator over the path (count 1), rewound; the path must outlive it.
IPathIterator* CreatePathIterator(CPath* path);

// Feeds the iterator into the sink; closing is always a LineTo back to the sub-path start, and
// closeOpen also closes sub-paths left open. True when the whole path reached the sink.
bool ReplayPath(IPathSink& sink, IPathIterator& iterator, const CMatrix3* transform, bool closeOpen);

// The box of the flattened outline, copied out whatever happens (all not-a-number after a point that
// is not finite); true when the replay succeeded and the box has both a width and a height.
bool GetPathBounds(CDoubleRect& out, IPathIterator& iterator, const CMatrix3* transform, bool closeOpen);

// Prepares a closed polyline for stroking: drops repeated closing points and points that lie
// straight through their neighbours across the seam. Only lowers count; may overwrite points[0].
void TrimPolygon(DoublePoint* points, int32_t& count);

// A fixed-capacity element store, filled as a sink and drained as an iterator in one batch.
class CSegmentBuffer : public IPathSink, public IPathIterator, public ISubpathInfo {
public:
    // Drops the elements and allocates room for capacity; false when out of memory.
    bool Reset(int32_t capacity);
    void SetSubpathIndex(int32_t index);
    int32_t Count() const { return static_cast<int32_t>(elements_.size()); }
    int32_t Capacity() const { return static_cast<int32_t>(capacity_); }
    void SetClosed(bool closed) { closed_ = closed; }

    bool LineTo(const DoublePoint& end, const CMatrix3* transform) override;
    bool MoveTo(const DoublePoint& point, const CMatrix3* transform) override;
    bool Begin() override { return true; }
    bool End() override { return true; }
    bool Close(const CMatrix3* transform) override;
    double GetFlatness(double hint) override { return GetDefaultFlatness(); }
    bool QuadTo(const DoublePoint& control, const DoublePoint& end, const CMatrix3* transform) override;
    bool CubicTo(const DoublePoint& control1, const DoublePoint& control2, const DoublePoint& end,
                 const CMatrix3* transform) override;
    bool ArcTo(const DoublePoint& radii, double rotationDegrees, bool large, bool sweep, const DoublePoint& end,
               const CMatrix3* transform) override;

    bool Rewind() override;
    bool NextBatch(const PathElement*& elements, int32_t& count) override;
    bool IsValid() override { return false; }
    ISubpathInfo* GetSubpathInfo() override { return this; }
    CRefCounted* GetRefObject() override { return nullptr; }

    int32_t GetSubpathCount() override { return highestSubpath_; }
    bool IsSubpathClosed(int32_t) override { return closed_; }
    bool IsSubpathHidden(int32_t) override { return false; }

private:
    bool Append(const PathElement& element);

    std::vector<PathElement> elements_;
    std::vector<PathElement> batch_;
    std::size_t capacity_ = 0;
    int32_t subpath_ = 0;
    int32_t highestSubpath_ = 0;
    bool closed_ = false;
};

// A stage that reads another iterator: counted through its own CRefCounted base.
class CPipelineStage : public CRefCounted, public IPathIterator {
public:
    CRefCounted* GetRefObject() override { return this; }
};
