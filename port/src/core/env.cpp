// Environment lookup: one cache slot per registered switch, so every switch the program reads
// has its place and none is ever read uncached.
#include "port/core/env.h"
#include "port/core/registry_names.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {
constexpr bool ValidRegistry() {
    for (int i = 0; i < kSwitchCount; i++) {
        std::string_view name = kSwitches[i].name;
        if (!name.starts_with("QOR_") && !name.starts_with("KRV_")) return false;
        if (!kSwitches[i].owner[0] || !kSwitches[i].meaning[0]) return false;
        for (int j = 0; j < i; j++)
            if (Registry_SameName(kSwitches[i].name, kSwitches[j].name)) return false;
    }
    return true;
}
static_assert(ValidRegistry(), "port/core/switches.inc: a name repeats or lacks QOR_/KRV_, or an owner or meaning is empty");

struct EnvEntry {
    std::atomic<bool> read;
    const char *value;  // written once before `read` is set
};
EnvEntry sEnvCache[kSwitchCount];
std::mutex sEnvLock;

// An id made by casting a number that is no switch: a programming error, never outside input.
[[noreturn]] void Unregistered(int index) {
    fprintf(stderr, "qor: environment switch %d is not in port/core/switches.inc\n", index);
    abort();
}
}  // namespace

const char *Port_GetEnv(Sw sw) {
    int i = Port_SwitchIndex(sw);
    if (i >= kSwitchCount) Unregistered(i);
    EnvEntry &e = sEnvCache[i];
    if (e.read.load(std::memory_order_acquire)) return e.value;
    std::lock_guard<std::mutex> lock(sEnvLock);
    if (!e.read.load(std::memory_order_relaxed)) {  // another thread may have read it meanwhile
        e.value = getenv(kSwitches[i].name);
        e.read.store(true, std::memory_order_release);
    }
    return e.value;
}

bool Port_EnvOn(Sw sw) {
    const char *v = Port_GetEnv(sw);
    return v && v[0] && strcmp(v, "0") != 0;
}

void Port_EnvResetForTest() {
    std::lock_guard<std::mutex> lock(sEnvLock);
    for (EnvEntry &e : sEnvCache) e.read.store(false, std::memory_order_release);
}
