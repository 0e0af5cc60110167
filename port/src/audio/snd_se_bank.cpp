// Reading the console's sound banks: chunk lookup, effect id to sample, bank files split into their
// header (HD), sequence (SQ) and sample (BD) parts. Banks come from the disc or from mods, so every
// read is bounded by its chunk limit and by the data it was given; a bad bank resolves nothing.
#include <algorithm>
#include <cstring>

#include "snd_se.h"

namespace {
bool Has(SeBytes d, u64 at, u64 bytes) { return d.p && at + bytes <= d.size; }
u32 U32(SeBytes d, u64 at) {
    u32 v;
    memcpy(&v, d.p + at, 4);
    return v;
}
u16 U16(SeBytes d, u64 at) {
    u16 v;
    memcpy(&v, d.p + at, 2);
    return v;
}
// The data a chunk lookup may see: its limit or less.
SeBytes Within(SeBytes d, u32 limit) { return {d.p, std::min(d.size, limit)}; }
}  // namespace

long SeChunk(SeBytes data, u32 limit, const char *name) {
    if (!data.p) return -1;
    u8 tag[8] = {'I',
                 'E',
                 'C',
                 'S',
                 static_cast<u8>(name[3]),
                 static_cast<u8>(name[2]),
                 static_cast<u8>(name[1]),
                 static_cast<u8>(name[0])};
    u32 end = std::min(limit, data.size);
    for (u32 at = 0; at + 16 <= end; at += 4)
        if (!memcmp(data.p + at, tag, 8)) return static_cast<long>(at);
    return -1;
}

bool SeResolve(SeBytes hd, SeBytes sq, int id, SeSample *out) {
    if (id < 0 || id > 255) return false;
    u32 h = static_cast<u32>(id);
    SeBytes sqv = Within(sq, kSeSqLimit);
    long seq = SeChunk(sqv, kSeSqLimit, "Sesq");
    if (seq >= 0 && Has(sqv, static_cast<u64>(seq) + 52 + 4ull * h, 4)) {
        u64 at = static_cast<u64>(seq) + U32(sqv, static_cast<u64>(seq) + 52 + 4ull * h);
        if (Has(sqv, at + 17, 3) && sqv.p[at + 17] == 0x90) h = sqv.p[at + 19];
    }
    SeBytes hdv = Within(hd, kSeHdLimit);
    long setb = SeChunk(hdv, kSeHdLimit, "Setb");
    if (setb >= 0 && Has(hdv, static_cast<u64>(setb) + 34, 1) && hdv.p[setb + 34] >= h) {
        u64 rec = hdv.p[setb + 32];
        u64 at = static_cast<u64>(setb) + 36 + h * rec;
        if (!Has(hdv, at, 2)) return false;
        h = U16(hdv, at);
    }
    long vagi = SeChunk(hdv, kSeHdLimit, "Vagi");
    if (vagi < 0 || !Has(hdv, static_cast<u64>(vagi) + 12, 4) || U32(hdv, static_cast<u64>(vagi) + 12) < h)
        return false;
    u64 slot = static_cast<u64>(vagi) + 16 + 4ull * h;
    if (!Has(hdv, slot, 4)) return false;
    u64 entry = static_cast<u64>(vagi) + U32(hdv, slot);
    if (!Has(hdv, entry, 7)) return false;
    out->offset = U32(hdv, entry);
    out->rate = U16(hdv, entry + 4);
    out->loop = hdv.p[entry + 6] != 0;
    return true;
}

bool SeSplitBankFile(const u8 *file, size_t size, SeBankParts *out) {
    if (!file || size < 20 || size > 0xFFFFFFFFu) return false;
    SeBytes f = {file, static_cast<u32>(size)};
    if (U32(f, 0) != 3) return false;
    u32 at[4];
    for (int i = 0; i < 4; i++) at[i] = U32(f, 4 + 4 * i);
    bool haveHd = false, haveSq = false, haveBd = false;
    for (int i = 0; i < 3; i++) {
        u32 start = at[i], end = at[i + 1];
        if (start >= end || end > size) return false;
        SeBytes part = {file + start, end - start};
        if (SeChunk(part, kSeHdLimit, "Vagi") >= 0) {
            out->hd = start, out->hdSize = part.size, haveHd = true;
        } else if (SeChunk(part, kSeSqLimit, "Sesq") >= 0) {
            out->sq = start, out->sqSize = part.size, haveSq = true;
        } else {
            out->bd = start, out->bdSize = part.size, haveBd = true;
        }
    }
    return haveHd && haveSq && haveBd;
}
