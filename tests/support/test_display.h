// A private X server for tests that open windows, whatever display the caller has.
#pragma once
#include <sys/types.h>

#include <string>

// Starts Xvfb with Mesa's software rasteriser and points DISPLAY, SDL and GL of this process (and the
// programs it starts) at it. `*pid` gets the server's process id (-1: no fork). Fails the test
// (fatally) when the server does not start; the server never outlives the test binary.
void Test_StartPrivateDisplay(pid_t *pid);

// The same server and settings without the test framework (benchmarks): the display's name, or
// "" when the server did not start.
std::string Test_LaunchPrivateDisplay(pid_t *pid);
