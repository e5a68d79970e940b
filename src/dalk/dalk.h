// dalk: writes the batch script that reconstructs a run of CT slices one by one,
// with the rotation axis interpolated in single precision for every slice.
#pragma once

#include "common.h"

// The one record of a dalk run: from, axis1, to, axis2, delta and theta0 as
// dalk reads its command line (or as dalk-axis would have dalk read the
// command it writes), and the slope and intercept that set_axis_line gives
// them; read-only after that.
struct run_params {
    int32_t from;    // first slice, inclusive
    float axis1;     // rotation axis measured at slice `from`
    int32_t to;      // last slice, inclusive
    float axis2;     // rotation axis measured at slice `to`
    float delta;     // last argument of every nol2fex line
    float theta0;    // angle of every mu_rab line
    float slope;     // axis change per slice; for one slice, a zero chosen in set_axis_line
    float intercept; // the axis line at slice 0
};

// cmdline.cpp: the argument rules
extern const char usage_text[];
bool read_command_line(int argc, const char *const *argv, run_params &run);

// axis_line.cpp: the single-precision line through (from, axis1) and (to, axis2)
void set_axis_line(run_params &run);
float axis_at(const run_params &run, int32_t slice);

// script.cpp: the script writer; 0 or an errno value
int write_range_complaint(int fd, const run_params &run);
int write_script(int fd, const run_params &run);

// run.cpp: the run flow; returns the exit status
int run_dalk(int argc, const char *const *argv, int out_fd, int err_fd);
