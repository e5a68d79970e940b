// dalk-axis's report on standard error: each measurement against the value
// the script carries at its slice, the largest residual, the slips named;
// and for a command written, how well its axis is known at from and to,
// whether the run reaches far past the measured slices, and the tilt.
#include "dalk-axis.h"

#include <algorithm>
#include <cstdio>

namespace {

// Up to this many measurements, the table of residuals comes unasked.
constexpr size_t table_count_max = 20;
// The report goes out as it grows, in pieces of about this many bytes,
// however many measurements -v lists.
constexpr size_t report_piece = 1 << 16;

} // namespace

void append_int(std::string &s, int64_t n) {
    s += std::to_string(n);
}
// %.6f below 1e39, where format_double is exact; the rare larger value
// that a report can meet (a slip off a line near the float's limit) in
// %.6e.
void append_double(std::string &s, double v) {
    char text[real_text_max];
    if (std::fabs(v) < 1e39)
        s.append(text, format_double(text, v));
    else
        s.append(text, static_cast<size_t>(std::snprintf(text, sizeof text, "%.6e", v)));
}
void append_quoted(std::string &s, const char *text, size_t len) {
    char quoted[quoted_text_max];
    s.append(quoted, quote_text(quoted, text, len));
}

namespace {

void append_fixed(std::string &s, double v, int decimals) {
    char text[64];
    int len = std::snprintf(text, sizeof text, "%.*f", decimals, v);
    s.append(text, static_cast<size_t>(std::max(0, std::min(len, 63))));
}

// "line L, slice S: measured M"
void append_measurement(std::string &s, const measurements &kept, size_t i) {
    s += "line ";
    append_int(s, static_cast<int64_t>(line_of(kept, i)));
    s += ", slice ";
    append_int(s, kept.slices[i]);
    s += ": measured ";
    s += axis_text(kept, i);
}

void append_slips(std::string &r, const measurements &kept, const judgement &j, bool refused,
                  size_t largest) {
    bool largest_named = j.rival == largest;
    for (const slip &sl : j.slips) {
        r += "dalk-axis: ";
        append_measurement(r, kept, sl.index);
        r += " lies ";
        append_double(r, sl.off_by);
        r += " off the line of the others, ";
        append_fixed(r, sl.times, 2);
        r += " times its standard error there, past the ";
        append_fixed(r, sl.beyond, 2);
        r += " that names a slip";
        if (&sl == &j.slips.back() && j.rival != SIZE_MAX) {
            r += "; but ";
            append_measurement(r, kept, j.rival);
            r += " may be the slip as well: the measurements cannot tell which";
        }
        r += refused ? "\n" : "; the fit counts it as written (-k)\n";
        largest_named = largest_named || sl.index == largest;
    }
    if (j.more > 0) {
        r += "dalk-axis: ";
        append_int(r, static_cast<int64_t>(j.more));
        r += " more measurements lie as far off the line of the others\n";
    }
    if (!j.slips.empty() && !largest_named && largest < kept.slices.size()) {
        r += "dalk-axis: the largest residual is line ";
        append_int(r, static_cast<int64_t>(line_of(kept, largest)));
        r += "'s, not the slip's: a slip far out among the slices pulls the line of all toward "
             "itself, and passes part of itself to the others' residuals\n";
    }
    if (j.three_miss) {
        r += "dalk-axis: the 3 measurements miss their line: their squared residuals sum to ";
        append_fixed(r, j.chi_square, 2);
        r += " times SIGMA squared, past the ";
        append_fixed(r, j.chi_square_max, 2);
        r += refused ? " that names a slip, but three cannot tell which\n"
                     : " that names a slip, but three cannot tell which; the fit counts them as "
                       "written (-k)\n";
    }
    if (!refused) return;
    if (j.three_miss)
        r += "dalk-axis: no command written: correct the slip, measure a fourth slice, or give -k "
             "to fit the three as written\n";
    else if (j.rival != SIZE_MAX)
        r += "dalk-axis: no command written: correct the slip, or make its line a comment with # "
             "at its start, or measure another slice, or give -k to fit every measurement as "
             "written\n";
    else if (j.slips.size() + j.more == 1)
        r += "dalk-axis: no command written: correct that measurement, or make its line a comment "
             "with # at its start, or give -k to fit every measurement as written\n";
    else
        r += "dalk-axis: no command written: correct those measurements, or make their lines "
             "comments with # at their start, or give -k to fit every measurement as written\n";
}

// How well the line is known at from and to, where the run reaches far
// past the measured slices, and the tilt.
void append_line(std::string &r, const axis_run &run, const least_squares &fit, const judgement &j,
                 const exact_fit &exact) {
    const measurements &kept = run.kept;
    double n = static_cast<double>(fit.count);
    double scale = line_scale(fit, j);
    int32_t ends[2] = {run.from, run.to};
    if (scale > 0) {
        double two_sided = (1 - interval_level) / 2;
        double q =
            j.sigma > 0 ? normal_upper_quantile(two_sided) : t_upper_quantile(two_sided, n - 2);
        for (int end = 0; end < 2; ++end) {
            double dx = centred(fit, ends[end]);
            r += end == 0 ? "at slice " : ", at slice ";
            append_int(r, ends[end]);
            r += end == 0 ? " the axis is " : " ";
            r += exact.text[end];
            r += " +/- ";
            append_double(r, q * scale * std::sqrt(1 / n + dx * dx / fit.sxx));
        }
        r += " (";
        append_int(r, std::lround(interval_level * 100));
        r += "% intervals: ";
        if (j.sigma > 0) {
            r += "SIGMA and the normal quantile)\n";
        } else {
            r += "t with ";
            append_int(r, static_cast<int64_t>(fit.count - 2));
            r += fit.count == 3 ? " degree of freedom)\n" : " degrees of freedom)\n";
        }
    }
    auto [low, high] = std::minmax_element(kept.slices.begin(), kept.slices.end());
    double span = static_cast<double>(int64_t{*high} - *low);
    for (int32_t end : ends) {
        int64_t outside = end < *low ? int64_t{*low} - end : end > *high ? int64_t{end} - *high : 0;
        if (static_cast<double>(outside) <= span / 2) continue;
        double dx = centred(fit, end);
        r += "the run reaches far past the measured slices, ";
        append_int(r, *low);
        r += " to ";
        append_int(r, *high);
        r += ": slice ";
        append_int(r, end);
        r += " lies ";
        append_int(r, outside);
        r += end < *low ? " slices below them" : " slices above them";
        r += ", where the line's error is ";
        append_fixed(r, std::sqrt(1 + n * dx * dx / fit.sxx), 1);
        r += " times that at their middle\n";
    }
    constexpr double degrees = 180 / 3.14159265358979323846;
    r += "tilt: ";
    append_double(r, fit.slope);
    r += " pixels a slice, ";
    append_double(r, std::atan(fit.slope) * degrees);
    r += " degrees\n";
    if (j.sigma == 0 && fit.count < judged_count_min) {
        r += "with ";
        append_int(r, static_cast<int64_t>(fit.count));
        r += " measurements a slip cannot be told from scatter: that takes 5, or with -e SIGMA, "
             "the readings' standard deviation, 3 (4 to name it)\n";
    } else if (j.sigma > 0 && fit.count < judged_count_min - 1) {
        r += fit.count == 2
                 ? "with 2 measurements a slip cannot be told from scatter: that takes 3\n"
                 : "with 3 measurements a slip shows, but which one cannot be told: that "
                   "takes 4\n";
    }
}

} // namespace

