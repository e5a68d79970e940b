// The least-squares line of the decimals as written, exactly: the axis at a
// slice rounded to six decimals, a tie to even, in integer arithmetic.
//
// Each axis as written is an integer N times 10^finest, finest the power of
// ten of the last nonzero digit written among all of them; slices are
// offsets u from the lowest. With n measurements and the sums U1 = sum u,
// U2 = sum u^2, Y1 = sum N, YU = sum u N, the line's value at offset w is
//
//     (Y1 Sxx + (n w - U1) Sxy) / (n Sxx) x 10^finest,
//     Sxx = n U2 - U1^2,  Sxy = n YU - U1 Y1,
//
// exact in integers. An axis has at most 60 decimals and lies below 1e39
// (the input rules), so N has at most 99 digits; with fewer than 2^40
// measurements and slices within 32 bits, every number here fits in
// wide_limbs 32-bit limbs, from the sums (up to about 410 bits) to the
// numerator scaled for rounding (about 600). The same integers on every
// platform give the same digits.
#include "dalk-axis.h"

#include <algorithm>

namespace {

// ---- unsigned integers of fixed capacity, little-endian 32-bit limbs ---------

constexpr int wide_limbs = 32;
struct wide {
    uint32_t limb[wide_limbs];
    int len; // limbs in use; the top one nonzero, none for 0
};

void trim(wide &a) {
    while (a.len > 0 && a.limb[a.len - 1] == 0) --a.len;
}

wide from_u64(uint64_t v) {
    wide a{};
    a.limb[0] = static_cast<uint32_t>(v);
    a.limb[1] = static_cast<uint32_t>(v >> 32);
    a.len = 2;
    trim(a);
    return a;
}

int compare(const wide &a, const wide &b) {
    if (a.len != b.len) return a.len < b.len ? -1 : 1;
    for (int i = a.len - 1; i >= 0; --i)
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    return 0;
}

// a += b * m
void add_times(wide &a, const wide &b, uint32_t m) {
    uint64_t carry = 0;
    int top = std::max(a.len, b.len);
    for (int i = 0; i < top || carry; ++i) {
        uint64_t sum = carry + (i < a.len ? a.limb[i] : 0);
        if (i < b.len) sum += uint64_t{b.limb[i]} * m;
        if (i >= a.len) a.limb[i] = 0, a.len = i + 1;
        a.limb[i] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
    }
    trim(a);
}
void add(wide &a, const wide &b) {
    add_times(a, b, 1);
}

// a -= b, where a >= b
void subtract(wide &a, const wide &b) {
    int64_t borrow = 0;
    for (int i = 0; i < a.len; ++i) {
        int64_t d = int64_t{a.limb[i]} - (i < b.len ? b.limb[i] : 0) - borrow;
        borrow = d < 0;
        a.limb[i] = static_cast<uint32_t>(d + (borrow << 32));
    }
    trim(a);
}

// a = a * m + plus
void times_plus(wide &a, uint32_t m, uint32_t plus) {
    uint64_t carry = plus;
    for (int i = 0; i < a.len; ++i) {
        uint64_t v = uint64_t{a.limb[i]} * m + carry;
        a.limb[i] = static_cast<uint32_t>(v);
        carry = v >> 32;
    }
    if (carry) a.limb[a.len++] = static_cast<uint32_t>(carry);
}

wide product(const wide &a, const wide &b) {
    wide c{};
    c.len = a.len + b.len;
    for (int i = 0; i < a.len; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < b.len; ++j) {
            uint64_t v = uint64_t{a.limb[i]} * b.limb[j] + c.limb[i + j] + carry;
            c.limb[i + j] = static_cast<uint32_t>(v);
            carry = v >> 32;
        }
        c.limb[i + b.len] = static_cast<uint32_t>(carry);
    }
    trim(c);
    return c;
}

