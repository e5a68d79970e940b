// dalk-axis's run flow: read the command line and the measurements, fit the
// line, check that dalk can hold it, judge the measurements, write the dalk
// command, and report on standard error how well the line fits. Returns
// the exit status: 0 with the command written, 1 for a refused argument or
// input or a named slip (nothing on standard output then), 2 for a failed
// read or write or no memory left, -1 (255 as a shell sees it) for a wrong
// count of arguments.
#include "dalk-axis.h"

#include <algorithm>
#include <cstdio>
#include <new>

const char axis_usage_text[] = "usage : dalk-axis (-v) (-k) (-e sigma) from to (delta) (theta0) "
                               "< measurements > output_file\n";

namespace {

// A line longer than this holds no measurement anyone wrote, and is not kept.
constexpr size_t line_bytes_max = 1 << 16;

int refuse(int err_fd, const std::string &message) {
    std::string line = "dalk-axis: " + message + "\n";
    put_bytes(err_fd, line.data(), line.size()); // nowhere is left to report its failure
    return 1;
}

// "NAME "TEXT" WHY"
std::string argument_refusal(const char *name, const char *text, const char *why) {
    std::string refusal = std::string(name) + ' ';
    append_quoted(refusal, text, std::strlen(text));
    return refusal + ' ' + why;
}

// 0, or 1 with the refusal, or -1 for a wrong count of arguments. The
// options come first, each a word of its own.
int read_arguments(int argc, const char *const *argv, axis_run &run, std::string &refusal) {
    int first = 1;
    for (; first < argc; ++first) {
        const char *option = argv[first];
        if (std::strcmp(option, "-v") == 0) {
            run.every_residual = true;
        } else if (std::strcmp(option, "-k") == 0) {
            run.as_written = true;
        } else if (std::strcmp(option, "-e") == 0 && first + 1 < argc) {
            const char *sigma = argv[++first];
            const char *why = why_not_decimal(sigma, run.sigma);
            if (!why && !(run.sigma > 0)) why = "is not more than 0";
            if (why) {
                refusal = argument_refusal("sigma", sigma, why);
                return 1;
            }
        } else {
            break;
        }
    }
    int given = argc - first;
    if (given < 2 || given > 4) return -1;
    const char *const *arg = argv + first;
    static const char *const names[] = {"from", "to", "delta", "theta0"};
    for (int i = 0; i < given; ++i) {
        double real;
        const char *why = i < 2 ? why_not_slice(arg[i], i == 0 ? run.from : run.to)
                                : why_not_decimal(arg[i], real);
        if (why) {
            refusal = argument_refusal(names[i], arg[i], why);
            return 1;
        }
    }
    if (given >= 3) run.delta = arg[2];
    if (given == 4) run.theta0 = arg[3];
    if (run.from > run.to) {
        refusal =
            "from " + std::to_string(run.from) + " is greater than to " + std::to_string(run.to);
        return 1;
    }
    return 0;
}

// One line of input: kept when it holds a measurement; false, with the
// refusal, when it is refused.
bool take_line(axis_run &run, std::string &line, uint64_t number, std::string &refusal) {
    if (line.size() > line_bytes_max) {
        refusal = "line " + std::to_string(number) + " is longer than " +
                  std::to_string(line_bytes_max) + " bytes";
        return false;
    }
    measurement_line got =
        read_measurement(line.data(), line.size(), number == 1, run.kept.slices.empty());
    if (got.why) {
        refusal = "line " + std::to_string(number) + ": ";
        append_quoted(refusal, line.data(), got.len);
        refusal += ": ";
        if (got.subject) refusal += got.subject;
        refusal += got.why;
        return false;
    }
    if (got.has_measurement)
        keep(run.kept, got.value, number, {line.data() + got.axis_at, got.axis_len},
             got.axis_power);
    return true;
}

// Reads in_fd to its end, or to the first refused line; 0, or the errno of
// a failed read.
int read_input(int in_fd, axis_run &run, std::string &refusal) {
    static char chunk[1 << 16];
    std::string line;
    uint64_t number = 1;
    for (;;) {
        long got = get_bytes(in_fd, chunk, sizeof chunk);
        if (got < 0) return static_cast<int>(-got);
        if (got == 0) break;
        const char *p = chunk, *end = chunk + got;
        while (const char *nl = static_cast<const char *>(std::memchr(p, '\n', end - p))) {
            line.append(p, nl);
            if (!take_line(run, line, number++, refusal)) return 0;
            line.clear();
            p = nl + 1;
        }
        // A line so long is refused at once, without holding the rest of it.
        line.append(p, std::min<size_t>(end - p, line_bytes_max + 1 - line.size()));
        if (line.size() > line_bytes_max && !take_line(run, line, number, refusal)) return 0;
    }
    if (!line.empty()) take_line(run, line, number, refusal); // no line feed at the end
    return 0;
}

std::string slices_refusal(const axis_run &run, const least_squares &fit) {
    if (run.kept.slices.empty())
        return "no measurement on standard input; a line needs two slices or more";
    return "every measurement is at slice " + std::to_string(fit.slice_a) +
           "; a line needs two slices or more";
}

// The dalk command with the least-squares line's axis at from and to,
// exactly, and the single-precision line that dalk makes of it; false,
// with the refusal, when dalk cannot hold that line.
bool make_command(const axis_run &run, const exact_fit &exact, std::string &command,
                  run_params &line, std::string &refusal) {
    std::string ends; // "A at slice F and B at slice T"
    line.from = run.from;
    line.to = run.to;
    command = "dalk";
    for (int end = 0; end < 2; ++end) {
        int32_t slice = end == 0 ? run.from : run.to;
        const char *text = exact.text[end];
        float held = exact.within[end] ? to_float(text) : INFINITY;
        if (!std::isfinite(held)) {
            refusal = "at slice " + std::to_string(slice) +
                      " the line lies beyond the single-precision range that dalk holds";
            return false;
        }
        (end == 0 ? line.axis1 : line.axis2) = held;
        command += ' ' + std::to_string(slice) + ' ' + text;
        ends +=
            (end == 0 ? "" : " and ") + std::string(text) + " at slice " + std::to_string(slice);
    }
    // axis_at is monotone in the slice: the values between the ends lie
    // between those at the ends.
    set_axis_line(line);
    if (!std::isfinite(line.slope) || !std::isfinite(line.intercept) ||
        !std::isfinite(axis_at(line, run.from)) || !std::isfinite(axis_at(line, run.to))) {
        refusal = "dalk's single-precision line through " + ends +
                  " overflows: its script would carry inf or nan";
        return false;
    }
    if (run.delta) command += std::string(" ") + run.delta;
    if (run.theta0) command += std::string(" ") + run.theta0;
    return true;
}

// The run itself, all but running out of memory.
int run_in_memory(int argc, const char *const *argv, int in_fd, int out_fd, int err_fd,
                  axis_run &run) {
    std::string refusal;
    int status = read_arguments(argc, argv, run, refusal);
    if (status < 0) {
        put_bytes(err_fd, axis_usage_text, std::strlen(axis_usage_text));
        return -1;
    }
    if (status > 0) return refuse(err_fd, refusal);
    if (int error = read_input(in_fd, run, refusal)) {
        refuse(err_fd, std::string("error reading standard input: ") + std::strerror(error));
        return 2;
    }
    if (!refusal.empty()) return refuse(err_fd, refusal);

    least_squares fit = fit_least_squares(run.kept);
    if (!fit.two_slices) return refuse(err_fd, slices_refusal(run, fit));

    exact_fit exact = fit_exactly(run.kept, {run.from, run.to});
    std::string command;
    run_params line{};
    if (!make_command(run, exact, command, line, refusal)) return refuse(err_fd, refusal);
    judgement j = judge(run.kept, fit, run.sigma, exact.step);
    // A slip stops the run, unless the user asks for every measurement as written.
    bool refused = !run.as_written && (j.three_miss || !j.slips.empty());
    if (!refused) {
        command += DALK_NEWLINE;
        if (int error = put_bytes(out_fd, command.data(), command.size()))
            return report_write_error(err_fd, "dalk-axis", error);
    }
    write_report(run, line, fit, j, exact, refused, err_fd);
    return refused ? 1 : 0;
}

} // namespace

int run_dalk_axis(int argc, const char *const *argv, int in_fd, int out_fd, int err_fd) {
    axis_run run{};
    try {
        return run_in_memory(argc, argv, in_fd, out_fd, err_fd, run);
    } catch (const std::bad_alloc &) {
        // In words that need no memory of their own.
        char message[128];
        int len = std::snprintf(message, sizeof message,
                                "dalk-axis: out of memory, with %zu measurements read\n",
                                run.kept.slices.size());
        if (len > 0)
            put_bytes(err_fd, message, std::min(static_cast<size_t>(len), sizeof message - 1));
        return 2;
    }
}
