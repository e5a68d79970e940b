// What dalk and dalk-axis share: the number reader and formatter, and bytes
// in and out through a descriptor. Nothing here knows of either program.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// Each single-precision operation must be rounded to float before the next one
// uses it; a wider evaluation method would change printed digits.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must be evaluated in float");
// The printed digits, infinities and signed zeros rest on IEEE arithmetic,
// which -ffast-math gives up: it prints inf as a 39-digit number and drops
// the sign of -0.000000.
#ifdef __FAST_MATH__
#error "dalk must not be built with -ffast-math: its digits, inf and -0 need IEEE arithmetic"
#endif
static_assert(std::numeric_limits<float>::is_iec559, "float must be IEEE 754 single precision");
// The programs never set a locale. The C library's conversions that they
// call (strtod in scan.cpp, snprintf in format.cpp) therefore work in the
// "C" locale, whose decimal point is "." whatever the user's settings.

// The line end of what goes to standard output. Windows programs read CR LF;
// standard output is binary there, so that each chunk of the script leaves
// in one write, and the writer puts the CR itself.
#ifdef _WIN32
#define DALK_NEWLINE "\r\n"
#else
#define DALK_NEWLINE "\n"
#endif

// Every real the tools hold as a float is a normal float, a signed zero, an
// infinity or a NaN: a result below the smallest normal float becomes a zero
// of its sign.
inline float flush_subnormal(float x) {
    return std::fabs(x) < FLT_MIN ? std::copysign(0.0f, x) : x;
}

// ---- scan.cpp: text to numbers ----------------------------------------------
// *end, where given, is set past the number read, or to text when it has none.
int32_t to_int32(const char *text, const char **end = nullptr);
// The real rounded to double: a zero of its sign below 1e-41, an infinity
// from 1e39 up.
double to_double(const char *text, const char **end = nullptr);
// That double rounded on to float, a result below the smallest normal float
// flushed to a zero of its sign.
float to_float(const char *text, const char **end = nullptr);
// True when the whole of text is one such number, without white space: an
// integer (one past the 32-bit range reads as some value past it), a real
// of to_double's grammar.
bool read_whole_integer(const char *text, int64_t &value);
bool read_whole_real(const char *text, double &value);

// ---- format.cpp: numbers to text, written at out; each returns the length
constexpr size_t real_text_max = 48; // "-" + 39 digits + "." + 6 decimals, and a spare
constexpr size_t int_text_max = 12;  // "-2147483648" and a spare
size_t format_int(char *out, int32_t n);
size_t format_float(char *out, float v);
size_t format_double(char *out, double v); // %.6f, exact; |v| below 1e39

// A literal's text, without its NUL, copied to p; returns the end.
template <size_t N> char *put_text(char *p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// ---- io.cpp: bytes in and out through a descriptor, whatever file it is ----
// All of len bytes out: 0, or the errno value of the failure met.
int put_bytes(int fd, const char *bytes, size_t len);
// At most len bytes in: the count, 0 at the end, or -errno.
long get_bytes(int fd, char *bytes, size_t len);
// The capacity of the pipe that fd writes, once grown where Linux allows;
// 0 when fd is no pipe that it can write, or the capacity is unknown.
size_t pipe_capacity(int fd);
// "PROGRAM: error writing standard output: REASON" on err_fd; returns exit status 2.
int report_write_error(int err_fd, const char *program, int errnum);
// Closes standard output once the run has written to it, where a deferred
// error of the file system can still show: status as it was, or 2 with the
// error reported.
int close_output(int out_fd, int err_fd, const char *program, int status);
