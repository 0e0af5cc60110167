// Base data identity: the disc's three programs that hold the battle code and rules, checked
// once by size and CRC-32 against the supported release. The table and the check are shared with
// the setup program (common/base_data.h), so it installs exactly what this check accepts.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/base_data.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/menutext/game_profile.h"

namespace {
// Process lifetime, set by the first check.
bool sChecked;
bool sCompatible;
char sReason[192];

void Check() {
    auto start = std::chrono::steady_clock::now();
    int column = Port_GameProfileEnglish() ? 1 : 0;
    const char *root = Port_GetEnv(Sw::Data);
    BaseDataResult r = BaseData_Check(root && *root ? root : "gamedata", column);
    sChecked = true;
    sCompatible = r.compatible;
    snprintf(sReason, sizeof sReason, "%s", r.reason.c_str());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fprintf(stderr,
            "krv online compatibility: family=%s protocol=%08x language=%s base-files=%u bytes=%llu "
            "elapsed-ms=%.2f revision-marker=ignored status=%s\n",
            "KRV-B14-Rev2-balance-r3.1", 0x54540009u, column ? "en" : "es", r.files,
            static_cast<unsigned long long>(r.bytes), ms, sCompatible ? "compatible" : sReason);
}
}  // namespace

int Port_BuildIdentity(u64 *out) {
    if (!sChecked) Check();
    if (!sCompatible) return -1;
    if (out) *out = kPortReleaseFingerprint;
    return 1;
}

const char *Port_BuildIdentitySummary() { return sReason; }

void Port_BuildIdentityResetForTest(const KrvBaseFile *files) {
    BaseData_SetProgramsForTest(files);
    sChecked = sCompatible = false;
    sReason[0] = 0;
}

int Port_DevRulesRequested() { return 0; }
void Port_DevRulesRequest(int, int) {}
void Port_DevRulesEncode(void *) {}