// The report: each measurement against the value the script writes for its
// slice (read back from the script's text, as a user reading it would),
// the largest residual, the slips named; then, for a command written, the
// line.
void write_report(const axis_run &run, const run_params &line, const least_squares &fit,
                  const judgement &j, const exact_fit &exact, bool refused, int err_fd) {
    const measurements &kept = run.kept;
    std::string r;
    // Nowhere is left to report a failure to write the report.
    auto flush = [&r, err_fd](size_t at_least) {
        if (r.size() < at_least) return;
        put_bytes(err_fd, r.data(), r.size());
        r.clear();
    };
    size_t count = kept.slices.size(), largest = count, known = 0;
    double largest_residual = 0, squares = 0;
    bool table = run.every_residual || count <= table_count_max;
    for (size_t i = 0; i < count; ++i) {
        measurement m = {kept.slices[i], kept.axes[i]};
        float script = axis_at(line, m.slice);
        char text[real_text_max + 1];
        size_t len = format_float(text, script);
        text[len] = '\0';
        double residual = m.axis - to_double(text);
        if (std::isfinite(script)) { // far outside the run the line may overflow
            ++known;
            squares += residual * residual;
            if (largest == count || std::fabs(residual) > std::fabs(largest_residual)) {
                largest = i;
                largest_residual = residual;
            }
        }
        if (!table) continue;
        r += "slice ";
        append_int(r, m.slice);
        r += ": measured ";
        r += axis_text(kept, i);
        r += ", script ";
        r.append(text, len);
        r += ", residual ";
        if (std::isfinite(script))
            append_double(r, residual);
        else
            r += "none";
        if (m.slice < run.from || m.slice > run.to) r += " (outside the run)";
        r += '\n';
        flush(report_piece);
    }
    if (known > 0) {
        r += "largest residual ";
        append_double(r, largest_residual);
        r += " at slice ";
        append_int(r, kept.slices[largest]);
        r += " (line ";
        append_int(r, static_cast<int64_t>(line_of(kept, largest)));
        r += "); root mean square ";
        append_double(r, std::sqrt(squares / static_cast<double>(known)));
        r += " over ";
        append_int(r, static_cast<int64_t>(known));
        r += known == 1 ? " measurement" : " measurements";
        r += table ? "\n" : "; each one: dalk-axis -v\n";
    }
    append_slips(r, kept, j, refused, largest);
    if (!refused) append_line(r, run, fit, j, exact);
    flush(0);
}
