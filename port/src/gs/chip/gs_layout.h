// Where each pixel of every format lives in the GS's local memory: the console's block and column
// arrangements and the address of one pixel. Shared by local memory and the software rasteriser,
// which inlines the address arithmetic in its pixel loops.
#pragma once
#include "gs_mem.h"
#include "port/core/types.h"
#include "port/gs/gs_regs.h"
#include "port/gs/gs_tables.h"

namespace gs_layout {
// Derived tables, built at compile time: the full PSMT8 and PSMT4 column arrangements and the
// in-page offsets uploads use (block number x block size + offset within the block).
struct Tables {
    u8 col8[16][16];
    u16 col4[16][32];
    u16 in32[32][64];
    u16 in16[2][64][64];
    u16 in8[64][128];
    u16 in4[128][128];
};
constexpr Tables MakeTables() {
    Tables t{};
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++)
            t.col8[y][x] = static_cast<u8>(kCol8First[y % 4][x ^ (y & 4)] + 64 * ((y / 4) % 4));
        for (int x = 0; x < 32; x++)
            t.col4[y][x] = static_cast<u16>(kCol4First[y % 4][x ^ (y & 4)] + 128 * (y / 4));
    }
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++)
            t.in32[y][x] = static_cast<u16>(kBlock32[y / 8][x / 8] * 64 + kCol32[y % 8][x % 8]);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            t.in16[0][y][x] = static_cast<u16>(kBlock16[y / 8][x / 16] * 128 + kCol16[y % 8][x % 16]);
            t.in16[1][y][x] = static_cast<u16>(kBlock16S[y / 8][x / 16] * 128 + kCol16[y % 8][x % 16]);
        }
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            t.in8[y][x] = static_cast<u16>(kBlock32[y / 16][x / 16] * 256 + t.col8[y % 16][x % 16]);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++)
            t.in4[y][x] = static_cast<u16>(kBlock16[y / 16][x / 32] * 512 + t.col4[y % 16][x % 32]);
    return t;
}
constexpr Tables kTables = MakeTables();

constexpr u32 kWordMask = kGsVramWords - 1;

constexpr bool IsZ(u32 psm) { return psm == kPsmZ32 || psm == kPsmZ24 || psm == kPsmZ16 || psm == kPsmZ16S; }

// Where a pixel lives: word index and, inside it, the bit shift and width of its field.
struct Loc {
    u32 word;
    u32 shift;
    u32 mask;  // field mask after shifting down
};

constexpr Loc Locate(u32 bp, u32 bw, u32 psm, u32 x, u32 y) {
    x &= 0xFFFF;
    y &= 0xFFFF;
    u32 zmask = 0, fmt = psm;
    if (IsZ(psm)) {
        zmask = 0x18;
        fmt = psm & 0xF;
    }
    u32 bw1 = bw ? bw : 1;
    switch (fmt) {
    case kPsmCt16:
    case kPsmCt16S: {
        const u8(&blk)[8][4] = fmt == kPsmCt16 ? kBlock16 : kBlock16S;
        u32 block = bp + (x / 64) * 32 + (y / 64) * 32 * bw1 + (blk[(y / 8) % 8][(x / 16) % 4] ^ zmask);
        u32 half = block * 128 + kCol16[y % 8][x % 16];
        return {(half / 2) & kWordMask, (half & 1) * 16, 0xFFFF};
    }
    case kPsmT8: {
        u32 block = (((x / 128) % 512) * 32 + bp + kBlock32[(y / 16) % 4][(x / 16) % 8] +
                     (((bw / 2) * (y / 64)) % 512) * 32) % 16384;
        u32 byte = kTables.col8[y % 16][x % 16];
        return {block * 64 + byte / 4, (byte % 4) * 8, 0xFF};
    }
    case kPsmT4: {
        u32 nibble = ((x / 128) * 32 + bp + kBlock16[(y / 16) % 8][(x / 32) % 4] + (bw / 2) * (y / 128) * 32) * 512 +
                     kTables.col4[y % 16][x % 32];
        return {(nibble / 8) & kWordMask, (nibble % 8) * 4, 0xF};
    }
    default: {
        u32 block = bp + (x / 64) * 32 + (y / 32) * 32 * bw1 + (kBlock32[(y / 8) % 4][(x / 8) % 8] ^ zmask);
        u32 word = (block * 64 + kCol32[y % 8][x % 8]) & kWordMask;
        switch (fmt) {
        case kPsmCt24: return {word, 0, 0xFFFFFF};
        case kPsmT8H: return {word, 24, 0xFF};
        case kPsmT4HL: return {word, 24, 0xF};
        case kPsmT4HH: return {word, 28, 0xF};
        default: return {word, 0, 0xFFFFFFFF};
        }
    }
    }
}
}  // namespace gs_layout
