#include "imagecore/blend/blend_mode.h"

#include "imagecore/blend/blend_kernels_p.h"

namespace blend {

bool IsGreyPair(EFormat destination, EFormat source) {
    const auto grey = [](EFormat f) { return f == keFormatGrey || f == keFormatGreyA; };
    return grey(destination) && grey(source);
}

bool IsColourPair(EFormat destination, EFormat source) {
    const auto colour = [](EFormat f) { return f == keFormatBGR || f == keFormatBGRA; };
    return colour(destination) && colour(source);
}

}  // namespace blend

bool SameBlendClass(EFormat destination, EFormat source, int32_t kernelMode) {
    if (kernelMode == keKernelFastOnly || !BlendTablesReady()) return false;
    return blend::IsGreyPair(destination, source) || blend::IsColourPair(destination, source);
}

RowKernel SelectBlendRowKernel(const CRowBlendOrv& op, EFormat destination) {
    return blend::FrameKernel(op.mode, destination == keFormatBGR || destination == keFormatBGRA);
}

std::unique_ptr<CRowOp> CRowBlendOrv::Clone() const { return std::make_unique<CRowBlendOrv>(*this); }

void CRowBlendOrv::Bind(CRowProcessor& processor, const RowOpArgs& args, int32_t kernelMode, int32_t selector) const {
    const EFormat destination = args.destination.format;
    const EFormat source = args.source.format;
    const bool wideSource = source >= keFormatGrey_u16 && source <= keFormatBGRxA_u16;
    RowKernel kernel = nullptr;
    switch (mode) {
        case keBlendDodgeTone:
        case keBlendBurnTone:
        case keBlendBehind:
        case keBlendLinearDodge:
        case keBlendLinearBurn:
            pixelFunction = {};
            kernel = blend::FindSpecialKernel(mode, destination, source, toneRange);
            break;
        case keBlendNormal:
            pixelFunction = {};
            kernel = SelectNormalBlendKernel(*this, args);
            break;
        default:
            if (wideSource && !blend::WideModeTable(mode).empty()) {
                pixelFunction = {};
                kernel = FindRowKernel(blend::WideModeTable(mode), destination, source, keKernelBest);
            } else {
                pixelFunction = BlendPixelFunction(mode);
                kernel = FindKernel(destination, source, kernelMode, selector);
            }
            break;
    }
    processor.SetKernel(this, kernel ? kernel : NoOpRowKernel);
}

void CRowBlendOrv::Unbind(CRowProcessor& processor) const {
    CRowOp::Unbind(processor);
    pixelFunction = {};
}

RowKernel CRowBlendOrv::FindKernel(EFormat destination, EFormat source, int32_t kernelMode, int32_t selector) const {
    if (mode == keBlendNormal && !(source != keFormatNone && CPixelFormat(source).HasAlpha()))
        return CRowCopy().FindKernel(destination, source, kernelMode, selector);
    if (SameBlendClass(destination, source, kernelMode)) return SelectBlendRowKernel(*this, destination);
    return NoOpRowKernel;
}
