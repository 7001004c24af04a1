// Where a skinned slider puts things, as plain arithmetic over its art: margins, the span of
// thumb-centre positions, value <-> position, the places of the track strip and the thumb, the
// value a key asks for, which rectangles a value change repaints, and whether a press grabs the
// thumb or makes it jump. The value range must not be empty (maximum above minimum).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "controls/skin/skin_components.h"
#include "controls/value/value_model.h"
#include "imagecore/geometry/rect.h"

struct SliderMetrics {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t thumbWidth = 0;
    int32_t thumbCentreX = 0;
};

// Ticks are never on, so only track and thumb count.
SliderMetrics ComputeSliderMetrics(const SliderStateArt& art);
// The larger of the two states' sizes.
struct SliderSize {
    int32_t width = 0;
    int32_t height = 0;
};
SliderSize SliderPreferredSize(const SliderStateArt& normal, const SliderStateArt& highlighted);

struct TrackSpan {
    int32_t first = 0;
    int32_t last = 0;
};
TrackSpan SliderTrackSpan(const SliderMetrics& metrics, int32_t controlWidth);
double SliderValueToPos(const CValueModel& model, const TrackSpan& span, double value);
// Unrounded: the caller hands it to CValueModel::SetValue.
double SliderPosToValue(const CValueModel& model, const TrackSpan& span, double x);

// The strip the track art is composed into, in control coordinates.
IntRect SliderTrackRect(const SliderMetrics& metrics, const SliderTrackArt& track, int32_t controlWidth);
// The thumb image's place for a thumb-centre position.
IntRect SliderThumbRect(const SliderMetrics& metrics, const SliderStateArt& art, double position);

// Virtual-key codes of the keys a slider handles itself.
enum ESliderKey : int32_t {
    keKeyPageUp = 0x21,
    keKeyPageDown = 0x22,
    keKeyEnd = 0x23,
    keKeyHome = 0x24,
    keKeyLeft = 0x25,
    keKeyUp = 0x26,
    keKeyRight = 0x27,
    keKeyDown = 0x28,
};
inline constexpr int32_t kSliderPageStep = 20;  // percent of the range

// The value a key asks for (before SetValue), or none for a key the slider passes to its parent.
std::optional<double> SliderKeyValue(const CValueModel& model, int32_t key, int32_t pageStep = kSliderPageStep);

// A press within half a thumb of its centre keeps that distance while dragging; farther away the
// thumb jumps to the cursor (offset 0).
int32_t SliderGrabOffset(int32_t x, double thumbPosition, int32_t thumbWidth);
// Whether a drag to x (minus the grab offset) moves the thumb.
bool SliderDragMoves(int32_t x, int32_t grabOffset, double thumbPosition);

// What a value change repaints: the rectangles to invalidate (all erasing) and the one remembered.
// Without a remembered one the whole control is repainted.
struct SliderRepaint {
    bool wholeControl = false;
    std::vector<IntRect> rects;
    IntRect remembered;
};
SliderRepaint SliderThumbRepaint(const std::optional<IntRect>& last, const IntRect& next);
