// The tool palette's plain part: its six tools (button control, picture, command) and the one
// checked among them. A click always leaves the clicked tool checked, even the one that was, and
// names its command to the owner; the initial choice (the eraser) is not reported. The palette is
// shown only once it has an owner.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct PaletteTool {
    int32_t control = 0;
    int32_t picture = 0;  // PNG resource, 20 x 20 with alpha
    int32_t command = 0;
};

inline constexpr std::array<PaletteTool, 6> kPaletteTools = {
    PaletteTool{1026, 120, 32776}, PaletteTool{1037, 123, 32777}, PaletteTool{1038, 124, 32801},
    PaletteTool{1039, 125, 32780}, PaletteTool{1040, 126, 32802}, PaletteTool{1043, 122, 32805}};
inline constexpr int32_t kToolPaletteTemplate = 116;
inline constexpr std::size_t kInitialPaletteTool = 3;  // the eraser, control 1039

class CToolPaletteState {
public:
    // The tool whose button is `control`; nothing changes (and 0 comes back) for another control.
    // Otherwise it becomes the checked one and its command comes back for the owner.
    int32_t Click(int32_t control);
    bool IsChecked(std::size_t tool) const { return tool == checked_; }
    std::size_t Checked() const { return checked_; }

private:
    std::size_t checked_ = kInitialPaletteTool;
};
