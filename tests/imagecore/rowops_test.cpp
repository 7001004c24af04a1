#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "imagecore/convert/conversion_kernels.h"
#include "imagecore/image/image_buffer.h"
#include "imagecore/rowops/core_tables.h"
#include "imagecore/rowops/cpu_features.h"
#include "imagecore/rowops/row_op.h"
#include "imagecore/startup/core_startup.h"
#include "imagecore/view/access_views.h"

namespace {

int calls[4];
void K1(const CRowOp&, const RowOpArgs&) { ++calls[1]; }
void K2(const CRowOp&, const RowOpArgs&) { ++calls[2]; }
void K3(const CRowOp&, const RowOpArgs&) { ++calls[3]; }

// Inverts the blue byte of BGRA rows: an operation with only BGRA kernels.
void InvertBlue(const CRowOp&, const RowOpArgs& args) {
    for (int32_t i = 0; i < args.destination.width; ++i) args.destination.row[4 * i] ^= 0xFF;
}
constexpr RowKernelEntry kBgraOnly[] = {{keFormatBGRA, keFormatNone, keVariantPlain, InvertBlue}};

class CBgraOnlyOp final : public CRowOp {
public:
    CBgraOnlyOp() : CRowOp(keRoRowInvert) {}
    std::unique_ptr<CRowOp> Clone() const override { return std::make_unique<CBgraOnlyOp>(); }
    RowKernel FindKernel(EFormat d, EFormat s, int32_t mode, int32_t) const override {
        return FindRowKernel(kBgraOnly, d, s, mode);
    }
};

struct FastModeGuard {
    ~FastModeGuard() { SetFastKernelMode(keFastKernelsProbe); }
};

}  // namespace

TEST(FindRowKernel, LastPlainAndFastRecordsDecideByMode) {
    const RowKernelEntry table[] = {{keFormatBGRA, keFormatBGRA, keVariantPlain, K1},
                                    {keFormatBGRA, keFormatBGRA, keVariantFast, K2},
                                    {keFormatBGRA, keFormatBGRA, keVariantPlain, K3},
                                    {keFormatNone, keFormatNone, keVariantPlain, nullptr},
                                    {keFormatGrey, keFormatGrey, keVariantPlain, K1}};
    FastModeGuard guard;
    EXPECT_EQ(FindRowKernel(table, keFormatBGRA, keFormatBGRA, keKernelPlain), K3);
    EXPECT_EQ(FindRowKernel(table, keFormatBGRA, keFormatBGRA, keKernelFastOnly), K2);
    SetFastKernelMode(keFastKernelsOn);
    EXPECT_EQ(FindRowKernel(table, keFormatBGRA, keFormatBGRA, keKernelBest), K2);
    SetFastKernelMode(keFastKernelsOff);
    EXPECT_EQ(FindRowKernel(table, keFormatBGRA, keFormatBGRA, keKernelBest), K3);
    EXPECT_EQ(FindRowKernel(table, keFormatBGRA, keFormatBGRA, 3), NoOpRowKernel);
    // The record after the terminator is never seen.
    EXPECT_EQ(FindRowKernel(table, keFormatGrey, keFormatGrey, keKernelPlain), NoOpRowKernel);
    EXPECT_EQ(FindRowKernel({}, keFormatBGRA, keFormatBGRA, keKernelPlain), NoOpRowKernel);
    const RowKernelEntry fastOnly[] = {{keFormatBGRA, keFormatBGRA, keVariantFast, K2}};
    EXPECT_EQ(FindRowKernel(fastOnly, keFormatBGRA, keFormatBGRA, keKernelPlain), NoOpRowKernel);
}

TEST(RowProcessor, NopBindsAndUnboundProcessorReportsInsteadOfCalling) {
    RowOpArgs args;
    args.destination.format = keFormatGrey;
    const CRowNop nopOp;
    const CBgraOnlyOp bgraOp;
    CRowProcessor nop;
    EXPECT_TRUE(nop.Bind(nopOp, args, keKernelBest));
    EXPECT_TRUE(nop.IsBound());

    // Float formats have no conversions, so nothing binds.
    args.destination.format = keFormatBGRA_f32;
    CRowProcessor failed;
    EXPECT_FALSE(failed.Bind(bgraOp, args, keKernelBest));
    EXPECT_FALSE(failed.IsBound());
    EXPECT_EQ(failed.Run(args).GetCode(), keErrBadArgument);
    CRowProcessor never;
    EXPECT_EQ(never.Run(args).GetCode(), keErrBadArgument);
}

