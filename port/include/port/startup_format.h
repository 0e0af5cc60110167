// The start-up data list's bytes ("Zarnoth.dat"): header, records, sources and hash. The game's
// loader (port/startup_list.h) and the setup program's stamper read the list only through this
// header, so the two cannot come to disagree about a byte. Header-only and free of game state:
// the setup program is host code and links nothing of the game.
#pragma once
#include <cstddef>
#include <cstring>

#include "port/types.h"

enum : u32 {
    kStartupHeaderSize = 16,  // "QORD", record count (u32), hash (u64), little-endian
    kStartupHashAt = 8,
    kStartupRecordSize = 16,  // destination, source, offset, length (u32 each)
    kStartupSourceImage = 0,  // the main program's image (console addresses from kStartupImageBase)
    kStartupSourceMenu = 1,   // the menu program (disc/BIN/KLXP.BIN) as a whole
    kStartupImageBase = 0x100000,
    kStartupImageSize = 0x1FF180,  // up to console address 0x2FF180
};
inline constexpr u64 kStartupHashBasis = 0xCBF29CE484222325ull;

struct StartupRecord {
    u32 dest, source, offset, length;
};

inline u32 Startup_Le32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

// FNV-1a with 64 bits, continued from `hash`.
inline u64 Port_Fnv1a64(u64 hash, const void *data, size_t size) {
    const u8 *p = static_cast<const u8 *>(data);
    for (size_t i = 0; i < size; i++) {
        hash ^= p[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The magic and the record count; false when the bytes are too short or not a list.
inline bool Startup_Header(const u8 *list, size_t size, u32 *count) {
    if (size < kStartupHeaderSize || memcmp(list, "QORD", 4) != 0) return false;
    *count = Startup_Le32(list + 4);
    return true;
}
inline u64 Startup_StoredHash(const u8 *list) {
    u64 h = 0;
    for (int i = 7; i >= 0; i--) h = h << 8 | list[kStartupHashAt + i];
    return h;
}
inline void Startup_PutHash(u8 *list, u64 hash) {
    for (int i = 0; i < 8; i++) list[kStartupHashAt + i] = static_cast<u8>(hash >> (8 * i));
}
// Bytes a list of `count` records needs (the game accepts more, the stamper exactly this).
inline u64 Startup_ListSize(u32 count) { return kStartupHeaderSize + static_cast<u64>(kStartupRecordSize) * count; }

inline StartupRecord Startup_Record(const u8 *list, u32 index) {
    const u8 *r = list + kStartupHeaderSize + static_cast<u64>(kStartupRecordSize) * index;
    return {Startup_Le32(r), Startup_Le32(r + 4), Startup_Le32(r + 8), Startup_Le32(r + 12)};
}

// The two programs the records read from.
struct StartupSources {
    const u8 *image;
    u64 imageSize;
    const u8 *menu;
    u64 menuSize;
};

// The record's bytes in its source, or null when the source is unknown or the range leaves it
// (a sum in 64 bits: a wrapped 32-bit sum would let a record pass the bound).
inline const u8 *Startup_RecordBytes(const StartupRecord &r, const StartupSources &src) {
    const u8 *base = r.source == kStartupSourceImage ? src.image : r.source == kStartupSourceMenu ? src.menu : nullptr;
    u64 size = r.source == kStartupSourceImage ? src.imageSize : src.menuSize;
    if (!base || static_cast<u64>(r.offset) + r.length > size) return nullptr;
    return base + r.offset;
}

// Walks the `count` records of a list whose size holds them, in file order: `visit(record, bytes)`
// sees each record with its source bytes and may refuse it (returns false). Folds the bytes into
// the hash. Returns the index of the first refused or damaged record, or count when all passed.
template <class Visit>
u32 Startup_Walk(const u8 *list, u32 count, const StartupSources &src, u64 *hash, Visit visit) {
    u64 h = kStartupHashBasis;
    for (u32 i = 0; i < count; i++) {
        StartupRecord r = Startup_Record(list, i);
        const u8 *bytes = Startup_RecordBytes(r, src);
        if (!bytes || !visit(r, bytes)) return i;
        h = Port_Fnv1a64(h, bytes, r.length);
    }
    *hash = h;
    return count;
}

// The main program's section rule: an allocated section with file contents (not no-bits), not
// empty, inside the image's console range and inside the file is copied to addr - base.
inline bool Startup_SectionCopied(u32 type, u32 flags, u32 addr, u32 offset, u32 size, u64 fileSize) {
    u64 end = static_cast<u64>(addr) + size;
    return (flags & 2) && type != 8 && size != 0 && addr >= kStartupImageBase &&
           end <= static_cast<u64>(kStartupImageBase) + kStartupImageSize && static_cast<u64>(offset) + size <= fileSize;
}
