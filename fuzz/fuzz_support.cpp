/*
 * Gives the fuzz targets fixed-address memory, guarded input windows, stage binding, scratch files
 * and the exit taken when a property fails. Mappings and the exact buffer are static and outlive
 * an input, so a window is mapped once and refilled by each placement. FuzzStage_Bind builds on
 * the window helpers, and a failure found here ends in Fuzz_Fail, which aborts.
 */
#include "fuzz_support.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sanitizer/asan_interface.h>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "battle/flow/battle_work.h"
#include "battle/stage/stage.h"
#include "port/core/memory.h"
#include "sys/heap.h"

void FuzzMem_Map(u32 addr, u32 size) {
    static std::map<u32, u32> mapped;
    // Only the start address is compared: a second call with a larger size returns without growing
    // the mapping.
    if (mapped.count(addr)) return;
    void *want = Port_Ptr(addr);
    // NOREPLACE makes the call fail instead of silently replacing pages already there; kernels
    // that don't know the flag may return another address, hence the comparison with `want`.
    void *p = mmap(want, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != want) Fuzz_Fail("cannot map 0x%x: %s", addr, strerror(errno));
    mapped[addr] = size;
}

void FuzzMem_MapGameRegions() {
    FuzzMem_Map(kPortHeapBase, kPortHeapSize);
    FuzzMem_Map(kPortStackBase, kPortStackSize);
    FuzzMem_Map(kPortHwRegBase, kPortHwRegSize);
    FuzzMem_Map(kPortGsRegBase, kPortGsRegSize);
    FuzzMem_Map(kPortScratchBase, kPortScratchSize);
}

void FuzzGame_Start(u32 window, u32 windowSize) {
    FuzzMem_MapGameRegions();
    if (windowSize) FuzzMem_Map(window, windowSize);
    Heap_ResetForTest();
}

namespace {
constexpr u8 kGuardByte = 0xA5;
}

GAddr FuzzWindow_Place(u32 window, u32 windowSize, const void *data, u32 n) {
    GAddr at = window + windowSize - n;
    memset(Port_Ptr<u8>(at - kFuzzWindowGuard), kGuardByte, kFuzzWindowGuard);
    memcpy(Port_Ptr(at), data, n);
    return at;
}

void FuzzWindow_CheckGuard(GAddr at, const char *what) {
    const u8 *guard = Port_Ptr<u8>(at - kFuzzWindowGuard);
    // The number counts back from the data: guard byte 0 is reported as -4096, byte 4095 as -1.
    for (u32 i = 0; i < kFuzzWindowGuard; i++)
        FUZZ_CHECK(guard[i] == kGuardByte, "a write before the %s at -%u", what, kFuzzWindowGuard - i);
}

GAddr FuzzStage_Bind(u32 window, u32 windowSize, const u8 *data, size_t size, void (*reset)(), bool termRefused,
                     u32 *fileSize) {
    if (fileSize) *fileSize = 0;
    if (size < 16 || size > windowSize - kFuzzWindowGuard) return 0;
    // Rounds down: 100 bytes become 64, while 16 to 63 become 0 and are turned away below.
    const u32 bytes = static_cast<u32>(size) & ~63u;
    if (!bytes) return 0;
    const GAddr file = FuzzWindow_Place(window, windowSize, data, bytes);
    gBattleWork.flags = 0;
    BtlStage_ResetForTest();
    StgCol_ResetForTest();
    if (reset) reset();
    // Word 1 is an offset from the file's start with its low two bits dropped, so 0x83 gives file
    // + 0x80. It comes from the input and may point past the file.
    const GAddr rec = file + (*Port_Ptr<u32>(file + 4) & ~3u);
    BtlStage_InitSized(rec, rec, file, bytes);
    if (!BtlStage_IsReady()) {
        FUZZ_CHECK(BtlStage_Get() == 0, "a refused stage stayed bound");
        if (termRefused) BtlStage_Term();
        FuzzWindow_CheckGuard(file, "stage file");
        return 0;
    }
    if (fileSize) *fileSize = bytes;
    return file;
}

std::string Fuzz_TempDir(const char *name) {
    std::string base = "/dev/shm";
    if (access(base.c_str(), W_OK) != 0) {
        const char *t = getenv("TMPDIR");
        base = t && *t ? t : "/tmp";
    }
    std::string templ = base + "/zarnoth-fuzz-" + name + "-XXXXXX";
    // mkdtemp overwrites the XXXXXX in place, so it needs the string's own writable storage.
    if (!mkdtemp(templ.data())) Fuzz_Fail("cannot make a folder under %s: %s", base.c_str(), strerror(errno));
    return templ;
}

void Fuzz_WriteFile(const std::string &path, const void *data, size_t size) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) Fuzz_Fail("cannot write %s: %s", path.c_str(), strerror(errno));
    if (size && fwrite(data, 1, size, f) != size) Fuzz_Fail("cannot write %s", path.c_str());
    fclose(f);
}

std::string Fuzz_ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened gives an empty string, not a failure.
    ss << f.rdbuf();
    return ss.str();
}

u8 *Fuzz_ExactBuffer(size_t n, size_t max) {
    static std::vector<u8> storage;
    if (n > max) Fuzz_Fail("exact buffer of %zu bytes asked over its %zu", n, max);
    if (storage.size() < max) {
        // The last call left a poisoned tail, which must be opened before assign writes to or
        // frees it.
        ASAN_UNPOISON_MEMORY_REGION(storage.data(), storage.size());
        storage.assign(max, 0);
    }
    // A smaller n before may have poisoned part of this range: after 100, a request for 300 needs
    // bytes 100 to 299 opened again.
    ASAN_UNPOISON_MEMORY_REGION(storage.data(), n);
    ASAN_POISON_MEMORY_REGION(storage.data() + n, storage.size() - n);
    return storage.data();
}

void Fuzz_Fail(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fputs("fuzz: property failed: ", stderr);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    abort();
}
