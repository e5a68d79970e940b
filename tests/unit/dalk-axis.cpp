// Unit tests of dalk-axis: its input rules, its streams, its report.
#include "dalk-axis.h"
#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace unit;

// ---- dalk-axis --------------------------------------------------------------------------

outcome run_axis(std::vector<std::string> args, const std::string &input) {
    // The tool's name goes in front so that argc and argv count it as a program's own would;
    // callers pass only the arguments.
    args.insert(args.begin(), "dalk-axis");
    std::vector<const char *> argv;
    for (auto &a : args) argv.push_back(a.c_str());
    // run_dalk_axis gets an argv that ends in a null pointer, as a program's argv does.
    argv.push_back(nullptr);
    // Each stream is an anonymous temporary file, so the tool reads and writes real descriptors
    // and both outputs can be read back in full.
    std::FILE *in = std::tmpfile(), *out = std::tmpfile(), *err = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    // Writing leaves the position at the end; without the rewind the tool would read nothing and
    // refuse the run as having no measurement.
    std::rewind(in);
    // The tool returns its exit status instead of exiting, so one process can run every case.
    int status = run_dalk_axis(static_cast<int>(args.size()), argv.data(), fileno(in), fileno(out),
                               fileno(err));
    std::fclose(in);
    return {status, read_all(out), read_all(err)};
}

// Concatenates text times times; zero or a negative count gives an empty string, and repeat("ab",
// 3) gives "ababab".
std::string repeat(const std::string &text, int times) {
    std::string s;
    while (times-- > 0) s += text;
    return s;
}

// Three measurements whose least-squares line gives guide_command: mean slice 1000, mean axis
// 1024.286667, slope 1215 / 1620000 = 0.00075, so 1023.536667 at slice 0 and 1025.071917 at slice
// 2047.
const std::string guide_input = "100 1023.60\n1000 1024.31\n1900 1024.95\n";
const std::string guide_command = "dalk 0 1023.536667 2047 1025.071917\n";

