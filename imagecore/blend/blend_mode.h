// The layer blend operation: CRowBlendOrv lays a source row over a destination row in one of the
// numbered blend modes, with an opacity, optional per-tone blend ranges, a keep-destination-alpha
// flag, dissolve positions and a tone range. Bind chooses the kernel for the format pair: the 8-bit
// frame kernels for grey and colour pairs, the 16-bit mode tables for 16-bit sources, the normal
// composite kernels for mode 0 and the special families' own kernels. A pair without a kernel binds
// through the framework's working formats.
// The blend-range record is only pointed to and must outlive every bound clone. One operation
// object must not be bound to different modes at the same time (Bind stores its pixel function).
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "imagecore/rowops/row_op.h"

enum EBlendMode : int32_t {
    keBlendNormal = 0,
    keBlendDarken = 1,
    keBlendLighten = 2,
    keBlendHue = 3,
    keBlendSaturation = 4,
    keBlendColor = 5,
    keBlendLuminosity = 6,
    keBlendMultiply = 7,
    keBlendScreen = 8,
    keBlendDissolve = 9,
    keBlendOverlay = 10,
    keBlendHardLight = 11,
    keBlendSoftLight = 12,
    keBlendDifference = 13,
    keBlendColorDodge = 14,
    keBlendColorBurn = 15,
    keBlendExclusion = 16,
    keBlendHslHue = 17,
    keBlendHslSaturation = 18,
    keBlendHslColor = 19,
    keBlendHslLuminosity = 20,
    keBlendBehind = 21,
    keBlendLinearDodge = 22,
    keBlendLinearBurn = 23,
    keBlendDodgeTone = 253,
    keBlendBurnTone = 254,
};

// For keBlendDodgeTone and keBlendBurnTone; any other non-zero value counts as shadows.
enum EToneRange : int32_t {
    keToneFixedStep = 0,
    keToneShadows = 1,
    keToneMidtones = 2,
    keToneHighlights = 3,
};

// The weight tables of a blend range; entry v of a table is the weight (0..255) of a pixel whose
// component has the value v. Table 4 is not read by the blending.
enum EBlendRangeTable : int32_t {
    keRangeSourceGrey = 0,
    keRangeSourceRed = 1,
    keRangeSourceGreen = 2,
    keRangeSourceBlue = 3,
    keRangeUnused = 4,
    keRangeDestinationGrey = 5,
    keRangeDestinationRed = 6,
    keRangeDestinationGreen = 7,
    keRangeDestinationBlue = 8,
    keRangeTableCount = 9,
};

struct BlendRange {
    // The 8-bit frame kernels use the record when count is positive; the normal composite, the
    // 16-bit mode tables and the special families whenever it is non-zero.
    int32_t count = 0;
    uint8_t ignoreSourceGrey = 0;
    uint8_t reserved1[4] = {};
    uint8_t ignoreDestinationGrey = 0;
    uint8_t reserved2[4] = {};
    uint8_t weights[keRangeTableCount][256] = {};
};

// The three shapes of per-pixel blend function that Bind stores for the modes that use one.
// Channel functions (darken, lighten, multiply, screen, overlay, hard light, difference, exclusion):
// (d, s, w, 255 - w) -> the blended value, already mixed with d by the pixel's weight w.
using ChannelBlendFunction = uint32_t (*)(uint32_t d, uint32_t s, uint32_t w, uint32_t wInverse);
// In-place channel functions (soft light, colour dodge, colour burn): write the blended value into
// *d; k is (da * 255) / ar, as the effective source alpha, ar the result alpha.
using InPlaceBlendFunction = void (*)(uint8_t* d, const uint8_t* s, uint32_t k, uint32_t as, uint32_t ar, uint32_t da);
// Component functions (hue, saturation, colour and the HLS modes): blue, green, red of each pixel in
// and the blended red, green, blue out.
using ComponentBlendFunction = void (*)(const uint8_t* dBgr, const uint8_t* sBgr, uint32_t& red, uint32_t& green,
                                        uint32_t& blue);
using PixelBlendFunction =
    std::variant<std::monostate, ChannelBlendFunction, InPlaceBlendFunction, ComponentBlendFunction>;

// Empty for normal, luminosity, dissolve and every mode outside 1..20.
PixelBlendFunction BlendPixelFunction(EBlendMode mode);

class CRowBlendOrv final : public CRowOp {
public:
    explicit CRowBlendOrv(EBlendMode blendMode) : CRowOp(keRoRowBlendOrv), mode(blendMode) {}

    std::unique_ptr<CRowOp> Clone() const override;
    void Bind(CRowProcessor& processor, const RowOpArgs& args, int32_t kernelMode, int32_t selector) const override;
    void Unbind(CRowProcessor& processor) const override;
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t kernelMode, int32_t selector) const override;

    EBlendMode mode;
    // 0..255. The fast normal kernels, the indexed kernel and the special families read its low
    // byte; every other kernel clamps it to 0..255.
    int32_t opacity = 255;
    const BlendRange* blendRange = nullptr;
    bool keepDestAlpha = false;
    int16_t dissolveStepX = 1;
    int32_t dissolveOffsetX = 0;
    int32_t dissolveOffsetY = 0;
    int32_t toneRange = keToneFixedStep;
    int32_t reserved = 0;
    // Set by Bind for the modes that use one, cleared by Unbind.
    mutable PixelBlendFunction pixelFunction;
};

// Grey pairs (keFormatGrey/GreyA on both sides) and colour pairs (keFormatBGR/BGRA on both sides)
// share a class; false for fast-only look-ups and while MulDiv255Table is missing.
bool SameBlendClass(EFormat destination, EFormat source, int32_t kernelMode);
// The 8-bit kernel for the operation's mode; the colour kernels when the destination is BGR or BGRA.
RowKernel SelectBlendRowKernel(const CRowBlendOrv& op, EFormat destination);
// The kernel that mode 0 binds: fast, indexed or normal-table kernels.
RowKernel SelectNormalBlendKernel(const CRowBlendOrv& op, const RowOpArgs& args);
