#include "framework/dialogs/preview_request.h"

bool FailedForMemory(const CGenericCommand& command, const IntRect& area) {
    // An empty area asks for the whole image, which is what a start then takes.
    const IntRect asked = area.IsEmpty() ? IntRect{0, 0, command.SourceWidth(), command.SourceHeight()} : area;
    return !command.IsWorkerRunning() && command.LastFailure() == keErrOutOfMemory && asked == command.StartedRect();
}

IntRect VisibleImageArea(const ViewGeometry& view) {
    const IntRect shown = ClientToImage(view, IntRect{0, 0, view.client.width, view.client.height});
    const IntRect grown{shown.left - 1, shown.top - 1, shown.right + 1, shown.bottom + 1};
    IntRect area;
    IntersectIntRects(area, grown, IntRect{0, 0, view.image.width, view.image.height});
    return area;
}

EPreviewTimer OnViewPaint(CGenericCommand& command, const IntRect& area, bool finalPassPending) {
    // The worker's thread exists from the start on; `busy` is set only once it runs, and a paint in
    // between would ask for the same area again.
    const bool beingProcessed = command.IsWorkerRunning() && area == command.StartedRect();
    const bool wanted = command.NeedsProcessing(area) && !beingProcessed && !FailedForMemory(command, area);
    command.SetRequestedRect(area);
    if (finalPassPending) return EPreviewTimer::Kill;
    return wanted ? EPreviewTimer::Arm : EPreviewTimer::Leave;
}

void MarkRunProcessed(CGenericCommand& command) { command.SetProcessedRect(command.StartedRect()); }
