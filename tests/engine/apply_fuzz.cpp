// libFuzzer target: rg_apply over random sizes, formats, kinds and parameters. Every run must end
// with an error code and touch nothing outside its images.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/multichannel.h"

namespace {

struct reader {
    const uint8_t* data;
    size_t size;
    int take(int range) {
        if (size == 0 || range <= 1) return 0;
        const int v = data[0] % range;
        ++data, --size;
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader in{data, size};
    const int width = 1 + in.take(70), height = 1 + in.take(70);
    const int32_t src_format = in.take(RG_FORMAT_COUNT + 1) - 1;
    const int32_t dst_format = in.take(4) == 0 ? in.take(RG_FORMAT_COUNT) : src_format;
    rg_params p = rg_params_default();
    p.window = in.take(48) - 2;
    p.edge_mode = in.take(4);
    p.luma_chroma = in.take(3);
    p.channel = in.take(14) - 1;
    p.shift = in.take(40) - 2;
    p.estimate_mode = in.take(3);
    p.impulse_mode = in.take(13);
    p.direction = in.take(6) - 1;
    p.level = in.take(5) - 1;
    p.detail = in.take(5) - 2;
    p.preblur_off = in.take(2);
    noise_profile profile;
    rg_profile_default(&profile);
    profile.mean_level = in.take(300) - 2;
    for (auto& triple : profile.measures)
        for (double& m : triple) m = in.take(64) * 0.75;
    nr_params np{in.take(6) - 1, in.take(110) - 3, in.take(110) - 3, in.take(7) - 1,
                 in.take(5) ? &profile : nullptr, in.take(2), in.take(30) - 2};
    if (in.take(5)) p.user = &np;
    const int32_t kind = in.take(RG_KIND_COUNT + 1) - 1;
    const int split = in.take(2);
    const int threads = 1 + in.take(4);
    const bool clip = in.take(3) == 0;
    const rg_rect rect{in.take(80) - 5, in.take(80) - 5, in.take(80) - 5, in.take(80) - 5};

    const int src_bpp = rg_format_bpp(src_format), dst_bpp = rg_format_bpp(dst_format);
    const size_t src_bytes = rg_image_stride(width, src_format) * height + 8;
    const size_t dst_bytes = rg_image_stride(width, dst_format) * height + 8;
    std::vector<uint8_t> src(src_bytes), dst(dst_bytes);
    for (size_t i = 0; i < src.size(); ++i) src[i] = in.size ? in.data[i % in.size] : uint8_t(i);
    (void)src_bpp;
    (void)dst_bpp;
    rg_apply_args args{};
    args.source = rg_image{src.data(), nullptr, width, height, src_format, 0};
    args.destination = rg_image{dst.data(), nullptr, width, height, dst_format, 0};
    args.params = p;
    args.kind = kind;
    args.split = split;
    args.threads = threads;
    args.clip = clip ? &rect : nullptr;
    const int result = rg_apply(&args);
    if (result < 0 || result > 7) __builtin_trap();
    if (rg_lut_references() != 0) __builtin_trap();
    return 0;
}
