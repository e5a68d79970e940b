// What the unit tests of both programs share: how a float reads in a
// message, how two long texts differ, and what a run wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common.h"

namespace unit {

inline std::string real_text(float v) {
    char buf[real_text_max];
    return std::string(buf, format_float(buf, v));
}

inline std::string bits_of(float v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", std::bit_cast<uint32_t>(v));
    return buf;
}

// Names the first line that differs, what came and what was wanted: a diff
// of a whole multi-megabyte script would exhaust memory.
inline testing::AssertionResult same_text(const std::string &got, const std::string &want) {
    if (got == want) return testing::AssertionSuccess();
    auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first;
    auto start = std::find(std::make_reverse_iterator(at), got.rend(), '\n').base();
    size_t from = static_cast<size_t>(start - got.begin());
    auto line = [from](const std::string &s) {
        return from >= s.size() ? "(end)"
                                : s.substr(from, s.find('\n', from) - from).substr(0, 200);
    };
    return testing::AssertionFailure()
           << "line " << std::count(got.begin(), start, '\n') + 1 << " differs: got \"" << line(got)
           << "\", want \"" << line(want) << "\" (" << got.size() << " bytes, want " << want.size()
           << ')';
}

// What a run wrote, and its status.
struct outcome {
    int status;
    std::string out, err;
};

inline std::string read_all(std::FILE *f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
    return s;
}

// Set where the emulator cannot run the tests of pipes and stopped jobs
// (tests/CMakeLists.txt says which).
inline bool emulated() {
    return std::getenv("DALK_TEST_EMULATED") != nullptr;
}

} // namespace unit
