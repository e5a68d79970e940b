// Quantiles of the normal and of Student's t distribution, for the rule
// that names a slip and for the intervals of the report: upper ones, the
// value that a variable exceeds with probability p, for p from tiny (a
// family-wise rate shared among a million measurements) up to one half.
//
// The normal one is Acklam's rational approximation (relative error below
// 1.2e-9) polished by one Halley step on erfc, which brings it to the
// double's own precision. Student's t has closed forms for one and two
// degrees of freedom; from three on, Newton's method on the logarithm of
// its tail, the regularised incomplete beta function by Lentz's continued
// fraction, starts from the normal quantile and stops where a step no
// longer moves it. The unit tests hold both to published tables.
#include "dalk-axis.h"

#include <algorithm>

namespace {

constexpr double pi = 3.14159265358979323846;

// The standard normal's lower quantile for 0 < p <= 0.5, before polishing.
double acklam(double p) {
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                               -2.759285104469687e+02, 1.383577518672690e+02,
                               -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                               -1.556989798598866e+02, 6.680131188771972e+01,
                               -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                               -2.400758277161838e+00, -2.549732539343734e+00,
                               4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    if (p < 0.02425) { // the lower tail
        double q = std::sqrt(-2 * std::log(p));
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    double q = p - 0.5, r = q * q; // the central region
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

// ln of the beta function B(a, b).
double log_beta(double a, double b) {
    return std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
}

// The continued fraction of the incomplete beta function, by Lentz's
// method, for x below (a + 1) / (a + b + 2), where it converges in about
// sqrt(max(a, b)) terms at most.
double beta_fraction(double a, double b, double x) {
    constexpr double tiny = 1e-300;
    constexpr int terms_max = 100000;
    auto floor_tiny = [](double v) { return std::fabs(v) < tiny ? tiny : v; };
    double c = 1, d = 1 / floor_tiny(1 - (a + b) * x / (a + 1)), h = d;
    for (int m = 1; m <= terms_max; ++m) {
        double dm = m;
        double even = dm * (b - dm) * x / ((a + 2 * dm - 1) * (a + 2 * dm));
        d = 1 / floor_tiny(1 + even * d);
        c = floor_tiny(1 + even / c);
        h *= d * c;
        double odd = -(a + dm) * (a + b + dm) * x / ((a + 2 * dm) * (a + 2 * dm + 1));
        d = 1 / floor_tiny(1 + odd * d);
        c = floor_tiny(1 + odd / c);
        h *= d * c;
        if (std::fabs(d * c - 1) < 1e-16) break;
    }
    return h;
}

// The regularised incomplete beta function I_x(a, b).
double incomplete_beta(double a, double b, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    if (x > (a + 1) / (a + b + 2)) return 1 - incomplete_beta(b, a, 1 - x);
    double front = std::exp(a * std::log(x) + b * std::log1p(-x) - log_beta(a, b));
    return front * beta_fraction(a, b, x) / a;
}

// P(T > t) for t >= 0, T Student's t with df degrees of freedom, and its density.
double t_tail(double t, double df) {
    return 0.5 * incomplete_beta(df / 2, 0.5, df / (df + t * t));
}
double t_density(double t, double df) {
    return std::exp(-(df + 1) / 2 * std::log1p(t * t / df) - log_beta(df / 2, 0.5)) / std::sqrt(df);
}

} // namespace

double normal_upper_quantile(double p) {
    double x = acklam(p); // the lower quantile of p, negative
    double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
    double u = e * std::sqrt(2 * pi) * std::exp(x * x / 2);
    return -(x - u / (1 + x * u / 2));
}

double t_upper_quantile(double p, double df) {
    if (df == 1) return std::tan(pi * (0.5 - p));
    if (df == 2) return (1 - 2 * p) / std::sqrt(2 * p * (1 - p));
    // Newton's method on the tail's logarithm, which falls nearly straight
    // where the tail falls as a power of t; kept within the bracket of the
    // t known to lie below the quantile and above it, halved where a step
    // would leave it.
    double t = std::max(normal_upper_quantile(p), 0.0), below = 0, above = INFINITY;
    for (int step = 0; step < 200; ++step) {
        double tail = t_tail(t, df);
        if (tail == p) return t;
        (tail > p ? below : above) = t;
        double next = t + (std::log(tail) - std::log(p)) * tail / t_density(t, df);
        if (!(next > below && next < above))
            next = std::isfinite(above) ? (below + above) / 2 : 2 * t + 1;
        if (std::fabs(next - t) <= 4e-16 * t) return next;
        t = next;
    }
    return t;
}