// What the input may hold, and every refusal: a status of 1, one line that
// names the line and its text, and nothing on standard output.
TEST(DalkAxis, InputRules) {
    // Accepted inputs come first: a trailing blank line, # comments, blank or whitespace lines,
    // CRLF endings, tabs, a missing final newline and a UTF-8 byte order mark all give the same
    // command. Delta and theta0, when given, follow the axes. The exact tie 1.0078125 is expected
    // as 1.007812. "2d0" reads as 2, since (0, 1) and (10, 2) put 1.5 at slice 5.
    struct {
        // Arguments after the tool's name: from and to, then an optional delta and theta0; from
        // may carry a leading +.
        std::vector<std::string> args;
        // A refused line is quoted with each control byte and each byte above ASCII written as
        // \xNN, so ESC, NUL and a lone CR show. A long line is cut after its first 200 bytes,
        // which is 8 + 96 x 2 in the é case, and ends in "...".
        std::string input, out, err; // err: the whole of it, unless out is given
    } cases[] = {
        {{"0", "2047"}, guide_input + "\n", guide_command, ""},
        {{"0", "2047"}, "# slice axis\n\n  \t\n" + guide_input, guide_command, ""},
        {{"0", "2047"}, "100 1023.60\r\n\r\n1000\t1024.31\r\n  1900  1024.95", guide_command, ""},
        {{"0", "2047"}, "\xef\xbb\xbf" + guide_input, guide_command, ""},
        {{"+0", "2047", "2.5", "-90"},
         guide_input,
         "dalk 0 1023.536667 2047 1025.071917 2.5 -90\n",
         ""},
        {{"0", "10"}, "0 1.0078125\n10 1.0078125\n", "dalk 0 1.007812 10 1.007812\n", ""},
        {{"5", "5"}, "0 1\n10 2d0\n", "dalk 5 1.500000 5 1.500000\n", ""},
        {{"0", "2047"},
         "slice axis\n" + guide_input,
         "",
         "dalk-axis: line 1: \"slice axis\": a header line; to keep it, make it a comment: # at "
         "its start\n"},
        {{"0", "2047"},
         "100 1023.60\n1000,1024.31\n",
         "",
         "dalk-axis: line 2: \"1000,1024.31\": the slice and the axis are separated by blanks or "
         "tabs, not a comma or semicolon\n"},
        {{"0", "2047"},
         "100 1023,60\r\n",
         "",
         "dalk-axis: line 1: \"100 1023,60\": the axis has a comma: the decimal point is \".\"\n"},
        {{"0", "2047"},
         "100 1023.60 0.01\n",
         "",
         "dalk-axis: line 1: \"100 1023.60 0.01\": a third field; a line holds a slice and an "
         "axis\n"},
        {{"0", "2047"},
         "100 1023.60 # first\n",
         "",
         "dalk-axis: line 1: \"100 1023.60 # first\": a comment is a line of its own, starting "
         "with #\n"},
        {{"0", "2047"},
         "100 nan\n",
         "",
         "dalk-axis: line 1: \"100 nan\": the axis is not a decimal number\n"},
        {{"0", "2047"},
         "100 -inf\n",
         "",
         "dalk-axis: line 1: \"100 -inf\": the axis is not a decimal number\n"},
        {{"0", "2047"},
         "100 0x10\n",
         "",
         "dalk-axis: line 1: \"100 0x10\": the axis is not a decimal number\n"},
        {{"0", "2047"},
         "100 1e\n",
         "",
         "dalk-axis: line 1: \"100 1e\": the axis is not a decimal number\n"},
        {{"0", "2047"},
         "0x10 5\n",
         "",
         "dalk-axis: line 1: \"0x10 5\": the slice is not a whole number\n"},
        {{"0", "2047"},
         "100.5 5\n",
         "",
         "dalk-axis: line 1: \"100.5 5\": the slice is not a whole number\n"},
        {{"0", "2047"},
         "-2147483649 5\n",
         "",
         "dalk-axis: line 1: \"-2147483649 5\": the slice is beyond the 32-bit range\n"},
        {{"0", "2047"}, "100\n", "", "dalk-axis: line 1: \"100\": no axis after the slice\n"},
        {{"0", "2047"},
         "100 1023.6\n200 1e-61\n",
         "",
         "dalk-axis: line 2: \"200 1e-61\": the axis has more than 60 decimals, more than "
         "dalk-axis fits exactly\n"},
        {{"0", "2047"},
         "100 1e39\n",
         "",
         "dalk-axis: line 1: \"100 1e39\": the axis is beyond the single-precision range that dalk "
         "holds\n"},
        {{"0", "2047"},
         "100 1\x1b[2J\n",
         "",
         "dalk-axis: line 1: \"100 1\\x1b[2J\": a control character: the input is not text\n"},
        {{"0", "2047"},
         guide_input + std::string("1\0"
                                   "900 1024.95\n",
                                   13),
         "",
         "dalk-axis: line 4: \"1\\x00900 1024.95\": a control character: the input is not text\n"},
        {{"0", "2047"},
         "100 1023.60\r\n1900 10\r24.95\r\n",
         "",
         "dalk-axis: line 2: \"1900 10\\x0d24.95\": a control character: the input is not text\n"},
        {{"0", "2047"},
         "100 1.5 " + repeat("\xc3\xa9", 300) + "\n",
         "",
         "dalk-axis: line 1: \"100 1.5 " + repeat("\\xc3\\xa9", 96) +
             "...\": a third field; a line holds a slice and an axis\n"},
        {{"0", "2047"},
         "\xff\xfe"
         "1\0"
         "0\0",
         "",
         "dalk-axis: line 1: \"\\xff\\xfe1\": the input is UTF-16, as PowerShell's > writes it: "
         "save it "
         "as ASCII or UTF-8\n"},
        {{"0", "2047"},
         "100 1\n" + std::string(70000, '1'),
         "",
         "dalk-axis: line 2 is longer than 65536 bytes\n"},
        {{"0", "2047"},
         "100 1\n100 2\n",
         "",
         "dalk-axis: every measurement is at slice 100; a line needs two slices or more\n"},
        {{"0", "2047"},
         "\n# none\n",
         "",
         "dalk-axis: no measurement on standard input; a line needs two slices or more\n"},
        {{"7", "3"}, guide_input, "", "dalk-axis: from 7 is greater than to 3\n"},
        {{"0", "2e3"}, guide_input, "", "dalk-axis: to \"2e3\" is not a whole number\n"},
        {{"0", "2047", "1,5"},
         guide_input,
         "",
         "dalk-axis: delta \"1,5\" has a comma: the decimal point is \".\"\n"},
        {{"0", "2047", "1", "1e39"},
         guide_input,
         "",
         "dalk-axis: theta0 \"1e39\" is beyond the single-precision range that dalk holds\n"},
        {{"0", "1"},
         "0 3e38\n1 -3e38\n",
         "",
         "dalk-axis: dalk's single-precision line through "
         "300000000000000000000000000000000000000.000000 at slice 0 and "
         "-300000000000000000000000000000000000000.000000 at slice 1 overflows: its script would "
         "carry inf or nan\n"},
        {{"-238", "2142"},
         "-238 3.40261354e+38\n2142 3.40282347e+38\n",
         "",
         "dalk-axis: dalk's single-precision line through "
         "340261354000000000000000000000000000000.000000 at slice -238 and "
         "340282347000000000000000000000000000000.000000 at slice 2142 overflows: its script would "
         "carry inf or nan\n"},
        {{"0", "10"},
         "0 3e38\n1 3.4e38\n",
         "",
         "dalk-axis: at slice 10 the line lies beyond the single-precision range that dalk "
         "holds\n"},
    };
    // Range limits in the table: 3e38 at slice 0 and -3e38 at slice 1 need a slope of -6e38, which
    // overflows single precision. 3e38 rising by 4e37 a slice would reach 7e38 at slice 10, the
    // end of the run, and the error names that slice.
    for (auto &c : cases) {
        outcome got = run_axis(c.args, c.input);
        // The first 40 bytes of the input label any failing case.
        std::string name = c.input.substr(0, 40);
        // An empty expected output marks a refusal. Each refusal must give status 1, write nothing
        // to standard output and print exactly the expected error.
        if (c.out.empty()) {
            EXPECT_EQ(got.status, 1) << name;
            EXPECT_EQ(got.out, "") << name;
            EXPECT_EQ(got.err, c.err) << name;
        } else {
            // Accepted runs also write a report to standard error; it is shown on failure but not
            // compared here.
            EXPECT_EQ(got.status, 0) << name << got.err;
            EXPECT_EQ(got.out, c.out) << name;
        }
    }
}

