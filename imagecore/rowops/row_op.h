// Row operations: every per-pixel transformation of the image core is a CRowOp whose table holds
// one row kernel per (destination, source) format pair. A CRowProcessor binds an operation to one
// pair once, directly or through a working format (BGR/BGRA, 8 or 16 bits) whose conversions
// surround the operation's kernel, and then runs it row after row. A CRowStage packages a clone
// of an operation, its binding and its argument block for pipelines.
// A processor whose binding failed holds no kernel: Run then reports 101 and touches nothing.
// Processors and stages belong to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "imagecore/error/error_result.h"
#include "imagecore/format/pixel_format.h"

class CImageBuffer;
class CRowOp;
class CRowProcessor;

enum ERowOp : int32_t {
    keRoNOP = 0,
    keRoChannelConstant = 1,
    keRoChannelLUT = 2,
    keRoChannelGet = 3,
    keRoChannelSet = 4,
    keRoChannelCopy = 5,
    keRoChannelMulEqual = 6,
    keRoChannelLinear = 7,
    keRoRowAdjustOrv = 8,
    keRoRowArithmetic = 9,
    keRoRowBlend = 10,
    keRoRowBlendOrv = 12,
    keRoRowBlendSolid = 13,
    keRoRowCopy = 14,
    keRoRowCopyIndexed = 15,
    keRoRowCopyPalettedWithTransparencyIndex = 16,
    keRoRowDematte = 17,
    keRoRowErase = 18,
    keRoRowFill = 19,
    keRoRowHSLAdjust = 20,
    keRoRowHSLCopyChannel = 21,
    keRoRowRGBAdjust = 22,
    keRoRowInvert = 23,
    keRoRowMask = 24,
    keRoRowMaskOverSolid = 25,
    keRoRowMatte = 26,
    keRoRowMulEqual = 27,
    keRoRowNoise = 28,
    keRoRowReplaceColor = 29,
    keRoRowPlusEqual = 30,
    keRoRowTurbulence = 31,
    keRoHighPass = 33,
};

// One side of a row kernel's arguments. For 1- and 4-bit rows, x mod 8 (or mod 2) is the position
// of the first pixel inside the first byte; the kernels use the destination's width.
template <class Row>
struct RowOpSide {
    EFormat format = keFormatNone;  // keFormatNone: the operation has no source
    int32_t width = 0;
    Row row = nullptr;
    int32_t paletteCount = 0;
    const uint32_t* palette = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
};

struct RowOpArgs {
    RowOpSide<uint8_t*> destination;      // written by the kernel
    RowOpSide<const uint8_t*> source;     // only read
    // Zeroes everything but the two widths.
    void Clear();
    // One half from an image: its access format, palette (the grey ramp for 8-bit grey) and x, y.
    void SetDestination(const CImageBuffer& image, int32_t x, int32_t y);
    void SetSource(const CImageBuffer& image, int32_t x, int32_t y);
};

using RowKernel = void (*)(const CRowOp& op, const RowOpArgs& args);

enum EKernelVariant : int32_t {
    keVariantPlain = 0,
    keVariantFast = 1,
};

// Look-up modes of FindRowKernel.
enum EKernelMode : int32_t {
    keKernelPlain = 0,
    keKernelFastOnly = 1,
    keKernelBest = 2,  // the fast variant when there is one and UseFastKernels holds
};

struct RowKernelEntry {
    EFormat destination;
    EFormat source;  // keFormatNone: no source
    EKernelVariant variant;
    RowKernel kernel;  // null ends a table
};

// The kernel that does nothing; every failed look-up yields it.
void NoOpRowKernel(const CRowOp& op, const RowOpArgs& args);

// The last matching plain and fast records decide; a miss gives NoOpRowKernel. The scan ends at
// the table's end or at a record without a kernel.
RowKernel FindRowKernel(std::span<const RowKernelEntry> table, EFormat destination, EFormat source, int32_t mode);

