// Writes the coverage of one shape as a binary PGM on standard output, for comparison with another
// renderer. Usage: coverage_dump WIDTH HEIGHT [options] path TOKENS...
//   options: evenodd | stroke WIDTH | join miter|round|bevel | cap butt|round|square | miter LIMIT |
//            dash A,B,... | offset D
//   tokens:  M x y | L x y | C x1 y1 x2 y2 x3 y3 | O cx cy r (a whole circle) | Z
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/geometry/pipeline.h"
#include "drawing/geometry/stroker.h"
#include "drawing/raster/coverage.h"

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
        const int32_t width = std::atoi(argv[1]);
        const int32_t height = std::atoi(argv[2]);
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
