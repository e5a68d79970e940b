// The run flow: read the command line, set the axis line, check the slice
// range, write the script. Returns the exit status.
#include "dalk.h"

int run_dalk(int argc, const char *const *argv, int out_fd, int err_fd) {
    run_params run{};
    if (!read_command_line(argc, argv, run)) {
        put_bytes(err_fd, usage_text, std::strlen(usage_text));
        return -1;
    }
    set_axis_line(run);
    if (run.from > run.to) {
        if (int error = write_range_complaint(out_fd, run))
            return report_write_error(err_fd, "dalk", error);
        return 1;
    }
    if (int error = write_script(out_fd, run)) return report_write_error(err_fd, "dalk", error);
    return 0;
}
