// Base data identity: the disc's three programs that hold the battle code and rules, checked
// once by size and CRC-32 against the supported release. The table is shared with the setup
// program (common/base_data.h), so it installs exactly what this check accepts. Each file is
// opened through the host-file lookup, so a program replaced under mods/ is the one checked.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/base_data.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/files.h"
#include "port/menutext/game_profile.h"

namespace {
constexpr size_t kBlock = 64 * 1024;
constexpr const char *kFamily = "KRV-B14-Rev2-balance-r3.1";
constexpr u32 kTagRoomProtocol = 0x54540009;
constexpr int kTableLine = 512;

// Process lifetime, set by the first check.
bool sChecked;
bool sCompatible;
char sReason[192];
// The table a test run names (KRV_TEST_BASE_FILES); paths point into sTestPaths.
BaseProgram sTestTable[kBaseProgramCount];
char sTestPaths[kBaseProgramCount][kPortRelMax + 1];

// Reads the test table: one line per base program, "path size-es crc-es size-en crc-en" (CRCs in
// hexadecimal), every program of the built-in table once. Null (after a "qor:" line) otherwise.
const BaseProgram *TestTable() {
    if (!Port_EnvOn(Sw::RenderTest)) return nullptr;
    const char *file = Port_GetEnv(Sw::TestBaseFiles);
    if (!file || !*file) return nullptr;
    FILE *f = fopen(file, "r");
    if (!f) {
        fprintf(stderr, "qor: cannot read the base file table %s\n", file);
        return nullptr;
    }
    const BaseProgram *builtIn = BaseData_Programs();
    bool seen[kBaseProgramCount] = {};
    char line[kTableLine];
    bool bad = false;
    while (!bad && fgets(line, sizeof line, f)) {
        char path[kPortRelMax + 1];
        unsigned size0, crc0, size1, crc1;
        if (line[0] == '#' || line[strspn(line, " \t\r\n")] == 0) continue;
        if (sscanf(line, "%255s %u %x %u %x", path, &size0, &crc0, &size1, &crc1) != 5) {
            bad = true;
            break;
        }
        int row = -1;
        for (int i = 0; i < kBaseProgramCount; i++)
            if (strcmp(builtIn[i].path, path) == 0) row = i;
        if (row < 0 || seen[row]) {
            bad = true;
            break;
        }
        seen[row] = true;
        snprintf(sTestPaths[row], sizeof sTestPaths[row], "%s", path);
        sTestTable[row] = {sTestPaths[row], {size0, size1}, {crc0, crc1}};
    }
    fclose(f);
    for (bool s : seen) bad = bad || !s;
    if (bad) {
        fprintf(stderr, "qor: the base file table %s is damaged; the release's figures stay in force\n", file);
        return nullptr;
    }
    return sTestTable;
}

enum class FileCheck { Ok, Missing, Different };

// One file against its expected size and CRC-32.
FileCheck CheckFile(const BaseProgram &p, int column, std::vector<u8> &block, unsigned *files, u64 *bytes) {
    char resolved[kPortHostPathMax];
    FILE *f = Port_FileOpenHost(p.path, resolved, sizeof resolved);
    if (!f) return FileCheck::Missing;
    ++*files;
    u32 crc = 0;
    u64 size = 0;
    bool ok = true;
    for (;;) {
        size_t got = fread(block.data(), 1, block.size(), f);
        size += got;
        *bytes += got;
        crc = Crc32(crc, block.data(), got);
        if (size > p.size[column]) {  // longer than the release: no need to read on
            ok = false;
            break;
        }
        if (got < block.size()) {
            ok = !ferror(f) && size == p.size[column] && crc == p.crc[column];
            break;
        }
    }
    fclose(f);
    return ok ? FileCheck::Ok : FileCheck::Different;
}

void Check() {
    auto start = std::chrono::steady_clock::now();
    int column = Port_GameProfileEnglish() ? 1 : 0;
    const BaseProgram *table = TestTable();
    if (!table) table = BaseData_Programs();
    sChecked = true;
    sCompatible = true;
    sReason[0] = 0;
    std::vector<u8> block(kBlock);
    unsigned files = 0;
    u64 bytes = 0;
    for (int i = 0; i < kBaseProgramCount; i++) {
        FileCheck r = CheckFile(table[i], column, block, &files, &bytes);
        if (r == FileCheck::Ok) continue;
        sCompatible = false;
        if (r == FileCheck::Missing)
            snprintf(sReason, sizeof sReason, "Required KRV base file is missing: %s", table[i].path);
        else
            snprintf(sReason, sizeof sReason, "Unsupported or damaged KRV base file: %s", table[i].path);
        break;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fprintf(stderr,
            "krv online compatibility: family=%s protocol=%08x language=%s base-files=%u bytes=%u "
            "elapsed-ms=%.2f revision-marker=ignored status=%s\n",
            kFamily, kTagRoomProtocol, column ? "en" : "es", files, static_cast<unsigned>(bytes), ms,
            sCompatible ? "compatible" : sReason);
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
