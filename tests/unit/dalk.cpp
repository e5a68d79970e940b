// Unit tests of dalk: its command line, its single-precision axis line, and
// the whole run against an independent rendering, on files, pipes and
// sockets that misbehave.
#include "dalk.h"
#include "harness.h"
#include "reference.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace unit;

// Runs dalk in process with the tool's name in front of args; dalk reads no input, so only its
// output and error streams are temporary files.
outcome run_tool(std::vector<std::string> args) {
    args.insert(args.begin(), "dalk");
    std::vector<const char *> argv;
    for (auto &a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::FILE *out = std::tmpfile(), *err = std::tmpfile();
    int status = run_dalk(static_cast<int>(args.size()), argv.data(), fileno(out), fileno(err));
    return {status, read_all(out), read_all(err)};
}

// ---- command line -------------------------------------------------------------

TEST(CommandLine, CountsAndDefaults) {
    // args are whole argv arrays, name included. Four values after the name are required. A fifth
    // sets delta and a sixth sets theta0. Seven or eight values leave both at their defaults of 1
    // and 0.
    struct {
        std::vector<const char *> args;
        bool ok;
        float delta, theta0;
    } cases[] = {
        {{"dalk"}, false, 0, 0},
        {{"dalk", "1", "2", "3"}, false, 0, 0},
        {{"dalk", "1", "2", "3", "4"}, true, 1.0f, 0.0f},
        {{"dalk", "1", "2", "3", "4", "5"}, true, 5.0f, 0.0f},
        {{"dalk", "1", "2", "3", "4", "5", "6"}, true, 5.0f, 6.0f},
        {{"dalk", "1", "2", "3", "4", "5", "6", "7"}, true, 1.0f, 0.0f},
        {{"dalk", "1", "2", "3", "4", "5", "6", "7", "8"}, true, 1.0f, 0.0f},
    };
    for (auto &c : cases) {
        run_params run{};
        ASSERT_EQ(read_command_line(static_cast<int>(c.args.size()), c.args.data(), run), c.ok)
            << c.args.size();
        if (!c.ok) continue;
        // In every accepted case the first four values are 1, 2, 3 and 4, read as from, axis1, to
        // and axis2.
        EXPECT_EQ(run.from, 1);
        EXPECT_EQ(run.axis1, 2.0f);
        EXPECT_EQ(run.to, 3);
        EXPECT_EQ(run.axis2, 4.0f);
        EXPECT_EQ(run.delta, c.delta) << c.args.size();
        EXPECT_EQ(run.theta0, c.theta0) << c.args.size();
    }
}

// ---- axis model -------------------------------------------------------------------

TEST(AxisLine, SinglePrecisionLineAnchoredOnFirstSlice) {
    // want is the six-decimal text of axis_at. The cases agree with a line through slice 0: the
    // intercept is axis1 - from x slope, and axis_at gives slice x slope + intercept.
    struct {
        int32_t from;
        float axis1;
        int32_t to;
        float axis2;
        int32_t slice;
        const char *want;
    } cases[] = {
        {10, 100.3f, 12, 100.9f, 10, "100.300003"},
        {10, 100.3f, 12, 100.9f, 11, "100.600006"}, // a double-precision line gives 100.600002
        {10, 100.3f, 12, 100.9f, 12, "100.900002"},
        {0, 100.0f, 128, 101.0f, 1, "100.007813"}, // slope exactly 1/128: a six-decimal tie
        {5, 42.5f, 9, 42.5f, 7, "42.500000"},
        {-2, 1.0f, 2, -1.0f, 0, "0.000000"},
        {-875, 22.2512f, -874, 37.24572f, -875, "22.250977"}, // 22.251953 if anchored on `to`
        {3, 250.0f, 3, 250.0f, 3, "250.000000"}, // one slice: the measured point itself
        {3, -0.0f, 3, 7.0f, 3, "-0.000000"},
        {-3, -0.0f, -3, 7.0f, -3, "-0.000000"},
        {0, -0.0f, 0, 5.0f, 0, "-0.000000"},       // slice 0 of one: 0 x slope must be -0
        {0, 1.5e-38f, 1, 1.3e-38f, 0, "0.000000"}, // a subnormal difference flushes to zero
        {INT32_MIN, 0.0f, INT32_MAX, 1.0f, INT32_MAX, "1.000000"},
        {INT32_MIN, 0.0f, INT32_MAX, 1.0f, INT32_MIN, "0.000000"},
    };
    // For from -875 the intercept is near 13142, where floats are 1/1024 apart, so even at slice
    // from the result is 22.250977, not the 22.2512 given. A single slice gives back axis1, even
    // -0. INT32_MIN to INT32_MAX still hits both ends exactly.
    for (auto &c : cases) {
        run_params run{c.from, c.axis1, c.to, c.axis2, 1.0f, 0.0f, 0.0f, 0.0f};
        set_axis_line(run);
        // real_text writes six decimals, and the exact tie 100 + 1/128 = 100.0078125 is expected
        // as 100.007813.
        EXPECT_EQ(real_text(axis_at(run, c.slice)), c.want)
            << c.from << ' ' << c.to << ' ' << c.slice;
    }
}

TEST(AxisLine, ResultsBelowSmallestNormalFlushToSignedZero) {
    run_params run{0, 1.5e-38f, 1, 1.3e-38f, 1.0f, 0.0f, 0.0f, 0.0f};
    set_axis_line(run);
    EXPECT_EQ(bits_of(run.slope), bits_of(-0.0f)); // 1.3e-38 - 1.5e-38 is subnormal
    // With from 0 the intercept is axis1 itself.
    EXPECT_EQ(run.intercept, 1.5e-38f);
    // 1.2e-38 is just above FLT_MIN (about 1.18e-38), a normal value, so with a zero slope it
    // survives unflushed at slice -1.
    run = {1, 1.2e-38f, 2, 1.2e-38f, 1.0f, 0.0f, 0.0f, 0.0f};
    set_axis_line(run);
    EXPECT_EQ(bits_of(axis_at(run, -1)), bits_of(1.2e-38f));
    run = {0, 1.5f * FLT_MIN, 3, -1.5f * FLT_MIN, 1.0f, 0.0f, 0.0f, 0.0f};
    set_axis_line(run);                                  // slope -FLT_MIN, intercept 1.5 * FLT_MIN
    EXPECT_EQ(bits_of(axis_at(run, 1)), bits_of(0.0f));  // 0.5 * FLT_MIN
    EXPECT_EQ(bits_of(axis_at(run, 2)), bits_of(-0.0f)); // -0.5 * FLT_MIN
    EXPECT_EQ(bits_of(axis_at(run, 3)), bits_of(-1.5f * FLT_MIN));
    run = {-1, -1.5f * FLT_MIN, 2, 1.5f * FLT_MIN, 1.0f, 0.0f, 0.0f, 0.0f};
    set_axis_line(run); // intercept -0.5 * FLT_MIN flushes to -0, and 0 x slope + -0 is +0
    EXPECT_EQ(bits_of(axis_at(run, 0)), bits_of(0.0f));
}

// ---- the whole run ----------------------------------------------------------------------

std::string block(const std::string &slice, const std::string &axis, const std::string &theta0,
                  const std::string &delta) {
    // One slice's four lines in dalk's script: the slice in the first, then the axis, theta0 and
    // delta, each already formatted as text.
    return "mu_pelk " + slice + " q dark.img\npelk_varn " + axis + "\nmu_rab " + theta0 +
           "\nnol2fex 16 " + delta + "\n";
}

TEST(Run, ExitStatusesAndStreams) {
    struct {
        std::vector<std::string> args;
        // Status 0 writes one block per slice. A from greater than to gives status 1, with its
        // message on standard output and no newline. A wrong count gives -1 and the usage line on
        // standard error.
        int status;
        // Out-of-range values pass through. axis1 1e39 overflows to inf, so the slope is -inf, the
        // intercept is inf and every slice is nan. Delta -1e99 becomes -inf, and theta0 "x" reads
        // as 0.
        std::string out, err;
    } cases[] = {
        {{"10", "100.3", "12", "100.9"},
         0,
         block("10", "100.300003", "0.000000", "1.000000") +
             block("11", "100.600006", "0.000000", "1.000000") +
             block("12", "100.900002", "0.000000", "1.000000"),
         ""},
        {{"10", "100.3", "10", "100.9", "2.5", "-90"},
         0,
         block("10", "100.300003", "-90.000000", "2.500000"),
         ""},
        {{"5", "1", "5", "1", "1e20"},
         0,
         block("5", "1.000000", "0.000000", "100000002004087730000.000000"),
         ""},
        {{"1", "1e39", "2", "0", "-1e99", "x"},
         0,
         block("1", "nan", "0.000000", "-inf") + block("2", "nan", "0.000000", "-inf"),
         ""},
        {{"7", "12.5", "3", "13"}, 1, "parameter is wrong. from 7 to 3", ""},
        {{"-1", "0", "-2147483648", "0"}, 1, "parameter is wrong. from -1 to -2147483648", ""},
        {{"1", "2", "3"},
         -1,
         "",
         "usage : dalk from axis1 to axis2 (delta) (theta0)> output_file\n"},
        {{}, -1, "", "usage : dalk from axis1 to axis2 (delta) (theta0)> output_file\n"},
    };
    for (auto &c : cases) {
        outcome got = run_tool(c.args);
        EXPECT_EQ(got.status, c.status) << c.args.size();
        EXPECT_TRUE(same_text(got.out, c.out)) << c.args.size();
        EXPECT_TRUE(same_text(got.err, c.err)) << c.args.size();
    }
}

// The slice number is counted up in place; check it against a fresh
// conversion across sign changes, carries and both ends of the range.
TEST(Run, SliceNumbersCountUpCorrectly) {
    struct {
        std::string from, to;
    } ranges[] = {{"-1002", "1002"},
                  {"9", "10"},
                  {"99998", "100001"},
                  {"-2147483648", "-2147482000"},
                  {"2147482000", "2147483647"}};
    for (auto &r : ranges) {
        outcome got = run_tool({r.from, "1", r.to, "2"});
        ASSERT_EQ(got.status, 0);
        std::string want_labels, got_labels;
        // n is 64-bit so the loop can step past 2147483647 at the top of the last range and stop;
        // a 32-bit counter would wrap there.
        for (int64_t n = std::stoll(r.from); n <= std::stoll(r.to); ++n)
            want_labels += "mu_pelk " + std::to_string(n) + " q dark.img\n";
        // Collects every line that starts with the slice label, skipping the other three lines of
        // each block.
        for (size_t at = 0; (at = got.out.find("mu_pelk ", at)) != std::string::npos;) {
            size_t end = got.out.find('\n', at) + 1;
            got_labels += got.out.substr(at, end - at);
            at = end;
        }
        EXPECT_TRUE(same_text(got_labels, want_labels)) << r.from << ".." << r.to;
    }
}

// The writer (slice numbers counted in place, fixed lines formatted once)
// against a line-by-line rendering through the reference formatter, on runs
// long enough to cross many buffer boundaries.
TEST(Run, FastPathMatchesLineByLineRendering) {
    std::vector<std::vector<std::string>> runs = {
        {"-3000", "-0.001", "40000", "2.5e3", "0.25", "1e-3"},
        {"0", "100", "128", "101"},                        // six-decimal ties
        {"-500", "1e9", "500", "1e11", "-7.5e-7", "5e-7"}, // both sides of 1e10
        {"0", "3e38", "2000", "-3e38", "3.4e38", "-1e-45"},
        {"1", "1e-30", "3000", "2e-30"},
        {"10", "1e39", "12", "5"}, // inf and nan
        {"99990", "0.5", "100010", "0.5000001"},
    };
    for (auto &args : runs) {
        outcome got = run_tool(args);
        ASSERT_EQ(got.status, 0);
        // Parses the same arguments the tool did, so ref::script renders the very run under test.
        std::vector<const char *> argv = {"dalk"};
        for (auto &a : args) argv.push_back(a.c_str());
        run_params run{};
        ASSERT_TRUE(read_command_line(static_cast<int>(argv.size()), argv.data(), run));
        set_axis_line(run);
        EXPECT_TRUE(same_text(got.out, ref::script(run)))
            << args[0] << ' ' << args[1] << ' ' << args[2] << ' ' << args[3];
    }
}

// Megabyte arguments (more than the kernel passes to a program, so run in
// process) convert in fixed memory; stray bytes end a number.
TEST(Run, HostileArguments) {
    // A megabyte of 9s is far past the 32-bit range as a slice and past single precision as a
    // float.
    const std::string megabyte(1 << 20, '9');
    // Expected results: oversized slices saturate to 2147483647. Digits past what a float holds
    // are dropped, so 1.0...05 is 1 and -0.999... is -1. Leading whitespace is skipped. Parsing
    // stops at a stray byte, so 1\xff2 is 1 and 1.5é is 1.5, while \x80 and -\t5 read as 0 for
    // delta and theta0.
    struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{megabyte, "1", megabyte, "2"}, block("2147483647", "1.000000", "0.000000", "1.000000")},
        {{"3", std::string("1.") + std::string(1 << 20, '0') + "5", "3", "0"},
         block("3", "1.000000", "0.000000", "1.000000")},
        {{"3", std::string(1 << 20, '0') + "2.5", "3", "0", std::string("-0.") + megabyte},
         block("3", "2.500000", "0.000000", "-1.000000")},
        {{"3", "1", "3", "1", megabyte}, block("3", "1.000000", "0.000000", "inf")},
        {{"1\xff"
          "2",
          "1.5\xc3\xa9", "1", "0", "\x80", "-\t5"},
         block("1", "1.500000", "0.000000", "0.000000")},
        {{"\t\n\v\f\r 4", "\r\n-4.25e0 7", "4", "0"},
         block("4", "-4.250000", "0.000000", "1.000000")},
    };
    for (auto &c : cases) {
        outcome got = run_tool(c.args);
        EXPECT_EQ(got.status, 0);
        EXPECT_TRUE(same_text(got.out, c.out))
            << c.args[0].substr(0, 10) << ' ' << c.args[1].substr(0, 10);
    }
}