TEST(DalkAxis, UsageAndFailedStreams) {
    const std::string usage =
        "usage : dalk-axis (-v) (-k) (-e sigma) from to (delta) (theta0) < measurements > "
        "output_file\n";
    // Each wrong argument count gets the same usage line and status -1: one positional argument,
    // -v with one, five positionals, and none at all.
    for (auto args : {std::vector<std::string>{"0"}, {"-v", "0"}, {"0", "1", "2", "3", "4"}, {}}) {
        outcome got = run_axis(args, guide_input);
        EXPECT_EQ(got.status, -1);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, usage);
    }
    const char *argv[] = {"dalk-axis", "0", "2047", nullptr};
    // Writes to /dev/full fail with ENOSPC, so the tool must report the write failure and return
    // 2.
    std::FILE *in = std::tmpfile(), *full = std::fopen("/dev/full", "w"), *err = std::tmpfile();
    // ASSERT ends the test where /dev/full cannot be opened, before its null stream is used.
    ASSERT_NE(full, nullptr);
    std::fputs(guide_input.c_str(), in);
    std::rewind(in);
    EXPECT_EQ(run_dalk_axis(3, argv, fileno(in), fileno(full), fileno(err)), 2);
    EXPECT_EQ(read_all(err), std::string("dalk-axis: error writing standard output: ") +
                                 std::strerror(ENOSPC) + "\n");
    // A directory opened read-only is a valid descriptor on which read fails with EISDIR; it
    // serves here as standard input.
    int folder = open("/", O_RDONLY);
    std::FILE *out = std::tmpfile();
    err = std::tmpfile();
    // A failed read also returns 2, and nothing reaches standard output because no command can be
    // formed.
    EXPECT_EQ(run_dalk_axis(3, argv, folder, fileno(out), fileno(err)), 2);
    EXPECT_EQ(read_all(out), "");
    EXPECT_EQ(read_all(err), std::string("dalk-axis: error reading standard input: ") +
                                 std::strerror(EISDIR) + "\n");
    close(folder);
    std::fclose(in);
    std::fclose(full);
}

