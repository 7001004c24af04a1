#include "imagecore/rowops/row_op.h"

#include <new>

#include "imagecore/convert/conversion_kernels.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/rowops/cpu_features.h"

namespace {

// The widest working format, BGRA_u16, has 8 bytes per pixel.
constexpr int32_t kWorkingBytesPerPixel = 8;

bool HasAlpha(EFormat format) { return format != keFormatNone && CPixelFormat(format).HasAlpha(); }

const CRowCopy& ConversionOp() {
    static const CRowCopy op;
    return op;
}

}  // namespace

void RowOpArgs::Clear() {
    const int32_t destinationWidth = destination.width;
    const int32_t sourceWidth = source.width;
    destination = {};
    source = {};
    destination.width = destinationWidth;
    source.width = sourceWidth;
}

void NoOpRowKernel(const CRowOp&, const RowOpArgs&) {}

RowKernel FindRowKernel(std::span<const RowKernelEntry> table, EFormat destination, EFormat source, int32_t mode) {
    RowKernel plain = nullptr;
    RowKernel fast = nullptr;
    for (const RowKernelEntry& entry : table) {
        if (!entry.kernel) break;
        if (entry.destination != destination || entry.source != source) continue;
        if (entry.variant == keVariantPlain) plain = entry.kernel;
        if (entry.variant == keVariantFast) fast = entry.kernel;
    }
    RowKernel chosen = nullptr;
    switch (mode) {
        case keKernelPlain: chosen = plain; break;
        case keKernelFastOnly: chosen = fast; break;
        case keKernelBest: chosen = fast && UseFastKernels() ? fast : plain; break;
        default: break;
    }
    return chosen ? chosen : NoOpRowKernel;
}

// ---- CRowOp

void CRowOp::Bind(CRowProcessor& processor, const RowOpArgs& args, int32_t mode, int32_t selector) const {
    RowKernel kernel = FindKernel(args.destination.format, args.source.format, mode, selector);
    processor.SetKernel(this, kernel ? kernel : NoOpRowKernel);
}

void CRowOp::Unbind(CRowProcessor& processor) const { processor.ClearKernel(); }

RowKernel CRowCopy::FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t) const {
    return FindRowKernel(ConversionTable(), destination, source, mode);
}

// ---- CRowProcessor

CRowProcessor::CRowProcessor(const CRowOp& op, const RowOpArgs& args, int32_t mode) { Bind(op, args, mode); }

CRowProcessor::~CRowProcessor() {
    if (driven_) driven_->Unbind(*this);
}

void CRowProcessor::SetKernel(const CRowOp* kernelOp, RowKernel kernel, std::unique_ptr<CRowOp> ownedClone) {
    ownedKernelOp_ = std::move(ownedClone);
    kernelOp_ = kernelOp;
    kernel_ = kernel;
}

void CRowProcessor::ClearKernel() {
    ownedKernelOp_.reset();
    kernelOp_ = nullptr;
    kernel_ = nullptr;
}

void CRowProcessor::Clear() {
    ClearKernel();
    driven_ = nullptr;
    converting_ = false;
    working_ = keFormatNone;
    sourceToWorking_ = destinationToWorking_ = workingToDestination_ = nullptr;
}

void CRowProcessor::Release() {
    if (driven_) driven_->Unbind(*this);
    Clear();
}

bool CRowProcessor::Bind(const CRowOp& op, const RowOpArgs& args, int32_t mode) {
    Release();
    driven_ = &op;
    op.Bind(*this, args, mode, 1);
    if ((kernel_ && kernel_ != NoOpRowKernel) || op.Type() == keRoNOP) return true;
    Release();

    const EFormat destination = args.destination.format;
    const EFormat source = args.source.format;
    const bool anyAlpha = HasAlpha(destination) || HasAlpha(source);
    EFormat candidates[4];
    int count = 0;
    if (destination != keFormatNone && CPixelFormat(destination).Is16BitChannels()) {
        if (!anyAlpha) candidates[count++] = keFormatBGR_u16;
        candidates[count++] = keFormatBGRA_u16;
    }
    if (!anyAlpha) candidates[count++] = keFormatBGR;
    candidates[count++] = keFormatBGRA;
    for (int i = 0; i < count; ++i) {
        if (BindThrough(candidates[i], op, args, mode)) return true;
        Release();
    }
    return false;
}