void times_pow10(wide &a, int64_t k) {
    for (; k >= 9; k -= 9) times_plus(a, 1000000000, 0);
    static const uint32_t small[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (k > 0) times_plus(a, small[k], 0);
}

bool bit(const wide &a, int i) {
    return (a.limb[i / 32] >> (i % 32)) & 1;
}

// q = a / b and r = a % b, b > 0, by binary long division: a few thousand
// steps, twice a run.
void divide(const wide &a, const wide &b, wide &q, wide &r) {
    q = wide{};
    r = wide{};
    for (int i = a.len * 32 - 1; i >= 0; --i) {
        times_plus(r, 2, bit(a, i) ? 1 : 0);
        if (compare(r, b) >= 0) {
            subtract(r, b);
            q.limb[i / 32] |= uint32_t{1} << (i % 32);
            q.len = std::max(q.len, i / 32 + 1);
        }
    }
}

// ---- signed ones, as a magnitude and a sign ----------------------------------

struct signed_wide {
    wide mag;
    bool negative;
};

signed_wide times(const signed_wide &a, const signed_wide &b) {
    signed_wide c{product(a.mag, b.mag), a.negative != b.negative};
    c.negative = c.negative && c.mag.len > 0;
    return c;
}

// a + b, or a - b with minus
signed_wide sum(const signed_wide &a, signed_wide b, bool minus = false) {
    if (minus) b.negative = !b.negative;
    if (a.negative == b.negative) {
        signed_wide c = a;
        add(c.mag, b.mag);
        return c;
    }
    bool a_larger = compare(a.mag, b.mag) >= 0;
    signed_wide c = a_larger ? a : b;
    subtract(c.mag, a_larger ? b.mag : a.mag);
    c.negative = c.mag.len > 0 && (a_larger ? a.negative : b.negative);
    return c;
}

signed_wide from_i64(int64_t v) {
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return {from_u64(magnitude), v < 0};
}

// The digits of a decimal as written, from its first nonzero digit to its
// last, and the power of ten of the last; none for a zero. The text is one
// that the input rules took: a sign, digits with at most one point, an
// exponent after e, E, d or D.
struct written_digits {
    const char *first, *last; // nullptr for zero
    bool negative;
    int64_t last_power;
};

written_digits digits_of(std::string_view text) {
    written_digits w{nullptr, nullptr, false, 0};
    size_t i = 0, n = text.size();
    w.negative = i < n && text[i] == '-';
    if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
    int64_t count = 0, before_point = -1, last_index = 0;
    for (; i < n; ++i) {
        char c = text[i];
        if (c == '.') {
            before_point = count;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (c != '0') {
            if (!w.first) w.first = text.data() + i;
            w.last = text.data() + i;
            last_index = count;
        }
        ++count;
    }
    if (!w.first) return w;
    if (before_point < 0) before_point = count;
    int64_t exponent = 0;
    if (i < n) { // past the letter; an exponent so large it cannot pass the rules stops growing
        bool minus = text[++i] == '-';
        if (text[i] == '-' || text[i] == '+') ++i;
        for (; i < n; ++i)
            exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), int64_t{1} << 40);
        if (minus) exponent = -exponent;
    }
    w.last_power = before_point - 1 - last_index + exponent;
    return w;
}

// N, the digits from first to last as an integer, times 10^shift.
void integer_of(const written_digits &w, int64_t shift, wide &n) {
    n = wide{};
    uint32_t chunk = 0, scale = 1;
    for (const char *p = w.first; p <= w.last; ++p) {
        if (*p == '.') continue;
        chunk = chunk * 10 + static_cast<uint32_t>(*p - '0');
        scale *= 10;
        if (scale == 1000000000) {
            times_plus(n, scale, chunk);
            chunk = 0, scale = 1;
        }
    }
    if (scale > 1) times_plus(n, scale, chunk);
    times_pow10(n, shift);
}

} // namespace

int64_t last_digit_power(std::string_view text) {
    written_digits w = digits_of(text);
    return w.first ? w.last_power : zero_power;
}

