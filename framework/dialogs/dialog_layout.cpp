#include "framework/dialogs/dialog_layout.h"

#include <algorithm>

#include "framework/parameters/typed_parameters.h"

namespace {

void SetInteger(CParameterSet& set, int32_t id, int32_t value) {
    if (CGenericParameter* parameter = set.GetParameter(id)) parameter->SetInteger(value);
}

int32_t GetInteger(const CParameterSet& set, int32_t id) {
    const CGenericParameter* parameter = set.GetParameter(id);
    return parameter ? parameter->GetInteger() : 0;
}

}  // namespace

ELayoutRule LayoutRuleOf(int32_t controlId) {
    switch (controlId) {
    case keCtlView: return ELayoutRule::Grow;
    case keCtlZoomText:
    case keCtlProgress:
    case keCtlPreferences: return ELayoutRule::MoveDown;
    case keCtlToolHint: return ELayoutRule::MoveDownGrowWidth;
    case keCtlOk:
    case keCtlCancel:
    case keCtlHelp:
    case keCtlPresetLabel:
    case keCtlPresetCombo:
    case keCtlSavePreset:
    case keCtlDeletePreset:
    case keCtlPanel: return ELayoutRule::MoveRight;
    default: return ELayoutRule::Stay;
    }
}

ControlRects LayoutControls(const ControlRects& remembered, int32_t dx, int32_t dy) {
    ControlRects moved;
    for (const auto& [id, r] : remembered) {
        IntRect to = r;
        switch (LayoutRuleOf(id)) {
        case ELayoutRule::Grow: to.right += dx, to.bottom += dy; break;
        case ELayoutRule::MoveDown: to.top += dy, to.bottom += dy; break;
        case ELayoutRule::MoveDownGrowWidth: to.top += dy, to.bottom += dy, to.right += dx; break;
        case ELayoutRule::MoveRight: to.left += dx, to.right += dx; break;
        case ELayoutRule::Stay: break;
        }
        moved.emplace(id, to);
    }
    return moved;
}

IntSize WindowSizeOfClient(IntSize client, const FrameMetrics& frame) {
    return {client.width + 2 * (frame.frameWidth + frame.borderWidth),
            client.height + frame.captionHeight + 2 * (frame.borderHeight + frame.frameHeight)};
}

PanelLayout PlacePanel(const IntRect& placeholder, IntSize templateClient, std::optional<IntSize> panelClient,
                       std::optional<int32_t> presetsTop, IntSize defaultWindow, const FrameMetrics& frame) {
    PanelLayout layout;
    if (!panelClient) {
        layout.panel = placeholder;
        layout.base = templateClient;
        layout.minimumWindow = defaultWindow;
        return layout;
    }
    const int32_t left = placeholder.left;
    const int32_t top = presetsTop.value_or(placeholder.top);
    const int32_t width = std::max(panelClient->width, placeholder.Width());
    const int32_t height = std::max(panelClient->height, placeholder.Height());
    layout.panel = {left, top, left + width, top + height};
    const IntSize needed{layout.panel.right + (templateClient.width - placeholder.right),
                         layout.panel.bottom + (templateClient.height - placeholder.bottom)};
    layout.base = {needed.width, templateClient.height};
    const IntSize neededWindow = WindowSizeOfClient(needed, frame);
    layout.minimumWindow = {std::max(defaultWindow.width, neededWindow.width),
                            std::max(defaultWindow.height, neededWindow.height)};
    return layout;
}

IntSize MinimumTrackingSize(IntSize initialWindow, IntSize minimumWindow) {
    return {std::max(initialWindow.width, minimumWindow.width), std::max(initialWindow.height, minimumWindow.height)};
}

ViewMargins MeasureViewMargins(const IntRect& dialogWindow, const IntRect& placeholderWindow) {
    return {dialogWindow.right - placeholderWindow.right, dialogWindow.bottom - placeholderWindow.bottom};
}

IntRect KeepViewMargins(const IntRect& viewWindow, const IntRect& dialogWindow, ViewMargins margins) {
    return {viewWindow.left, viewWindow.top, dialogWindow.right - margins.right, dialogWindow.bottom - margins.bottom};
}

std::vector<IntRect> SizeGripRegionRows(IntSize grip) {
    std::vector<IntRect> rows;
    for (int32_t y = 0; y < grip.height; ++y) {
        const int32_t left = std::max(0, grip.width - y);
        if (left < grip.width) rows.push_back({left, y, grip.width, y + 1});
    }
    return rows;
}

