// The quit request: posted by the window's thread, carried out by the game thread between frames.
#include "port/core/quit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "port/core/settings.h"

namespace {
std::atomic<int> sQuit;  // process lifetime: once set, the next blank ends the process
}  // namespace

void Port_QuitRequest() { sQuit.store(1); }
int Port_QuitRequested() { return sQuit.load(); }

void Port_QuitIfRequested() {
    if (!sQuit.load()) return;
    // Between frames no memory-card write is in progress on this thread; the settings go last.
    Port_SettingsWrite();
    fflush(nullptr);
    exit(0);
}

void Port_ExitFlushed(int status) {
    fflush(stdout);
    fflush(stderr);
    exit(status);
}

void Port_QuitResetForTest() { sQuit.store(0); }
