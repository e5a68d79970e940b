// dalk-axis: the dalk command for a run, from measurements of the rotation
// axis at any slices; and on standard error, how well they fit.
#pragma once

#include "dalk.h" // the single-precision line that dalk makes of the command

#include <string>
#include <string_view>
#include <vector>

struct measurement {
    int32_t slice;
    double axis; // the decimal as written, rounded to double
};

// The measurements read, kept compactly: 12 bytes each, and the axis as
// written. A million take about 20 MB.
struct measurements {
    std::vector<int32_t> slices;
    std::vector<double> axes;
    std::string texts;              // each axis as written, followed by a line feed
    std::vector<size_t> text_marks; // where every text_mark_every-th text starts
    struct line_shift {             // from measurement `from` on, `skipped` lines
        size_t from;                // without a measurement (blank, comment) come
        uint64_t skipped;           // before each one
    };
    std::vector<line_shift> shifts;
    // The powers of ten of the last nonzero digits of the axes, the lowest
    // and the highest; INT64_MAX and INT64_MIN while every axis is 0.
    int64_t finest = INT64_MAX, coarsest = INT64_MIN;
};
constexpr size_t text_mark_every = 64;
// measurements.cpp: the store
// text: the axis as written; power: its last_digit_power (exact.cpp)
void keep(measurements &kept, const measurement &m, uint64_t line, std::string_view text,
          int64_t power);
uint64_t line_of(const measurements &kept, size_t i);
std::string_view axis_text(const measurements &kept, size_t i); // as written

// measurements.cpp: the input, a line at a time. line[len] must be writable.
struct measurement_line {
    bool has_measurement;     // not a blank or comment line
    measurement value;        // when it has one
    size_t axis_at, axis_len; // where in the line its axis is written
    int64_t axis_power;       // the power of ten of its last nonzero digit
    size_t len;               // of the line without a CR at its end, as messages show it
    const char *subject;      // of why, or nullptr: "the slice ", "the axis "
    const char *why;          // why the line is refused, or nullptr
};
// first_line: line 1, where a byte order mark may lead; first_content: no
// measurement before it, where a line of words is a header.
measurement_line read_measurement(char *line, size_t len, bool first_line, bool first_content);
// Why text is no slice, no decimal within a float's range, or nullptr: then
// value holds it. Each reason follows a subject: "the axis is not ...".
const char *why_not_slice(const char *text, int32_t &value);
const char *why_not_decimal(const char *text, double &value);
// Text in double quotes for a message, its first quoted_bytes_max bytes
// with every byte outside printable ASCII escaped, "..." for the rest.
constexpr size_t quoted_bytes_max = 200;
constexpr size_t quoted_text_max = 4 * quoted_bytes_max + 5;
size_t quote_text(char *out, const char *text, size_t len);

// fit.cpp: the least-squares line in double precision, over the
// measurements that left_out does not mark (all, without it), for the
// report and the rule; the command's values are exact.cpp's
struct least_squares {
    size_t count;       // of the measurements fitted
    int64_t pivot;      // the mean slice, rounded down
    double mean_offset; // the mean slice less the pivot, from 0 up to 1
    double mean_axis;
    double sxx;      // the sum of the squared distances of the slices from their mean
    double slope;    // 0 for measurements at one slice, which have no line
    double sse;      // the sum of the squared residuals against the line
    int32_t slice_a; // the first measurement's slice
    bool two_slices; // some measurement lies at another
};
least_squares fit_least_squares(const measurements &kept,
                                const std::vector<bool> *left_out = nullptr);
double least_squares_at(const least_squares &fit, int32_t slice);
// The slice less the mean slice, exact to the rounding of one subtraction.
double centred(const least_squares &fit, int32_t slice);

// The rule that names a slip. Keep in sync: the manual (SLIPS) states each
// number, and its figures come from tests/axis_rates.cpp.
constexpr double false_alarm_rate = 0.01; // for a set of clean readings, whatever its size
constexpr size_t judged_count_min = 5;    // without -e; with -e, one fewer
constexpr size_t slips_named_max = 10;    // one by one; the rest are counted
constexpr double interval_level = 0.95;   // of the intervals at from and to
struct slip {
    size_t index;
    double off_by; // the measurement less the line of the others at its slice
    double times;  // off_by in standard errors of that line's prediction there
    double beyond; // the quantile that it exceeds
};
struct judgement {
    double floor; // the rounding of the readings as written, as a standard deviation
    double sigma; // with -e: SIGMA and that rounding, in quadrature; else 0
    std::vector<slip> slips;
    size_t rival;    // a measurement as likely as the last slip to be it; SIZE_MAX for none
    size_t more;     // past slips_named_max, as far off
    bool three_miss; // with -e: three measurements miss their line
    double chi_square, chi_square_max;
};
// all: the line of every measurement; step: of the readings as written
// (exact.cpp); sigma: -e's, or 0.
judgement judge(const measurements &kept, const least_squares &all, double sigma, double step);
// The scale of the line's errors: SIGMA's, or the measurements' standard
// deviation about it (from three), at least the rounding; 0 where unknown.
double line_scale(const least_squares &fit, const judgement &j);

// quantile.cpp: upper quantiles, exceeded with probability p
double normal_upper_quantile(double p);
double t_upper_quantile(double p, double df);

// exact.cpp: the least-squares line of the decimals as written, exactly
constexpr int64_t decimals_max = 60; // an axis with more is refused
constexpr int64_t zero_power = INT64_MAX;
// The power of ten of the last nonzero digit of a decimal as the input
// rules take it; zero_power for a zero.
int64_t last_digit_power(std::string_view text);
struct exact_fit {
    bool within[2];                  // below 1e39, where text holds the value
    char text[2][real_text_max + 1]; // at from and to: "%.6f", a tie to even
    double step;                     // of the readings as written: the grid they lie on
};
exact_fit fit_exactly(const measurements &kept, const int32_t (&at)[2]);

// The one record of a dalk-axis run.
struct axis_run {
    bool every_residual; // -v: the table of residuals whatever the count
    bool as_written;     // -k: a named slip stops nothing
    double sigma;        // -e: the readings' standard deviation; 0 without
    int32_t from, to;
    const char *delta, *theta0; // as given, checked; nullptr when not
    measurements kept;
};

// report.cpp: the report on standard error, against the single-precision
// line that dalk makes of the command, written as it grows; refused, it
// ends with the refusal. And the pieces of every message.
void write_report(const axis_run &run, const run_params &line, const least_squares &fit,
                  const judgement &j, const exact_fit &exact, bool refused, int err_fd);
void append_int(std::string &s, int64_t n);
void append_double(std::string &s, double v);
void append_quoted(std::string &s, const char *text, size_t len);

// run.cpp: dalk-axis's run flow, reading measurements from in_fd
extern const char axis_usage_text[];
int run_dalk_axis(int argc, const char *const *argv, int in_fd, int out_fd, int err_fd);