bool CRowProcessor::BindThrough(EFormat working, const CRowOp& op, const RowOpArgs& args, int32_t mode) {
    Release();
    working_ = working;
    const EFormat destination = args.destination.format;
    const EFormat source = args.source.format;
    const CRowCopy& copy = ConversionOp();
    if (source != keFormatNone && source != working)
        sourceToWorking_ = copy.FindKernel(working, source, keKernelBest, 0);
    if (destination != working) {
        destinationToWorking_ = copy.FindKernel(working, destination, keKernelBest, 0);
        workingToDestination_ = copy.FindKernel(destination, working, keKernelBest, 0);
    }

    RowOpArgs workingArgs = args;
    workingArgs.destination.format = working;
    workingArgs.source.format = source == keFormatNone ? keFormatNone : working;
    driven_ = &op;
    op.Bind(*this, workingArgs, mode, 1);
    // A conversion without a kernel would leave rows unconverted, so it fails the binding too.
    const bool conversionsFound = sourceToWorking_ != NoOpRowKernel && destinationToWorking_ != NoOpRowKernel &&
                                  workingToDestination_ != NoOpRowKernel;
    if (kernel_ && kernel_ != NoOpRowKernel && conversionsFound) {
        converting_ = true;
        return true;
    }
    Release();
    return false;
}

CErrorResult CRowProcessor::Run(const RowOpArgs& args) const {
    if (!kernel_) return CErrorResult(keErrBadArgument);
    if (!converting_) {
        kernel_(*kernelOp_, args);
        return {};
    }

    const int32_t width = args.destination.width;
    if (width <= 0) return {};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kWorkingBytesPerPixel;
    std::unique_ptr<uint8_t[]> sourceRow;
    std::unique_ptr<uint8_t[]> destinationRow;
    if (sourceToWorking_) {
        sourceRow.reset(new (std::nothrow) uint8_t[rowBytes]);
        if (!sourceRow) return {};
    }
    if (destinationToWorking_) {
        destinationRow.reset(new (std::nothrow) uint8_t[rowBytes]);
        if (!destinationRow) return {};
    }

    RowOpArgs kernelArgs = args;
    const CRowCopy& copy = ConversionOp();
    if (sourceToWorking_) {
        RowOpArgs conversion;
        conversion.destination = {working_, width, sourceRow.get()};
        conversion.source = args.source;
        sourceToWorking_(copy, conversion);
        kernelArgs.source = {working_, args.source.width, sourceRow.get()};
    }
    if (destinationToWorking_) {
        RowOpArgs conversion;
        conversion.destination = {working_, width, destinationRow.get()};
        conversion.source = {args.destination.format, width, args.destination.row, args.destination.paletteCount,
                             args.destination.palette, args.destination.x};
        destinationToWorking_(copy, conversion);
        kernelArgs.destination = {working_, width, destinationRow.get()};
    }
    kernel_(*kernelOp_, kernelArgs);
    if (workingToDestination_) {
        RowOpArgs conversion;
        conversion.destination = args.destination;
        conversion.source = {working_, width, destinationRow.get()};
        workingToDestination_(copy, conversion);
    }
    return {};
}

// ---- CRowStage

CRowStage::CRowStage(const CRowOp& op, EFormat destination, EFormat source) : op_(op.Clone()) {
    args_.destination.format = destination;
    args_.source.format = source;
    BindClone();
}

CRowStage::CRowStage(const CRowOp& op, const CImageBuffer& destination, const CImageBuffer* source) : op_(op.Clone()) {
    args_.destination.format = destination.GetAccessFormat();
    args_.destination.paletteCount = destination.GetPaletteCount();
    args_.destination.palette = destination.GetPalette();
    if (source) {
        args_.source.format = source->GetAccessFormat();
        args_.source.paletteCount = source->GetPaletteCount();
        args_.source.palette = source->GetPalette();
    }
    BindClone();
}

void CRowStage::BindClone() {
    if (op_) processor_.Bind(*op_, args_, keKernelBest);
}

CRowStage::~CRowStage() { processor_.Release(); }

CErrorResult CRowStage::Run(int32_t width, uint8_t* destination, const uint8_t* source) {
    args_.destination.width = width;
    args_.source.width = width;
    args_.destination.row = destination;
    args_.source.row = source;
    return processor_.Run(args_);
}
