// Clip file format: reading in place, and the whole-file check that lets the player read
// without bounds of its own.
#include <cstring>

#include "gfx/flash.h"

namespace {
constexpr u8 kMagic[4] = {0x46, 0x4F, 0x44, 0x11};
constexpr u8 kKind[4] = {'L', 'I', 'T', 0};
constexpr f32 kFix16 = F32(0x37800000);    // 2^-16
// Just under 0.05, so a raw value of 200 moves by almost 10. Writing 0.05f would give the
// neighbouring float, 0x3D4CCCCD.
constexpr f32 kFixMove = F32(0x3D4CCCCC);  // the translation unit
constexpr f32 kFix8 = F32(0x3B800000);     // 1/256

u16 U16(const u8 *p) { return static_cast<u16>(p[0] | p[1] << 8); }
u32 U32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

// A bit reader that fails instead of reading at or past `limit` bytes from `data`.
struct Bits {
    const u8 *data;
    u32 limit;
    // Counted in bits from data, not from where the reader started, so callers can turn it back
    // into an offset.
    u32 pos;
    // Stays false after a failure, so a caller can make several reads and test once at the end.
    bool ok;

    // Takes bits from the top of each byte down: from 0xB0, Get(3) gives 5 and a following Get(2)
    // gives 2. A count of 0 reads nothing and returns 0.
    u32 Get(int n) {
        u32 v = 0;
        for (int i = 0; i < n; i++) {
            u32 byte = pos >> 3;
            if (byte >= limit) {
                ok = false;
                return 0;
            }
            v = v << 1 | ((data[byte] >> (7 - (pos & 7))) & 1);
            pos++;
        }
        return v;
    }
    s32 GetS(int n) {
        u32 v = Get(n);
        // Extends the sign: the five bits 11110 read as 30 and become -2. The range test keeps the
        // shifts defined for widths of 0 and 32.
        if (n > 0 && n < 32 && (v >> (n - 1)) & 1) v |= ~0u << n;
        return static_cast<s32>(v);
    }
};

f32 Fixed(s32 v, f32 unit) { return f32::fromInt(v) * unit; }

// Reads a matrix at data + *ofs within `limit` bytes of data; false when it runs past.
bool ReadMtxIn(const u8 *data, u32 limit, FlashMtx *mtx, u32 *ofs) {
    // Starts from identity, because terms whose flag is clear are not stored.
    Flash_MtxIdentity(mtx);
    if (*ofs >= limit) return false;
    u8 f = data[*ofs];
    Bits b{data, limit, (*ofs + 1) * 8, true};
    // Terms come in pairs that share one 5-bit width, stored if either is present. Flag byte 0x04
    // with width 8 uses 5 + 8 bits, so with rounding up to whole bytes the matrix takes 3 bytes.
    if (f & 0x11) {
        int n = static_cast<int>(b.Get(5));
        if (f & 0x01) mtx->m[0] = Fixed(b.GetS(n), kFix16);
        if (f & 0x10) mtx->m[4] = Fixed(b.GetS(n), kFix16);
    }
    if (f & 0x0A) {
        int n = static_cast<int>(b.Get(5));
        if (f & 0x02) mtx->m[1] = Fixed(b.GetS(n), kFix16);
        if (f & 0x08) mtx->m[3] = Fixed(b.GetS(n), kFix16);
    }
    if (f & 0x24) {
        int n = static_cast<int>(b.Get(5));
        if (f & 0x04) mtx->m[2] = Fixed(b.GetS(n), kFixMove);
        if (f & 0x20) mtx->m[5] = Fixed(b.GetS(n), kFixMove);
    }
    *ofs = (b.pos + 7) / 8;
    return b.ok;
}

bool ReadCxformIn(const u8 *data, u32 limit, FlashCxform *cx, u32 *ofs) {
    Flash_CxformIdentity(cx);
    if (*ofs >= limit) return false;
    u8 f = data[*ofs];
    // With no flags set, even the width is absent and the transform is a single byte.
    if (!f) {
        *ofs += 1;
        return true;
    }
    Bits b{data, limit, (*ofs + 1) * 8, true};
    int n = static_cast<int>(b.Get(4));
    // All multipliers come before all addends, and one 4-bit width serves them both. Multipliers
    // are in 1/256 units, so a raw 128 is 0.5.
    for (int i = 0; i < 4; i++)
        if (f & (1 << i)) cx->mul[i] = f32::fromInt(static_cast<s16>(b.GetS(n))) * kFix8;
    for (int i = 0; i < 4; i++)
        if (f & (0x10 << i)) cx->add[i] = static_cast<s16>(b.GetS(n));
    *ofs = (b.pos + 7) / 8;
    return b.ok;
}

// The whole-file check ---------------------------------------------------------------------------

struct TagInfo {
    const u8 *first;  // first record of the first tag of this code
    u32 count;
    u32 end;  // offset of the end of that tag's payload
};

struct Checker {
    const u8 *file;
    u32 size;
    TagInfo tags[8];
    const char *why;

