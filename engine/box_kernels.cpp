// Box sums over square windows and lines, dense and step-2, and the deviations built on them.
// Every window sum is exact integer arithmetic: column sums move by one row, window sums by one
// column, so the cost does not depend on the window.
#include <algorithm>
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
    if (node->row != node->first_row) return node->error == RG_OK;
    if (scratch_bytes && !rg_node_alloc_scratch(node, scratch_bytes)) return false;
    if (divisor && !rg_lut_acquire(node, divisor)) return false;
    return true;
}

}  // namespace rg_kernel

namespace {

using rg_kernel::put_pair;

// Running box sums of a per-sample value over a square window. Dense windows (Step 1) take every
// row and column of -half..half; step-2 windows take the even offsets -2·half..2·half and are
// computed on even columns only. Column sums live in the scratch buffer. source(r) gives a reader
// of input row r: reader(x) is the value summed for column x.
template <int Step, class Acc, class Source, class Emit>
void box_sums(rg_node* node, int half, Source source, Emit emit) {
    const int y = node->row, width = node->width;
    const int reach = half * Step;
    Acc* col = reinterpret_cast<Acc*>(node->scratch) + reach;
    if (y == node->first_row) {
        for (int x = -reach; x < width + reach; x += Step) col[x] = Acc{};
        for (int k = -half; k <= half; ++k) {
            const auto row = source(y + k * Step);
            for (int x = -reach; x < width + reach; x += Step) col[x] += row(x);
        }
    } else {
        const auto entering = source(y + reach);
        const auto leaving = source(y - reach - Step);
        for (int x = -reach; x < width + reach; x += Step) col[x] += entering(x) - leaving(x);
    }
    Acc sum{};
    for (int k = -half; k <= half; ++k) sum += col[k * Step];
    emit(0, sum);
    for (int x = Step; x < width; x += Step) {
        sum += col[x + reach] - col[x - reach - Step];
        emit(x, sum);
    }
}

// The same sums for 32-bit accumulators, with the per-row work in the vector loops. Column j of
// the column sums is sample j·Step − reach; the window sums come out compact, one for each output
// column i (sample i·Step). Summed per sample: a's sample, or with b the square of a − b.
int output_columns(int width, int step) { return (width + step - 1) / step; }

size_t int_box_scratch(const rg_node* node, int half, int step) {
    const int outputs = output_columns(node->width, step);
    return (size_t(outputs) * 2 + size_t(2 * half)) * sizeof(int32_t);
}

template <int Step>
const int32_t* int_window_sums(rg_node* node, int half, uint8_t** a, uint8_t** b) {
    const int y = node->row, reach = half * Step, taps = 2 * half + 1;
    const int outputs = output_columns(node->width, Step), columns = outputs + taps - 1;
    auto* col = reinterpret_cast<int32_t*>(node->scratch);
    int32_t* windows = col + columns;
    if (y == node->first_row) {
        std::fill(col, col + columns, 0);
        for (int k = -half; k <= half; ++k) {
            const uint8_t* pa = a[y + k * Step] - reach;
            const uint8_t* pb = b ? b[y + k * Step] - reach : nullptr;
            for (int j = 0; j < columns; ++j) {
                const int32_t v = pa[j * Step];
                col[j] += pb ? (v - pb[j * Step]) * (v - pb[j * Step]) : v;
            }
        }
    } else {
        const int entering = y + reach, leaving = y - reach - Step;
        const rg_vector_loops& loops = rg_kernel::loops(node);
        if (b)
            loops.accumulate_squares(col, a[entering] - reach, b[entering] - reach, a[leaving] - reach,
                                     b[leaving] - reach, columns, Step);
        else
            loops.accumulate(col, a[entering] - reach, a[leaving] - reach, columns, Step);
    }
    rg_kernel::loops(node).window_sums(windows, col, outputs, taps);
    return windows;
}

// The node's box means of compact window sums, to out[i·Step] (and the next sample for Step 2).
template <int Step>
void emit_means(rg_node* node, const int32_t* sums) {
    uint8_t* out = node->output_row;
    const int width = node->width, shift = node->lut_shift;
    if (node->lut_multiplier) {
        rg_kernel::loops(node).means(out, sums, output_columns(width, Step), Step, width, shift, node->lut_multiplier,
                                     node->lut_addend);
        return;
    }
    const uint8_t* lut = node->lut;
    for (int x = 0; x < width; x += Step) {
        if (Step == 1)
            out[x] = lut[sums[x] >> shift];
        else
            put_pair(out, x, width, lut[sums[x / 2] >> shift]);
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
    moments operator-(const moments& o) const { return moments{s1 - o.s1, s2 - o.s2}; }
};

uint8_t deviation(const moments& m, int64_t n) {
    const rg_tables& t = rg_engine_tables();
    int64_t index = (n * m.s2 - m.s1 * m.s1) / (n * n);
    // Differences of two inputs can spread beyond the root table; they saturate.
    if (index >= int64_t(sizeof t.root)) index = int64_t(sizeof t.root) - 1;
    return t.root[index < 0 ? 0 : index];
}

// Division by a constant through one multiplication, exact for every dividend below 2^bits
// (m = ceil(2^k / d) with k = bits + ceil(log2 d)); wider cases divide.
class exact_divider {
public:
    exact_divider(int64_t divisor, int64_t largest_dividend) : divisor_(divisor) {
        int bits = 0;
        while (bits < 63 && (int64_t(1) << bits) <= largest_dividend) ++bits;
        int log = 0;
        while ((int64_t(1) << log) < divisor) ++log;
        if (bits <= 31) {
            shift_ = bits + log;
            multiplier_ = ((uint64_t(1) << shift_) + uint64_t(divisor) - 1) / uint64_t(divisor);
        }
    }
    int64_t operator()(int64_t x) const {
        return multiplier_ ? int64_t((uint64_t(x) * multiplier_) >> shift_) : x / divisor_;
    }

private:
    int64_t divisor_;
    uint64_t multiplier_ = 0;
    int shift_ = 0;
};

constexpr int64_t kRmsCap = 2032;  // 8 × 2032 is the root table's size

// The root-mean-square difference times sqrt(8), saturating at 127.
struct rms_value {
    int64_t cap;
    exact_divider divide;
    const uint8_t* root;
    explicit rms_value(int64_t n) : cap(kRmsCap * n), divide(n, 8 * kRmsCap * n), root(rg_engine_tables().root) {}
    uint8_t operator()(int64_t sum) const { return sum >= cap ? 127 : root[divide(8 * sum)]; }
};

struct deviation_value {
    int64_t n;
    explicit deviation_value(int64_t count) : n(count) {}
    uint8_t operator()(const moments& m) const { return deviation(m, n); }
};

}  // namespace

void rg_blur(rg_node* node) {
    const int w = node->params.window, h = w / 2;
    if (!rg_kernel::start(node, int_box_scratch(node, h, 1), w * w)) return;
    emit_means<1>(node, int_window_sums<1>(node, h, node->inputs[0], nullptr));
}

void rg_median(rg_node* node) {
    const int q = sparse_half(node), taps = 2 * q + 1;
    if (!rg_kernel::start(node, int_box_scratch(node, q, 2), taps * taps) || rg_kernel::repeat_odd_row(node)) return;
    emit_means<2>(node, int_window_sums<2>(node, q, node->inputs[0], nullptr));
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

// Line sums move with the row: vertical and horizontal sums gain the entering tap and lose the
// leaving one; a diagonal sum is the previous row's sum one step up the diagonal, plus and minus
// one tap. The first row, and the column where the diagonal enters, sum afresh. The sums are kept
// compact (one for each output column) in two buffers of the scratch, the last row's and the next.
template <int Step>
void motion_blur(rg_node* node) {
    int dy = 0, dx = 0;
    if (!direction_steps(node, &dy, &dx)) return;
    const int half = Step == 1 ? node->params.window / 2 : sparse_half(node);
    const int reach = half * Step, width = node->width, y = node->row;
    const int outputs = output_columns(width, Step), last = outputs - 1;
    if (!rg_kernel::start(node, (size_t(outputs) * 2 + 1) * sizeof(int32_t), 2 * half + 1)) return;
    if (Step == 2 && rg_kernel::repeat_odd_row(node)) return;
    auto* current = reinterpret_cast<int32_t*>(node->scratch);  // which buffer holds the last row's
    int32_t* buffers[2] = {current + 1, current + 1 + outputs};
    int32_t* sums = buffers[*current];
    uint8_t** in = node->inputs[0];
    auto fresh = [&](int i) { return line_sum(in, y, i * Step, half, Step, dy, dx); };
    const int direction = node->params.direction;
    if (direction == RG_DIR_HORIZONTAL) {
        rg_kernel::loops(node).line_sums(sums, in[y] - reach, outputs, 2 * half + 1, Step);
    } else if (y == node->first_row) {
        for (int i = 0; i < outputs; ++i) sums[i] = fresh(i);
    } else {
        const rg_vector_loops& loops = rg_kernel::loops(node);
        const uint8_t* entering = in[y + reach];
        const uint8_t* leaving = in[y - reach - Step];
        if (direction == RG_DIR_VERTICAL) {
            loops.accumulate(sums, entering, leaving, outputs, Step);
        } else {
            int32_t* next = buffers[*current ^ 1];
            if (direction == RG_DIR_DIAGONAL) {
                loops.shift_accumulate(next + 1, sums, entering + Step + reach, leaving - reach, last, Step);
                next[0] = fresh(0);
            } else {
                loops.shift_accumulate(next, sums + 1, entering - reach, leaving + reach + Step, last, Step);
                next[last] = fresh(last);
            }
            *current ^= 1;
            sums = next;
        }
    }
    emit_means<Step>(node, sums);
}

void rg_motion_blur(rg_node* node) { motion_blur<1>(node); }
void rg_motion_blur_sparse(rg_node* node) { motion_blur<2>(node); }

void rg_std_deviation(rg_node* node) {
    const int w = node->params.window;
    if (!rg_kernel::start(node, box_scratch(node, sizeof(moments)), 0)) return;
    uint8_t** in = node->inputs[0];
    uint8_t* out = node->output_row;
    const int64_t n = int64_t(w) * w;
    box_sums<1, moments>(node, w / 2,
                         [in](int r) {
                             const uint8_t* p = in[r];
                             return [p](int x) {
                                 const int64_t v = p[x];
                                 return moments{v, v * v};
                             };
                         },
                         [&](int x, const moments& m) { out[x] = deviation(m, n); });
}

namespace {

// A window over the signed difference of two inputs: dense, or step-2 with even offsets only.
// Acc sums what tap() gives for each difference d; value() turns a window's sum into the output.
template <int Step, class Acc, class Value, class Tap>
void difference_window(rg_node* node, Tap tap) {
    const int half = Step == 1 ? node->params.window / 2 : sparse_half(node);
    if (!rg_kernel::start(node, box_scratch(node, sizeof(Acc)), 0)) return;
    if (Step == 2 && rg_kernel::repeat_odd_row(node)) return;
    uint8_t** a = node->inputs[0];
    uint8_t** b = node->inputs[1];
    uint8_t* out = node->output_row;
    const int width = node->width;
    const Value value(int64_t(2 * half + 1) * (2 * half + 1));
    box_sums<Step, Acc>(node, half,
                        [a, b, tap](int r) {
                            const uint8_t* pa = a[r];
                            const uint8_t* pb = b[r];
                            return [pa, pb, tap](int x) { return tap(int(pa[x]) - int(pb[x])); };
                        },
                        [&](int x, const Acc& sum) {
                            if (Step == 1)
                                out[x] = value(sum);
                            else
                                put_pair(out, x, width, value(sum));
                        });
}

template <int Step>
void deviation_pair(rg_node* node) {
    const int32_t* square = rg_engine_tables().square + 256;
    difference_window<Step, moments, deviation_value>(node, [square](int d) { return moments{d, square[d]}; });
}

template <int Step>
void rms_difference(rg_node* node) {
    // Sums of squares of up to 181 × 181 differences fit 32 bits, which the vector loops take.
    constexpr int kNarrowWindow = 181;
    if (node->params.window > kNarrowWindow) {
        difference_window<Step, int64_t, rms_value>(node, [](int d) { return int64_t(d) * d; });
        return;
    }
    const int half = Step == 1 ? node->params.window / 2 : sparse_half(node), taps = 2 * half + 1;
    if (!rg_kernel::start(node, int_box_scratch(node, half, Step), 0)) return;
    if (Step == 2 && rg_kernel::repeat_odd_row(node)) return;
    const int32_t* sums = int_window_sums<Step>(node, half, node->inputs[0], node->inputs[1]);
    rg_kernel::loops(node).rms_values(node->output_row, sums, output_columns(node->width, Step), Step, node->width,
                                      taps * taps);
}

}  // namespace

void rg_std_deviation_pair(rg_node* node) { deviation_pair<1>(node); }
void rg_std_deviation_pair_sparse(rg_node* node) { deviation_pair<2>(node); }
void rg_rms_difference(rg_node* node) { rms_difference<1>(node); }
void rg_rms_difference_sparse(rg_node* node) { rms_difference<2>(node); }
