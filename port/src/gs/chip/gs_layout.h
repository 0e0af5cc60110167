// Where each pixel of every format lives in the GS's local memory: the console's block and column
// arrangements and the address of one pixel. Shared by local memory and the software rasteriser,
// which inlines the address arithmetic in its pixel loops.
#pragma once
#include "gs_mem.h"
#include "port/core/types.h"
#include "port/gs/gs_regs.h"

namespace gs_layout {
// Layout tables: the GS's arrangement of blocks in a page and of pixels in a block.
constexpr u8 kBlock32[4][8] = {
    {0, 1, 4, 5, 16, 17, 20, 21},
    {2, 3, 6, 7, 18, 19, 22, 23},
    {8, 9, 12, 13, 24, 25, 28, 29},
    {10, 11, 14, 15, 26, 27, 30, 31},
};
constexpr u8 kBlock16[8][4] = {
    {0, 2, 8, 10}, {1, 3, 9, 11}, {4, 6, 12, 14}, {5, 7, 13, 15},
    {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31},
};
constexpr u8 kBlock16S[8][4] = {
    {0, 2, 16, 18}, {1, 3, 17, 19}, {8, 10, 24, 26}, {9, 11, 25, 27},
    {4, 6, 20, 22}, {5, 7, 21, 23}, {12, 14, 28, 30}, {13, 15, 29, 31},
};
constexpr u8 kCol32[8][8] = {
    {0, 1, 4, 5, 8, 9, 12, 13},         {2, 3, 6, 7, 10, 11, 14, 15},
    {16, 17, 20, 21, 24, 25, 28, 29},   {18, 19, 22, 23, 26, 27, 30, 31},
    {32, 33, 36, 37, 40, 41, 44, 45},   {34, 35, 38, 39, 42, 43, 46, 47},
    {48, 49, 52, 53, 56, 57, 60, 61},   {50, 51, 54, 55, 58, 59, 62, 63},
};
constexpr u8 kCol16[8][16] = {
    {0, 2, 8, 10, 16, 18, 24, 26, 1, 3, 9, 11, 17, 19, 25, 27},
    {4, 6, 12, 14, 20, 22, 28, 30, 5, 7, 13, 15, 21, 23, 29, 31},
    {32, 34, 40, 42, 48, 50, 56, 58, 33, 35, 41, 43, 49, 51, 57, 59},
    {36, 38, 44, 46, 52, 54, 60, 62, 37, 39, 45, 47, 53, 55, 61, 63},
    {64, 66, 72, 74, 80, 82, 88, 90, 65, 67, 73, 75, 81, 83, 89, 91},
    {68, 70, 76, 78, 84, 86, 92, 94, 69, 71, 77, 79, 85, 87, 93, 95},
    {96, 98, 104, 106, 112, 114, 120, 122, 97, 99, 105, 107, 113, 115, 121, 123},
    {100, 102, 108, 110, 116, 118, 124, 126, 101, 103, 109, 111, 117, 119, 125, 127},
};
constexpr u8 kCol8First[4][16] = {
    {0, 4, 16, 20, 32, 36, 48, 52, 2, 6, 18, 22, 34, 38, 50, 54},
    {8, 12, 24, 28, 40, 44, 56, 60, 10, 14, 26, 30, 42, 46, 58, 62},
    {33, 37, 49, 53, 1, 5, 17, 21, 35, 39, 51, 55, 3, 7, 19, 23},
    {41, 45, 57, 61, 9, 13, 25, 29, 43, 47, 59, 63, 11, 15, 27, 31},
};
constexpr u8 kCol4First[4][32] = {
    {0, 8, 32, 40, 64, 72, 96, 104, 2, 10, 34, 42, 66, 74, 98, 106,
     4, 12, 36, 44, 68, 76, 100, 108, 6, 14, 38, 46, 70, 78, 102, 110},
    {16, 24, 48, 56, 80, 88, 112, 120, 18, 26, 50, 58, 82, 90, 114, 122,
     20, 28, 52, 60, 84, 92, 116, 124, 22, 30, 54, 62, 86, 94, 118, 126},
    {65, 73, 97, 105, 1, 9, 33, 41, 67, 75, 99, 107, 3, 11, 35, 43,
     69, 77, 101, 109, 5, 13, 37, 45, 71, 79, 103, 111, 7, 15, 39, 47},
    {81, 89, 113, 121, 17, 25, 49, 57, 83, 91, 115, 123, 19, 27, 51, 59,
     85, 93, 117, 125, 21, 29, 53, 61, 87, 95, 119, 127, 23, 31, 55, 63},
};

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