TEST(RowProcessor, BindsThroughWorkingFormatWhenNoDirectKernel) {
    CBgraOnlyOp op;
    RowOpArgs args;
    args.destination.format = keFormatGrey;
    CRowProcessor processor;
    ASSERT_TRUE(processor.Bind(op, args, keKernelBest));
    EXPECT_TRUE(processor.IsConverting());
    EXPECT_EQ(processor.WorkingFormat(), keFormatBGRA);  // BGR was tried first and has no kernel

    uint8_t grey[3] = {0, 100, 255};
    args.destination.width = 3;
    args.destination.row = grey;
    ASSERT_EQ(processor.Run(args).GetCode(), 0);
    // Blue inverted, green and red kept: luma (28 (255 - g) + 228 g) >> 8.
    for (int i = 0; i < 3; ++i) {
        const int g = std::array{0, 100, 255}[i];
        EXPECT_EQ(grey[i], (77 * g + 151 * g + 28 * (255 - g)) >> 8) << i;
    }

    args.destination.format = keFormatGrey_u16;
    CRowProcessor wide;
    ASSERT_TRUE(wide.Bind(op, args, keKernelBest));
    EXPECT_EQ(wide.WorkingFormat(), keFormatBGRA);  // after both 16-bit working formats failed
}

TEST(RowProcessor, CopyWithoutDirectKernelGoesThroughWorkingFormat) {
    // Grey <- GreyA_u16 has no kernel of its own.
    RowOpArgs args;
    args.destination.format = keFormatGrey;
    args.source.format = keFormatGreyA_u16;
    CRowCopy copy;
    CRowProcessor processor;
    ASSERT_TRUE(processor.Bind(copy, args, keKernelBest));
    EXPECT_EQ(processor.WorkingFormat(), keFormatBGRA);
    const uint16_t source[4] = {0x1234, 0xFFFF, 0xAB00, 0x8000};
    uint8_t destination[2] = {};
    args.destination.width = 2;
    args.destination.row = destination;
    args.source.row = reinterpret_cast<const uint8_t*>(source);
    ASSERT_EQ(processor.Run(args).GetCode(), 0);
    EXPECT_EQ(destination[0], 0x12);
    EXPECT_EQ(destination[1], 0xAB);
}

TEST(RowStage, RunsAClonedOperationOnRows) {
    CRowStage stage(CRowCopy(), keFormatBGRA, keFormatGrey);
    ASSERT_TRUE(stage.IsBound());
    const uint8_t grey[2] = {200, 7};
    uint8_t bgra[8] = {};
    ASSERT_EQ(stage.Run(2, bgra, grey).GetCode(), 0);
    EXPECT_EQ(std::vector<uint8_t>(bgra, bgra + 8), (std::vector<uint8_t>{200, 200, 200, 255, 7, 7, 7, 255}));
}

TEST(RowStage, TakesFormatsAndPalettesFromTheImages) {
    // Colours no default palette holds at these indices, as 0x00RRGGBB words.
    const uint32_t palette[4] = {0x000A141E, 0x00281E14, 0x00646E78, 0x00C8B4A0};
    CImageBuffer indexed, bgra;
    ASSERT_EQ(indexed.Create(4, 1, keFormatIndex8, palette, 4).GetCode(), 0);
    ASSERT_EQ(bgra.Create(4, 1, keFormatBGRA).GetCode(), 0);
    const std::vector<uint8_t> colours = {0x78, 0x6E, 0x64, 255, 0x1E, 0x14, 0x0A, 255};  // entries 2 and 0

    {
        SCOPED_TRACE("the destination's palette matches the colours");
        CRowStage stage(CRowCopy(), indexed, &bgra);
        ASSERT_TRUE(stage.IsBound());
        uint8_t indices[2] = {9, 9};
        ASSERT_EQ(stage.Run(2, indices, colours.data()).GetCode(), 0);
        EXPECT_EQ(std::vector<uint8_t>(indices, indices + 2), (std::vector<uint8_t>{2, 0}));
    }
    {
        SCOPED_TRACE("the source's palette gives the colours");
        CRowStage stage(CRowCopy(), bgra, &indexed);
        ASSERT_TRUE(stage.IsBound());
        const uint8_t indices[2] = {2, 0};
        uint8_t out[8] = {};
        ASSERT_EQ(stage.Run(2, out, indices).GetCode(), 0);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 8), colours);
    }
    {
        SCOPED_TRACE("an access format stands for the stored one");
        CImageBuffer asGrey;
        ASSERT_EQ(asGrey.Create(4, 1, keFormatBGR).GetCode(), 0);
        ASSERT_EQ(SetAccessFormat(asGrey, keFormatGrey, keAccessReadWrite).GetCode(), 0);
        CRowStage stage(CRowCopy(), asGrey, &bgra);
        ASSERT_TRUE(stage.IsBound());
        uint8_t grey[3] = {1, 2, 3};
        ASSERT_EQ(stage.Run(2, grey, colours.data()).GetCode(), 0);
        EXPECT_EQ(grey[0], (77 * 0x64 + 151 * 0x6E + 28 * 0x78) >> 8);
        EXPECT_EQ(grey[1], (77 * 0x0A + 151 * 0x14 + 28 * 0x1E) >> 8);
        EXPECT_EQ(grey[2], 3) << "one byte a pixel, so the third stays";
    }
    {
        SCOPED_TRACE("without a source image the operation binds with no source");
        CRowStage alone(CBgraOnlyOp(), bgra, nullptr);
        EXPECT_TRUE(alone.IsBound());
        std::vector<uint8_t> row = colours;
        ASSERT_EQ(alone.Run(2, row.data(), nullptr).GetCode(), 0);
        EXPECT_EQ(row[0], 0x78 ^ 0xFF);
        EXPECT_EQ(row[4], 0x1E ^ 0xFF);
        CRowStage withSource(CBgraOnlyOp(), bgra, &bgra);
        EXPECT_FALSE(withSource.IsBound()) << "its kernels take no source";
    }
}

