// Environment lookup cached by the address of the caller's name text.
#include "port/env.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
// Caches environment lookups in a fixed table that readers scan without taking the lock. Entries
// match by the address of the name, so equal text at two addresses takes two slots. A miss calls
// getenv and then takes the lock to append the pair, null values included.
struct EnvEntry {
    const char *name;
    const char *value;
};
constexpr int kEnvCacheMax = 256;
EnvEntry sEnvCache[kEnvCacheMax];
std::atomic<int> sEnvCount{0};
std::mutex sEnvLock;
}  // namespace

const char *Port_GetEnv(const char *name) {
    int n = sEnvCount.load(std::memory_order_acquire);
    for (int i = 0; i < n; i++)
        if (sEnvCache[i].name == name) return sEnvCache[i].value;
    const char *value = getenv(name);
    std::lock_guard<std::mutex> lock(sEnvLock);
    int count = sEnvCount.load(std::memory_order_relaxed);
    for (int i = n; i < count; i++)  // another thread may have added it meanwhile
        if (sEnvCache[i].name == name) return sEnvCache[i].value;
    // With the table full the value is still returned, but looked up again at the next call.
    if (count < kEnvCacheMax) {
        sEnvCache[count] = {name, value};
        sEnvCount.store(count + 1, std::memory_order_release);  // entry complete before visible
    }
    return value;
}

bool Port_EnvOn(const char *name) {
    const char *v = Port_GetEnv(name);
    return v && v[0] && strcmp(v, "0") != 0;
}

void Port_EnvResetForTest() {
    std::lock_guard<std::mutex> lock(sEnvLock);
    sEnvCount.store(0, std::memory_order_release);
}
