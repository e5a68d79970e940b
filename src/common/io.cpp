// Bytes in and out through a descriptor, whatever kind of file it is.
//
// The tools own their reads and writes instead of leaving them to the C
// library's stdio, which cuts writes in pieces of its own choosing and gives
// up on the first EINTR or EAGAIN. Here one body serves both directions, as
// gnulib's safe-read and safe-write share theirs: a call interrupted before
// it moved anything (as a blocked write with a send timeout is, when the job
// is stopped and continued) is made again, and a descriptor inherited
// non-blocking, whose empty or full pipe or socket reports EAGAIN, is waited
// on with poll. That is timing, not failure; any other error is returned,
// as its errno value, for the run flow to report. A write that takes part of
// the bytes is followed by one for the rest.
//
// A pipe is grown to 1 MiB on Linux where the system allows, and its
// capacity told, for dalk's writer to size its chunks (dalk/script.cpp). A
// failed attempt to grow a pipe changes neither the output nor the exit
// status.
#if defined(__linux__) && !defined(_GNU_SOURCE)
#define _GNU_SOURCE 1 // F_SETPIPE_SZ, and the POSIX names under strict C++
#endif
#include "common.h"

#include <cerrno>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#define DALK_POSIX 1
#else
#error "dalk reads and writes through POSIX or Windows descriptors; this platform has neither"
#endif

namespace {

enum class direction { in, out };

// One read or write of at most len bytes, less than a chunk and a block
// when writing: the count moved, or -1 with errno set. A read fills bytes;
// a write only reads them.
long move_once(int fd, char *bytes, size_t len, direction way) {
#ifdef _WIN32
    auto count = static_cast<unsigned>(len);
    return way == direction::in ? _read(fd, bytes, count) : _write(fd, bytes, count);
#else
    return static_cast<long>(way == direction::in ? read(fd, bytes, len) : write(fd, bytes, len));
#endif
}

// One read or write that moves something, reaches the end, or fails: the
// count, or -errno. The one wait loop of both programs.
long move_some(int fd, char *bytes, size_t len, direction way) {
    for (;;) {
        long done = move_once(fd, bytes, len, way);
        if (done >= 0) return done;
        int error = errno;
#ifdef DALK_POSIX
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            struct pollfd ready = {fd, static_cast<short>(way == direction::in ? POLLIN : POLLOUT),
                                   0};
            if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            error = errno;
        }
#endif
        return -error;
    }
}

#ifdef DALK_POSIX
// A descriptor open for reading only is left as it is: the write will fail,
// and a tool changes nothing of a file it cannot write.
size_t pipe_capacity_of(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return 0;
    if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) return 0;
    // Where the capacity cannot be read (off Linux): Linux's default, which
    // is also the most that macOS gives a pipe.
    constexpr size_t pipe_size_unknown = 1 << 16;
#if defined(__linux__) && defined(F_SETPIPE_SZ)
    constexpr int pipe_size_wanted = 1 << 20;
    int size = fcntl(fd, F_GETPIPE_SZ);
    if (size > 0 && size < pipe_size_wanted) {
        int grown = fcntl(fd, F_SETPIPE_SZ, pipe_size_wanted); // the new size
        if (grown > 0) size = grown;
    }
    if (size > 0) return static_cast<size_t>(size);
#endif
    return pipe_size_unknown;
}
#endif

} // namespace

int put_bytes(int fd, const char *bytes, size_t len) {
    while (len > 0) {
        long done = move_some(fd, const_cast<char *>(bytes), len, direction::out);
        if (done < 0) return static_cast<int>(-done);
        // A write that takes nothing and reports nothing makes no progress:
        // retrying could loop for ever. POSIX leaves it open; some older
        // systems did so on a full device, which is why gnulib's full-write
        // calls it ENOSPC, as this does. Linux's pipes, files and sockets
        // fail with an errno instead.
        if (done == 0) return ENOSPC;
        bytes += done;
        len -= static_cast<size_t>(done);
    }
    return 0;
}

long get_bytes(int fd, char *bytes, size_t len) {
    return move_some(fd, bytes, len, direction::in);
}

size_t pipe_capacity(int fd) {
#ifdef DALK_POSIX
    return pipe_capacity_of(fd);
#else
    (void)fd; // a Windows pipe's size is left as it is, and taken as unknown
    return 0;
#endif
}

// An output cut short by a full disk must not pass for a complete one.
// errnum is never 0: every failed write returns the errno it met. The
// precisions bound the program's name and the C library's message, so the
// line always fits.
int report_write_error(int err_fd, const char *program, int errnum) {
    char line[256];
    int len = std::snprintf(line, sizeof line, "%.20s: error writing standard output: %.200s\n",
                            program, std::strerror(errnum));
    // Nowhere is left to report a failure of this write.
    if (len > 0) put_bytes(err_fd, line, static_cast<size_t>(len));
    return 2;
}

int close_output(int out_fd, int err_fd, const char *program, int status) {
#ifdef _WIN32
    int closed = _close(out_fd);
#else
    int closed = close(out_fd);
#endif
    return closed == 0 ? status : report_write_error(err_fd, program, errno);
}
