// What the text engine's tests share: a synthetic boot package in the game heap with two fonts
// and an icon texture set, the tag and icon start-up data, and the flushed sprites read back
// from the frame's packets.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "gfx/tex.h"
#include "gfx_fixture.h"
#include "menu/font/font.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace fontfix {
// Glyph sheet places: font 0 has codes 32..126 and 0xFF10, each 8 + (code % 3) pixels wide and
// 16 high at x = (code - 32) x 8, y 0 (0xFF10 at x 768); font 1 has 'A' (at y 256, 12 wide) and
// 'Z' (y 256, 10 wide).
inline int Width0(int code) { return code == 0xFF10 ? 16 : 8 + code % 3; }
inline int SheetX0(int code) { return code == 0xFF10 ? 768 : (code - 32) * 8; }

struct Sprite {
    u64 tex0;
    u32 rgba;
    int u0, v0, u1, v1;
    int x0, y0, x1, y1;  // pixels
    u32 z;
    int code() const { return u0 / 16 >= 768 ? 0xFF10 : (u0 / 16) / 8 + 32; }
};

// The fonts' TEX0 word: 1024 x 1024 texels of 4 bits.
constexpr u64 kFontTex0 = 20ull << 20 | 10ull << 26 | 10ull << 30;

// Byte offsets inside the boot package.
constexpr u32 kFont0 = 64, kFont1 = 4096, kIconSet = 6144, kBootSize = 8192;

inline void PutGlyph(u8 *g, int code, int x, int w, int y, int h, int pal) {
    u16 rec[3] = {static_cast<u16>(code), static_cast<u16>(x | w << 10 | (pal & 1) << 15),
                  static_cast<u16>(y | h << 10 | (pal >> 1) << 15)};
    memcpy(g, rec, 6);
}

// A font at offset `at` of the package: header, texture record at +48, glyphs at +112, then
// 256 bytes of pixels and 64 of palette.
inline void BuildFont(u8 *pkg, u32 at, const std::vector<std::vector<int>> &glyphs, int lineHeight) {
    u8 *f = pkg + at;
    FontData d{};
    d.tex = 48;
    d.glyphs = 112;
    d.glyphCount = static_cast<s32>(glyphs.size());
    d.unk1C = 7;
    d.lineHeight = lineHeight;
    memcpy(f, &d, sizeof d);
    TexEntry t{};
    u32 pix = 112 + 6 * static_cast<u32>(glyphs.size());
    pix = (pix + 15) & ~15u;
    t.pixOfs = pix;
    t.pixSize = 256;
    t.clutOfs = pix + 256;
    t.clutSize = 64;
    t.pixBlt = 0x1410;
    t.tex0 = kFontTex0;
    memcpy(f + 48, &t, sizeof t);
    for (size_t i = 0; i < glyphs.size(); i++) {
        const auto &g = glyphs[i];
        PutGlyph(f + 112 + 6 * i, g[0], g[1], g[2], g[3], g[4], g[5]);
    }
}

inline std::vector<std::vector<int>> Font0Glyphs() {
    std::vector<std::vector<int>> g;
    for (int c = 32; c < 127; c++) g.push_back({c, SheetX0(c), Width0(c), 0, 16, c == 'B' ? 3 : 0});
    g.push_back({0xFF10, 768, 16, 0, 16, 0});
    return g;
}
}  // namespace fontfix

class FontTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Test_FillTexBltPacket();
        Font_ResetForTest();
        FontIcon_ResetForTest();
        boot = Heap_Alloc(static_cast<int>(fontfix::kBootSize), 64, 0, kHeapAny);
        u8 *pkg = Port_Ptr<u8>(boot);
        memset(pkg, 0, fontfix::kBootSize);
        u32 *w = reinterpret_cast<u32 *>(pkg);
        w[1] = fontfix::kFont0 | 1;  // low bits are flags
        w[2] = fontfix::kFont1;
        w[8] = fontfix::kIconSet;
        fontfix::BuildFont(pkg, fontfix::kFont0, fontfix::Font0Glyphs(), 16);
        fontfix::BuildFont(pkg, fontfix::kFont1, {{'A', 0, 12, 256, 16, 0}, {'Z', 16, 10, 256, 16, 0}}, 20);
        BuildIconSet(pkg + fontfix::kIconSet);
        common = Heap_Alloc(sizeof(CommonRes), 16, 0, kHeapAny);
        memset(Port_Ptr(common), 0, sizeof(CommonRes));
        Port_Ptr<CommonRes>(common)->boot = boot;
        gCommonRes.addr = common;
        Font_Init(1);
        ASSERT_EQ(Font_GetSlot(0)->data, boot + fontfix::kFont0);
        Font_GetStyle(&kDefault);
    }
    void TearDown() override {
        Font_ResetForTest();
        FontIcon_ResetForTest();
        gCommonRes.addr = 0;
        GfxTest::TearDown();
    }
    // Two 64 x 64 textures of 32-texel cells (TW 6) and a third of 64-texel cells (TW 7).
    static void BuildIconSet(u8 *set) {
        TexFile f{};
        f.count = 3;
        f.entOfs = 8;  // words: the table at byte 32
        memcpy(set, &f, sizeof f);
        for (u32 i = 0; i < 3; i++) {
            TexEntry e{};
            e.pixOfs = (256 + 128 * i) / 4;
            e.pixSize = 64;
            e.clutOfs = (256 + 128 * i + 64) / 4;
            e.clutSize = 64;
            e.tbpOfs = 4 * i;
            e.cbpOfs = i;
            e.tex0 = static_cast<u64>(i == 2 ? 7 : 6) << 26 | static_cast<u64>(i == 2 ? 7 : 6) << 30;
            memcpy(set + 32 + 64 * i, &e, sizeof e);
        }
    }
    // Flushes the whole queue and reads back every sprite of the frame's packets.
    // Flushes the whole queue into emptied packet buffers and reads back what it wrote.
    std::vector<fontfix::Sprite> Flush() {
        Dma_ResetBuffers();
        Font_FlushAll();
        return Sprites(Pending());
    }
    static std::vector<fontfix::Sprite> Sprites(const PktFrame &f) {
        std::vector<fontfix::Sprite> out;
        for (const PktGif &g : f.packets) {
            if (g.flg != 1 || g.nreg != 6) continue;
            for (size_t i = 0; i + 6 <= g.writes.size(); i += 6) {
                const auto *w = &g.writes[i];
                fontfix::Sprite s{};
                s.tex0 = w[0].value;
                s.rgba = static_cast<u32>(w[1].value);
                s.u0 = static_cast<int>(w[2].value & 0x3FFF);
                s.v0 = static_cast<int>(w[2].value >> 16 & 0x3FFF);
                s.x0 = static_cast<int>(w[3].value & 0xFFFF) / 16 - 1792;
                s.y0 = static_cast<int>(w[3].value >> 16 & 0xFFFF) / 16 - 1824;
                s.z = static_cast<u32>(w[3].value >> 32);
                s.u1 = static_cast<int>(w[4].value & 0x3FFF);
                s.v1 = static_cast<int>(w[4].value >> 16 & 0x3FFF);
                s.x1 = static_cast<int>(w[5].value & 0xFFFF) / 16 - 1792;
                s.y1 = static_cast<int>(w[5].value >> 16 & 0xFFFF) / 16 - 1824;
                out.push_back(s);
            }
        }
        return out;
    }
    static std::string Codes(const std::vector<fontfix::Sprite> &sprites) {
        std::string s;
        for (const auto &sp : sprites) s += sp.code() < 127 ? static_cast<char>(sp.code()) : '#';
        return s;
    }
    GAddr boot = 0, common = 0;
    FontStyle kDefault{};
};
