/*
 * Forks an X server, waits on a pipe for the display number it reports, then points this process's
 * environment at it; the test wrapper turns an empty name into a fatal failure.
 */
#include "support/test_display.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

std::string Test_LaunchPrivateDisplay(pid_t *pid) {
    *pid = -1;
    int fds[2];
    if (pipe(fds) != 0) return "";
    *pid = fork();
    if (*pid < 0) return "";
    if (*pid == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the tests
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        // The pipe's write end stays open across the exec, so the server can write to it by
        // number.
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    // While this copy stayed open, the read below would never see end of file if the server died
    // early.
    close(fds[1]);
    char buf[32] = "";
    ssize_t n = 0, got;
    while (n < 31 && (got = read(fds[0], buf + n, 31 - n)) > 0) {
        n += got;
        if (buf[n - 1] == '\n') break;
    }
    close(fds[0]);
    if (n <= 0) return "";
    // "99\n" becomes ":99".
    std::string display = ":" + std::string(buf, buf[n - 1] == '\n' ? n - 1 : n);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    return display;
}

void Test_StartPrivateDisplay(pid_t *pid) {
    ASSERT_FALSE(Test_LaunchPrivateDisplay(pid).empty()) << "Xvfb did not start";
}
