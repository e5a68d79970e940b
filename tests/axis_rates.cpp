// axis_rates [MANUAL]: dalk-axis's rule for naming a slip, measured on
// seeded random sets as a user would give them, as text, through the whole
// run: how often clean readings have a measurement named (the family-wise
// false-alarm rate, which the rule holds to 1%), and how often one slip is
// named, or another measurement instead. It prints its table, checks the
// targets, and, given the manual, that the manual shows this very table.
//
// Each set: n distinct slices drawn from 0..2047, an axis on a line of
// random offset and tilt, Gaussian scatter of 0.3 px (0.05 where said),
// written to 6 decimals or rounded to 0.1, 0.5 or 1 px; a slip adds 10 or
// 20 standard deviations to one reading. dalk-axis 0 2047, or with -e 0.3.
#include "dalk-axis.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double sd = 0.3;

struct row {
    const char *label;
    double scatter; // standard deviation of the readings
    double step;    // they are rounded to; 0: written to 6 decimals
    double slip;    // in standard deviations; 0 for none
};
// Without -e, and with -e 0.3: each its own counts, from the least judged.
struct group {
    bool with_e;
    std::vector<int> counts;
    std::vector<row> rows;
};
const group groups[] = {
    {false,
     {5, 6, 8, 10, 20, 50, 100, 1000},
     {{"clean, 6 decimals", sd, 0, 0},
      {"clean, to 0.1 px", sd, 0.1, 0},
      {"clean, to 0.5 px", sd, 0.5, 0},
      {"clean, to 1 px", sd, 1, 0},
      {"sd 0.05, to 0.5 px", 0.05, 0.5, 0},
      {"sd 0.05, to 1 px", 0.05, 1, 0},
      {"10 sd slip", sd, 0, 10},
      {"20 sd slip", sd, 0, 20}}},
    {true, {3, 4, 5, 6, 8, 10, 100, 1000}, {{"clean", sd, 0, 0}, {"10 sd slip", sd, 0, 10}}},
};

// Sets for each count: fewer of the largest, which cost the most.
int sets_for(int count) {
    return count >= 1000 ? 500 : 2000;
}

struct tally {
    int sets = 0, named = 0, slip_named = 0, other_named = 0;
};

struct simulation {
    std::mt19937_64 rng{20261213};
    int in = memfd_create("in", 0), out = memfd_create("out", 0), err = memfd_create("err", 0);

    double uniform() { return static_cast<double>(rng() >> 11) * 0x1p-53; }
    // Box and Muller's normal variable.
    double normal() {
        double u = 1 - uniform(), v = uniform();
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * 3.14159265358979323846 * v);
    }

    std::string take(int fd) {
        off_t len = lseek(fd, 0, SEEK_CUR);
        std::string s(static_cast<size_t>(len), '\0');
        if (pread(fd, s.data(), s.size(), 0) != len || ftruncate(fd, 0) != 0) std::abort();
        lseek(fd, 0, SEEK_SET);
        return s;
    }

    // One set: the lines named, and whether the run was refused.
    void run(const row &r, bool with_e, int count, tally &t) {
        std::vector<int> slices(2048);
        for (int i = 0; i < 2048; ++i) slices[static_cast<size_t>(i)] = i;
        for (int i = 0; i < count; ++i) // the first count of a shuffle
            std::swap(slices[static_cast<size_t>(i)],
                      slices[static_cast<size_t>(i) + rng() % static_cast<size_t>(2048 - i)]);
        double offset = 1019 + 10 * uniform(), tilt = (uniform() - 0.5) * 0.004;
        int slipped = r.slip > 0 ? static_cast<int>(rng() % static_cast<uint64_t>(count)) : -1;
        std::string input;
        char line[64];
        for (int i = 0; i < count; ++i) {
            int x = slices[static_cast<size_t>(i)];
            double axis = offset + tilt * (x - 1024) + r.scatter * normal();
            if (i == slipped) axis += (rng() % 2 ? 1 : -1) * r.slip * r.scatter;
            if (r.step > 0)
                std::snprintf(line, sizeof line, "%d %.1f\n", x,
                              std::round(axis / r.step) * r.step);
            else
                std::snprintf(line, sizeof line, "%d %.6f\n", x, axis);
            input += line;
        }
        if (pwrite(in, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()) ||
            ftruncate(in, static_cast<off_t>(input.size())) != 0)
            std::abort();
        lseek(in, 0, SEEK_SET);
        std::vector<const char *> argv = {"dalk-axis"};
        if (with_e) argv.insert(argv.end(), {"-e", "0.3"});
        argv.insert(argv.end(), {"0", "2047", nullptr});
        int status = run_dalk_axis(static_cast<int>(argv.size()) - 1, argv.data(), in, out, err);
        take(out);
        std::string report = take(err);
        ++t.sets;
        if (status == 0) return;
        ++t.named;
        bool slip_named = false, other_named = false;
        std::istringstream lines(report);
        for (std::string l; std::getline(lines, l);) {
            int named;
            if (std::sscanf(l.c_str(), "dalk-axis: line %d, slice", &named) != 1 ||
                l.find("cannot tell which") != std::string::npos) // shown, not named
                continue;
            (named - 1 == slipped ? slip_named : other_named) = true;
        }
        t.slip_named += slip_named || (count == 3 && slipped >= 0); // three show, not name
        t.other_named += other_named && !slip_named;
    }
};