    // Keeps the first reason, so an outer check may report its own failure on top without hiding
    // the more exact one. Returns false so that callers can return it directly.
    bool Fail(const char *w) {
        if (!why) why = w;
        return false;
    }

    // A NUL-terminated string in [at, end) of at most `max` characters; advances at past it.
    bool String(u32 &at, u32 end, u32 max) {
        u32 start = at;
        while (at < end && file[at]) at++;
        if (at >= end) return Fail("a name runs past its frame");
        // max leaves out the terminator, so the limit of 63 used for clip names fits a 64-byte
        // buffer.
        if (at - start > max) return Fail("a name is too long");
        at++;
        return true;
    }

    // Steps over the operands of each action code until code 0. Codes without a case count as a
    // single byte, so a new code with operands needs a case here, or the walk goes out of step.
    bool Actions(u32 &at, u32 end) {
        for (;;) {
            if (at >= end) return Fail("an action list runs past its frame");
            u8 code = file[at++];
            switch (code) {
            case 0: return true;
            case 0x81:
                // at never passes end, so this unsigned difference cannot wrap; the other size
                // tests here rely on the same.
                if (end - at < 2) return Fail("an action runs past its frame");
                at += 2;
                break;
            case 0x83:
                if (!String(at, end, ~0u) || !String(at, end, ~0u)) return false;
                break;
            case 0x8A:
                if (end - at < 3) return Fail("an action runs past its frame");
                at += 3;
                break;
            case 0x8B:
            case 0x8C:
                if (!String(at, end, ~0u)) return false;
                break;
            default: break;
            }
        }
    }

    bool Depth(u32 depth, u32 depths) {
        // Depths in the file count from 1, so 0 is refused along with anything above the
        // timeline's count.
        return (depth >= 1 && depth <= depths) || Fail("a depth outside the timeline");
    }

    bool Place(u32 kind, u32 id) {
        if (kind == 4 && id >= tags[4].count) return Fail("a shape that is not in the file");
        return true;
    }

    // Runs the same readers as the player and drops the values; what matters is that at moves
    // exactly as it will in playback.
    bool Transform(u32 &at, u32 end, bool mtx, bool cx) {
        FlashMtx m;
        FlashCxform c;
        if (mtx && !ReadMtxIn(file, end, &m, &at)) return Fail("a matrix runs past its frame");
        if (cx && !ReadCxformIn(file, end, &c, &at)) return Fail("a colour transform runs past its frame");
        return true;
    }

    // Walks a frame's commands, each a 16-bit code and its operands, until code 1. A frame that
    // ends without that code is refused.
    bool Frame(u32 at, u32 end, u32 depths) {
        for (;;) {
            if (end - at < 2) return Fail("a frame runs past its end");
            u16 code = U16(file + at);
            at += 2;
            switch (code) {
            case 1: return true;
            case 4:
            // Both codes start with depth, kind and id. Code 4 goes on with a matrix for kinds 4
            // and 6, and a colour transform for kind 6.
            case 5: {
                if (end - at < 5) return Fail("a frame command runs past its frame");
                u32 depth = U16(file + at), kind = file[at + 2], id = U16(file + at + 3);
                at += 5;
                if (!Depth(depth, depths)) return false;
                if (code == 4 && (!Place(kind, id) || !Transform(at, end, kind == 6 || kind == 4, kind == 6)))
                    return false;
                break;
            }
            case 26: {
                if (end - at < 3) return Fail("a frame command runs past its frame");
                u8 f = file[at];
                u32 depth = U16(file + at + 1);
                at += 3;
                if (!Depth(depth, depths)) return false;
                // The flag byte tells which parts follow, in this order: kind and id, matrix,
                // colour transform, name. The name is read only when kind and id are present too.
                if (f & 0x02) {
                    if (end - at < 3) return Fail("a frame command runs past its frame");
                    if (!Place(file[at], U16(file + at + 1))) return false;
                    at += 3;
                }
                if (!Transform(at, end, f & 0x04, f & 0x08)) return false;
                if ((f & 0x22) == 0x22 && !String(at, end, 63)) return false;
                break;
            }
            case 28:
                if (end - at < 2) return Fail("a frame command runs past its frame");
                if (!Depth(U16(file + at), depths)) return false;
                at += 2;
                break;
            case 12:
                if (!Actions(at, end)) return false;
                break;
            // Other codes are taken to have no operands, so the next two bytes are read as a code.
            default: break;
            }
        }
    }

