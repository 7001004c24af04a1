#include "engine/vector_loops.h"

namespace rg_loops_sse2 {
extern const rg_vector_loops loops;
}
namespace rg_loops_avx2 {
extern const rg_vector_loops loops;
}

namespace {

bool has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

}  // namespace

const rg_vector_loops* rg_vector_loops_for(int32_t path) {
    switch (path) {
        case RG_VECTOR_BEST: return has_avx2() ? &rg_loops_avx2::loops : &rg_loops_sse2::loops;
        case RG_VECTOR_SSE2: return &rg_loops_sse2::loops;
        case RG_VECTOR_AVX2: return has_avx2() ? &rg_loops_avx2::loops : nullptr;
        default: return nullptr;
    }
}
