// Image operations: an operation transforms a destination image, optionally from a separate
// source, as one unit of work described by an ImageOpRequest. Apply runs it over the whole
// destination, Execute confines it to a mask when the request has one (RunThroughMask). Also the
// row-level drivers, which run one row operation or a format conversion over equal-sized
// rectangles of two images, streaming row by row.
// Operations and drivers run on the caller's thread; the images belong to it for the call.
#pragma once

#include <cstdint>

#include "imagecore/error/error_result.h"
#include "imagecore/geometry/rect.h"

class CImageBuffer;
class CProgress;
class CRowOp;

enum EImageOpKind : int32_t {
    keImageOpOffset = 17,
    keImageOpResample = 18,
};

struct ImageOpRequest {
    IntRect bounds;     // what the operation may touch
    IntRect target;     // the area being processed
    IntRect operation;  // the target narrowed by the operation's relative rectangle
    CImageBuffer* destination = nullptr;
    CImageBuffer* source = nullptr;  // null: in place on the destination
    CImageBuffer* mask = nullptr;    // grey; row 0, column 0 at the mask rectangle's top-left
    IntRect maskRect;                // in the destination
    bool keepAlpha = false;          // with a mask: the destination keeps its alpha
    double scale = 1.0;              // applied by an operation to its own lengths

    void Clear() { *this = ImageOpRequest{}; }
};

class CImageOp {
public:
    virtual ~CImageOp() = default;

    // The source area needed for a destination area; the base needs the same area.
    virtual bool GetSourceRect(CDoubleRect& out, const CDoubleRect& area, const double* scaleXY) const;
    // width x height x cycles per pixel over the processor clock; 0 when the clock is unknown.
    virtual double EstimateSeconds(int32_t width, int32_t height) const;
    virtual bool IsAvailable() const = 0;
    // 0 on success, else an error code.
    virtual int32_t Run(const ImageOpRequest& request) = 0;

    void GetRelativeRect(CDoubleRect& out) const { out = relative_; }
    CProgress* GetProgress() const { return progress_; }
    void SetProgress(CProgress* progress) { progress_ = progress; }
    int32_t Kind() const { return kind_; }

    // Run over the whole destination.
    CErrorResult Apply(CImageBuffer& destination, CImageBuffer* source);
    CErrorResult Execute(const ImageOpRequest& request);
    // Runs the operation, then lets its result through only where the mask allows: the pixels as
    // they were where the mask is 0, the result where it is 255, the result's normal composite
    // over the earlier pixels in between. 101, before anything runs, for a missing mask, an empty
    // mask rectangle, a mask smaller than it or a rectangle outside the destination (or source).
    int32_t RunThroughMask(const ImageOpRequest& request);

protected:
    explicit CImageOp(int32_t kind, double cyclesPerPixel = 60.0) : cyclesPerPixel_(cyclesPerPixel), kind_(kind) {}
    CImageOp(const CImageOp&) = default;
    CImageOp& operator=(const CImageOp&) = default;

    CDoubleRect relative_{0, 0, 1, 1};
    double cyclesPerPixel_;
    int32_t kind_;
    CProgress* progress_ = nullptr;
};

// The rectangle, or the image's bounds when it is null or empty.
void GetRectOrImageBounds(IntRect& out, const CImageBuffer& image, const IntRect* rect);
// The image's bounds, intersected with the rectangle when one is given.
void ClipRectToImage(IntRect& out, const CImageBuffer& image, const IntRect* rect);

// Runs the operation (best kernels, through a working format when needed) from each row of the
// source rectangle into the matching row of the destination rectangle (null rectangles: the whole
// images; a null source: an operation without a source). false, with nothing written, when the
// sizes differ, a rectangle leaves its image or the operation binds to no kernel; false when the
// progress tracker asks to stop, the rows before it written.
bool ApplyRowOp(const CRowOp& op, CImageBuffer& destination, CImageBuffer* source, const IntRect* destinationRect,
                const IntRect* sourceRect, CProgress* progress);
// Converts the source rectangle into the destination rectangle; false as ApplyRowOp.
bool CopyImageRect(CImageBuffer& destination, const IntRect& destinationRect, CImageBuffer& source,
                   const IntRect& sourceRect);
bool CopyImage(CImageBuffer& destination, CImageBuffer& source);
