// The start-up data list's bytes ("Zarnoth.dat"): header, records, sources and hash. The game's
// loader (port/core/startup_list.h) and the setup program's stamp (launcher/startup_stamp.h) read the
// list only through this header, so the two cannot come to disagree about a byte. Header-only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::uint32_t kStartupHeaderSize = 16;  // "QORD", record count (u32), hash (u64), little-endian
constexpr std::uint32_t kStartupHashAt = 8;
constexpr std::uint32_t kStartupRecordSize = 16;  // destination, source, offset, length (u32 each)
constexpr std::uint32_t kStartupSourceImage = 0;  // the main program's image (common/program_image.h)
constexpr std::uint32_t kStartupSourceMenu = 1;   // the menu program (disc/BIN/KLXP.BIN) as a whole
constexpr std::uint64_t kStartupHashBasis = 0xCBF29CE484222325ull;

struct StartupRecord {
    std::uint32_t dest, source, offset, length;
};

inline std::uint32_t Startup_Le32(const std::uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// FNV-1a with 64 bits, continued from `hash`.
inline std::uint64_t Port_Fnv1a64(std::uint64_t hash, const void *data, std::size_t size) {
    const std::uint8_t *p = static_cast<const std::uint8_t *>(data);
    for (std::size_t i = 0; i < size; i++) {
        hash ^= p[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The magic and the record count; false when the bytes are too short or not a list.
inline bool Startup_Header(const std::uint8_t *list, std::size_t size, std::uint32_t *count) {
    if (size < kStartupHeaderSize || memcmp(list, "QORD", 4) != 0) return false;
    *count = Startup_Le32(list + 4);
    return true;
}
inline std::uint64_t Startup_StoredHash(const std::uint8_t *list) {
    std::uint64_t h = 0;
    for (int i = 7; i >= 0; i--) h = h << 8 | list[kStartupHashAt + i];
    return h;
}
inline void Startup_PutHash(std::uint8_t *list, std::uint64_t hash) {
    for (int i = 0; i < 8; i++) list[kStartupHashAt + i] = static_cast<std::uint8_t>(hash >> (8 * i));
}
// Bytes a list of `count` records needs (the game accepts more, the stamp exactly this).
inline std::uint64_t Startup_ListSize(std::uint32_t count) {
    return kStartupHeaderSize + static_cast<std::uint64_t>(kStartupRecordSize) * count;
}

inline StartupRecord Startup_Record(const std::uint8_t *list, std::uint32_t index) {
    const std::uint8_t *r = list + kStartupHeaderSize + static_cast<std::uint64_t>(kStartupRecordSize) * index;
    return {Startup_Le32(r), Startup_Le32(r + 4), Startup_Le32(r + 8), Startup_Le32(r + 12)};
}

// The two programs the records read from.
struct StartupSources {
    const std::uint8_t *image;
    std::uint64_t imageSize;
    const std::uint8_t *menu;
    std::uint64_t menuSize;
};

// The record's bytes in its source, or null when the source is unknown or the range leaves it
// (a sum in 64 bits: a wrapped 32-bit sum would let a record pass the bound).
inline const std::uint8_t *Startup_RecordBytes(const StartupRecord &r, const StartupSources &src) {
    const std::uint8_t *base = r.source == kStartupSourceImage  ? src.image
                               : r.source == kStartupSourceMenu ? src.menu
                                                                : nullptr;
    std::uint64_t size = r.source == kStartupSourceImage ? src.imageSize : src.menuSize;
    if (!base || static_cast<std::uint64_t>(r.offset) + r.length > size) return nullptr;
    return base + r.offset;
}

// Walks the `count` records of a list whose size holds them, in file order: `visit(record, bytes)`
// sees each record with its source bytes and may refuse it (returns false). Folds the bytes into
// the hash. Returns the index of the first refused or damaged record, or count when all passed
// (only then is *hash written).
template <class Visit>
std::uint32_t Startup_Walk(const std::uint8_t *list, std::uint32_t count, const StartupSources &src,
                           std::uint64_t *hash, Visit visit) {
    std::uint64_t h = kStartupHashBasis;
    for (std::uint32_t i = 0; i < count; i++) {
        StartupRecord r = Startup_Record(list, i);
        const std::uint8_t *bytes = Startup_RecordBytes(r, src);
        if (!bytes || !visit(r, bytes)) return i;
        h = Port_Fnv1a64(h, bytes, r.length);
    }
    *hash = h;
    return count;
}