void CreatePreferenceParameters(CParameterSet& set, const IntRect& workArea, IntSize defaultWindow) {
    const int32_t left = workArea.left + std::max(0, (workArea.Width() - defaultWindow.width) / 2);
    const int32_t top = workArea.top + std::max(0, (workArea.Height() - defaultWindow.height) / 2);
    set.Add<CIntegerParameter>(kePrefPlacementLeft, "DialogPlacementLeft", left, 0, std::max(0, workArea.right));
    set.Add<CIntegerParameter>(kePrefPlacementTop, "DialogPlacementTop", top, 0, std::max(0, workArea.bottom));
    set.Add<CIntegerParameter>(kePrefDialogWidth, "DialogWidth", defaultWindow.width, 0, std::max(0, workArea.Width()));
    set.Add<CIntegerParameter>(kePrefDialogHeight, "DialogHeight", defaultWindow.height, 0,
                               std::max(0, workArea.Height()));
    set.Add<CBooleanParameter>(kePrefDialogMaximized, "DialogMaximized", false);
    set.Add<CColorParameter>(kePrefCheckerMatte1, "CheckerMatte1", 0xFFFFFFu, 0u, 0xFFFFFFu);
    set.Add<CColorParameter>(kePrefCheckerMatte2, "CheckerMatte2", 0xC3CDD0u, 0u, 0xFFFFFFu);
    set.Add<CColorParameter>(kePrefSelectionMatte, "SelectionMatte", 0x800000FFu, 0u, 0xFFFFFFFFu);
    set.Add<CIntegerParameter>(kePrefCheckerSize, "CheckerSize", 16, 4, 32);
    set.Add<CColorParameter>(kePrefCustomMatteColor, "CustomMatteColor", 0x8CA05Au, 0u, 0xFFFFFFu);
}

IntRect InitialWindowRect(const CParameterSet& preferences, IntSize minimumWindow) {
    const int32_t left = GetInteger(preferences, kePrefPlacementLeft);
    const int32_t top = GetInteger(preferences, kePrefPlacementTop);
    const int32_t width = std::max(GetInteger(preferences, kePrefDialogWidth), minimumWindow.width);
    const int32_t height = std::max(GetInteger(preferences, kePrefDialogHeight), minimumWindow.height);
    return {left, top, left + width, top + height};
}

bool InitiallyMaximised(const CParameterSet& preferences) {
    const CGenericParameter* maximised = preferences.GetParameter(kePrefDialogMaximized);
    return maximised && maximised->GetBoolean();
}

namespace {

// How far the span [low, high) must move to lie in [areaLow, areaHigh); one longer than the area
// moves to its start.
int64_t ShiftInto(int64_t low, int64_t high, int64_t areaLow, int64_t areaHigh) {
    if (high - low >= areaHigh - areaLow || low < areaLow) return areaLow - low;
    if (high > areaHigh) return areaHigh - high;
    return 0;
}

// The length two spans share, or minus the gap between them.
int64_t Overlap(int64_t low, int64_t high, int64_t areaLow, int64_t areaHigh) {
    return std::min(high, areaHigh) - std::max(low, areaLow);
}

}  // namespace

IntRect PlaceOnWorkArea(const IntRect& window, const std::vector<IntRect>& workAreas) {
    const IntRect* best = nullptr;
    int64_t bestShared = 0;  // the area shared, or minus the squared distance when nothing is
    for (const IntRect& area : workAreas) {
        if (area.IsEmpty()) continue;
        if (ShiftInto(window.left, window.right, area.left, area.right) == 0 &&
            ShiftInto(window.top, window.bottom, area.top, area.bottom) == 0)
            return window;
        const int64_t x = Overlap(window.left, window.right, area.left, area.right);
        const int64_t y = Overlap(window.top, window.bottom, area.top, area.bottom);
        const int64_t shared = x > 0 && y > 0 ? x * y : -(std::min<int64_t>(x, 0) * std::min<int64_t>(x, 0) +
                                                          std::min<int64_t>(y, 0) * std::min<int64_t>(y, 0));
        if (!best || shared > bestShared) best = &area, bestShared = shared;
    }
    if (!best) return window;
    const int64_t dx = ShiftInto(window.left, window.right, best->left, best->right);
    const int64_t dy = ShiftInto(window.top, window.bottom, best->top, best->bottom);
    const int32_t left = static_cast<int32_t>(window.left + dx), top = static_cast<int32_t>(window.top + dy);
    return {left, top, left + window.Width(), top + window.Height()};
}

void StorePlacement(CParameterSet& preferences, IntPoint clientOrigin, const FrameMetrics& frame, EWindowState state) {
    if (state != EWindowState::Normal) return;
    SetInteger(preferences, kePrefPlacementLeft, clientOrigin.x - frame.frameWidth - frame.borderWidth);
    SetInteger(preferences, kePrefPlacementTop,
               clientOrigin.y - frame.frameHeight - frame.borderHeight - frame.captionHeight);
}

void StoreSize(CParameterSet& preferences, IntSize client, const FrameMetrics& frame, EWindowState state) {
    if (state == EWindowState::Minimised) return;
    if (CGenericParameter* maximised = preferences.GetParameter(kePrefDialogMaximized))
        maximised->SetBoolean(state == EWindowState::Maximised);
    if (state == EWindowState::Maximised) return;
    const IntSize window = WindowSizeOfClient(client, frame);
    SetInteger(preferences, kePrefDialogWidth, window.width);
    SetInteger(preferences, kePrefDialogHeight, window.height);
}

void StoreRestoredRect(CParameterSet& preferences, const IntRect& window) {
    SetInteger(preferences, kePrefPlacementLeft, window.left);
    SetInteger(preferences, kePrefPlacementTop, window.top);
    SetInteger(preferences, kePrefDialogWidth, window.Width());
    SetInteger(preferences, kePrefDialogHeight, window.Height());
}
