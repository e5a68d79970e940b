// Unit tests of what both programs share: the number reader and the
// formatter, against the independent references of reference.h.
#include "common.h"
#include "harness.h"
#include "reference.h"

#include <bit>
#include <random>
#include <string>

namespace {

using namespace unit;

// ---- integer conversion -----------------------------------------------------

TEST(ToInt32, ReadsLeadingDecimalAndSaturates) {
    struct {
        const char *text;
        int32_t want;
    } cases[] = {
        {"12", 12},
        {"12abc", 12},
        {"abc", 0},
        {"   7", 7},
        {"\t\n\v\f\r7", 7},
        {"+7", 7},
        {"-2", -2},
        {"2e2", 2},
        {"", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
        {"0x1f", 0},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
        {"-21474836479", INT32_MIN}, // one digit more after INT32_MAX's ten
        {"3.9", 3},
        {"\xc2\xa0"
         "5",
         0}, // no-break space is not white space here
    };
    for (auto &c : cases) EXPECT_EQ(to_int32(c.text), c.want) << '"' << c.text << '"';
}

// ---- real conversion ----------------------------------------------------------

// 2^-126 + 2^-150 + 2^-179, exactly.
const char exact_2_126_150_179[] =
    "0.00000000000000000000000000000000000001175494420887210854715679443379"
    "2153765203543059161357293578254555111624091170104165390574662816339625"
    "64001638639865632285363972187042236328125";

TEST(ToFloat, GrammarAndRounding) {
    struct {
        const char *text;
        float want;
    } cases[] = {
        {"2e2", 200.0f},
        {"1.5d1", 15.0f},
        {"1.5D-1", 0.15f},
        {"1,5", 1.0f},
        {"  -.5e+1x", -5.0f},
        {"5.", 5.0f},
        {"1e", 1.0f},
        {"1e+", 1.0f},
        {"1.2.3", 1.2f},
        {"1e2.5", 100.0f},
        {".", 0.0f},
        {"-", 0.0f},
        {"+.e1", 0.0f},
        {"0x10", 0.0f},
        {"inf", 0.0f},
        {"nan", 0.0f},
        {"100.3", 100.3f},
        {"3.4028235e38", FLT_MAX},
        {"1e39", INFINITY},
        {"-1e39", -INFINITY},
        {"1e99999999999999999999999", INFINITY},
        {"1.1754944e-38", FLT_MIN},
        {"1e-39", 0.0f},
        {"1e-99999999999999999999999", 0.0f},
        {"0e99999999999999999999999", 0.0f},
        // 1 + 2^-24 + 2.5e-17 rounds to the double 1 + 2^-24, a float tie that
        // goes to even: reading straight to float would give 1 + 2^-23.
        {"1.0000000596046448", 1.0f},
    };
    for (auto &c : cases)
        EXPECT_EQ(bits_of(to_float(c.text)), bits_of(c.want)) << '"' << c.text << '"';
}

TEST(ToFloat, SignedZerosAndFlush) {
    struct {
        const char *text;
        bool negative_zero;
    } cases[] = {{"-0", true}, {"-0.0e5", true}, {"-1e-39", true}, {"-1e-300", true},
                 {"0", false}, {"1e-39", false}, {"-", false},     {"-x", false}};
    for (auto &c : cases) {
        float v = to_float(c.text);
        EXPECT_EQ(v, 0.0f) << c.text;
        EXPECT_EQ(std::signbit(v), c.negative_zero) << c.text;
    }
}

TEST(ToFloat, LongArguments) {
    const std::string tie_1_24_53 = "1.00000005960464488641292746251565404236316680908203125";
    struct {
        std::string text;
        float want;
    } cases[] = {
        {std::string("1") + std::string(5000, '0'), INFINITY},
        {std::string("0.") + std::string(5000, '0') + "1", 0.0f},
        // Leading zeros, however many, are made up by the exponent.
        {std::string("0.") + std::string(5000, '0') + "1e5020", 1e19f},
        {std::string("0.") + std::string(200000, '0') + "1e200001", 1.0f},
        // Integer digits past the 768 kept still scale the number.
        {std::string("1") + std::string(5000, '0') + "e-5000", 1.0f},
        {std::string(5000, '0') + "1.25", 1.25f},
        {std::string("1.") + std::string(5000, '0') + "1", 1.0f},
        {std::string("123") + std::string(30, '0') + "." + std::string(5000, '9'), 1.23e32f},
        // 1 + 2^-24 + 2^-53 is a tie between two doubles: to even, it reads as
        // 1 + 2^-24, a float tie that goes to 1; a nonzero digit 5,000 places
        // on lifts it to the double above, which is nearer 1 + 2^-23.
        {tie_1_24_53, 1.0f},
        {tie_1_24_53 + "1", 1.00000012f},
        {tie_1_24_53 + std::string(5000, '0') + "1", 1.00000012f},
        {std::string("3.4028235677973366") + std::string(4000, '0') + "1e38", INFINITY},
        // Above the float tie 1048576.0625 by 2^-33: a zero after a dropped
        // nonzero digit leaves it dropped.
        {"1048576.062500000116415321826934814453125" + std::string(800, '0') + "10", 1048576.125f},
        // (2^-126 + 2^-150 + 2^-179 is a double tie, then a float tie), its
        // 142 digits then a 1: a reader that kept fewer digits would round
        // it down to FLT_MIN.
        {std::string(exact_2_126_150_179) + "1", 0x1.000002p-126f},
    };
    for (auto &c : cases) EXPECT_EQ(to_float(c.text.c_str()), c.want) << c.text.substr(0, 40);
}

// Random texts of every shape, against from_chars of the same prefix.
TEST(ToFloat, MatchesReferenceOnRandomTexts) {
    std::mt19937_64 rng(20261208);
    const std::string pieces[] = {"0", "1", "9", "5", "00000", "99999", "49999", "50000", ".",
                                  "e", "E", "d", "D", "+",     "-",     " ",     "x",     "7"};
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        int len = static_cast<int>(rng() % 12) + 1;
        for (int k = 0; k < len; ++k) text += pieces[rng() % std::size(pieces)];
        if (rng() % 2) text = std::to_string(rng() % 100000) + "." + text;
        if (rng() % 3 == 0)
            text.append("e").append(std::to_string(static_cast<int>(rng() % 90) - 45));
        ASSERT_EQ(bits_of(to_float(text.c_str())), bits_of(ref::to_float(text)))
            << '"' << text << '"';
    }
}

// Decimal neighbours of float and double halfway points, where a wrong
// rounding step shows first.
TEST(ToFloat, MatchesReferenceNearHalfways) {
    std::mt19937 rng(7);
    for (int i = 0; i < 100000; ++i) {
        uint32_t bits = rng() % 0x7f000000 + 0x00800000;
        double lo = std::bit_cast<float>(bits), hi = std::bit_cast<float>(bits + 1);
        double mid = lo + (hi - lo) / 2;
        if (rng() % 2) mid = std::nextafter(mid, rng() % 2 ? 0.0 : INFINITY);
        char text[64];
        std::snprintf(text, sizeof text, "%.*e", static_cast<int>(rng() % 20) + 5, mid);
        ASSERT_EQ(bits_of(to_float(text)), bits_of(ref::to_float(text))) << text;
    }
}

// Where each reading ends: past the number read, or at the start without one.
TEST(Scan, EndIsPastTheNumberRead) {
    struct {
        const char *text;
        long int_end, real_end;
    } cases[] = {{"12abc", 2, 2}, {" \t-7 ", 4, 4}, {"abc", 0, 0},     {"+", 0, 0},
                 {"1.5e", 1, 3},  {"1.5e+", 1, 3},  {"1.5e+2x", 1, 6}, {".e5", 0, 0},
                 {"1,5", 1, 1},   {"2e3", 1, 3},    {"-.5d-1", 0, 6},  {"7.", 1, 2},
                 {"0x1p3", 1, 1}, {"", 0, 0}};
    for (auto &c : cases) {
        const char *end = nullptr;
        to_int32(c.text, &end);
        EXPECT_EQ(end - c.text, c.int_end) << c.text;
        to_float(c.text, &end);
        EXPECT_EQ(end - c.text, c.real_end) << c.text;
    }
}

// ---- number formatting --------------------------------------------------------------

TEST(FormatFloat, FixedSixDecimalsFromSeventeenDigits) {
    struct {
        float v;
        const char *want;
    } cases[] = {
        {1.0f, "1.000000"},
        {0.0f, "0.000000"},
        {-0.0f, "-0.000000"},
        {100.0078125f, "100.007813"},
        {-100.0078125f, "-100.007813"},
        {100.3f, "100.300003"},
        {-90.0f, "-90.000000"},
        {2.5f, "2.500000"},
        {1e20f, "100000002004087730000.000000"},
        {FLT_MAX, "340282346638528860000000000000000000000.000000"},
        {-FLT_MAX, "-340282346638528860000000000000000000000.000000"},
        {16777216.0f, "16777216.000000"},
        {9999998976.0f, "9999998976.000000"}, // the float below 1e10
        {1e10f, "10000000000.000000"},
        {0.5e-6f, "0.000000"}, // 4.9999998737621307e-07
        {0.6e-6f, "0.000001"},
        {-0.4e-6f, "-0.000000"}, // a negative value printing as zero keeps its sign
        {0.9999999f, "1.000000"},
        {0.99999994f, "1.000000"},
        {0.1f, "0.100000"},
        {FLT_MIN, "0.000000"},
        {0x1p-149f, "0.000000"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {NAN, "nan"},
        {-NAN, "nan"},
    };
    for (auto &c : cases) EXPECT_EQ(real_text(c.v), c.want) << bits_of(c.v);
}

// Against the to_chars reference, on random bit patterns and on the
// six-decimal halfway points of the fast path's range.
TEST(FormatFloat, AgreesWithReference) {
    std::mt19937 rng(11);
    std::vector<float> values;
    for (int i = 0; i < 300000; ++i)
        values.push_back(std::bit_cast<float>(static_cast<uint32_t>(rng())));
    for (int i = 0; i < 300000; ++i)
        values.push_back(
            std::ldexp(static_cast<float>(rng() % 0x1000000), -static_cast<int>(rng() % 30)));
    for (int i = 1; i < 100000; ++i)
        values.push_back(static_cast<float>(i) + 0.0078125f * static_cast<float>(rng() % 128));
    for (float v : values) ASSERT_EQ(real_text(v), ref::format(v)) << bits_of(v);
}

TEST(FormatInt, Decimal) {
    struct {
        int32_t n;
        const char *want;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {-2, "-2"},
                 {100, "100"},
                 {INT32_MAX, "2147483647"},
                 {INT32_MIN, "-2147483648"}};
    for (auto &c : cases) {
        char buf[int_text_max];
        EXPECT_EQ(std::string(buf, format_int(buf, c.n)), c.want);
    }
}

} // namespace