std::string percent(int part, int whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%6.1f", 100.0 * part / whole);
    return text;
}

std::string label(std::string text) {
    text.resize(18, ' ');
    return text;
}

} // namespace

int main(int argc, char **argv) {
    simulation sim;
    std::string table;
    int failed = 0;
    auto check = [&failed](bool ok, const std::string &what) {
        if (!ok) {
            ++failed;
            std::printf("FAIL: %s\n", what.c_str());
        }
    };
    for (const group &g : groups) {
        table += label(g.with_e ? "with -e 0.3" : "measurements");
        for (int n : g.counts) {
            char count[16];
            std::snprintf(count, sizeof count, "%6d", n);
            table += count;
        }
        table += "\n";
        for (const row &r : g.rows) {
            std::string named = label(r.slip > 0 ? std::string(r.label) + ", named" : r.label);
            std::string other = label("  another instead");
            for (int n : g.counts) {
                tally t;
                for (int s = 0; s < sets_for(n); ++s) sim.run(r, g.with_e, n, t);
                int hits = r.slip > 0 ? t.slip_named : t.named;
                named += percent(hits, t.sets);
                other += percent(t.other_named, t.sets);
                std::string cell = std::string(r.label) + " at " + std::to_string(n);
                // Two standard errors of a 1% rate over these sets.
                double allowance = 0.01 + 2 * std::sqrt(0.01 * 0.99 / t.sets);
                if (r.slip == 0) check(t.named <= allowance * t.sets, cell + ": false alarms");
                if (r.slip > 0)
                    check(t.other_named <= allowance * t.sets, cell + ": another named");
                double power = r.slip >= 20 ? (n >= 8   ? 0.9
                                               : n >= 6 ? 0.8
                                                        : 0)
                                            : (n >= 10  ? 0.9
                                               : n >= 8 ? 0.8
                                                        : 0);
                if (r.slip > 0 && !g.with_e) check(hits >= power * t.sets, cell + ": power");
            }
            table += named + "\n";
            if (r.slip > 0) table += other + "\n";
        }
    }
    std::fputs(table.c_str(), stdout);
    if (argc > 1) { // the manual's table, between its .EX and .EE after the marker
        std::ifstream manual(argv[1]);
        std::string text, l;
        bool on = false, found = false;
        while (std::getline(manual, l)) {
            if (l == ".\\\" doctest: save rates.txt")
                found = true;
            else if (found && l == ".EX")
                on = true;
            else if (on && l == ".EE")
                break;
            else if (on) {
                for (size_t at; (at = l.find("\\-")) != std::string::npos;) l.replace(at, 2, "-");
                text += l + "\n";
            }
        }
        check(text == table,
              std::string("the manual's table differs from this run's; it has:\n") + text);
    }
    std::printf("axis rates: %s\n", failed ? "failed" : "all targets met");
    return failed ? 1 : 0;
}
