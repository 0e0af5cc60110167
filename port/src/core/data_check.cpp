// One view of whether the installed base data is the supported release, for the menus, online
// play and the crash report. The check itself is the base data identity.
#include "port/core/data_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/core/env.h"

namespace {
bool sVerified;
int sState;

int Identity() {
    int r = Port_BuildIdentity(nullptr);
    Port_CrashSetSummary(r == 1 ? "" : Port_BuildIdentitySummary());
    return r;
}

// The fingerprint after the test override (QOR_TEST_FPRINT as hexadecimal, unless "off").
u64 Fingerprint() {
    u64 fp = 0;
    Port_BuildIdentity(&fp);
    const char *test = Port_GetEnv(Sw::TestFprint);
    if (test && *test && strcmp(test, "off") != 0) fp = strtoull(test, nullptr, 16);
    return fp;
}
}  // namespace

int Port_DataState() { return Identity() == 1 ? 1 : 2; }

const char *Port_DataSummary() { return Identity() == 1 ? "" : Port_BuildIdentitySummary(); }

void Port_VerifyStart() {
    if (sVerified) return;
    sVerified = true;
    sState = Port_DataState();
    fprintf(stderr, "krv build identity: %s revision-marker=ignored extracted-assets-scanned=0\n",
            sState == 1 ? "compatible base data" : "missing or unsupported base data");
}

int Port_DataFingerprint(u64 *out) {
    int r = Identity();
    if (r == 1 && out) *out = Fingerprint();
    return r;
}

int Port_DataFingerprintNeed() { return Identity() == 1 ? 1 : -1; }

int Port_DataFingerprintOriginal() { return Identity() == 1 && Fingerprint() == kPortReleaseFingerprint; }

int Port_DataFingerprintPart() { return -1; }

const char *Port_DataFingerprintText() {
    return Identity() == 1 ? "KRV B14 Rev2: compatible base programs and simulation ABI" : Port_BuildIdentitySummary();
}

void PortFp_Pending() {}
int PortFp_Run() { return Port_BuildIdentity(nullptr); }
