// For death tests of the game's fatal stops, whose one-line messages go to standard output.
#pragma once
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// In a death test: what the program writes on standard output becomes the captured text and
// standard error is dropped, so a match proves the message went to standard output.
inline void CaptureStdoutOnly() {
    fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
}
