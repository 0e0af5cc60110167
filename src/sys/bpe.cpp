// Byte-pair decoder: each packed byte expands through the block's pair table with a fixed
// stack instead of recursion.
#include "sys/bpe.h"

#include <cstdio>
#include <cstring>

#include "port/core/log.h"
#include "sys/heap.h"

namespace {
constexpr int kCodes = 256;
// An acyclic pair chain needs at most 257 entries; damaged tables may loop, so the stack
// has room to spare and is checked.
constexpr int kStackMax = 512;

u32 Le32(const u8 *p) { return static_cast<u32>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<u32>(p[3]) << 24; }

struct Reader {
    const u8 *p;
    const u8 *end;
    bool Byte(int *out) {
        if (p >= end) return false;
        *out = *p++;
        return true;
    }
};

// Reads one block's pair table into left/right. False when the table is damaged.
bool ReadPairTable(Reader &in, u8 *left, u8 *right) {
    int c = 0;
    for (;;) {
        int count;
        if (!in.Byte(&count)) return false;
        if (count >= 128) {
            c += count - 127;
            count = 0;
            if (c == kCodes) return true;
            if (c > kCodes) return false;
        }
        for (int i = 0; i <= count; i++) {
            int l, r;
            if (c >= kCodes || !in.Byte(&l)) return false;
            left[c] = static_cast<u8>(l);
            if (l != c) {
                if (!in.Byte(&r)) return false;
                right[c] = static_cast<u8>(r);
            }
            c++;
        }
        if (c == kCodes) return true;
    }
}

bool DecodeBlocks(Reader in, u8 *out, u32 outSize) {
    u8 left[kCodes], right[kCodes] = {};
    u8 stack[kStackMax];
    u32 pos = 0;
    while (in.p < in.end) {
        for (int c = 0; c < kCodes; c++) left[c] = static_cast<u8>(c);
        if (!ReadPairTable(in, left, right)) return false;
        int hi, lo;
        if (!in.Byte(&hi) || !in.Byte(&lo)) return false;
        int n = hi << 8 | lo;
        if (in.end - in.p < n) return false;
        for (int i = 0; i < n; i++) {
            int sp = 0;
            stack[sp++] = *in.p++;
            while (sp > 0) {
                u8 c = stack[--sp];
                if (left[c] == c) {
                    if (pos >= outSize) return false;
                    out[pos++] = c;
                } else {
                    if (sp + 2 > kStackMax) return false;
                    stack[sp++] = right[c];
                    stack[sp++] = left[c];
                }
            }
        }
    }
    return true;
}
}  // namespace

GAddr Bpe_Decode(GAddr src, GAddr dst, u32 dstSize, u32 *rawSize) {
    // Packed data in a game-heap block must lie inside it (data elsewhere has no known size).
    const u32 room = Heap_BytesFrom(src);
    if (room && room < 8) {
        Port_Log(LogArea::Sys, LogLevel::Error, LogStream::Err,
                 "qor: compressed data at %08x is refused: its %u-byte block has no header\n", src, room);
        return 0;
    }
    const u8 *in = Port_Ptr<u8>(src);
    u32 decoded = Le32(in);
    s32 packed = static_cast<s32>(Le32(in + 4));
    if (rawSize) *rawSize = decoded;
    if (room && packed >= 0 && static_cast<u32>(packed) > room - 8) {
        Port_Log(LogArea::Sys, LogLevel::Error, LogStream::Err,
                 "qor: compressed data at %08x is refused: %d packed bytes, %u in its block\n", src, packed, room - 8);
        return 0;
    }
    if (dst && decoded > dstSize) {
        Port_Log(LogArea::Sys, LogLevel::Error, LogStream::Err,
                 "qor: compressed data at %08x is refused: it unpacks to %u bytes, more than its %u-byte buffer\n", src,
                 decoded, dstSize);
        return 0;
    }
    if (!dst) {
        dst = Heap_Alloc(static_cast<int>(decoded), 32, 0, kHeapAny);
        if (!dst) return 0;
    }
    bool ok = packed >= 0 && DecodeBlocks(Reader{in + 8, in + 8 + packed}, Port_Ptr<u8>(dst), decoded);
    if (!ok) Port_Log(LogArea::Sys, LogLevel::Warn, LogStream::Err, "qor: damaged compressed data at %08x\n", src);
    return dst;
}
