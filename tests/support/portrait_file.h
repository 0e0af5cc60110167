// Character portrait files as the fight side panels read them (the same files the selects show as
// faces, `versusfile::FacePicture`'s place): one 256 x 512 texture of 8-bit indexes with a
// 256-colour palette, uploaded as 32-bit words (128 x 256, buffer width 128) and read back as
// 8-bit texels (buffer width 256), byte-pair packed. The texel arrangement comes from the emulated
// chip's own address functions, so a decoder is checked against the chip, not against itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "byte_pair_file.h"
#include "gs/chip/gs_layout.h"

namespace portraitfile {

constexpr int kW = 256, kH = 512;
constexpr uint32_t kIndexAt = 96, kIndexBytes = 131072, kPaletteAt = kIndexAt + 96 + kIndexBytes;

// Palette entries are R, G, B, A bytes (A in the console's 0..128); `colour(k)` is index k's.
using IndexFn = uint8_t (*)(int x, int y);
using ColourFn = uint32_t (*)(int k);

inline uint32_t Rgba(int r, int g, int b, int a) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
}

// The unpacked texture file: header and entry, the index upload, the palette upload.
inline std::vector<uint8_t> Texture(IndexFn index, ColourFn colour) {
    std::vector<uint8_t> b(kPaletteAt + 96 + 1024, 0);
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    put32(0, 1);
    put32(4, 32 / 4);
    put32(32, kIndexAt / 4);
    put32(36, kPaletteAt / 4);
    put32(40, kIndexBytes);
    put32(44, 1024);
    put32(56, 2);
    const uint64_t tex0 = 4ull << 14 | uint64_t(kPsmT8) << 20 | 8ull << 26 | 9ull << 30;
    put32(80, static_cast<uint32_t>(tex0));
    put32(84, static_cast<uint32_t>(tex0 >> 32));
    // Which word of the upload lands on each local-memory word.
    std::vector<uint32_t> wordOf(kIndexBytes / 4);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 128; x++)
            wordOf[gs_layout::Locate(0, 2, kPsmCt32, x, y).word] = static_cast<uint32_t>(y * 128 + x);
    uint8_t *data = &b[kIndexAt + 96];
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            const gs_layout::Loc l = gs_layout::Locate(0, 4, kPsmT8, x, y);
            data[wordOf[l.word] * 4 + l.shift / 8] = index(x, y);
        }
    // The palette in the CSM1 order: entries 8..15 and 16..23 of every 32 swapped.
    for (int k = 0; k < 256; k++) {
        const int at = (k & ~0x18) | (k & 8) << 1 | (k & 16) >> 1;
        put32(kPaletteAt + 96 + 4 * static_cast<uint32_t>(at), colour(k));
    }
    return b;
}

inline std::string File(IndexFn index, ColourFn colour) { return Test_PackedBytePairs(Texture(index, colour)); }

// A figure: a skin-coloured head (centre 128, 150, radius 40) over a body of colour index 2 from
// row 190 down; the rest clear. Index 3 is a grey floor for the portrait without a figure.
inline uint8_t FigureIndex(int x, int y) {
    const int dx = x - 128, dy = y - 150;
    if (dx * dx + dy * dy <= 40 * 40) return 1;
    if (y >= 190 && x >= 70 && x < 186) return 2;
    return 0;
}
inline uint8_t FloorIndex(int, int y) { return y >= 400 ? 3 : 0; }
inline uint32_t RedBody(int k) {
    const uint32_t c[4] = {Rgba(0, 0, 0, 0), Rgba(220, 170, 120, 128), Rgba(200, 40, 40, 128), Rgba(90, 90, 90, 128)};
    return k < 4 ? c[k] : Rgba(0, 0, 0, 0);
}
inline uint32_t BlueBody(int k) { return k == 2 ? Rgba(40, 60, 210, 128) : RedBody(k); }

// The portraits the whole-program runs give fighters 4 (red) and 9 (blue).
inline std::string RedFigure() { return File(FigureIndex, RedBody); }
inline std::string BlueFigure() { return File(FigureIndex, BlueBody); }
inline std::string FloorOnly() { return File(FloorIndex, RedBody); }

}  // namespace portraitfile