TEST(Run, WriteFailureIsReportedNotHidden) {
    // Writing to /dev/full fails with ENOSPC; the tool must say so and return 2.
    std::FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE *err = std::tmpfile();
    const char *argv[] = {"dalk", "1", "2", "3", "4", nullptr};
    EXPECT_EQ(run_dalk(5, argv, fileno(full), fileno(err)), 2);
    EXPECT_EQ(read_all(err),
              std::string("dalk: error writing standard output: ") + std::strerror(ENOSPC) + "\n");
    std::fclose(full);
}

// A descriptor the tool cannot write is left as it was: the read end of a
// pipe keeps its size.
TEST(Run, LeavesUnwritablePipeAlone) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // F_GETPIPE_SZ, a Linux fcntl, reads the pipe's capacity before and after the run.
    int size = fcntl(fds[0], F_GETPIPE_SZ);
    std::FILE *err = std::tmpfile();
    const char *argv[] = {"dalk", "0", "100.3", "3", "250.9", nullptr};
    // Writing to a read end fails with EBADF, which gives status 2 and the matching message.
    EXPECT_EQ(run_dalk(5, argv, fds[0], fileno(err)), 2);
    EXPECT_EQ(fcntl(fds[0], F_GETPIPE_SZ), size);
    EXPECT_EQ(read_all(err),
              std::string("dalk: error writing standard output: ") + std::strerror(EBADF) + "\n");
    close(fds[0]);
    close(fds[1]);
}

