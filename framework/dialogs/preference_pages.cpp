#include "framework/dialogs/preference_pages.h"

#include <algorithm>
#include <cmath>

#include "framework/dialogs/dialog_layout.h"
#include "framework/parameters/typed_parameters.h"

namespace {

uint32_t ColourOf(const CParameterSet* set, int32_t id, uint32_t fallback = 0) {
    const CGenericParameter* parameter = set ? set->GetParameter(id) : nullptr;
    return parameter ? parameter->GetColor() : fallback;
}

uint32_t DefaultColourOf(const CParameterSet& set, int32_t id) {
    const auto* parameter = dynamic_cast<const CColorParameter*>(set.GetParameter(id));
    return parameter ? parameter->GetDefault() : 0;
}

}  // namespace

std::vector<PreferencePage> PreferencePagesToShow(const int32_t* pageIds) {
    if (!pageIds) return {kPreferencePages.begin(), kPreferencePages.end()};
    std::vector<PreferencePage> pages;
    for (std::size_t i = 0; i < kMaxPreferencePages && pageIds[i] != 0 && pages.size() < kPreferencePages.size(); ++i)
        for (const PreferencePage& page : kPreferencePages)
            if (page.templateId == pageIds[i]) pages.push_back(page);
    return pages;
}

IntSize PreferencesDialogGrowth(const std::vector<IntSize>& pageSizes, IntSize placeholder) {
    IntSize growth;
    for (const IntSize page : pageSizes) {
        growth.width = std::max(growth.width, page.width - placeholder.width);
        growth.height = std::max(growth.height, page.height - placeholder.height);
    }
    return growth;
}

int32_t OpacityPercentOfAlpha(uint32_t alpha) {
    return static_cast<int32_t>(std::trunc(double(alpha & 0xFF) * 100 * (1.0 / 255) + 0.5));
}

uint32_t AlphaOfOpacityPercent(int32_t percent) {
    const double alpha = std::trunc(double(percent) * 255 * 0.01 + 0.5);
    return static_cast<uint32_t>(std::clamp(alpha, 0.0, 255.0));
}

SelectionPageValues LoadSelectionPage(const CParameterSet* preferences) {
    if (!preferences) return {};
    const uint32_t matte = ColourOf(preferences, kePrefSelectionMatte);
    return {matte & 0xFFFFFF, OpacityPercentOfAlpha(matte >> 24)};
}

SelectionPageValues SelectionPageDefaults(const CParameterSet& preferences) {
    const uint32_t matte = DefaultColourOf(preferences, kePrefSelectionMatte);
    return {matte & 0xFFFFFF, OpacityPercentOfAlpha(matte >> 24)};
}

void ApplySelectionPage(CParameterSet& preferences, const SelectionPageValues& values, IRegistryStore& store) {
    if (CGenericParameter* matte = preferences.GetParameter(kePrefSelectionMatte))
        matte->SetColor(AlphaOfOpacityPercent(values.opacity) << 24 | (values.colour & 0xFFFFFF));
    preferences.SaveChangesToRegistry(store);
}

uint32_t SelectionPreviewColour(const SelectionPageValues& values) {
    const int32_t a = values.opacity, e = kMaxOpacityPercent - values.opacity;
    uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t channel = int32_t((values.colour >> shift) & 0xFF);
        const int32_t background = int32_t((kSelectionPreviewBackground >> shift) & 0xFF);
        mixed |= uint32_t((a * channel + e * background) / kMaxOpacityPercent) << shift;
    }
    return mixed;
}

IntRect SelectionPreviewInnerSquare(const IntRect& preview) {
    const int32_t dx = preview.Width() / 4, dy = preview.Height() / 4;
    return {preview.left + dx, preview.top + dy, preview.right - dx, preview.bottom - dy};
}

int MatchingCheckerScheme(uint32_t colour1, uint32_t colour2) {
    for (std::size_t i = 0; i < kCheckerSchemes.size(); ++i)
        if (kCheckerSchemes[i].colour1 == colour1 && kCheckerSchemes[i].colour2 == colour2) return int(i);
    return -1;
}

TransparencyPageValues LoadTransparencyPage(const CParameterSet* preferences) {
    if (!preferences) return {};
    const CGenericParameter* size = preferences->GetParameter(kePrefCheckerSize);
    return {ColourOf(preferences, kePrefCheckerMatte1), ColourOf(preferences, kePrefCheckerMatte2),
            size ? size->GetInteger() : TransparencyPageValues{}.gridSize};
}

TransparencyPageValues TransparencyPageDefaults(const CParameterSet& preferences) {
    TransparencyPageValues values{DefaultColourOf(preferences, kePrefCheckerMatte1),
                                  DefaultColourOf(preferences, kePrefCheckerMatte2), TransparencyPageValues{}.gridSize};
    if (const auto* size = dynamic_cast<const CIntegerParameter*>(preferences.GetParameter(kePrefCheckerSize)))
        values.gridSize = std::clamp(size->GetDefault(), size->GetMinimum(), size->GetMaximum());
    return values;
}

void ApplyTransparencyPage(CParameterSet& preferences, const TransparencyPageValues& values, IRegistryStore& store) {
    if (CGenericParameter* colour = preferences.GetParameter(kePrefCheckerMatte1)) colour->SetColor(values.colour1);
    if (CGenericParameter* colour = preferences.GetParameter(kePrefCheckerMatte2)) colour->SetColor(values.colour2);
    if (CGenericParameter* size = preferences.GetParameter(kePrefCheckerSize)) size->SetInteger(values.gridSize);
    preferences.SaveChangesToRegistry(store);
}

std::vector<CheckerCell> CheckerPreviewCells(const IntRect& preview, int32_t size) {
    std::vector<CheckerCell> cells;
    if (size < 1 || preview.IsEmpty()) return cells;
    for (int32_t row = 0, y = preview.top; y < preview.bottom; ++row, y += size)
        for (int32_t column = 0, x = preview.left; x < preview.right; ++column, x += size)
            cells.push_back({{x, y, std::min(x + size, preview.right) + 1, std::min(y + size, preview.bottom) + 1},
                             (row + column) % 2 == 0});
    return cells;
}

ZoomedAlphaStyle ViewStyleFromPreferences(const CParameterSet& preferences) {
    ZoomedAlphaStyle style;
    if (const CGenericParameter* size = preferences.GetParameter(kePrefCheckerSize)) style.cellSize = size->GetInteger();
    style.overlay = ColourOf(&preferences, kePrefSelectionMatte, style.overlay);
    style.checker1 = ColourOf(&preferences, kePrefCheckerMatte1, style.checker1);
    style.checker2 = ColourOf(&preferences, kePrefCheckerMatte2, style.checker2);
    return style;
}