TEST(CoreTables, SpotValuesAndOwnership) {
    ASSERT_EQ(ImageCoreStartup(), 0);
    ASSERT_EQ(ImageCoreStartup(), 0);
    const uint8_t* mul = GetMulDiv255Table();
    ASSERT_NE(mul, nullptr);
    EXPECT_EQ(mul[0], 0);
    EXPECT_EQ(mul[126], 0);
    EXPECT_EQ(mul[127], 1);
    EXPECT_EQ(mul[65025], 255);
    EXPECT_EQ(GetSqrtTable()[64], 127);
    EXPECT_EQ(GetSqrtTable()[255], 255);
    const uint32_t* reciprocal = GetReciprocalTable();
    EXPECT_EQ(reciprocal[1 * 256 + 3], 21845u);
    EXPECT_EQ(reciprocal[255 * 256 + 255], 65536u);
    for (int r = 0; r < 256; ++r) ASSERT_EQ(reciprocal[r * 256], 0u) << r;
    const uint8_t* unpremultiply = GetUnpremultiplyTable();
    EXPECT_EQ(unpremultiply[0 * 256 + 77], 0);
    EXPECT_EQ(unpremultiply[255 * 256 + 77], 77);
    EXPECT_EQ(unpremultiply[128 * 256 + 50], 99);
    EXPECT_EQ(unpremultiply[10 * 256 + 200], 255);

    // rand() of the Microsoft runtime after srand(1) starts 41, 18467, 6334.
    const uint8_t* dither = GetDitherTable();
    EXPECT_EQ(dither[0], 41);
    EXPECT_EQ(dither[1], 18467 % 254);
    EXPECT_EQ(dither[2], 6334 % 254);

    EXPECT_EQ(ImageCoreShutdown(), 0);
    EXPECT_EQ(GetMulDiv255Table(), nullptr);
    EXPECT_EQ(ImageCoreShutdown(), 0);
}

TEST(CoreStartup, HooksJoinAndProvidedTablesStayTheProviders) {
    static int setUps = 0, tearDowns = 0;
    static const uint8_t provided[kMulDiv255Size] = {};
    SetImageCoreHooks({[] { return ++setUps > 1; }, [] { ++tearDowns; }, [] { return int32_t{7}; }});
    const CoreTableProvider provider = [](ECoreTable) -> const void* { return provided; };
    EXPECT_EQ(ImageCoreStartup(provider), keErrBadArgument);  // the first set-up fails
    EXPECT_FALSE(IsImageCoreStarted());
    EXPECT_EQ(ImageCoreStartup(provider), 0);
    EXPECT_EQ(GetMulDiv255Table(), provided);
    EXPECT_EQ(ImageCoreShutdown(), 7);
    EXPECT_EQ(tearDowns, 1);
    SetImageCoreHooks({});
    EXPECT_EQ(ImageCoreStartup(), 0);
    EXPECT_NE(GetMulDiv255Table(), provided);
    EXPECT_EQ(ImageCoreShutdown(), 0);
}

TEST(ByteHelpers, SplitAlignedRunAndInvertBytes) {
    alignas(16) uint8_t buffer[64] = {};
    std::size_t head, body, tail;
    SplitAlignedRun(buffer + 3, 40, 8, 24, head, body, tail);
    EXPECT_EQ(head, 5u);
    EXPECT_EQ(body, 24u);
    EXPECT_EQ(tail, 11u);
    SplitAlignedRun(buffer + 3, 4, 8, 24, head, body, tail);
    EXPECT_EQ(head, 4u);
    EXPECT_EQ(body + tail, 0u);
    uint8_t bytes[7] = {0, 1, 2, 3, 4, 5, 0xFF};
    InvertBytes(bytes, 7);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(bytes[6], 0);
}
