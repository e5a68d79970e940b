// dalk-axis's report on standard error: each measurement against the value
// the script carries at its slice, the largest residual, and the
// measurements far off the line of the others.
#include "dalk-axis.h"

#include <cstdio>

namespace {

// Up to this many measurements, the table of residuals comes unasked.
constexpr size_t table_count_max = 20;
// Of the measurements far off, this many are named one by one.
constexpr size_t far_off_named_max = 10;
// The report goes out as it grows, in pieces of about this many bytes,
// however many measurements -v lists.
constexpr size_t report_piece = 1 << 16;

} // namespace

void append_int(std::string &s, int64_t n) {
    s += std::to_string(n);
}
void append_double(std::string &s, double v) {
    char text[real_text_max];
    s.append(text, format_double(text, v));
}
void append_quoted(std::string &s, const char *text, size_t len) {
    char quoted[quoted_text_max];
    s.append(quoted, quote_text(quoted, text, len));
}

// The report: each measurement against the value the script writes for its
// slice (read back from the script's text, as a user reading it would),
// the largest residual, and the measurements far off the line of the others.
void write_report(const axis_run &run, const run_params &line, const least_squares &fit,
                  int err_fd) {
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
    size_t far = 0;
    for (size_t i = 0; i < count; ++i) {
        far_off_reading reading;
        measurement m = {kept.slices[i], kept.axes[i]};
        if (!far_off(fit, m, reading) || ++far > far_off_named_max) continue;
        r += "dalk-axis: line ";
        append_int(r, static_cast<int64_t>(line_of(kept, i)));
        r += ", slice ";
        append_int(r, m.slice);
        r += ": measured ";
        r += axis_text(kept, i);
        r += " lies ";
        append_double(r, reading.off_by);
        r += " off the line of the others, ";
        char times[64];
        std::snprintf(times, sizeof times, "%.0f", reading.times);
        r += times;
        r += " times its standard error there: a slip? The fit counts it as written.\n";
    }
    if (far > far_off_named_max) {
        r += "dalk-axis: ";
        append_int(r, static_cast<int64_t>(far - far_off_named_max));
        r += " more measurements lie as far off the line of the others\n";
    }
    flush(0);
}
