#include "framework/dialogs/tool_view_commands.h"

EViewMouseAction OnLeftButtonDown(int32_t tool) {
    if (tool == kToolZoom) return EViewMouseAction::ZoomInAtPoint;
    if (tool == kToolPan) return EViewMouseAction::ShowOriginalAndPan;
    return EViewMouseAction::None;
}

EViewMouseAction OnRightButtonDown(int32_t tool) {
    return tool == kToolZoom ? EViewMouseAction::ZoomOutAtPoint : EViewMouseAction::None;
}
