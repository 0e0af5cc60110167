// Diagnostic lines: the level filter in front of the two standard streams.
#include "port/core/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "port/core/env.h"

namespace {
// Prints or drops each line by comparing its level with a threshold, where a smaller value is more
// severe. Shown() reads the threshold from a switch on first need and caches it. Port_LogSetLevel
// replaces the cached value, and storing kUndecided makes the next query read the switch again.
constexpr int kUndecided = -1;
constexpr struct {
    const char *word;
    LogLevel level;
} kLevelWords[] = {{"fatal", LogLevel::Fatal},
                   {"error", LogLevel::Error},
                   {"warn", LogLevel::Warn},
                   {"info", LogLevel::Info},
                   {"debug", LogLevel::Debug}};

// Process lifetime: decided at the first line (any thread), then only tests change it.
std::atomic<int> sShown{kUndecided};

int FromSwitch() {
    const char *v = Port_GetEnv(Sw::LogLevel);
    if (!v || !*v) return static_cast<int>(LogLevel::Debug);
    for (const auto &w : kLevelWords)
        if (strcmp(v, w.word) == 0) return static_cast<int>(w.level);
    // Written directly, since Port_Log could come back here while the level is still undecided.
    // The match is exact, so "WARN" ends up here too.
    fprintf(stderr, "qor: log: QOR_LOG_LEVEL=%s is no level (fatal, error, warn, info or debug); every line shows\n",
            v);
    return static_cast<int>(LogLevel::Debug);
}

int Shown() {
    int shown = sShown.load(std::memory_order_relaxed);
    if (shown != kUndecided) return shown;
    // Two threads may both read the switch; they reach the same answer.
    shown = FromSwitch();
    int expected = kUndecided;
    // Stores only if still undecided, so a level set by another thread meanwhile is kept; the
    // reload returns whichever value won.
    sShown.compare_exchange_strong(expected, shown);
    return sShown.load(std::memory_order_relaxed);
}
}  // namespace

// Levels up to Report pass without the switch being read.
bool Port_LogShows(LogLevel level) { return level <= LogLevel::Report || static_cast<int>(level) <= Shown(); }

void Port_Log(LogArea, LogLevel level, LogStream stream, const char *fmt, ...) {
    if (!Port_LogShows(level)) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stream == LogStream::Out ? stdout : stderr, fmt, ap);
    va_end(ap);
}

std::string Port_LogHexList(const int *values, int count, int width) {
    std::string out;
    char one[16];
    for (int i = 0; i < count; i++) {
        // Each value brings its own leading space: 10 gives " 0a" at width 2 and " a" otherwise,
        // and -1 gives " ffffffff".
        snprintf(one, sizeof one, width == 2 ? " %02x" : " %x", static_cast<unsigned>(values[i]));
        out += one;
    }
    return out;
}

void Port_LogSetLevel(LogLevel level) { sShown.store(static_cast<int>(level)); }
LogLevel Port_LogLevel() { return static_cast<LogLevel>(Shown()); }
void Port_LogResetForTest() { sShown.store(kUndecided); }
