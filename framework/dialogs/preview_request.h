// How the tool view asks for previews, pulled out of its paint: the image area a paint shows, the
// decision whether that area still needs a preview (the preview timer), and the processed area a
// finished run leaves behind, which is the area that run was started on, whatever later paints
// requested meanwhile. Dialog thread only; the command's state is read as the worker leaves it.
#pragma once

#include "controls/view/zoom_steps.h"
#include "framework/command/generic_command.h"
#include "imagecore/geometry/rect.h"

inline constexpr unsigned kPreviewTimerId = 1;
inline constexpr unsigned kPreviewDelayMs = 200;

// The client rectangle in image coordinates, grown by one pixel on every side and clipped to the
// image; empty without an image.
IntRect VisibleImageArea(const ViewGeometry& view);

enum class EPreviewTimer {
    Leave,  // nothing to ask for: an armed timer stays armed
    Arm,    // kill the timer and set it again to kPreviewDelayMs
    Kill,   // the final pass is pending: no preview may be asked for
};

// Whether the latest start or run, on exactly `area` (empty: the whole image), failed for memory. Asked
// again, it would fail again, and the message saying so would repaint the view and ask once more:
// only another area, or a change the panel starts a run for, tries again.
bool FailedForMemory(const CGenericCommand& command, const IntRect& area);

// One paint showing `area`: records it as the command's requested rectangle and decides the timer.
// A preview is wanted unless the processed rectangle already holds the area, or the run going now
// was started on exactly this area, or the latest run on exactly this area failed for memory.
EPreviewTimer OnViewPaint(CGenericCommand& command, const IntRect& area, bool finalPassPending);

// After a successful run: the processed rectangle becomes the area that run was started on.
void MarkRunProcessed(CGenericCommand& command);
