// A synthetic HUD resource file: a header of six words and five texture resources, each a texture
// file (count, entry-table word offset, two spare words, the table's address) with 64-byte entries
// and a small image and palette block per entry. Plain bytes, so that tests, benchmarks and the
// fuzz seeds can all make one; the offsets of every part are kept for damaging it on purpose.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hudfile {

struct Tex {
    uint32_t wExp = 5, hExp = 4;     // 32 x 16
    uint32_t image = 64, clut = 64;  // block bytes (0: none; else a multiple of 16, at least 32)
    // Nonzero: the palette block is a whole transfer (position, size and direction before the
    // texels) of 256 entries of this colour (RGBA, alpha in the top byte), replacing `clut`. Any
    // texel then shows the colour, so a picture of the HUD sees every sprite that draws.
    uint32_t paletteColour = 0;
};

struct Layout {
    std::vector<Tex> res[5];  // by HUD resource index: 0 gauges/clock/team, 1 notices, 2 combo, 3 prompts, 4 caption
    uint32_t resAt[5] = {};   // byte offset of each resource in the file (filled by Build)
    uint32_t entryAt[5] = {}; // byte offset of each entry table
};

// The header word (byte offset / 4) that holds resource i's offset.
constexpr int kHeaderWord[5] = {1, 4, 5, 2, 3};

// Entry fields that tests look for: image block 0x10 i, palette block i + 1, transfer width words.
inline uint32_t ImageBlock(int i) { return 0x10u * static_cast<uint32_t>(i); }
inline uint32_t ClutBlock(int i) { return static_cast<uint32_t>(i) + 1; }
constexpr uint32_t kImageWidth = 0x00040000;  // DBW 4
constexpr uint32_t kClutWidth = 0x00010000;   // DBW 1

// Textures as the built elements need them: 25 in resource 0, 8 in resource 2, 2 in resource 4, one
// elsewhere.
inline Layout Standard() {
    Layout l;
    l.res[0].resize(25);
    l.res[1].resize(1);
    l.res[2].resize(8);
    l.res[3].resize(1);
    l.res[4].resize(2);
    l.res[0][23] = Tex{7, 5, 64, 64};  // team panel 128 x 32
    l.res[0][24] = Tex{7, 5, 64, 64};  // team bars 128 x 32
    l.res[0][6] = Tex{8, 6, 64, 64};   // panel frame 256 x 64
    l.res[0][7] = Tex{7, 5, 64, 64};   // aura frame 128 x 32
    l.res[0][8] = Tex{8, 6, 64, 64};   // bars 256 x 64
    l.res[2][2] = Tex{7, 6, 64, 64};   // labels 128 x 64
    for (int k = 3; k <= 7; k++) l.res[2][k] = Tex{7, 5, 64, 64};  // banners 128 x 32
    return l;
}

inline void Put32(std::string &b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
inline void Put64(std::string &b, size_t at, uint64_t v) { std::memcpy(&b[at], &v, 8); }

// A ready-made transfer block of `bytes` (a multiple of 16, at least 32): three VIF NOPs and a
// DIRECT, a GIF IMAGE tag, then the texels.
inline std::string Block(uint32_t bytes, char fill) {
    std::string b(bytes, fill);
    const uint32_t qwc = bytes / 16;
    const uint32_t vif[4] = {0, 0, 0, 0x50000000u | (qwc - 1)};
    std::memcpy(&b[0], vif, 16);
    Put64(b, 16, uint64_t{qwc - 2} | 1ull << 15 | 2ull << 58);
    Put64(b, 24, 0);
    return b;
}

// A palette block the chip really takes in: three VIF NOPs and a DIRECT; an A+D tag opening a
// host-to-chip transfer of a 16 x 16 rectangle at the buffer's corner; the IMAGE tag and the 256
// entries, all `colour`.
constexpr uint32_t kTrxpos = 0x51, kTrxreg = 0x52, kTrxdir = 0x53;
inline std::string PaletteTransfer(uint32_t colour) {
    constexpr uint32_t kData = 256 * 4 / 16, qwc = 6 + kData;
    std::string b(16 * qwc, '\0');
    const uint32_t vif[4] = {0, 0, 0, 0x50000000u | (qwc - 1)};
    std::memcpy(&b[0], vif, 16);
    Put64(b, 16, 3 | 1ull << 60);  // A+D, three writes
    Put64(b, 24, 0xE);
    Put64(b, 32, 0), Put64(b, 40, kTrxpos);
    Put64(b, 48, 16 | 16ull << 32), Put64(b, 56, kTrxreg);
    Put64(b, 64, 0), Put64(b, 72, kTrxdir);
    Put64(b, 80, uint64_t{kData} | 1ull << 15 | 2ull << 58);
    Put64(b, 88, 0);
    for (uint32_t i = 0; i < 256; i++) std::memcpy(&b[96 + 4 * i], &colour, 4);
    return b;
}

inline std::string Build(Layout &l) {
    std::string b(32, '\0');
    for (int r = 0; r < 5; r++) {
        const size_t at = b.size();
        const size_t n = l.res[r].size();
        l.resAt[r] = static_cast<uint32_t>(at);
        l.entryAt[r] = static_cast<uint32_t>(at + 32);
        Put32(b, 4 * kHeaderWord[r], static_cast<uint32_t>(at));
        b.resize(at + 32 + 64 * n, '\0');
        Put32(b, at, static_cast<uint32_t>(n));
        Put32(b, at + 4, 8);  // the table follows the 32-byte header
        for (size_t i = 0; i < n; i++) {
            const Tex &t = l.res[r][i];
            const size_t e = at + 32 + 64 * i;
            uint32_t imageAt = 0, clutAt = 0, clutBytes = t.clut;
            if (t.image) {
                imageAt = static_cast<uint32_t>(b.size() - at);
                b += Block(t.image, static_cast<char>(0x40 + i));
            }
            if (t.paletteColour) {
                clutAt = static_cast<uint32_t>(b.size() - at);
                const std::string p = PaletteTransfer(t.paletteColour);
                clutBytes = static_cast<uint32_t>(p.size());
                b += p;
            } else if (t.clut) {
                clutAt = static_cast<uint32_t>(b.size() - at);
                b += Block(t.clut, static_cast<char>(0x80 + i));
            }
            Put32(b, e, imageAt / 4);
            Put32(b, e + 4, clutAt / 4);
            Put32(b, e + 8, t.image);
            Put32(b, e + 12, clutBytes);
            Put32(b, e + 24, kImageWidth);
            Put32(b, e + 28, kClutWidth);
            Put32(b, e + 32, ImageBlock(static_cast<int>(i)));
            Put32(b, e + 36, ClutBlock(static_cast<int>(i)));
            // TEX0: buffer width 1, 8-bit indexed, the exponents, palette 32-bit.
            Put64(b, e + 48, 1ull << 14 | 0x13ull << 20 | uint64_t{t.wExp} << 26 | uint64_t{t.hExp} << 30);
        }
        b.resize((b.size() + 15) & ~size_t{15}, '\0');
    }
    return b;
}

// A boot package whose word 8 names an icon set (the text engine's button icons): a texture
// file shaped like a HUD resource, with `n` entries.
inline std::string IconBoot(size_t n) {
    Layout l;
    for (auto &r : l.res) r.resize(1);
    l.res[0].resize(n);
    const std::string f = Build(l);
    std::string b(64, '\0');
    Put32(b, 32, 64);
    return b + f.substr(l.resAt[0], l.resAt[1] - l.resAt[0]);
}

inline std::string BuildStandard() {
    Layout l = Standard();
    return Build(l);
}

}  // namespace hudfile