// Standard input inherited non-blocking, written slowly: an empty pipe
// means waiting, not a read error.
TEST(DalkAxis, WaitsOnNonBlockingInput) {
    if (emulated()) GTEST_SKIP() << "under an emulator";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With O_NONBLOCK on the read end, a read of the empty pipe returns EAGAIN; the tool has to
    // wait and retry, not report a read error.
    ASSERT_EQ(fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
    // One byte per millisecond keeps the pipe empty most of the time the tool reads, so it meets
    // EAGAIN again and again.
    std::thread writer([&] {
        for (char c : guide_input) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(write(fds[1], &c, 1), 1);
        }
        // Closing the write end gives the tool end of input after the last byte; without it the
        // tool would wait forever.
        close(fds[1]);
    });
    const char *argv[] = {"dalk-axis", "0", "2047", nullptr};
    std::FILE *out = std::tmpfile(), *err = std::tmpfile();
    // run_dalk_axis returns only after the writer has closed its end, so the join below waits
    // little.
    EXPECT_EQ(run_dalk_axis(3, argv, fds[0], fileno(out), fileno(err)), 0);
    writer.join();
    close(fds[0]);
    EXPECT_EQ(read_all(out), guide_command);
    // The report must begin with the first measurement's line; rfind from position 0 matches only
    // at the start.
    EXPECT_EQ(read_all(err).rfind("slice 100: ", 0), 0u);
}

// The rule at its edges: a measurement just inside and just outside the
// quantile that names a slip. Each set puts one measurement d off the line
// of the others at the middle of its slices, where its statistic has a
// closed form: without -e, 5 measurements, the others 0.1 off their line
// in turn, d / (0.1 sqrt(2.5)) against t(2)'s 22.327 (published, at
// 0.01 / 10); with -e 0.3, the others on their line, d sqrt(4/5) / 0.3
// against the normal 3.090 (at 0.001), and for three, (2/3) d^2 / 0.3^2
// against chi-square(1)'s 6.635. Then readings to 0.5 px whose others lie
// on a line exactly: one step off is rounding, ten a slip; and a slip at
// the end of five, named alone though a neighbour has the largest residual.
TEST(DalkAxis, RuleAtItsEdges) {
    // Slices 0 to 4, with the outer four alternating 0.1 above and below 1000; their own line is
    // flat at 1000, and only the middle measurement varies.
    auto others = [](const char *middle) {
        return std::string("0 1000.1\n1 999.9\n2 ") + middle + "\n3 999.9\n4 1000.1\n";
    };
    auto flat = [](const char *middle) {
        return std::string("0 1000\n1 1000\n2 ") + middle + "\n3 1000\n4 1000\n";
    };
    // The trailing numbers are the statistics from the closed forms above. 1001.05 gives 1.05 x
    // sqrt(0.8) / 0.3 = 3.130, past 3.090. 1000.95 among three gives (2/3) x 0.9025 / 0.09 =
    // 6.685, past 6.635.
    struct {
        std::vector<std::string> args;
        std::string input;
        bool refused;
        std::string named; // in the report, when refused
    } cases[] = {
        {{"0", "4"}, others("1003.51"), false, ""},                                      // 22.199
        {{"0", "4"}, others("1003.55"), true, "line 3, slice 2: measured 1003.55 lies"}, // 22.452
        {{"-e", "0.3", "0", "4"}, flat("1001.03"), false, ""},                           // 3.070
        {{"-e", "0.3", "0", "4"}, flat("1001.05"), true, "line 3, slice 2: measured 1001.05"},
        {{"-e", "0.3", "0", "2"}, "0 1000\n1 1000.94\n2 1000\n", false, ""}, // 6.545
        {{"-e", "0.3", "0", "2"}, "0 1000\n1 1000.95\n2 1000\n", true, "miss their line"},
        {{"0", "2047"},
         "100 1023.5\n600 1023.5\n1000 1024.0\n1400 1023.5\n1900 1023.5\n",
         false,
         ""},
        {{"0", "2047"},
         "100 1023.5\n600 1023.5\n1000 1033.5\n1400 1023.5\n1900 1023.5\n",
         true,
         "line 3, slice 1000: measured 1033.5"},
        {{"0", "2047"},
         "100 1023.60\n600 1023.98\n1000 1024.31\n1400 1024.62\n1900 1034.95\n",
         true,
         "line 5, slice 1900: measured 1034.95 lies"},
    };
    for (auto &c : cases) {
        outcome got = run_axis(c.args, c.input);
        // Labels a failure with the first argument and up to 30 bytes after the first input line.
        std::string name = c.args[0] + " " + c.input.substr(c.input.find('\n') + 1, 30);
        // A refused set gives status 1 and no command; an accepted set gives status 0 and a
        // command.
        EXPECT_EQ(got.status, c.refused ? 1 : 0) << name << got.err;
        EXPECT_EQ(got.out.empty(), c.refused) << name;
        if (!c.refused) continue;
        EXPECT_NE(got.err.find(c.named), std::string::npos) << name << got.err;
        // The first and last "dalk-axis: line" are at the same place, so exactly one measurement
        // is named.
        EXPECT_EQ(got.err.find("dalk-axis: line"), got.err.rfind("dalk-axis: line")) << got.err;
        EXPECT_NE(got.err.find("dalk-axis: no command written: "), std::string::npos) << got.err;
        c.args.insert(c.args.begin(), "-k"); // every measurement as written
        // The same set run with -k must be accepted, and its report states what the fit counts.
        outcome kept = run_axis(c.args, c.input);
        EXPECT_EQ(kept.status, 0) << name;
        EXPECT_NE(kept.err.find("the fit counts "), std::string::npos) << kept.err;
    }
}

