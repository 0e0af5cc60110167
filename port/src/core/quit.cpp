// The process's ends: the quit request, posted by the window's thread and carried out by the game
// thread between frames; the flushed exit of unattended runs; the fatal stop.
#include "port/core/quit.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <semaphore.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "port/core/data_check.h"
#include "port/core/settings.h"

namespace {
std::atomic<int> sQuit;       // process lifetime: once set, the next blank ends the process
std::atomic<bool> sStopping;  // a fatal stop is under way: a second one (from its own report) only exits
std::atomic<int> sSignals;    // SIGINT/SIGTERM received so far
sem_t sSignalled;             // posted by the handler (async-signal-safe) for the grace watcher

// Longer than any frame, save write included, shorter than a user's patience.
constexpr auto kSignalGrace = std::chrono::milliseconds(1500);

void on_stop_signal(int) {
    if (sSignals.fetch_add(1) > 0) _exit(ExitCode(ExitStatus::Interrupted));
    sQuit.store(1);
    sem_post(&sSignalled);
}

// Waits for the first signal, then gives the game thread its grace to end between frames.
void grace_watcher() {
    while (sem_wait(&sSignalled) != 0) {
    }
    std::this_thread::sleep_for(kSignalGrace);
    fflush(nullptr);
    _exit(ExitCode(ExitStatus::Interrupted));
}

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

void Port_QuitOnSignals() {
    static_assert(std::atomic<int>::is_always_lock_free, "the handler stores without a lock");
    sem_init(&sSignalled, 0, 0);
    std::thread(grace_watcher).detach();
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Installed before the window and sound start: their library leaves a handler it finds alone.
    for (int sig : {SIGINT, SIGTERM}) sigaction(sig, &action, nullptr);
}

void Port_QuitResetForTest() { sQuit.store(0); }
