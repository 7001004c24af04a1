// Box sums over square windows and lines, dense and step-2, and the deviations built on them.
// Every window sum is exact integer arithmetic: column sums move by one row, window sums by one
// column, so the cost does not depend on the window.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/kernels.h"

const rg_tables& rg_engine_tables() {
    static const rg_tables tables = [] {
        rg_tables t{};
        for (int i = -256; i < 256; ++i) t.square[i + 256] = i * i;
        for (int i = 0; i < 16256; ++i) t.root[i] = uint8_t(std::sqrt(double(i)));
        for (int i = 0; i < 256; ++i) t.impulse_square[i] = i * i;
        return t;
    }();
    return tables;
}

namespace rg_kernel {

bool repeat_odd_row(rg_node* node) {
    if ((node->row & 1) == 0) return false;
    // The row below an even row repeats it, so that every value covers its own column, the next
    // column and the next row, also where a bottom mirror margin reads an odd row.
    if (node->last_output_row && node->last_output_row != node->output_row)
        std::memcpy(node->output_row, node->last_output_row, size_t(node->width) * node->output_bytes);
    return true;
}

bool start(rg_node* node, size_t scratch_bytes, int divisor) {
    if (node->row != 0) return node->error == RG_OK;
    if (scratch_bytes && !rg_node_alloc_scratch(node, scratch_bytes)) return false;
    if (divisor && !rg_lut_acquire(node, divisor)) return false;
    return true;
}

}  // namespace rg_kernel

namespace {

using rg_kernel::put_pair;

// Running box sums of a per-sample value over a square window. Dense windows take every row and
// column of -half..half; step-2 windows take the even offsets -2·half..2·half and are computed on
// even columns only. Column sums live in the scratch buffer.
template <class Acc, class Tap, class Emit>
void box_sums(rg_node* node, int half, int step, Tap tap, Emit emit) {
    const int y = node->row, width = node->width;
    const int reach = half * step;
    Acc* col = reinterpret_cast<Acc*>(node->scratch) + reach;
    if (y == 0) {
        for (int x = -reach; x < width + reach; x += step) {
            Acc sum{};
            for (int k = -half; k <= half; ++k) sum += tap(y + k * step, x);
            col[x] = sum;
        }
    } else {
        for (int x = -reach; x < width + reach; x += step) {
            col[x] += tap(y + reach, x);
            col[x] -= tap(y - reach - step, x);
        }
    }
    Acc sum{};
    for (int k = -half; k <= half; ++k) sum += col[k * step];
    emit(0, sum);
    for (int x = step; x < width; x += step) {
        sum += col[x + reach];
        sum -= col[x - reach - step];
        emit(x, sum);
    }
}

size_t box_scratch(const rg_node* node, size_t acc_bytes) {
    return (size_t(node->width) + size_t(node->params.window)) * acc_bytes + acc_bytes;
}

int sparse_half(const rg_node* node) { return node->params.window / 4; }

// Sum and sum of squares of a window, for the deviation kernels.
struct moments {
    int64_t s1 = 0, s2 = 0;
    moments& operator+=(const moments& o) { s1 += o.s1; s2 += o.s2; return *this; }
    moments& operator-=(const moments& o) { s1 -= o.s1; s2 -= o.s2; return *this; }
};

uint8_t deviation(const moments& m, int64_t n) {
    const rg_tables& t = rg_engine_tables();
    int64_t index = (n * m.s2 - m.s1 * m.s1) / (n * n);
    // Differences of two inputs can spread beyond the root table; they saturate.
    if (index >= int64_t(sizeof t.root)) index = int64_t(sizeof t.root) - 1;
    return t.root[index < 0 ? 0 : index];
}

uint8_t rms(int64_t sum, int64_t n) {
    constexpr int64_t kCap = 2032;  // 8 × 2032 is the root table's size
    if (sum >= kCap * n) return 127;
    return rg_engine_tables().root[8 * sum / n];
}

}  // namespace

void rg_blur(rg_node* node) {
    const int w = node->params.window, h = w / 2;
    if (!rg_kernel::start(node, box_scratch(node, 4), w * w)) return;
    uint8_t** in = node->inputs[0];
    uint8_t* out = node->output_row;
    const uint8_t* lut = node->lut;
    const int shift = node->lut_shift;
    box_sums<int32_t>(node, h, 1, [in](int r, int x) { return int32_t(in[r][x]); },
                      [&](int x, int32_t sum) { out[x] = lut[sum >> shift]; });
}

void rg_median(rg_node* node) {
    const int q = sparse_half(node), taps = 2 * q + 1;
    if (!rg_kernel::start(node, box_scratch(node, 4), taps * taps) || rg_kernel::repeat_odd_row(node)) return;
    uint8_t** in = node->inputs[0];
    uint8_t* out = node->output_row;
    const uint8_t* lut = node->lut;
    const int shift = node->lut_shift, width = node->width;
    box_sums<int32_t>(node, q, 2, [in](int r, int x) { return int32_t(in[r][x]); },
                      [&](int x, int32_t sum) { put_pair(out, x, width, lut[sum >> shift]); });
}

