// The process's ends: the quit request, posted by the window's thread and carried out by the game
// thread between frames; the flushed exit of unattended runs; the fatal stop.
#include "port/core/quit.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "port/core/data_check.h"
#include "port/core/settings.h"

namespace {
std::atomic<int> sQuit;       // process lifetime: once set, the next blank ends the process
std::atomic<bool> sStopping;  // a fatal stop is under way: a second one (from its own report) only exits

std::string Format(const char *fmt, va_list ap) {
    va_list again;
    va_copy(again, ap);
    const int n = vsnprintf(nullptr, 0, fmt, again);
    va_end(again);
    std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) vsnprintf(line.data(), line.size() + 1, fmt, ap);
    return line;
}
}  // namespace

void Port_QuitRequest() { sQuit.store(1); }
int Port_QuitRequested() { return sQuit.load(); }

void Port_QuitIfRequested() {
    if (!sQuit.load()) return;
    // Between frames no memory-card write is in progress on this thread; the settings go last.
    Port_SettingsWrite();
    fflush(nullptr);
    exit(ExitCode(ExitStatus::Ok));
}

void Port_ExitFlushed(ExitStatus status) {
    fflush(stdout);
    fflush(stderr);
    exit(ExitCode(status));
}

void Port_Fatal(ExitStatus status, LogArea area, LogStream stream, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string line = Format(fmt, ap);
    va_end(ap);
    Port_Log(area, LogLevel::Fatal, stream, "%s", line.c_str());
    fflush(stdout);
    fflush(stderr);
    if (!sStopping.exchange(true)) Port_CrashWriteFatal(line.c_str(), ExitCode(status));
    exit(ExitCode(status));
}

void Port_QuitResetForTest() { sQuit.store(0); }