    // A frame list in [at, end), ended by an entry of size 0.
    bool FrameList(u32 at, u32 end, u32 depths) {
        for (;;) {
            if (!String(at, end, ~0u)) return Fail("a frame list runs past its timeline");
            if (end - at < 2) return Fail("a frame list runs past its timeline");
            u32 n = U16(file + at);
            at += 2;
            // The end entry has a name as well, so the name is passed over before the size is
            // tested.
            if (n == 0) return true;
            if (end - at < n) return Fail("a frame runs past its timeline");
            // The frame gets its own end, so its commands cannot run into the next entry.
            if (!Frame(at, at + n, depths)) return false;
            at += n;
        }
    }

    // The records of every tag; the first tag of each code is the one the player reads.
    bool Tags() {
        // Tags start after the 8-byte file header, and Run has made sure that size is at least 8.
        u32 at = 8;
        for (;;) {
            if (size - at < 8) return Fail("the tag list runs past the file");
            const u8 *h = file + at;
            u32 code = h[0], count = U16(h + 2), len = U32(h + 4);
            at += 8;
            if (code == 0) return true;
            if (size - at < len) return Fail("a tag runs past the file");
            u32 end = at + len, r = at;
            // The main timeline is read by its tag's bounds (Run), not by its record sizes.
            for (u32 i = 0; code != 7 && i < count; i++) {
                if (end - r < 8) return Fail("a record runs past its tag");
                // Compared by subtraction, because r + 8 + rlen could wrap: a length of 0xFFFFFFF8
                // would land back on r and pass.
                u32 rlen = U32(file + r + 4);
                if (end - r - 8 < rlen) return Fail("a record runs past its tag");
                r += 8 + rlen;
            }
            if (code < 8 && !tags[code].first) tags[code] = {file + at, count, end};
            at = end;
        }
    }

    // Record i of a tag, with its body's offset and length.
    void Record(const TagInfo &t, u32 i, u32 *body, u32 *len) {
        // Walks from the first record without bounds, so i must be below the count and Tags must
        // have succeeded.
        const u8 *r = t.first;
        for (u32 k = 0; k < i; k++) r += 8 + U32(r + 4);
        *body = static_cast<u32>(r + 8 - file);
        *len = U32(r + 4);
    }

    // Order matters: the size is tested before the header is read, and Tags bounds the records
    // before their contents are looked at. A tag that is absent has count 0, so its loop does
    // nothing.
    bool Run() {
        if (size < 8 || !Flash_CheckHeader(file)) return Fail("not a clip file");
        if (!Tags()) return false;
        // The main timeline's frame list is bounded by its tag, whatever its header says.
        if (!tags[7].first || tags[7].end - static_cast<u32>(tags[7].first - file) < 8) return Fail("no main timeline");
        u32 body, len;
        for (u32 i = 0; i < tags[3].count; i++) {
            Record(tags[3], i, &body, &len);
            // FlashShape_Draw reads two 16-bit sizes from an image record, hence four bytes.
            if (len < 4) return Fail("an image record is too short");
        }
        for (u32 i = 0; i < tags[4].count; i++) {
            Record(tags[4], i, &body, &len);
            if (len < 2) return Fail("a shape record is too short");
            u32 quads = U16(file + body);
            // Divides instead of multiplying the count, so nothing can overflow; a 50-byte record
            // has room for (50 - 2) / 24 = 2 quads.
            if ((len - 2) / 24 < quads) return Fail("a shape's quads run past its record");
            for (u32 q = 0; q < quads; q++) {
                s16 image = static_cast<s16>(U16(file + body + 2 + 24 * q));
                // Negative numbers pass, since they mark flat quads.
                if (image >= 0 && static_cast<u32>(image) >= tags[3].count) return Fail("a quad names a missing image");
            }
        }
        for (u32 i = 0; i < tags[2].count; i++) {
            Record(tags[2], i, &body, &len);
            if (len < 2) return Fail("a clip record is too short");
            if (U16(file + body) >= tags[6].count) return Fail("a clip names a missing timeline");
        }
        // Timeline records carry their depth count in their own header.
        for (u32 i = 0; i < tags[6].count; i++) {
            // Does its own walk because the depth count is in the record header, which Record does
            // not hand back.
            const u8 *r = tags[6].first;
            for (u32 k = 0; k < i; k++) r += 8 + U32(r + 4);
            if (!FrameList(static_cast<u32>(r + 8 - file), static_cast<u32>(r + 8 - file) + U32(r + 4), U16(r + 2)))
                return false;
        }
        const u8 *m = tags[7].first;
        return FrameList(static_cast<u32>(m + 8 - file), tags[7].end, U16(m + 2));
    }
};
}  // namespace

