// Game text tables and the fighter name cache. A table is a sequence of u32 words: word 1 is the
// byte offset of the first string, so it holds word 1 / 4 - 1 entries; entry n's offset is word
// n + 1 and points at a UTF-16 string that starts with a byte-order mark.
#include "port/a11y/game_text.h"

#include <cstdio>
#include <cstring>

#include "a11y/a11y_game_private.h"
#include "port/a11y/speech.h"
#include "port/core/memory.h"

#ifdef A11Y_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {
constexpr int kMaxEntries = 4096;
constexpr u32 kMinOffset = 4, kMaxOffset = 0x1FFFFF;
constexpr int kMaxUnits = 4096;
constexpr int kNames = 512, kNameBytes = 64;
constexpr u32 kCountWordMax = 0x803;

// Game thread; lives for the process.
char sNameCache[kNames][kNameBytes];

bool InImage(u64 addr, u64 n) { return A11y_InImage(addr, n); }

u32 Word(u64 addr) {
    u32 w;
    memcpy(&w, reinterpret_cast<const void *>(static_cast<uintptr_t>(addr)), 4);
    return w;
}
u16 Unit(u64 addr) {
    u16 u;
    memcpy(&u, reinterpret_cast<const void *>(static_cast<uintptr_t>(addr)), 2);
    return u;
}

// Appends `text` after ", " when it fits whole.
void AppendForm(char *out, int cap, const char *form) {
    size_t have = strlen(out), add = strlen(form);
    if (have + 2 + add < static_cast<size_t>(cap)) snprintf(out + have, static_cast<size_t>(cap) - have, ", %s", form);
}

// Copies at most cap - 1 bytes, cut on a character's first byte: whole UTF-8 characters only.
void CopyUtf8(char *dst, const char *src, size_t cap) {
    size_t n = strnlen(src, cap - 1);
    if (src[n] != 0)
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) n--;
    memcpy(dst, src, n);
    dst[n] = 0;
}
}  // namespace

// Tables and records come from game data: every read must stay inside the memory image (the game
// heap, the low arena or the program image), never run off into unmapped memory.
u64 A11y_ImageRoom(u64 addr) {
    auto room = [&](u64 base, u64 size) { return addr >= base && addr < base + size ? base + size - addr : 0; };
    u64 progBase = reinterpret_cast<uintptr_t>(__executable_start);
    u64 progEnd = reinterpret_cast<uintptr_t>(_end);
    if (u64 r = room(progBase, progEnd - progBase)) {
#ifdef A11Y_ASAN
        // Address-checked builds: the red zones between the program's globals are no data; a
        // damaged address into them reads up to the first one (records are far below 64 KiB).
        constexpr u64 kLook = 64 * 1024;
        if (r > kLook) r = kLook;
        const void *bad = __asan_region_is_poisoned(Port_Ptr<void>(static_cast<GAddr>(addr)), r);
        if (bad) r = reinterpret_cast<uintptr_t>(bad) - addr;
#endif
        return r;
    }
    if (u64 r = room(kPortHeapBase, kPortHeapSize)) return r;
    return Port_LowArenaBase() ? room(kPortLowBase, Port_LowRegionSize()) : 0;
}

bool A11y_InImageRest(u64 addr, u64 n) {
    u64 room = A11y_ImageRoom(addr);
    return room > 0 && n <= room;
}

int text_line(char *out, int cap, GAddr table, int n) {
    if (cap <= 0) return 0;
    out[0] = 0;
    if (!table || n < 0 || n >= kMaxEntries || !InImage(table, 8)) return 0;
    u32 first = Word(u64{table} + 4);
    if (first < 4 || static_cast<u32>(n) >= first / 4 - 1) return 0;
    u64 slot = u64{table} + 4 * (static_cast<u64>(n) + 1);
    if (!InImage(slot, 4)) return 0;
    u32 offset = Word(slot);
    if (offset < kMinOffset || offset > kMaxOffset) return 0;
    u64 at = u64{table} + (offset & ~3u);
    if (!InImage(at, 2) || Unit(at) != 0xFEFF) return 0;
    static u16 units[kMaxUnits + 1];
    int count = 0;
    for (; count < kMaxUnits && InImage(at + 2 * static_cast<u64>(count), 2); count++) {
        units[count] = Unit(at + 2 * static_cast<u64>(count));
        if (!units[count]) break;
    }
    units[count] = 0;
    return PortA11y_Utf8(out, cap, units);
}

void chara_name(char *out, int cap, GAddr names, GAddr forms, int chara) {
    if (cap <= 0) return;
    if (text_line(out, cap, names, chara) > 0) {
        char form[256];
        if (text_line(form, sizeof form, forms, chara) > 0 && strcmp(form, out) != 0) AppendForm(out, cap, form);
        if (chara >= 0 && chara < kNames) CopyUtf8(sNameCache[chara], out, kNameBytes);
        return;
    }
    static const char *const kSpecial[] = {"Random", "Locked", "Custom characters", "Empty"};
    if (chara >= 161 && chara <= 164) snprintf(out, static_cast<size_t>(cap), "%s", PortA11y_Tr(kSpecial[chara - 161]));
    else snprintf(out, static_cast<size_t>(cap), PortA11y_Tr("Character %d"), chara);
}

void Port_CacheFighterNames(GAddr names, GAddr forms) {
    memset(sNameCache, 0, sizeof sNameCache);
    int count = kNames;
    if (names && InImage(names, 8)) {
        u32 first = Word(u64{names} + 4);
        if (first >= 4 && first <= kCountWordMax) count = static_cast<int>(first / 4 - 1);
    }
    char name[256];
    for (int id = 0; id < count; id++) chara_name(name, sizeof name, names, forms, id);
}

int Port_CachedFighterName(int chara, char *out, int cap) {
    if (cap > 0) out[0] = 0;
    if (chara < 0 || chara >= kNames || !sNameCache[chara][0]) return 0;
    if (cap > 0) CopyUtf8(out, sNameCache[chara], static_cast<size_t>(cap));
    return 1;
}
