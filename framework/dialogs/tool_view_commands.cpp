#include "framework/dialogs/tool_view_commands.h"

EViewMouseAction OnLeftButtonDown(int32_t tool) {
    if (tool == kToolZoom) return EViewMouseAction::ZoomInAtPoint;
    if (tool == kToolPan) return EViewMouseAction::ShowOriginalAndPan;
    return EViewMouseAction::None;
}

EViewMouseAction OnRightButtonDown(int32_t tool) {
    return tool == kToolZoom ? EViewMouseAction::ZoomOutAtPoint : EViewMouseAction::None;
}

std::optional<IntPoint> ZoomCommandPoint(IntSize client, std::optional<IntPoint> cursor) {
    if (!cursor || cursor->x < 0 || cursor->y < 0 || cursor->x >= client.width || cursor->y >= client.height)
        return std::nullopt;
    return cursor;
}
