// dalk-axis's statistics: the least-squares line through measurements of
// the axis at any slices, in double precision, and the rule that names a
// measurement far off the line of the others, a slip.
//
// The sums are centred, and in an order fixed by the input alone, so that
// every platform prints the same digits. Slices are offsets from an integer
// pivot at the mean slice, rounded down: exact in 64-bit integers and in a
// double, and small, so that slices near 2,000,000,000 fit as well as slices
// near 0. (The command's own values are exact.cpp's, in integers.)
#include "dalk-axis.h"

#include <algorithm>

namespace {

bool in_use(const std::vector<bool> *left_out, size_t i) {
    return !left_out || !(*left_out)[i];
}

} // namespace

double centred(const least_squares &fit, int32_t slice) {
    return static_cast<double>(slice - fit.pivot) - fit.mean_offset;
}

least_squares fit_least_squares(const measurements &kept, const std::vector<bool> *left_out) {
    least_squares fit{};
    const int32_t *x = kept.slices.data();
    const double *y = kept.axes.data();
    size_t all = kept.slices.size();
    int64_t slices = 0, n = 0; // a sum of int32 fits for 2^32 of them
    for (size_t i = 0; i < all; ++i) {
        if (!in_use(left_out, i)) continue;
        slices += x[i];
        if (n++ == 0) fit.slice_a = x[i];
        fit.two_slices = fit.two_slices || x[i] != fit.slice_a;
    }
    fit.count = static_cast<size_t>(n);
    if (n == 0) return fit;
    // Rounded down, so that the offsets sum to 0 .. count - 1.
    fit.pivot = slices / n - (slices % n < 0 ? 1 : 0);
    auto dn = static_cast<double>(n);
    fit.mean_offset = static_cast<double>(slices - fit.pivot * n) / dn;

    double axes = 0, again = 0, sxy = 0, sse = 0;
    for (size_t i = 0; i < all; ++i)
        if (in_use(left_out, i)) axes += y[i];
    fit.mean_axis = axes / dn;
    // A second pass takes up what the first lost. The residues sum to n
    // times the first mean's error, not to 0; where the axes lie near their
    // mean, each residue is small (and exact within a factor two of it), so
    // their sum is rounded far more finely than the first sum was.
    for (size_t i = 0; i < all; ++i)
        if (in_use(left_out, i)) again += y[i] - fit.mean_axis;
    fit.mean_axis += again / dn;
    for (size_t i = 0; i < all; ++i) {
        if (!in_use(left_out, i)) continue;
        double dx = centred(fit, x[i]);
        fit.sxx += dx * dx;
        sxy += dx * (y[i] - fit.mean_axis);
    }
    if (!fit.two_slices) return fit; // one slice has no line; dalk-axis refuses it
    fit.slope = sxy / fit.sxx;
    for (size_t i = 0; i < all; ++i) {
        if (!in_use(left_out, i)) continue;
        double r = y[i] - least_squares_at(fit, x[i]);
        sse += r * r;
    }
    fit.sse = sse;
    return fit;
}

double least_squares_at(const least_squares &fit, int32_t slice) {
    return fit.mean_axis + centred(fit, slice) * fit.slope;
}

// ---- the rule ---------------------------------------------------------------
//
// Each measurement is compared with the least-squares line of the others:
// its externally studentised residual. Against the line of all, residual r
// and leverage h, it lies r / (1 - h) off the line of the others, which
// predicts a measurement at its slice with the standard error
// s / sqrt(1 - h); s is SIGMA with -e, else the standard deviation of the
// others about their line, with n - 3 degrees of freedom. Clean readings
// give a normal variable with -e, else Student's t with n - 3 degrees of
// freedom. The farthest is named when it exceeds the upper quantile of
// false_alarm_rate / 2n (two-sided, Bonferroni's share of the n): then
// clean readings name one in at most that share of sets, whatever n. Once
// named, it is left out, and the rest are judged again the same way, so
// that one slip is named once, and a second is not hidden by the first.
//
// The scale is counted at least as the rounding of the readings as
// written: readings that all differ by multiples of 0.5 px cannot be
// more precise than 0.5 / sqrt(12), the standard deviation of rounding,
// nor than the spacing of floats, the script's own rounding. Readings on a
// line exactly would otherwise take a clean neighbour one step off for a
// slip. Where the others lie at one slice, 1 - h is 0 within rounding:
// nothing can be said of that measurement.
//
// A slip far out among few measurements bends the line of all, and a clean
// neighbour may lie nearly as far off the line of its others: where the
// data favour neither by odds of 1 / false_alarm_rate, both are shown and
// neither is named.

