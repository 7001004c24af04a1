// The main filter dialog's geometry, pulled out of its window: the control ids of its template, how
// each remembered control follows a resize, where the settings panel goes and the sizes that follow
// from it, and the placement and size the dialog remembers in its preferences. Rectangles are client
// coordinates; the stored placement and size, the default size and the minimum size are window
// sizes (the minimum adds the frame to the client size the panel needs).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "controls/view/zoom_steps.h"
#include "framework/parameters/parameter_set.h"
#include "imagecore/geometry/rect.h"

// Controls of the main dialog's template.
enum EFilterDialogControl : int32_t {
    keCtlOk = 1,
    keCtlCancel = 2,
    keCtlZoomText = 1001,
    keCtlToolHint = 1002,
    keCtlPanel = 1005,  // the panel's placeholder, then the panel
    keCtlPresetCombo = 1006,
    keCtlSavePreset = 1007,
    keCtlDeletePreset = 1008,
    keCtlPresetLabel = 1009,
    keCtlPreferences = 1027,
    keCtlView = 3002,
    keCtlToolbar = 3003,
    keCtlProgress = 3013,
    keCtlHelp = 32651,
};

// The controls whose rectangles the dialog remembers at initialisation, in that order.
inline constexpr int32_t kRememberedControls[] = {keCtlView,   keCtlZoomText,    keCtlProgress,     keCtlToolHint, keCtlOk,
                                                  keCtlCancel, keCtlHelp,        keCtlPresetLabel,  keCtlPresetCombo,
                                                  keCtlSavePreset, keCtlDeletePreset, keCtlPreferences, keCtlPanel};

enum class ELayoutRule {
    Grow,               // the view: grows by dx, dy
    MoveDown,           // the bottom strip: moves down by dy
    MoveDownGrowWidth,  // the tool hint: moves down by dy and grows by dx
    MoveRight,          // the buttons, the presets row and the panel: move right by dx
    Stay,               // anything else
};
ELayoutRule LayoutRuleOf(int32_t controlId);

using ControlRects = std::map<int32_t, IntRect>;

// Each remembered rectangle moved by its rule for a client size that differs from the base by
// (dx, dy).
ControlRects LayoutControls(const ControlRects& remembered, int32_t dx, int32_t dy);

// The window's frame as the system measures it.
struct FrameMetrics {
    int32_t frameWidth = 0;    // SM_CXDLGFRAME
    int32_t frameHeight = 0;   // SM_CYDLGFRAME
    int32_t borderWidth = 0;   // SM_CXBORDER
    int32_t borderHeight = 0;  // SM_CYBORDER
    int32_t captionHeight = 0; // SM_CYCAPTION
};
IntSize WindowSizeOfClient(IntSize client, const FrameMetrics& frame);

struct PanelLayout {
    IntRect panel;         // where the panel goes
    IntSize base;          // the client size the remembered rectangles belong to
    IntSize minimumWindow; // the smallest window that shows the whole panel, at least the default size
};
// The panel at the placeholder's top-left (or at `presetsTop` when the presets row is off), as
// large as the larger of its own client size and the placeholder in each direction; the base is as
// wide as the panel needs and as high as the template's client area. Without a panel
// (`panelClient` empty) the base is the template's client size and the minimum the default size.
PanelLayout PlacePanel(const IntRect& placeholder, IntSize templateClient, std::optional<IntSize> panelClient,
                       std::optional<int32_t> presetsTop, IntSize defaultWindow, const FrameMetrics& frame);

// WM_GETMINMAXINFO: the larger, per axis, of the window size the dialog opened with and the minimum.
IntSize MinimumTrackingSize(IntSize initialWindow, IntSize minimumWindow);

// The frame dialog's view keeps its distance to the dialog's right and bottom edges (measured on the
// window rectangles when the view replaces its placeholder) and its top-left corner.
struct ViewMargins {
    int32_t right = 0;
    int32_t bottom = 0;
};
ViewMargins MeasureViewMargins(const IntRect& dialogWindow, const IntRect& placeholderWindow);
IntRect KeepViewMargins(const IntRect& viewWindow, const IntRect& dialogWindow, ViewMargins margins);

// The size grip's window region: of each row y, what lies right of grip width - y, which leaves the
// lower-right triangle; one rectangle a row, in the grip's coordinates.
std::vector<IntRect> SizeGripRegionRows(IntSize grip);

// The preference parameters of the dialog, by id.
enum EDialogPreference : int32_t {
    kePrefPlacementLeft = 0,
    kePrefPlacementTop = 1,
    kePrefDialogWidth = 2,
    kePrefDialogHeight = 3,
    kePrefDialogMaximized = 4,
    kePrefCheckerMatte1 = 10,
    kePrefCheckerMatte2 = 11,
    kePrefSelectionMatte = 12,
    kePrefCheckerSize = 13,
    kePrefCustomMatteColor = 14,
};

// Registers them in `set`: the placement centred on the work area (its top-left corner where the
// default size is larger), the size the default size, not maximised, and the view's colours and cell
// size. The placement ranges reach the work area's right and bottom edges, the sizes its width and
// height. `workArea` is the primary monitor's, whose corner is never left of or above the origin.
void CreatePreferenceParameters(CParameterSet& set, const IntRect& workArea, IntSize defaultWindow);

// The window rectangle the dialog opens with: the stored placement, and the stored size raised to
// the minimum.
IntRect InitialWindowRect(const CParameterSet& preferences, IntSize minimumWindow);
bool InitiallyMaximised(const CParameterSet& preferences);

// Where a window rectangle may be shown, given the monitors' work areas (empty ones are ignored): a
// rectangle on one comes back as it is; any other is moved, keeping its size, onto the work area it
// overlaps most or, overlapping none, the nearest one. On a work area means wholly inside it, except
// that one wider or higher than the area lies at its left or top edge. Without a work area the
// rectangle comes back as it is.
IntRect PlaceOnWorkArea(const IntRect& window, const std::vector<IntRect>& workAreas);

enum class EWindowState { Normal, Minimised, Maximised };

// WM_MOVE (the client's origin on the screen) and WM_SIZE (the client size) in each window state.
// Normal: the placement and the window size are stored, and WM_SIZE notes that the dialog is not
// maximised. Maximised: WM_SIZE notes that it is, and nothing else is stored, so that the size and
// place it is restored to stay. Minimised: nothing is stored (they describe its icon).
void StorePlacement(CParameterSet& preferences, IntPoint clientOrigin, const FrameMetrics& frame, EWindowState state);
void StoreSize(CParameterSet& preferences, IntSize client, const FrameMetrics& frame, EWindowState state);
// The restored rectangle of a window closed while maximised, in screen coordinates.
void StoreRestoredRect(CParameterSet& preferences, const IntRect& window);
