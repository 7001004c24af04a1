// libFuzzer target: the registry values the filter's command and its dialog's preferences read, with
// any type and any bytes, and the monitors' work areas the dialog opens on. The input is the work
// areas, the dialog's minimum size, then records of (value name, type, length, bytes) written into
// the one key both sets share. Loading must never crash; every parameter takes its stored value
// when that is a readable 4-byte DWORD in its range and its default otherwise, whatever the other
// values are; the getters give values in range; the dialog's rectangle lies on a work area; and a
// close that changed nothing writes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/dialogs/dialog_layout.h"
#include "framework/dialogs/preference_pages.h"
#include "framework/parameters/registry.h"
#include "framework/parameters/typed_parameters.h"
#include "plugin/noise_filter_command.h"

namespace {

class CInput {
public:
    CInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Word() {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }
    std::vector<uint8_t> Bytes(size_t count) {
        count = std::min(count, size_ - std::min(at_, size_));
        std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + count);
        at_ += count;
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// The primary work area starts at or right of and below the origin, as the primary monitor's
// corner is the origin; the others lie anywhere.
std::vector<IntRect> ReadWorkAreas(CInput& input) {
    const int count = 1 + input.Byte() % 3;
    std::vector<IntRect> areas;
    for (int i = 0; i < count; ++i) {
        const int32_t left = i == 0 ? input.Byte() : static_cast<int16_t>(input.Word());
        const int32_t top = i == 0 ? input.Byte() : static_cast<int16_t>(input.Word());
        const int32_t width = 1 + input.Word() % 4096, height = 1 + input.Word() % 4096;
        areas.push_back({left, top, left + width, top + height});
    }
    return areas;
}

// The stored 4-byte DWORD `name`, if there is one.
std::optional<uint32_t> StoredDword(const CMemoryRegistry::Values& values, const std::string& name) {
    const auto found = values.find(name);
    if (found == values.end() || found->second.type != keRegDword || found->second.bytes.size() != 4)
        return std::nullopt;
    uint32_t value = 0;
    std::memcpy(&value, found->second.bytes.data(), 4);
    return value;
}

// Each parameter holds what its own value says, or its default: no value decides another's.
void CheckLoaded(const CParameterSet& set, const CParameterSet& defaults, const CMemoryRegistry::Values& values) {
    set.ForEach([&](int32_t id, const CGenericParameter& parameter) {
        const CGenericParameter& fallback = *defaults.GetParameter(id);
        const std::optional<uint32_t> stored = StoredDword(values, parameter.GetName());
        if (const auto* integer = dynamic_cast<const CIntegerParameter*>(&parameter)) {
            Check(integer->GetStoredValue() ==
                  (stored ? static_cast<int32_t>(*stored) : static_cast<const CIntegerParameter&>(fallback).GetStoredValue()));
            Check(integer->GetInteger() >= integer->GetMinimum() && integer->GetInteger() <= integer->GetMaximum());
        } else if (dynamic_cast<const CBooleanParameter*>(&parameter)) {
            Check(parameter.GetBoolean() == (stored ? *stored == 1 : fallback.GetBoolean()));
        } else if (dynamic_cast<const CColorParameter*>(&parameter)) {
            Check(parameter.GetColor() == fallback.GetColor() || (stored && parameter.GetColor() == *stored));
        }
    });
}

CParameterSet Preferences(const IntRect& primary) {
    CParameterSet preferences(kProductName);
    CreatePreferenceParameters(preferences, primary, {800, 600});
    return preferences;
}

// On a work area: wholly inside one, or at its left or top edge where it is wider or higher.
bool OnAWorkArea(const IntRect& window, const std::vector<IntRect>& areas) {
    return std::any_of(areas.begin(), areas.end(), [&](const IntRect& area) {
        return window.left >= area.left && window.top >= area.top &&
               (window.right <= area.right || window.left == area.left) &&
               (window.bottom <= area.bottom || window.top == area.top);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CInput input(data, size);
    const std::vector<IntRect> areas = ReadWorkAreas(input);
    const IntSize minimum{input.Word() % 2048, input.Word() % 2048};

    std::vector<std::string> names;
    {
        static CMemoryRegistry none;
        const CNoiseFilterCommand command(none);
        command.Parameters().ForEach([&](int32_t, const CGenericParameter& p) { names.push_back(p.GetName()); });
        Preferences(areas[0]).ForEach([&](int32_t, const CGenericParameter& p) { names.push_back(p.GetName()); });
    }
    CMemoryRegistry registry;
    CMemoryRegistry::Values& values = registry.KeyValues(kProductName);
    while (!input.Empty()) {
        const std::string& name = names[input.Byte() % names.size()];
        const uint32_t type = input.Byte() % 12;  // REG_NONE up to REG_QWORD
        values[name] = RegistryValue{type, input.Bytes(input.Byte() % 72)};
    }
    const CMemoryRegistry::Values written = values;

    // The filter's six settings, loaded by the command as a run does.
    static CMemoryRegistry empty;
    const CNoiseFilterCommand defaults(empty);
    CNoiseFilterCommand command(registry);
    CheckLoaded(command.Parameters(), defaults.Parameters(), values);
    Check(command.Parameters().GetParameter(keParamFineDetailsMode)->GetInteger() <= 1);

    // The dialog's preferences and the rectangle it opens with.
    CParameterSet preferences = Preferences(areas[0]);
    preferences.LoadFromRegistry(registry);
    CheckLoaded(preferences, Preferences(areas[0]), values);
    for (const int32_t id : {kePrefCheckerMatte1, kePrefCheckerMatte2, kePrefCustomMatteColor})
        Check(preferences.GetParameter(id)->GetColor() <= 0xFFFFFFu);
    const ZoomedAlphaStyle style = ViewStyleFromPreferences(preferences);
    Check(style.cellSize >= 4 && style.cellSize <= 32);
    const IntRect initial = InitialWindowRect(preferences, minimum);
    Check(initial.Width() >= minimum.width && initial.Height() >= minimum.height);
    const IntRect placed = PlaceOnWorkArea(initial, areas);
    Check(placed.Width() == initial.Width() && placed.Height() == initial.Height());
    Check(OnAWorkArea(placed, areas));
    Check(PlaceOnWorkArea(placed, areas) == placed);

    // Closed unchanged, nothing is written; a changed value is written and reads back alone.
    Check(preferences.SaveChangesToRegistry(registry) == 0 && values == written);
    preferences.GetParameter(kePrefCheckerSize)->SetInteger(preferences.GetParameter(kePrefCheckerSize)->GetInteger() == 4 ? 5 : 4);
    Check(preferences.SaveChangesToRegistry(registry) == 0);
    CParameterSet again = Preferences(areas[0]);
    again.LoadFromRegistry(registry);
    preferences.ForEach([&](int32_t id, const CGenericParameter& parameter) {
        Check(parameter.Equals(*again.GetParameter(id)));
    });
    for (const auto& [name, value] : written)
        if (name != "CheckerSize") Check(values.at(name) == value);
    return 0;
}
