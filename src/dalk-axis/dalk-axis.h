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
};
constexpr size_t text_mark_every = 64;
// measurements.cpp: the store
void keep(measurements &kept, const measurement &m, uint64_t line, const char *text, size_t len);
uint64_t line_of(const measurements &kept, size_t i);
std::string_view axis_text(const measurements &kept, size_t i); // as written

// measurements.cpp: the input, a line at a time. line[len] must be writable.
struct measurement_line {
    bool has_measurement;     // not a blank or comment line
    measurement value;        // when it has one
    size_t axis_at, axis_len; // where in the line its axis is written
    size_t len;               // of the line without a CR at its end, as messages show it
    const char *subject;      // of why, or nullptr: "the slice ", "the axis "
    const char *why;          // why the line is refused, or nullptr
};
measurement_line read_measurement(char *line, size_t len, bool first_line);
// Why text is no slice, no decimal within a float's range, or nullptr: then
// value holds it. Each reason follows a subject: "the axis is not ...".
const char *why_not_slice(const char *text, int32_t &value);
const char *why_not_decimal(const char *text, double &value);
// Text in double quotes for a message, its first quoted_bytes_max bytes
// with every byte outside printable ASCII escaped, "..." for the rest.
constexpr size_t quoted_bytes_max = 200;
constexpr size_t quoted_text_max = 4 * quoted_bytes_max + 5;
size_t quote_text(char *out, const char *text, size_t len);

// fit.cpp: the least-squares line, and the test for a measurement far off it
struct least_squares {
    size_t count;
    int64_t pivot;      // the mean slice, rounded down
    double mean_offset; // the mean slice less the pivot, from 0 up to 1
    double mean_axis;
    double sxx;      // the sum of the squared distances of the slices from their mean
    double slope;    // 0 for measurements at one slice, which have no line
    double sse;      // the sum of the squared residuals against the line
    int32_t slice_a; // the first measurement's slice
    bool two_slices; // some measurement lies at another
};
least_squares fit_least_squares(const measurements &kept);
double least_squares_at(const least_squares &fit, int32_t slice);
// The rule for naming a measurement far off the line of the others: from
// this many measurements, beyond this many standard errors. Keep in sync:
// the manual (FAR OFF THE LINE) and the guide state both.
constexpr size_t far_off_count_min = 5;
constexpr double far_off_times = 20;
struct far_off_reading {
    double off_by; // the measurement less the line of the others at its slice
    double times;  // off_by in standard errors of that line's prediction there
};
bool far_off(const least_squares &fit, const measurement &m, far_off_reading &reading);

// The one record of a dalk-axis run.
struct axis_run {
    bool every_residual; // -v: the table of residuals whatever the count
    int32_t from, to;
    const char *delta, *theta0; // as given, checked; nullptr when not
    measurements kept;
};

// report.cpp: the report on standard error, against the single-precision
// line that dalk makes of the command, written as it grows; and the pieces
// of every message.
void write_report(const axis_run &run, const run_params &line, const least_squares &fit,
                  int err_fd);
void append_int(std::string &s, int64_t n);
void append_double(std::string &s, double v);
void append_quoted(std::string &s, const char *text, size_t len);

// run.cpp: dalk-axis's run flow, reading measurements from in_fd
extern const char axis_usage_text[];
int run_dalk_axis(int argc, const char *const *argv, int in_fd, int out_fd, int err_fd);
