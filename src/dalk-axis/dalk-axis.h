// dalk-axis: the dalk command for a run, from measurements of the rotation
// axis at any slices; and on standard error, how well they fit.
#pragma once

#include "dalk.h" // the single-precision line that dalk makes of the command

#include <string>
#include <vector>

struct measurement {
    int32_t slice;
    double axis; // the decimal as written, rounded to double
};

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
least_squares fit_least_squares(const measurement *m, size_t count);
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
    std::vector<measurement> values;
    std::vector<uint64_t> line_of;     // each measurement's line number
    std::vector<size_t> axis_text_end; // each one's axis as written ends there in axis_texts
    std::string axis_texts;
    std::string report; // what goes to standard error
};

// report.cpp: the report on standard error, against the single-precision
// line that dalk makes of the command; and the pieces of every message.
void write_report(axis_run &run, const run_params &line, const least_squares &fit);
std::string axis_text(const axis_run &run, size_t i); // measurement i's axis as written
void append_int(std::string &s, int64_t n);
void append_double(std::string &s, double v);
void append_quoted(std::string &s, const char *text, size_t len);

// run.cpp: dalk-axis's run flow, reading measurements from in_fd
extern const char axis_usage_text[];
int run_dalk_axis(int argc, const char *const *argv, int in_fd, int out_fd, int err_fd);
