// The art of the skinned controls, held by one shared component object per kind: the check box's
// boxes and marks, the slider's tracks and thumbs, the graph's backgrounds. Built-in art comes from
// the module's "RAW" resources (headerless RGBA rows, top to bottom, straight alpha, sizes fixed
// per id); images point into the resource bytes and copy nothing. A resource shorter than its
// image is treated as missing. Components are made by class name through platform::CFactory<ISkinComponent>.
#pragma once

#include <array>
#include <cstdint>

#include "controls/draw/dib32.h"
#include "imagecore/geometry/rect.h"

inline constexpr char kRawResourceType[] = "RAW";

enum ESkinRaw : uint16_t {
    keRawTrackLeft = 129,
    keRawTrackMiddle = 130,
    keRawTrackRight = 131,
    keRawTrackHiLeft = 132,
    keRawTrackHiMiddle = 133,
    keRawTrackHiRight = 134,
    keRawThumb = 135,
    keRawThumbHi = 136,
    keRawGraphFirst = 137,
    keRawGraphSecond = 138,
    keRawBox = 139,
    keRawBoxHi = 140,
    keRawBoxPressed = 141,
    keRawMark = 142,
    keRawMarkHi = 143,
    keRawMarkPressed = 144,
};

// The size of a built-in RAW image; 0 x 0 for an id outside 129..144.
struct RawSize {
    int32_t width = 0;
    int32_t height = 0;
};
RawSize RawImageSize(uint16_t id);
// The image of a built-in RAW resource by id, empty when it is missing or too short.
PixelSource LoadRawImage(uint16_t id);

class ISkinIni;

class ISkinComponent {
public:
    virtual ~ISkinComponent() = default;
    virtual bool LoadFromIni(ISkinIni* reader, bool flag) { return false; }
    virtual bool LoadBuiltIn() { return false; }
    virtual void Unload() {}
    virtual bool IsLoaded() const { return false; }
    virtual bool IsDefault() const { return true; }
};

// What the three components share: skin files are not read, so a file load is a built-in one.
class CSkinComponentBase : public ISkinComponent {
public:
    bool LoadFromIni(ISkinIni*, bool) override { return LoadBuiltIn(); }
    void Unload() override {
        loaded_ = false;
        default_ = false;
    }
    bool IsLoaded() const override { return loaded_; }
    bool IsDefault() const override { return default_; }

protected:
    bool loaded_ = false;
    bool default_ = true;
};

enum ECheckBoxArt : int32_t {
    keCheckArtNormal = 0,
    keCheckArtHighlighted = 1,
    keCheckArtPressed = 2,
};

class CSCheckBoxCtrlSkin : public CSkinComponentBase {
public:
    struct State {
        PixelSource box;
        PixelSource mark;
        int32_t markX = 2;
        int32_t markY = 2;
    };

    // Loaded whatever the outcome; true when every image was found.
    bool LoadBuiltIn() override;
    virtual bool LoadBoxImages();
    virtual bool LoadMarkImages();

    const State& GetState(int32_t art) const { return states_[art]; }
    const std::array<State, 3>& States() const { return states_; }

private:
    std::array<State, 3> states_;
};

// One state's slider art and its geometry.
struct SliderTrackArt {
    int32_t leftInset = 1;
    int32_t rightInset = 2;
    int32_t topInset = 5;
    int32_t bottomInset = 8;
    PixelSource left{15, 15, nullptr};
    PixelSource right{15, 15, nullptr};
    PixelSource middle{15, 15, nullptr};
};

struct SliderThumbArt {
    int32_t width = 13;
    int32_t height = 13;
    int32_t verticalOffset = 7;  // from the top of the track to the top of the image
    int32_t centreX = 6;         // from the left of the image
    IntRect active{0, 0, 11, 11};
    const uint8_t* pixels = nullptr;
    PixelSource Image() const { return {width, height, pixels}; }
};

struct SliderTickArt {
    int32_t width = 20;
    int32_t height = 20;
    int32_t offset = -10;
    IntRect rect{5, 5, 15, 15};
    const uint8_t* pixels = nullptr;
};

struct SliderStateArt {
    SliderTrackArt track;
    SliderThumbArt thumb;
    SliderTickArt tick;
};

enum ESliderArtBits : uint32_t {
    keSliderTrackNormal = 1,
    keSliderTrackHighlighted = 2,
    keSliderThumbNormal = 4,
    keSliderThumbHighlighted = 8,
    keSliderTickNormal = 16,
    keSliderTickHighlighted = 32,
};

class CSSliderCtrlSkin : public CSkinComponentBase {
public:
    // Tracks and thumbs; ticks are not used.
    bool LoadBuiltIn() override;
    virtual bool LoadTracks() { return LoadImages(keSliderTrackNormal | keSliderTrackHighlighted); }
    virtual bool LoadThumbs() { return LoadImages(keSliderThumbNormal | keSliderThumbHighlighted); }
    virtual bool LoadTicks() { return LoadImages(keSliderTickNormal | keSliderTickHighlighted); }
    // True when every image the bits ask for was found.
    virtual bool LoadImages(uint32_t bits);

    const SliderStateArt& Normal() const { return normal_; }
    const SliderStateArt& Highlighted() const { return highlighted_; }

private:
    SliderStateArt normal_;
    SliderStateArt highlighted_;
};

class CSGraphCtrlSkin : public CSkinComponentBase {
public:
    // Loaded only when both backgrounds were found.
    bool LoadBuiltIn() override;
    const PixelSource& Background(int32_t index) const { return backgrounds_[index]; }

private:
    std::array<PixelSource, 2> backgrounds_;
};

// A reader of skin files; none exists, so every read fails.
class ISkinIni {
public:
    virtual ~ISkinIni() = default;
    virtual bool ReadInt(const char* section, const char* key, int32_t* out) { return false; }
    virtual bool ReadString(const char* section, const char* key, char* out, int32_t capacity) { return false; }
    virtual bool ReadColour(const char* section, const char* key, uint32_t* out) { return false; }
    virtual bool ReadRect(const char* section, const char* key, IntRect* out) { return false; }
    virtual bool Open(const char* path) { return false; }
};

// Registers the three components (and the reader class "ISkinIni") for creation by name; once.
void RegisterSkinClasses();