namespace {

// Line taps of the motion-blur kernels: row and column step of one tap.
bool direction_steps(rg_node* node, int* dy, int* dx) {
    switch (node->params.direction) {
        case RG_DIR_VERTICAL: *dy = 1; *dx = 0; return true;
        case RG_DIR_DIAGONAL: *dy = 1; *dx = 1; return true;
        case RG_DIR_HORIZONTAL: *dy = 0; *dx = 1; return true;
        case RG_DIR_ANTIDIAGONAL: *dy = 1; *dx = -1; return true;
        default: node->error = RG_ERR_PARAMETER; return false;
    }
}

int32_t line_sum(uint8_t** in, int y, int x, int half, int step, int dy, int dx) {
    int32_t sum = 0;
    for (int k = -half * step; k <= half * step; k += step) sum += in[y + k * dy][x + k * dx];
    return sum;
}

}  // namespace

void rg_motion_blur(rg_node* node) {
    int dy = 0, dx = 0;
    if (!direction_steps(node, &dy, &dx)) return;
    const int h = node->params.window / 2;
    if (!rg_kernel::start(node, 0, node->params.window)) return;
    uint8_t** in = node->inputs[0];
    uint8_t* out = node->output_row;
    const int y = node->row, shift = node->lut_shift;
    for (int x = 0; x < node->width; ++x) out[x] = node->lut[line_sum(in, y, x, h, 1, dy, dx) >> shift];
}

void rg_motion_blur_sparse(rg_node* node) {
    int dy = 0, dx = 0;
    if (!direction_steps(node, &dy, &dx)) return;
    const int q = sparse_half(node);
    if (!rg_kernel::start(node, 0, 2 * q + 1) || rg_kernel::repeat_odd_row(node)) return;
    uint8_t** in = node->inputs[0];
    uint8_t* out = node->output_row;
    const int y = node->row, shift = node->lut_shift, width = node->width;
    for (int x = 0; x < width; x += 2) put_pair(out, x, width, node->lut[line_sum(in, y, x, q, 2, dy, dx) >> shift]);
}

void rg_std_deviation(rg_node* node) {
    const int w = node->params.window;
    if (!rg_kernel::start(node, box_scratch(node, sizeof(moments)), 0)) return;
    uint8_t** in = node->inputs[0];
    uint8_t* out = node->output_row;
    const int64_t n = int64_t(w) * w;
    box_sums<moments>(node, w / 2, 1,
                      [in](int r, int x) {
                          const int64_t v = in[r][x];
                          return moments{v, v * v};
                      },
                      [&](int x, const moments& m) { out[x] = deviation(m, n); });
}

namespace {

// A window over the signed difference of two inputs: dense, or step-2 with even offsets only.
// Acc sums what tap() gives for each difference d; value() turns a window's sum into the output.
template <int Step, class Acc, class Tap, class Value>
void difference_window(rg_node* node, Tap tap, Value value) {
    const int half = Step == 1 ? node->params.window / 2 : sparse_half(node);
    if (!rg_kernel::start(node, box_scratch(node, sizeof(Acc)), 0)) return;
    if (Step == 2 && rg_kernel::repeat_odd_row(node)) return;
    uint8_t** a = node->inputs[0];
    uint8_t** b = node->inputs[1];
    uint8_t* out = node->output_row;
    const int width = node->width;
    const int64_t n = int64_t(2 * half + 1) * (2 * half + 1);
    box_sums<Acc>(node, half, Step, [a, b, tap](int r, int x) { return tap(int(a[r][x]) - int(b[r][x])); },
                  [&](int x, const Acc& sum) {
                      if (Step == 1)
                          out[x] = value(sum, n);
                      else
                          put_pair(out, x, width, value(sum, n));
                  });
}

template <int Step>
void deviation_pair(rg_node* node) {
    const int32_t* square = rg_engine_tables().square + 256;
    difference_window<Step, moments>(node, [square](int d) { return moments{d, square[d]}; }, deviation);
}

template <int Step>
void rms_difference(rg_node* node) {
    const int32_t* square = rg_engine_tables().square + 256;
    difference_window<Step, int64_t>(node, [square](int d) { return int64_t(square[d]); }, rms);
}

}  // namespace

void rg_std_deviation_pair(rg_node* node) { deviation_pair<1>(node); }
void rg_std_deviation_pair_sparse(rg_node* node) { deviation_pair<2>(node); }
void rg_rms_difference(rg_node* node) { rms_difference<1>(node); }
void rg_rms_difference_sparse(rg_node* node) { rms_difference<2>(node); }