namespace {

struct studentised {
    double off_by, times;
    double others_sse; // of the others about their line, at least the rounding's share
};

bool judgeable(const least_squares &fit, int32_t slice, double &free) {
    double dx = centred(fit, slice);
    free = 1 - (1 / static_cast<double>(fit.count) + dx * dx / fit.sxx); // 1 - h
    return free > 1e-9;
}

studentised against_others(const least_squares &fit, double free, double r, double sigma,
                           double floor) {
    double degrees = static_cast<double>(fit.count - 3);
    double others_sse = std::max(fit.sse - r * r / free, degrees * floor * floor);
    double s = sigma > 0 ? sigma : std::sqrt(others_sse / degrees);
    return {r / free, std::fabs(r) / (s * std::sqrt(free)), others_sse};
}

// Whether the data tell a slip at the farthest measurement from one at the
// next farthest: the likelihood of the one explanation is to be at least
// 1 / false_alarm_rate times the other's. Twice its logarithm is t^2 less
// t'^2 with SIGMA known, else n ln(SSE' / SSE), SSE and SSE' the others'
// sums of squares about their lines.
bool told_apart(const studentised &farthest, const studentised &next, size_t n, bool known) {
    double twice_log_ratio =
        known ? farthest.times * farthest.times - next.times * next.times
              : static_cast<double>(n) * std::log(next.others_sse / farthest.others_sse);
    return twice_log_ratio >= 2 * std::log(1 / false_alarm_rate);
}

// The quantile that a clean measurement exceeds in false_alarm_rate / 2n of
// sets of n.
double beyond(size_t n, bool known_sigma) {
    double p = false_alarm_rate / (2 * static_cast<double>(n));
    return known_sigma ? normal_upper_quantile(p) : t_upper_quantile(p, static_cast<double>(n) - 3);
}

} // namespace

judgement judge(const measurements &kept, const least_squares &all, double sigma, double step) {
    judgement j{};
    size_t n = kept.slices.size();
    double largest = 0;
    for (double y : kept.axes) largest = std::max(largest, std::fabs(y));
    auto magnitude = static_cast<float>(largest);
    double spacing = std::nextafter(magnitude, INFINITY) - magnitude;
    j.floor = std::max(step, spacing) / std::sqrt(12.0);
    bool known = sigma > 0;
    if (known) j.sigma = std::hypot(sigma, j.floor);
    if (known && n == 3) { // one degree of freedom: a slip shows, but not which
        const least_squares &fit = all;
        double z = normal_upper_quantile(false_alarm_rate / 2);
        j.chi_square = fit.sse / (j.sigma * j.sigma);
        j.chi_square_max = z * z;
        j.three_miss = j.chi_square > j.chi_square_max;
        return j;
    }
    size_t count_min = known ? judged_count_min - 1 : judged_count_min;
    j.rival = SIZE_MAX;
    std::vector<bool> left_out(n, false);
    for (size_t active = n; active >= count_min; --active) {
        // The line of all is the run's own; each later one leaves out the slips named.
        least_squares fit = active == n ? all : fit_least_squares(kept, &left_out);
        if (!fit.two_slices) break;
        double q = beyond(active, known);
        size_t first = n, second = n, over = 0;
        studentised best{}, next{};
        for (size_t i = 0; i < n; ++i) {
            double free;
            if (left_out[i] || !judgeable(fit, kept.slices[i], free)) continue;
            double r = kept.axes[i] - least_squares_at(fit, kept.slices[i]);
            studentised t = against_others(fit, free, r, j.sigma, j.floor);
            over += t.times > q;
            if (first == n || t.times > best.times) {
                second = first, next = best;
                first = i, best = t;
            } else if (second == n || t.times > next.times) {
                second = i, next = t;
            }
        }
        if (first == n || best.times <= q) break;
        if (j.slips.size() == slips_named_max) { // the rest are counted, as they lie now
            j.more = over;
            break;
        }
        j.slips.push_back({first, best.off_by, best.times, q});
        if (second != n && !told_apart(best, next, active, known)) {
            j.rival = second; // which of the two slipped, the data cannot say
            break;
        }
        left_out[first] = true;
    }
    return j;
}

double line_scale(const least_squares &fit, const judgement &j) {
    if (j.sigma > 0) return j.sigma;
    if (fit.count < 3) return 0;
    return std::max(std::sqrt(fit.sse / static_cast<double>(fit.count - 2)), j.floor);
}