// A standard output inherited non-blocking, read slowly: a full pipe means
// waiting, not a write error.
TEST(Run, WaitsOnNonBlockingPipe) {
    if (emulated()) GTEST_SKIP() << "under an emulator";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // O_NONBLOCK on the write end makes a write to a full pipe return EAGAIN, which the tool must
    // wait out.
    ASSERT_EQ(fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
    std::string got;
    // The reader takes up to 64 KiB at a time and pauses 1 ms after each read, so the pipe fills
    // and the tool's writes meet EAGAIN.
    std::thread reader([&] {
        char buf[1 << 16];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
            got.append(buf, static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::FILE *err = std::tmpfile();
    // Slices 0 to 99999 give 100000 blocks, far more than a pipe holds.
    const char *argv[] = {"dalk", "0", "100.3", "99999", "250.9", nullptr};
    EXPECT_EQ(run_dalk(5, argv, fds[1], fileno(err)), 0);
    // The write end is closed before the join, because the reader stops only at end of file, and
    // that needs every write end closed.
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_EQ(read_all(err), "");
    run_params run{};
    ASSERT_TRUE(read_command_line(5, argv, run));
    set_axis_line(run);
    EXPECT_TRUE(same_text(got, ref::script(run)));
}

// A job stopped and continued while its write waits on a full socket with a
// send timeout: Linux ends that write with EINTR, which is no write error.
TEST(Run, CompletesWhenStoppedAndContinued) {
    if (emulated()) GTEST_SKIP() << "under an emulator";
    int fds[2];
    // fds[0] becomes the tool's output and fds[1] the test's reading end.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    timeval patience = {60, 0};
    // A 60-second send timeout puts the socket in the case under test; it is long enough not to
    // expire during the test.
    ASSERT_EQ(setsockopt(fds[0], SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience), 0);
    char fill[4096] = {};
    size_t filled = 0;
    // Sends zeros without blocking until the socket is full, counting the bytes, so the tool's
    // first write blocks.
    for (ssize_t n; (n = send(fds[0], fill, sizeof fill, MSG_DONTWAIT)) > 0;)
        filled += static_cast<size_t>(n);
    const char *argv[] = {"dalk", "10", "100.3", "12", "100.9", nullptr};
    pid_t child = fork();
    // The child runs the tool on the full socket and leaves with _exit, skipping the exit handlers
    // and stdio flushes of its forked copy of the test process.
    if (child == 0) _exit(run_dalk(5, argv, fds[0], STDERR_FILENO));
    // The parent closes its copy of the tool's end, so the reads below end once the child exits.
    close(fds[0]);
    // Once it sleeps, it waits in its write: it sleeps nowhere else.
    std::string stat;
    // Polls the child's /proc stat up to 1000 times, 10 ms apart, until the state after the
    // parenthesised command name is S, sleeping.
    for (int tries = 0; tries < 1000 && stat.find(") S ") == std::string::npos; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::getline(std::ifstream("/proc/" + std::to_string(child) + "/stat"), stat);
    }
    EXPECT_NE(stat.find(") S "), std::string::npos) << stat;
    int status = 0;
    kill(child, SIGSTOP);
    // WUNTRACED returns once the child has stopped, so SIGCONT is sent only after the stop has
    // taken effect.
    waitpid(child, &status, WUNTRACED);
    kill(child, SIGCONT);
    std::string got;
    char buf[4096];
    // Reading drains the filler first, then the tool's output, until the child exits and end of
    // file arrives.
    for (ssize_t n; (n = read(fds[1], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<size_t>(n));
    close(fds[1]);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The first filled bytes are the filler; the rest must equal the same run written to a file.
    // std::min keeps substr in range if fewer bytes came back.
    EXPECT_TRUE(same_text(got.substr(std::min(filled, got.size())),
                          run_tool({"10", "100.3", "12", "100.9"}).out));
}

} // namespace