class CRowOp {
public:
    explicit CRowOp(ERowOp type) : type_(type) {}
    virtual ~CRowOp() = default;

    ERowOp Type() const { return type_; }
    virtual std::unique_ptr<CRowOp> Clone() const = 0;
    // Gives the processor this operation and FindKernel's kernel (never null).
    virtual void Bind(CRowProcessor& processor, const RowOpArgs& args, int32_t mode, int32_t selector) const;
    virtual void Unbind(CRowProcessor& processor) const;
    virtual RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t selector) const = 0;

protected:
    CRowOp(const CRowOp&) = default;
    CRowOp& operator=(const CRowOp&) = default;

private:
    ERowOp type_;
};

// A no-op operation: it binds to every pair and changes nothing.
class CRowNop final : public CRowOp {
public:
    CRowNop() : CRowOp(keRoNOP) {}
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<CRowNop>(); }
    RowKernel FindKernel(EFormat, EFormat, int32_t, int32_t) const override { return NoOpRowKernel; }
};

// Converts a row from one format to another, or copies it; its table is the conversion table.
class CRowCopy final : public CRowOp {
public:
    CRowCopy() : CRowOp(keRoRowCopy) {}
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<CRowCopy>(); }
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t selector) const override;
};

class CRowProcessor {
public:
    CRowProcessor() = default;
    // Binds at once; see Bind.
    CRowProcessor(const CRowOp& op, const RowOpArgs& args, int32_t mode);
    CRowProcessor(const CRowProcessor&) = delete;
    CRowProcessor& operator=(const CRowProcessor&) = delete;
    virtual ~CRowProcessor();

    // Directly, or through a working format; false leaves the processor unbound.
    bool Bind(const CRowOp& op, const RowOpArgs& args, int32_t mode);
    bool BindThrough(EFormat working, const CRowOp& op, const RowOpArgs& args, int32_t mode);
    // Processes one row; 101 when unbound. A working row that cannot be allocated skips the row.
    CErrorResult Run(const RowOpArgs& args) const;
    bool IsBound() const { return converting_ || kernel_ != nullptr; }
    void Release();

    // For CRowOp::Bind and Unbind. A clone handed over here is owned by the processor.
    void SetKernel(const CRowOp* kernelOp, RowKernel kernel, std::unique_ptr<CRowOp> ownedClone = nullptr);
    void ClearKernel();
    const CRowOp* KernelOp() const { return kernelOp_; }
    RowKernel Kernel() const { return kernel_; }
    bool IsConverting() const { return converting_; }
    EFormat WorkingFormat() const { return working_; }

private:
    void Clear();

    const CRowOp* driven_ = nullptr;
    const CRowOp* kernelOp_ = nullptr;
    std::unique_ptr<CRowOp> ownedKernelOp_;
    RowKernel kernel_ = nullptr;
    bool converting_ = false;
    EFormat working_ = keFormatNone;
    RowKernel sourceToWorking_ = nullptr;
    RowKernel destinationToWorking_ = nullptr;
    RowKernel workingToDestination_ = nullptr;
};

class CRowStage {
public:
    // Binds a clone of the operation (best kernels) to the pair.
    CRowStage(const CRowOp& op, EFormat destination, EFormat source);
    // Formats and palettes from the images' access formats; no source without a source image.
    CRowStage(const CRowOp& op, const CImageBuffer& destination, const CImageBuffer* source);
    CRowStage(const CRowStage&) = delete;
    CRowStage& operator=(const CRowStage&) = delete;
    ~CRowStage();

    bool IsBound() const { return processor_.IsBound(); }
    CErrorResult Run(int32_t width, uint8_t* destination, const uint8_t* source);
    RowOpArgs& Args() { return args_; }

private:
    void BindClone();

    RowOpArgs args_;
    CRowProcessor processor_;
    std::unique_ptr<CRowOp> op_;
};
