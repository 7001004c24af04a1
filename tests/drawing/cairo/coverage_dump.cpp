// Writes the coverage of one shape as a binary PGM on standard output, for comparison with another
// renderer. Usage: coverage_dump WIDTH HEIGHT [options] path TOKENS...
//              or: coverage_dump WIDTH HEIGHT image DEGREES
//   options: evenodd | stroke WIDTH | join miter|round|bevel | cap butt|round|square | miter LIMIT |
//            dash A,B,... | offset D | context (paint white through a raster context, not the bare mask)
//   tokens:  M x y | L x y | C x1 y1 x2 y2 x3 y3 | O cx cy r (a whole circle) | Z
//   image:   a 32 x 32 grey checkerboard of 8-pixel cells, turned by DEGREES about its centre, which
//            sits at the canvas centre, drawn bilinearly with black beyond its edges
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/context/raster_context.h"
#include "drawing/geometry/pipeline.h"
#include "drawing/geometry/stroker.h"
#include "drawing/raster/coverage.h"
#include "imagecore/rowops/core_tables.h"

namespace {

class CGreyImage : public ISpanSink {
public:
    CGreyImage(int32_t width, int32_t height) : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}
    void FillSpan(int32_t x, int32_t y, uint8_t alpha, int32_t length) override {
        if (y < 0 || y >= height_) return;
        for (int32_t i = 0; i < length; ++i)
            if (x + i >= 0 && x + i < width_) pixels_[static_cast<std::size_t>(y * width_ + x + i)] = alpha;
    }
    void Write() const {
        std::printf("P5\n%d %d\n255\n", width_, height_);
        std::fwrite(pixels_.data(), 1, pixels_.size(), stdout);
    }

private:
    int32_t width_, height_;
    std::vector<uint8_t> pixels_;
};

struct ContextDeleter {
    void operator()(CRasterContext* context) const { DeleteEngineObject(context); }
};
using ContextRef = std::unique_ptr<CRasterContext, ContextDeleter>;

void WriteCanvas(const CImageBuffer& canvas) {
    std::printf("P5\n%d %d\n255\n", canvas.GetWidth(), canvas.GetHeight());
    for (int32_t y = 0; y < canvas.GetHeight(); ++y) {
        uint8_t* row = nullptr;
        canvas.GetRowAddress(y, &row);
        std::fwrite(row, 1, static_cast<std::size_t>(canvas.GetWidth()), stdout);
    }
}

ContextRef BlackCanvas(int32_t width, int32_t height) {
    ContextRef context(CreateRasterContext(keFormatGrey));
    if (!context || context->SetDeviceRect(0, 0, width, height, 1.0).GetCode() != 0) throw std::runtime_error("no canvas");
    return context;
}

int DrawTurnedImage(int32_t width, int32_t height, double degrees) {
    constexpr int32_t kSide = 32, kCell = 8;
    CImageBuffer image;
    if (image.Create(kSide, kSide, keFormatGrey).GetCode() != 0) throw std::runtime_error("no image");
    for (int32_t y = 0; y < kSide; ++y) {
        uint8_t* row = nullptr;
        image.GetRowAddress(y, &row);
        for (int32_t x = 0; x < kSide; ++x) row[x] = ((x / kCell + y / kCell) % 2) ? 255 : 40;
    }
    ContextRef context = BlackCanvas(width, height);
    CMatrix3 place = CMatrix3::kIdentity;
    CMatrix3::Translate(&place, -kSide / 2.0, -kSide / 2.0);
    CMatrix3::Rotate(&place, degrees * 3.14159265358979323846 / 180);
    CMatrix3::Translate(&place, width / 2.0, height / 2.0);
    const SamplingOptions options = MakeSamplerOptions(keResamplerBilinear, keEdgeColor, 0xFF000000u, false);
    const CRowCopy copy;
    if (!context->DrawImageTransformed(copy, nullptr, image, place, &options)) throw std::runtime_error("not drawn");
    WriteCanvas(*context->GetImage());
    return 0;
}

int Fail(const char* message) {
    std::fprintf(stderr, "coverage_dump: %s\n", message);
    return 2;
}

