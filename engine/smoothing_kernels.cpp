// The quadratic-fit smoother and the impulse-noise remover.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/kernels.h"

// The centre value of the least-squares fit of a0 + a1·x + a2·y + a3·x² + a4·xy + a5·y² over the
// window (two-dimensional quadratic Savitzky–Golay smoothing). On the symmetric grid the odd terms
// drop out and a0 = ((n·s4 + s2²)·Σv − n·s2·(Σx²v + Σy²v)) / (n²·(n·s4 − s2²)), with n the window,
// s2 = Σi² and s4 = Σi⁴ over one axis. The division rounds to nearest.
void rg_interpolar(rg_node* node) {
    const int w = node->params.window, h = w / 2, width = node->width, y = node->row;
    // Per column: Σv and Σj²v over the window's rows.
    if (!rg_kernel::start(node, (size_t(width) + size_t(w)) * 2 * sizeof(int64_t) + 16, 0)) return;
    if (w < 3) {
        rg_copy(node);
        return;
    }
    auto* plain = reinterpret_cast<int64_t*>(node->scratch) + h;
    int64_t* weighted = plain + width + w;
    uint8_t** in = node->inputs[0];
    for (int x = -h; x < width + h; ++x) {
        int64_t s = 0, sj = 0;
        for (int j = -h; j <= h; ++j) {
            const int64_t v = in[y + j][x];
            s += v;
            sj += int64_t(j) * j * v;
        }
        plain[x] = s;
        weighted[x] = sj;
    }
    const int64_t n = w, s2 = int64_t(h) * (h + 1) * (2 * h + 1) / 3;
    const int64_t s4 = int64_t(h) * (h + 1) * (2 * h + 1) * (3 * int64_t(h) * h + 3 * h - 1) / 15;
    const int64_t a = n * s4 + s2 * s2, b = n * s2, denominator = n * n * (n * s4 - s2 * s2);
    uint8_t* out = node->output_row;
    for (int x = 0; x < width; ++x) {
        int64_t t0 = 0, txy = 0;
        for (int i = -h; i <= h; ++i) {
            t0 += plain[x + i];
            txy += int64_t(i) * i * plain[x + i] + weighted[x + i];
        }
        const int64_t numerator = a * t0 - b * txy;
        const int64_t value = numerator >= 0 ? (numerator + denominator / 2) / denominator
                                             : -((-numerator + denominator / 2) / denominator);
        out[x] = uint8_t(std::clamp<int64_t>(value, 0, 255));
    }
}

namespace {

// Spread factor of the impulse remover by sub-mode: the centre is clamped into the ring's mean
// ± k standard deviations.
double spread_factor(int mode) {
    static const double factors[] = {1.689938, 1.467849, 1.300971, 1.164046, 1.046018,
                                     0.940994, 0.845436, 0.757034, 0.674189};
    return mode >= 2 && mode <= 10 ? factors[mode - 2] : 2.054189;
}

constexpr int kRingWidth = 2;

}  // namespace

void rg_salt_n_pepper(rg_node* node) {
    const int w = node->params.window, g = w - 2 * kRingWidth;
    if (g < 1) {
        node->error = RG_ERR_PARAMETER;
        return;
    }
    const int width = node->width, y = node->row, h = w / 2, hg = g / 2;
    // Column sums of v and v² over the outer and the inner window's rows.
    const size_t columns = size_t(width) + size_t(w);
    if (!rg_kernel::start(node, columns * 4 * sizeof(int64_t) + 32, 0)) return;
    auto* outer_sum = reinterpret_cast<int64_t*>(node->scratch) + h;
    int64_t* outer_sq = outer_sum + columns;
    int64_t* inner_sum = outer_sq + columns;
    int64_t* inner_sq = inner_sum + columns;
    const int32_t* sq = rg_engine_tables().impulse_square;
    uint8_t** in = node->inputs[0];
    for (int x = -h; x < width + h; ++x) {
        if (y == node->first_row) {
            int64_t so = 0, qo = 0, si = 0, qi = 0;
            for (int j = -h; j <= h; ++j) {
                const int v = in[y + j][x];
                so += v;
                qo += sq[v];
                if (j >= -hg && j <= hg) {
                    si += v;
                    qi += sq[v];
                }
            }
            outer_sum[x] = so, outer_sq[x] = qo, inner_sum[x] = si, inner_sq[x] = qi;
        } else {
            const int add_o = in[y + h][x], drop_o = in[y - h - 1][x];
            const int add_i = in[y + hg][x], drop_i = in[y - hg - 1][x];
            outer_sum[x] += add_o - drop_o;
            outer_sq[x] += sq[add_o] - sq[drop_o];
            inner_sum[x] += add_i - drop_i;
            inner_sq[x] += sq[add_i] - sq[drop_i];
        }
    }
    const int64_t count = int64_t(w) * w - int64_t(g) * g;
    const double k = spread_factor(node->params.impulse_mode);
    const uint8_t* centre = in[y];
    uint8_t* out = node->output_row;
    int64_t so = 0, qo = 0, si = 0, qi = 0;
    for (int i = -h; i <= h; ++i) so += outer_sum[i], qo += outer_sq[i];
    for (int i = -hg; i <= hg; ++i) si += inner_sum[i], qi += inner_sq[i];
    for (int x = 0; x < width; ++x) {
        if (x > 0) {
            so += outer_sum[x + h] - outer_sum[x - h - 1];
            qo += outer_sq[x + h] - outer_sq[x - h - 1];
            si += inner_sum[x + hg] - inner_sum[x - hg - 1];
            qi += inner_sq[x + hg] - inner_sq[x - hg - 1];
        }
        const int64_t a = so - si, q = qo - qi;
        const int64_t t = int64_t(std::sqrt(double(count * q - a * a)) * k);
        const int64_t c = int64_t(centre[x]) * count;
        if (c < a - t)
            out[x] = uint8_t((a - t) / count);
        else if (c > a + t)
            out[x] = uint8_t((a + t) / count);
        else
            out[x] = centre[x];
    }
}