// Returns null when the file is accepted, otherwise the first reason found, as a constant string
// that the caller must not free.
const char *Flash_CheckFile(const u8 *file, u32 size) {
    Checker c{file, size, {}, nullptr};
    c.Run();
    return c.why;
}

// Reads eight bytes without knowing the size, so the caller must make sure that they are there.
int Flash_CheckHeader(const u8 *file) { return memcmp(file, kMagic, 4) == 0 && memcmp(file + 4, kKind, 4) == 0; }

// data must point at the first tag, not at the file header. Stops at code 0 and returns null if
// the tag is missing; with several tags of one code the first wins, as in Checker::Tags.
const u8 *Flash_FindTag(const u8 *data, int code) {
    for (const u8 *t = data;; t += 8 + U32(t + 4)) {
        if (t[0] == 0) return nullptr;
        if (t[0] == code) return t;
    }
}

// Does not look at the record count; n must not exceed it.
const u8 *Flash_SkipRecords(const u8 *tag, int n) {
    const u8 *r = tag + 8;
    for (int i = 0; i < n; i++) r += 8 + U32(r + 4);
    return r;
}

// The tag must exist and the index must be in range. FlashShape_Draw tests the count first, and
// that is 0 for a missing tag.
const u8 *Flash_GetRecord(const u8 *data, int code, int index) {
    return Flash_SkipRecords(Flash_FindTag(data, code), index);
}

int Flash_GetRecordCount(const u8 *data, int code) {
    const u8 *t = Flash_FindTag(data, code);
    return t ? U16(t + 2) : 0;
}

// Returns the entry after n others, or null when the end entry is among those to be skipped. The
// returned entry may itself be the end entry.
const u8 *Flash_SkipNamed(const u8 *list, u32 n) {
    const u8 *e = list;
    for (u32 i = 0; i < n; i++) {
        const u8 *s = e + strlen(reinterpret_cast<const char *>(e)) + 1;
        u16 size = U16(s);
        if (size == 0) return nullptr;
        e = s + 2 + size;
    }
    return e;
}

// Returns the entry's position, or 0xFFFFFFFF. The name is compared before the size, so the end
// entry's own name can match too.
u32 Flash_FindName(const u8 *list, const char *name) {
    const u8 *e = list;
    for (u32 i = 0;; i++) {
        size_t len = strlen(reinterpret_cast<const char *>(e));
        if (strcmp(reinterpret_cast<const char *>(e), name) == 0) return i;
        u16 size = U16(e + len + 1);
        if (size == 0) return 0xFFFFFFFF;
        // Moves past the name, its terminator, the two size bytes and the data: the name run with
        // 10 bytes of data takes 3 + 3 + 10 = 16.
        e += len + 3 + size;
    }
}

// dst must have room for the string and its terminator; nothing here limits the length. ofs ends
// up just past the terminator.
void Flash_ReadString(char *dst, const u8 *data, u32 *ofs) {
    size_t len = strlen(reinterpret_cast<const char *>(data + *ofs));
    memcpy(dst, data + *ofs, len + 1);
    *ofs += static_cast<u32>(len + 1);
}

// The limit of ~0u amounts to no bound, so the caller must know that the bits exist. bitPos moves
// on by n.
u32 Flash_ReadBits(const u8 *data, u32 *bitPos, int n) {
    Bits b{data, ~0u, *bitPos, true};
    u32 v = b.Get(n);
    *bitPos = b.pos;
    return v;
}

s32 Flash_ReadSBits(const u8 *data, u32 *bitPos, int n) {
    Bits b{data, ~0u, *bitPos, true};
    s32 v = b.GetS(n);
    *bitPos = b.pos;
    return v;
}

void Flash_MtxIdentity(FlashMtx *mtx) {
    for (f32 &m : mtx->m) m = kZero;
    // The diagonal of the 3 by 3 matrix. Compose needs element 8 to be 1, or the parent's position
    // would be lost.
    mtx->m[0] = mtx->m[4] = mtx->m[8] = kOne;
}

void Flash_CxformIdentity(FlashCxform *cx) {
    for (int i = 0; i < 4; i++) {
        cx->mul[i] = kOne;
        cx->add[i] = 0;
    }
}

// The result is dropped, because running past the end is something Flash_CheckFile looks for
// beforehand with the same reader.
void Flash_ReadMtx(const u8 *data, FlashMtx *mtx, u32 *ofs) { ReadMtxIn(data, ~0u, mtx, ofs); }
void Flash_ReadCxform(const u8 *data, FlashCxform *cx, u32 *ofs) { ReadCxformIn(data, ~0u, cx, ofs); }
