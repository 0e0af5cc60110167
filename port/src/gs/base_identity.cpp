// Base data identity: the disc's three programs that hold the battle code and rules, checked
// once by size and CRC-32 against the supported release.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "port/data_check.h"
#include "port/env.h"
#include "port/game_profile.h"

namespace {
// The sizes and CRC-32 values of the supported release's programs (Spanish, English). The
// figures of the release discs are not known to this build yet: until they are filled in, no
// installed data is recognised as that release, which only matters when the start-up list's
// hash differs and for online play.
const KrvBaseFile kKrvBaseFilesDefault[3] = {
    {"disc/MDRV_512.40", {0, 0}, {0, 0}},
    {"disc/BIN/KLX4.BIN", {0, 0}, {0, 0}},
    {"disc/BIN/KLXP.BIN", {0, 0}, {0, 0}},
};

// Process lifetime, set by the first check.
const KrvBaseFile *sBaseFiles = kKrvBaseFilesDefault;
bool sChecked;
bool sCompatible;
char sReason[192];

void Check() {
    auto start = std::chrono::steady_clock::now();
    int column = Port_GameProfileEnglish() ? 1 : 0;
    sChecked = true;
    sCompatible = true;
    sReason[0] = 0;
    const char *root = Port_GetEnv(Sw::Data);
    std::string base = root && *root ? root : "gamedata";
    unsigned files = 0, bytes = 0;
    static unsigned char block[64 * 1024];
    for (int i = 0; i < 3 && sCompatible; i++) {
        const KrvBaseFile &f = sBaseFiles[i];
        std::string path = base + "/" + f.path;
        FILE *fp = fopen(path.c_str(), "rb");
        if (!fp) {
            snprintf(sReason, sizeof sReason, "Required KRV base file is missing: %s", f.path);
            sCompatible = false;
            break;
        }
        files++;
        u32 crc = 0;
        u64 size = 0;
        bool bad = false;
        for (;;) {
            size_t n = fread(block, 1, sizeof block, fp);
            if (n == 0) {
                bad = ferror(fp) || size != f.size[column] || crc != f.crc[column];
                break;
            }
            crc = Port_Crc32(crc, block, n);
            size += n;
            bytes += static_cast<unsigned>(n);
            if (size > f.size[column]) {
                bad = true;
                break;
            }
        }
        fclose(fp);
        if (bad) {
            snprintf(sReason, sizeof sReason, "Unsupported or damaged KRV base file: %s", f.path);
            sCompatible = false;
        }
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fprintf(stderr,
            "krv online compatibility: family=%s protocol=%08x language=%s base-files=%u bytes=%u "
            "elapsed-ms=%.2f revision-marker=ignored status=%s\n",
            "KRV-B14-Rev2-balance-r3.1", 0x54540009u, column ? "en" : "es", files, bytes, ms,
            sCompatible ? "compatible" : sReason);
}
}  // namespace

u32 Port_Crc32(u32 crc, const void *data, size_t size) {
    static u32 table[256];
    static bool ready;
    if (!ready) {
        for (u32 i = 0; i < 256; i++) {
            u32 c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    const u8 *p = static_cast<const u8 *>(data);
    crc = ~crc;
    for (size_t i = 0; i < size; i++) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

int Port_BuildIdentity(u64 *out) {
    if (!sChecked) Check();
    if (!sCompatible) return -1;
    if (out) *out = kPortReleaseFingerprint;
    return 1;
}

const char *Port_BuildIdentitySummary() { return sReason; }

void Port_BuildIdentityResetForTest(const KrvBaseFile *files) {
    sBaseFiles = files ? files : kKrvBaseFilesDefault;
    sChecked = sCompatible = false;
    sReason[0] = 0;
}

int Port_DevRulesRequested() { return 0; }
void Port_DevRulesRequest(int, int) {}
void Port_DevRulesEncode(void *) {}
