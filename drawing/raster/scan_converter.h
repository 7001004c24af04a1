// The scan converter: turns a path's outline into spans of covered sub-pixels, row by row, inside a
// clip rectangle. The path arrives through an edge sink (fed by ReplayPath) that snaps every point to
// the sub-pixel grid (k × k sub-pixels a pixel, k = 1..8) and walks each edge one step at a time,
// leaving crossing marks for the fill rule and edge runs that force the outline's own sub-pixels in.
// Marks are counted in separate lanes, so no number of them can carry into another kind. Edges are
// clipped to a band just around the clip before the walk, and points that are not numbers are
// refused. Converters that may share take one engine-wide row buffer while it is free: those must be
// created and destroyed on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/geometry/path.h"
#include "imagecore/geometry/rect.h"

// Row records of the shared buffer; a converter needing this many or more takes them from the heap.
inline constexpr int32_t kSharedScanRows = 3000;
inline constexpr int32_t kMaxSupersampling = 8;

enum EScanFillMode : int32_t { keScanOutlineOnly = 3 };

struct ScanSpan {
    int32_t start;
    int32_t end;
};

struct ScanRowRecord;

class CScanConverter : public CRefCounted {
public:
    class CSpanIterator {
    public:
        explicit CSpanIterator(CScanConverter& converter);
        void Restart() { next_ = 0; }
        // The spans of the next row, in sub-pixel columns relative to the clip; false after the last.
        bool NextRow(const ScanSpan*& spans, int32_t& count);
        int32_t Factor() const { return converter_.factor_; }
        int32_t Rows() const { return converter_.rows_; }
        const IntRect& Clip() const { return converter_.clip_; }

    private:
        CScanConverter& converter_;
        int32_t next_ = 0;
        int32_t deliverable_ = 0;
        std::vector<ScanSpan> spans_;
    };

    // factor is clamped to 1..8; null for an empty clip or when memory runs out.
    static CScanConverter* Create(const IntRect& clip, bool evenOdd, int32_t factor, bool mayShare, int32_t fillMode);
    ~CScanConverter() override;

    int32_t GetSupersampling() const { return factor_; }
    // The clip in device pixels.
    IntRect GetBounds() const;
    void Translate(int32_t dx, int32_t dy);
    std::unique_ptr<CSpanIterator> CreateSpanIterator();
    std::unique_ptr<IPathSink> CreateEdgeSink();
    bool UsesSharedRows() const { return shared_; }

private:
    friend class CEdgeSink;
    CScanConverter() = default;

    ScanRowRecord& Row(int32_t y);
    bool AddCrossing(int32_t x, int32_t y, const struct MarkCounts& value);
    void PrepareRow(ScanRowRecord& row);
    void ExtractRow(int32_t y, std::vector<ScanSpan>& spans);

    IntRect clip_;  // in sub-pixels
    int32_t width_ = 0;
    int32_t rows_ = 0;
    int32_t factor_ = 1;
    bool evenOdd_ = false;
    int32_t fillMode_ = 0;
    bool perColumnAllowed_ = false;
    bool shared_ = false;
    ScanRowRecord* records_ = nullptr;  // rows + 1 records, row -1 first
    std::unique_ptr<ScanRowRecord[]> ownRecords_;
};

// Frees the shared row buffer at engine shut-down.
void FreeSharedScanBuffer();
