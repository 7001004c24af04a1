// The compositing operation: CRowBlend lays a source row over a destination row with one of the
// Porter-Duff style sub-modes (over, in, out, atop, xor) or multiply, screen, darken and lighten on
// premultiplied values. It has no opacity or options. Every product divided by 255 is Mul255,
// rounded on its own before any sum. Straight BGRA results are unpremultiplied after the row.
#pragma once

#include <cstdint>
#include <memory>

#include "imagecore/rowops/row_op.h"

enum ECompositeOp : int32_t {
    keCompositeNormal = 0,  // source over destination, straight alpha
    keCompositeMultiply = 1,
    keCompositeScreen = 2,
    keCompositeDarken = 3,
    keCompositeLighten = 4,
    keCompositeAtop = 5,
    keCompositeIn = 6,
    keCompositeOut = 7,
    keCompositeOver = 8,  // the same kernels as keCompositeNormal
    keCompositeXor = 9,
};

class CRowBlend final : public CRowOp {
public:
    explicit CRowBlend(ECompositeOp subMode) : CRowOp(keRoRowBlend), subMode_(subMode) {}
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<CRowBlend>(subMode_); }
    // Any value outside 0..9 has no table and gives the no-op kernel.
    RowKernel FindKernel(EFormat destination, EFormat source, int32_t mode, int32_t selector) const override;
    ECompositeOp SubMode() const { return subMode_; }

private:
    ECompositeOp subMode_;
};
