// The tool view's commands and what its mouse does, pulled out of its window: the zoom and pan
// tools, the commands that step the zoom, the range of tool commands, and the private messages it
// sends the settings panel.
#pragma once

#include <cstdint>
#include <optional>

#include "controls/view/zoom_steps.h"

inline constexpr int32_t kCmdZoomIn = 32773;   // the "+" accelerator
inline constexpr int32_t kCmdZoomOut = 32775;  // the "-" accelerator
inline constexpr int32_t kToolZoom = 32776;
inline constexpr int32_t kToolPan = 32778;
inline constexpr int32_t kFirstToolCommand = 32776;
inline constexpr int32_t kLastToolCommand = 33776;

inline constexpr uint32_t kMsgToolChanged = 0x401;   // WM_NF_TOOLCHANGED, both parameters 0
inline constexpr uint32_t kMsgStartPreview = 0x402;  // WM_NF_STARTPREVIEW, both parameters 0

inline constexpr int32_t kZoomCursor = 3007;
inline constexpr int32_t kPanCursor = 3008;

inline constexpr bool IsToolCommand(int32_t id) { return id >= kFirstToolCommand && id <= kLastToolCommand; }

// The client point that the zoom commands keep in place: the cursor's while it is over the client
// area (`cursor` is none when another window is under it), else none, and the view keeps its centre.
std::optional<IntPoint> ZoomCommandPoint(IntSize client, std::optional<IntPoint> cursor);

enum class EViewMouseAction {
    None,
    ZoomInAtPoint,
    ZoomOutAtPoint,
    ShowOriginalAndPan,  // display the original, repaint without erasing, then the pan loop
};
EViewMouseAction OnLeftButtonDown(int32_t tool);
EViewMouseAction OnRightButtonDown(int32_t tool);
// The wheel zooms one step about the mouse: out for a negative delta, in otherwise.
inline constexpr EViewMouseAction OnMouseWheel(int32_t delta) {
    return delta < 0 ? EViewMouseAction::ZoomOutAtPoint : EViewMouseAction::ZoomInAtPoint;
}
// The cursor over the client area: the zoom cursor for the zoom tool, else the pan cursor.
inline constexpr int32_t ToolCursor(int32_t tool) { return tool == kToolZoom ? kZoomCursor : kPanCursor; }