double Number(char** argv, int& i, int argc) {
    if (i >= argc) throw std::runtime_error("missing number");
    return std::strtod(argv[i++], nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 4) return Fail("usage: coverage_dump WIDTH HEIGHT [options] path TOKENS...");
        if (!InitCoreTables(nullptr)) return Fail("no tables");
        const int32_t width = std::atoi(argv[1]);
        const int32_t height = std::atoi(argv[2]);
        if (std::strcmp(argv[3], "image") == 0 && argc == 5) return DrawTurnedImage(width, height, std::strtod(argv[4], nullptr));
        bool throughContext = false;
        RenderQuality quality;
        PenSettings pen;
        bool stroke = false;
        int i = 3;
        for (; i < argc && std::strcmp(argv[i], "path") != 0; ++i) {
            const std::string option = argv[i];
            const char* value = i + 1 < argc ? argv[i + 1] : "";
            if (option == "evenodd") {
                quality.scanOption = 1;
                continue;
            }
            if (option == "context") {
                throughContext = true;
                continue;
            }
            ++i;
            if (option == "stroke") {
                stroke = true;
                pen.width = std::strtod(value, nullptr);
            } else if (option == "join") {
                pen.lineJoin = std::strcmp(value, "round") == 0 ? keJoinRound : std::strcmp(value, "bevel") == 0 ? keJoinBevel : keJoinMiter;
            } else if (option == "cap") {
                const int32_t kind = std::strcmp(value, "round") == 0 ? keLineEndRound : std::strcmp(value, "square") == 0 ? keLineEndSquare : keLineEndButt;
                for (LineEndStyle& end : pen.lineEnds) end.kind = kind;
            } else if (option == "miter") {
                pen.miterLimit = std::strtod(value, nullptr);
            } else if (option == "dash") {
                std::stringstream entries(value);
                std::string entry;
                while (std::getline(entries, entry, ',')) pen.dashes.push_back(std::strtod(entry.c_str(), nullptr));
            } else if (option == "offset") {
                pen.dashOffset = std::strtod(value, nullptr);
            } else {
                return Fail("unknown option");
            }
        }
        CPath* path = CreatePath();
        for (++i; i < argc;) {
            const std::string op = argv[i++];
            if (op == "M") {
                const double x = Number(argv, i, argc), y = Number(argv, i, argc);
                path->MoveTo({x, y}, nullptr);
            } else if (op == "L") {
                const double x = Number(argv, i, argc), y = Number(argv, i, argc);
                path->LineTo({x, y}, nullptr);
            } else if (op == "C") {
                double v[6];
                for (double& n : v) n = Number(argv, i, argc);
                path->CubicTo({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, nullptr);
            } else if (op == "O") {
                const double cx = Number(argv, i, argc), cy = Number(argv, i, argc), r = Number(argv, i, argc);
                path->MoveTo({cx + r, cy}, nullptr);
                path->ArcTo({r, r}, 0, false, true, {cx - r, cy}, nullptr);
                path->ArcTo({r, r}, 0, false, true, {cx + r, cy}, nullptr);
                path->Close(nullptr);
            } else if (op == "Z") {
                path->Close(nullptr);
            } else {
                ReleasePath(path);
                return Fail("unknown path token");
            }
        }
        if (throughContext) {
            ContextRef context = BlackCanvas(width, height);
            PaintRef white(CreateSolidPaint(0xFFFFFFFFu));
            IteratorRef iterator(CreatePathIterator(path));
            context->SetScanOption(quality.scanOption);
            bool drawn = false;
            if (stroke) {
                context->SetStrokePaint(white.get());
                context->SetLineWidth(pen.width, false);
                context->SetLineJoin(pen.lineJoin);
                context->SetLineEndKind(pen.lineEnds[0].kind, -2);
                context->SetMiterLimit(pen.miterLimit);
                context->SetDash(pen.dashes.empty() ? nullptr : pen.dashes.data(), static_cast<int32_t>(pen.dashes.size()),
                                 pen.dashOffset);
                drawn = context->StrokePath(iterator.Get(), nullptr);
            } else {
                context->SetFillPaint(white.get());
                drawn = context->FillPath(iterator.Get(), nullptr);
            }
            ReleasePath(path);
            if (!drawn) return Fail("not drawn");
            WriteCanvas(*context->GetImage());
            return 0;
        }
        CGreyImage image(width, height);
        IPathIterator* source = CreatePathIterator(path);
        IPathIterator* shape = stroke ? BuildStrokePipeline(source, kePathStroke, pen, nullptr, quality.flatness,
                                                            quality.supersampling, true)
                                      : source;
        if (shape) {
            ICoverage* coverage = CreatePathCoverage(*shape, stroke ? kePathStroke : kePathFill, &quality, nullptr,
                                                     nullptr, nullptr, false);
            if (coverage) coverage->Render(image, quality.antialiasMode);
            ReleaseCoverage(coverage);
            ReleaseIterator(shape);
        }
        ReleasePath(path);
        image.Write();
        return 0;
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}
