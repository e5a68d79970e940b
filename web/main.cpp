// The page's program: dalk or dalk-axis, named by the first argument as a
// shell names a program, each on the page's descriptors. A worker makes its
// instance before it knows which program it will run. The descriptors keep
// every write whole and have no deferred error for a close to show, so the
// run is all.
#include "dalk-axis.h"

int main(int argc, char **argv) {
    constexpr int in_fd = 0, out_fd = 1, err_fd = 2;
    if (argc < 2) return -1;
    if (std::strcmp(argv[1], "dalk-axis") == 0)
        return run_dalk_axis(argc - 1, argv + 1, in_fd, out_fd, err_fd);
    return run_dalk(argc - 1, argv + 1, out_fd, err_fd);
}
