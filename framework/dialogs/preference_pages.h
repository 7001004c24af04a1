// The plain logic of the preferences dialog and its two pages, pulled out of their windows: which
// pages a panel asks for, how much the dialog grows to hold them, and what each page reads from
// and writes into the main dialog's preference set (the ids of dialog_layout.h), with the arithmetic
// of their previews; and the view settings the main dialog takes from that set. Colours are
// 0xAABBGGRR; with alpha 0 they are Windows colour values.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "controls/view/zoom_steps.h"
#include "controls/view/zoomed_render.h"
#include "framework/parameters/parameter_set.h"

inline constexpr int32_t kSelectionPageId = 113;
inline constexpr int32_t kTransparencyPageId = 114;
inline constexpr std::size_t kMaxPreferencePages = 32;

struct PreferencePage {
    std::wstring_view title;
    int32_t templateId = 0;
    friend bool operator==(const PreferencePage&, const PreferencePage&) = default;
};
inline constexpr std::array<PreferencePage, 2> kPreferencePages = {
    PreferencePage{L"Transparency", kTransparencyPageId}, PreferencePage{L"Selection", kSelectionPageId}};

// The default pages for no list (null); otherwise, of a zero-terminated list of which at most 32
// entries are read, the first two ids that name one of the default pages, in the list's order.
std::vector<PreferencePage> PreferencePagesToShow(const int32_t* pageIds);

// How much the dialog grows so that its placeholder holds every page: by the largest page's excess
// over the placeholder on each axis, once for all pages, never shrinking.
IntSize PreferencesDialogGrowth(const std::vector<IntSize>& pageSizes, IntSize placeholder);

// The selection page: the overlay colour (alpha kept 0 while editing) and its opacity in percent.
struct SelectionPageValues {
    uint32_t colour = 0;
    int32_t opacity = 0;
    friend bool operator==(const SelectionPageValues&, const SelectionPageValues&) = default;
};
inline constexpr uint32_t kSelectionPreviewBackground = 0xC8C8C8;
inline constexpr int32_t kMaxOpacityPercent = 100;

// trunc(alpha x 100 x (1 / 255) + 0.5) and trunc(percent x 255 x 0.01 + 0.5) limited to 0..255,
// both evaluated in that order in double precision, so that 128 and 50 % map onto each other.
int32_t OpacityPercentOfAlpha(uint32_t alpha);
uint32_t AlphaOfOpacityPercent(int32_t percent);
// Without a set, black at 0 %.
SelectionPageValues LoadSelectionPage(const CParameterSet* preferences);
SelectionPageValues SelectionPageDefaults(const CParameterSet& preferences);
// SelectionMatte := the colour with the opacity's alpha; then the set's changed values are saved to
// `store`.
void ApplySelectionPage(CParameterSet& preferences, const SelectionPageValues& values, IRegistryStore& store);
// The preview's inner square: the colour at the opacity over the grey background, per channel
// (a x colour + (100 - a) x 200) / 100.
uint32_t SelectionPreviewColour(const SelectionPageValues& values);
// The preview rectangle less a quarter of its width on each side and a quarter of its height at the
// top and bottom.
IntRect SelectionPreviewInnerSquare(const IntRect& preview);

// The transparency page: the two checkerboard colours and the cell size.
struct TransparencyPageValues {
    uint32_t colour1 = 0;
    uint32_t colour2 = 0;
    int32_t gridSize = 16;
    friend bool operator==(const TransparencyPageValues&, const TransparencyPageValues&) = default;
};
inline constexpr int32_t kMinGridSize = 4;
inline constexpr int32_t kMaxGridSize = 32;

struct CheckerScheme {
    std::wstring_view name;
    uint32_t colour1 = 0;
    uint32_t colour2 = 0;
};
inline constexpr std::array<CheckerScheme, 3> kCheckerSchemes = {
    CheckerScheme{L"Light Grey", 0xFFFFFF, 0xC0C0C0}, CheckerScheme{L"Medium Grey", 0xC0C0C0, 0x808080},
    CheckerScheme{L"Dark Grey", 0x808080, 0x404040}};

// The first scheme with both colours, or -1 (the combo shows no selection).
int MatchingCheckerScheme(uint32_t colour1, uint32_t colour2);
// Without a set, black, black and 16.
TransparencyPageValues LoadTransparencyPage(const CParameterSet* preferences);
// The colours' defaults and the cell size's default limited to its range.
TransparencyPageValues TransparencyPageDefaults(const CParameterSet& preferences);
// CheckerMatte1, CheckerMatte2 and CheckerSize (clamped by the parameter); then the set's changed
// values are saved.
void ApplyTransparencyPage(CParameterSet& preferences, const TransparencyPageValues& values, IRegistryStore& store);

// The preview's cells of `size` pixels from its top-left corner, row by row, clipped to it; each is
// given one pixel larger than the cell (so that pen-less rectangles meet), with colour 1 where row +
// column is even.
struct CheckerCell {
    IntRect rect;
    bool firstColour = true;
};
std::vector<CheckerCell> CheckerPreviewCells(const IntRect& preview, int32_t size);

// What the main dialog gives its view: CheckerSize, SelectionMatte and the two checker colours.
ZoomedAlphaStyle ViewStyleFromPreferences(const CParameterSet& preferences);
