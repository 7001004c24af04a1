#include "controls/skin/skin_components.h"

#include <memory>

#include "controls/resources/module_resources.h"
#include "platform/factory.h"

RawSize RawImageSize(uint16_t id) {
    if (id >= keRawTrackLeft && id <= keRawTrackHiRight) return {15, 15};
    if (id == keRawThumb || id == keRawThumbHi) return {13, 13};
    if (id == keRawGraphFirst || id == keRawGraphSecond) return {48, 48};
    if (id >= keRawBox && id <= keRawBoxPressed) return {16, 16};
    if (id >= keRawMark && id <= keRawMarkPressed) return {11, 11};
    return {};
}

PixelSource LoadRawImage(uint16_t id) {
    const RawSize size = RawImageSize(id);
    if (size.width == 0) return {};
    const ResourceBytes bytes = FindModuleResource(kRawResourceType, ResourceName{id, {}});
    if (!bytes.Found() || bytes.size < static_cast<size_t>(size.width) * size.height * 4) return {};
    return {size.width, size.height, bytes.data};
}

namespace {

// Loads three images into the given places; true when all three were found.
bool LoadThree(const std::array<uint16_t, 3>& ids, const std::array<PixelSource*, 3>& places) {
    bool all = true;
    for (size_t i = 0; i < ids.size(); ++i) {
        *places[i] = LoadRawImage(ids[i]);
        if (places[i]->IsEmpty()) all = false;
    }
    return all;
}

bool LoadTrack(SliderTrackArt& track, uint16_t left, uint16_t right, uint16_t middle) {
    return LoadThree({left, right, middle}, {&track.left, &track.right, &track.middle});
}

bool LoadThumb(SliderThumbArt& thumb, uint16_t id) {
    const PixelSource image = LoadRawImage(id);
    thumb.pixels = image.pixels;
    return !image.IsEmpty();
}

// The tick art is looked up by name; the module has none.
bool LoadTick(SliderTickArt& tick, const char* name) {
    const ResourceBytes bytes = FindModuleResource(kRawResourceType, ResourceName{0, name});
    const bool fits = bytes.Found() && bytes.size >= static_cast<size_t>(tick.width) * tick.height * 4;
    tick.pixels = fits ? bytes.data : nullptr;
    return fits;
}

}  // namespace

bool CSCheckBoxCtrlSkin::LoadBoxImages() {
    return LoadThree({keRawBox, keRawBoxHi, keRawBoxPressed}, {&states_[0].box, &states_[1].box, &states_[2].box});
}

bool CSCheckBoxCtrlSkin::LoadMarkImages() {
    return LoadThree({keRawMark, keRawMarkHi, keRawMarkPressed}, {&states_[0].mark, &states_[1].mark, &states_[2].mark});
}

bool CSCheckBoxCtrlSkin::LoadBuiltIn() {
    const bool boxes = LoadBoxImages();
    const bool marks = LoadMarkImages();
    loaded_ = true;
    return boxes && marks;
}

bool CSSliderCtrlSkin::LoadImages(uint32_t bits) {
    bool all = true;
    if (bits & keSliderTrackNormal) all &= LoadTrack(normal_.track, keRawTrackLeft, keRawTrackRight, keRawTrackMiddle);
    if (bits & keSliderTrackHighlighted) all &= LoadTrack(highlighted_.track, keRawTrackHiLeft, keRawTrackHiRight, keRawTrackHiMiddle);
    if (bits & keSliderThumbNormal) all &= LoadThumb(normal_.thumb, keRawThumb);
    if (bits & keSliderThumbHighlighted) all &= LoadThumb(highlighted_.thumb, keRawThumbHi);
    if (bits & keSliderTickNormal) all &= LoadTick(normal_.tick, "IDR_RAW_TICK_NORM");
    if (bits & keSliderTickHighlighted) all &= LoadTick(highlighted_.tick, "IDR_RAW_TICK_HI");
    return all;
}

bool CSSliderCtrlSkin::LoadBuiltIn() {
    const bool tracks = LoadTracks();
    const bool thumbs = LoadThumbs();
    loaded_ = true;
    return tracks && thumbs;
}

bool CSGraphCtrlSkin::LoadBuiltIn() {
    backgrounds_[0] = LoadRawImage(keRawGraphFirst);
    backgrounds_[1] = LoadRawImage(keRawGraphSecond);
    const bool both = !backgrounds_[0].IsEmpty() && !backgrounds_[1].IsEmpty();
    if (both) loaded_ = true;
    return both;
}

void RegisterSkinClasses() {
    static const bool registered = [] {
        platform::CFactory<ISkinComponent>::Register("CSCheckBoxCtrlSkin", [] { return std::make_unique<CSCheckBoxCtrlSkin>(); });
        platform::CFactory<ISkinComponent>::Register("CSSliderCtrlSkin", [] { return std::make_unique<CSSliderCtrlSkin>(); });
        platform::CFactory<ISkinComponent>::Register("CSGraphCtrlSkin", [] { return std::make_unique<CSGraphCtrlSkin>(); });
        platform::CFactory<ISkinIni>::Register("ISkinIni", [] { return std::make_unique<ISkinIni>(); });
        return true;
    }();
    static_cast<void>(registered);
}