namespace {

// a += v
void add_small(wide &a, uint64_t v) {
    add(a, from_u64(v));
}

uint64_t gcd(uint64_t a, uint64_t b) {
    while (b) {
        uint64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// 10^k in double, by the same operations on every platform: exact up to
// 10^22.
double pow10(int64_t k) {
    double p = 1;
    for (int64_t i = 0; i < (k < 0 ? -k : k); ++i) p *= 10;
    return k < 0 ? 1 / p : p;
}

// The grid of the readings as written, in units of 10^finest: the common
// divisor of their differences and of 10^(coarsest - finest), the last
// decimal that every one of them has. So readings of 1023.5 and 1024.0
// lie on a grid of 0.5, and 1023.5 four times and 1033.5 once on one of
// 0.1: a slip is no rounding step. Readings all equal lie on 10^coarsest.
uint64_t grid(uint64_t differences_gcd, const measurements &kept) {
    if (kept.finest == zero_power) return 1;
    int64_t k = kept.coarsest - kept.finest; // gcd with 10^k: its factors 2 and 5, up to k
    uint64_t g = 1, rest = differences_gcd;
    for (int64_t i = 0; i < k && (rest == 0 || rest % 2 == 0); ++i, rest /= 2) g *= 2;
    rest = differences_gcd;
    for (int64_t i = 0; i < k && (rest == 0 || rest % 5 == 0); ++i, rest /= 5) g *= 5;
    return g;
}

// "%.6f" of num / den x 10^finest, a tie to even, into text; false from
// 1e39 up.
bool six_decimals(const signed_wide &num, const wide &den, int64_t finest, char *text) {
    wide scaled_num = num.mag, scaled_den = den;
    if (finest + 6 >= 0)
        times_pow10(scaled_num, finest + 6);
    else
        times_pow10(scaled_den, -(finest + 6));
    wide q, r;
    divide(scaled_num, scaled_den, q, r);
    wide twice = r;
    times_plus(twice, 2, 0);
    int away = compare(twice, scaled_den);
    if (away > 0 || (away == 0 && (q.limb[0] & 1))) add_small(q, 1);
    // Its decimal digits, least significant first, nine at a time.
    char digits[wide_limbs * 10];
    int count = 0;
    while (q.len > 0 || count < 7) {
        uint64_t rest = 0;
        for (int i = q.len - 1; i >= 0; --i) {
            uint64_t v = (rest << 32) | q.limb[i];
            q.limb[i] = static_cast<uint32_t>(v / 1000000000);
            rest = v % 1000000000;
        }
        trim(q);
        for (int k = 0; k < 9; ++k, rest /= 10)
            digits[count++] = static_cast<char>('0' + rest % 10);
    }
    while (count > 7 && digits[count - 1] == '0') --count; // one digit at least before the point
    if (count - 6 > 39) return false;
    char *p = text;
    if (num.negative) *p++ = '-';
    for (int i = count - 1; i >= 6; --i) *p++ = digits[i];
    *p++ = '.';
    for (int i = 5; i >= 0; --i) *p++ = digits[i];
    *p = '\0';
    return true;
}

} // namespace

exact_fit fit_exactly(const measurements &kept, const int32_t (&at)[2]) {
    exact_fit fit{};
    size_t count = kept.slices.size();
    int64_t finest = kept.finest == zero_power ? 0 : kept.finest;
    int32_t low = *std::min_element(kept.slices.begin(), kept.slices.end());
    wide u1{}, u2{}, y1[2]{}, yu[2]{}; // y1 and yu: the sums of positive and of negative N
    // The step: what every difference between two readings is a multiple
    // of, while every N fits in 62 bits; else the finest decimal written.
    bool step_known = true;
    int64_t n0 = 0;
    uint64_t step_gcd = 0;
    const char *text = kept.texts.data();
    for (size_t i = 0; i < count; ++i) {
        const char *end = static_cast<const char *>(std::memchr(
            text, '\n', kept.texts.size() - static_cast<size_t>(text - kept.texts.data())));
        written_digits w = digits_of({text, static_cast<size_t>(end - text)});
        text = end + 1;
        auto u = static_cast<uint64_t>(int64_t{kept.slices[i]} - low); // below 2^32
        add_small(u1, u);
        add_small(u2, u * u);
        wide n{};
        if (w.first) integer_of(w, w.last_power - finest, n);
        add(y1[w.negative], n);
        add_times(yu[w.negative], n, static_cast<uint32_t>(u));
        if (!step_known) continue;
        if (n.len > 2 || (n.len == 2 && n.limb[1] >> 30)) {
            step_known = false;
            continue;
        }
        auto v = static_cast<int64_t>(uint64_t{n.limb[1]} << 32 | n.limb[0]);
        if (w.negative) v = -v;
        if (i == 0) n0 = v;
        step_gcd = gcd(step_gcd, static_cast<uint64_t>(v > n0 ? v - n0 : n0 - v));
    }
    fit.step = pow10(finest) * static_cast<double>(step_known ? grid(step_gcd, kept) : 1);

    signed_wide n = from_i64(static_cast<int64_t>(count));
    signed_wide su1{u1, false}, su2{u2, false};
    signed_wide sy1 = sum({y1[0], false}, {y1[1], false}, true);
    signed_wide syu = sum({yu[0], false}, {yu[1], false}, true);
    signed_wide sxx = sum(times(n, su2), times(su1, su1), true);
    signed_wide sxy = sum(times(n, syu), times(su1, sy1), true);
    wide den = times(n, sxx).mag;
    for (int end = 0; end < 2; ++end) {
        signed_wide offset = sum(times(n, from_i64(int64_t{at[end]} - low)), su1, true);
        signed_wide num = sum(times(sy1, sxx), times(offset, sxy));
        fit.within[end] = six_decimals(num, den, finest, fit.text[end]);
    }
    return fit;
}