// The quantiles against published tables, to the digits they give.
TEST(DalkAxis, QuantilesMatchPublishedTables) {
    struct {
        double p, df, want; // df 0: the normal
    } cases[] = {
        {0.025, 0, 1.959964}, {0.005, 0, 2.575829},  {0.001, 0, 3.090232}, {0.0005, 0, 3.290527},
        {1e-9, 0, 5.997807},  {0.025, 1, 12.706},    {0.025, 2, 4.303},    {0.025, 5, 2.571},
        {0.025, 10, 2.228},   {0.025, 30, 2.042},    {0.025, 120, 1.980},  {0.005, 3, 5.841},
        {0.005, 10, 3.169},   {0.001, 2, 22.327},    {0.0005, 5, 6.869},   {0.0005, 10, 4.587},
        {0.0005, 30, 3.646},  {0.0005, 1000, 3.300},
    };
    // A df of 0 asks for the normal quantile; any other df asks for Student's t at that upper-tail
    // probability.
    for (auto &c : cases) {
        double got = c.df == 0 ? normal_upper_quantile(c.p) : t_upper_quantile(c.p, c.df);
        // The normal is checked to six decimals and t to three, the digits the tables print;
        // 22.327 compares as 22327 after scaling by 1000 and rounding.
        double digits = c.df == 0 ? 1e6 : 1e3;
        EXPECT_EQ(std::round(got * digits), std::round(c.want * digits)) << c.p << ' ' << c.df;
    }
}

// The report (the documents' examples show the rest of it): the run far
// past the measured slices, past half their span (60 and 70 of 100); past
// twenty measurements the summary alone, unless asked.
TEST(DalkAxis, Report) {
    // Three measurements 50 slices apart with -e 0.05. The run starts 60 below the first and ends
    // 70 above the last, both past half the 100-slice span.
    outcome got =
        run_axis({"-e", "0.05", "940", "1170"}, "1000 1024.1\n1050 1024.2\n1100 1024.25\n");
    // 2.9 and 3.1 agree with sqrt(1 + n (s - mean)^2 / sum of squared deviations), with n 3, mean
    // 1000 and sum 5000. At 940 this gives sqrt(1 + 3 x 12100 / 5000) = 2.87; at 1170, sqrt(1 + 3
    // x 14400 / 5000) = 3.10.
    EXPECT_NE(got.err.find("(95% intervals: SIGMA and the normal quantile)\n"
                           "the run reaches far past the measured slices, 1000 to 1100: slice 940 "
                           "lies 60 slices below them, where the line's error is 2.9 times that at "
                           "their middle\nthe run reaches far past the measured slices, 1000 to "
                           "1100: slice 1170 lies 70 slices above them, where the line's error is "
                           "3.1 times that at their middle\n"),
              std::string::npos)
        << got.err;
    // 25 measurements at slices 0, 80, ... 1920, with axes 1024.0 to 1024.6 as i % 7 cycles; that
    // is past the twenty above which only the summary is printed.
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += std::to_string(i * 80) + " 1024." + std::to_string(i % 7) + "\n";
    got = run_axis({"0", "2047"}, many);
    // Without -v, no measurement gets its own line; "slice 0:" would be the first such line.
    EXPECT_EQ(got.err.find("slice 0:"), std::string::npos) << got.err;
    EXPECT_NE(got.err.find("over 25 measurements; each one: dalk-axis -v\n"), std::string::npos);
    got = run_axis({"-v", "0", "2047"}, many);
    // With -v the last measurement gets its own line: i = 24 at slice 1920, with axis 1024.3 since
    // 24 % 7 is 3.
    EXPECT_NE(got.err.find("slice 1920: measured 1024.3, script "), std::string::npos) << got.err;
}

} // namespace
