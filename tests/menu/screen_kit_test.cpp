// The screen kit over a recording packet buffer (every direct block kept byte for byte) and a fake
// text service: the page fit, both packet formats, placed art, bars and panels, text layers and
// their squeeze, the prompt row, colours, strings and the list cursor.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/hub/screen_kit.h"
#include "support/test_support.h"
#include "sys/pad.h"

namespace {

using Packet = std::vector<u64>;  // low and high words of each quadword, in order

float Host(f32 v) { return std::bit_cast<float>(v.bits); }
f32 Game(float v) { return F32(std::bit_cast<u32>(v)); }

struct World {
    int aspect = 1333, wide = 0, phase = 0, screen = 0, glyphs = 0;
    f32 narrow = kOne;
    std::vector<Packet> packets;
    std::vector<std::string> texts;      // every text asked for, with its kind
    std::map<std::string, int> advance;  // thousandths of the font size; default 1000 per byte
    std::map<std::string, std::string> translations;
    std::vector<int> sounds, raw;
};
World w;

// The recording buffer: one block at a time, opened at its start.
alignas(16) GsQword sBlock[64];
GsQword *Begin() {
    memset(sBlock, 0xCD, sizeof sBlock);
    return sBlock + 1;
}
GsQword *End(GsQword *end) {
    Packet p;
    for (GsQword *q = sBlock + 1; q < end; q++) p.push_back(q->d[0]), p.push_back(q->d[1]);
    w.packets.push_back(p);
    return sBlock;
}

int Advance(const std::string &t) { return w.advance.count(t) ? w.advance[t] : 1000 * static_cast<int>(t.size()); }
// Text and kind of each id - 256: a text keeps its line, as in the service.
std::vector<std::pair<std::string, int>> sIds;
int TextId(const char *text, int kind) {
    if (!*text || kind > 2) return -1;
    w.texts.push_back(std::to_string(kind) + ":" + text);
    for (size_t i = 0; i < sIds.size(); i++)
        if (sIds[i].first == text && sIds[i].second == kind) return 256 + static_cast<int>(i);
    sIds.emplace_back(text, kind);
    return 255 + static_cast<int>(sIds.size());
}
// Metrics: advance, picture width (= advance), height 1000, baseline 800, padding 0.
int TextInfo(int id, int what) {
    const std::string &t = sIds.at(static_cast<size_t>(id - 256)).first;
    return what <= 1 ? Advance(t) : what == 2 ? 1000 : what == 3 ? 800 : 0;
}
int TextItems(int id, int *items) {
    for (int k = 0; k < 5; k++) items[k] = TextInfo(id, k);
    return 1;
}
int Measure(const char *text, int) { return Advance(text); }
int Raw(int on) {
    w.raw.push_back(on);
    return on;
}
int TrLine(const char *english, char *out, int size) {
    auto it = w.translations.find(english);
    if (it == w.translations.end()) return 0;
    snprintf(out, static_cast<size_t>(size), "%s", it->second.c_str());
    return 1;
}
int PlaySe(int mask, int id) {
    w.sounds.push_back(mask * 100 + id);
    return 0;
}
const PsNeighbours kFake = {
    Begin,
    End,
    [] { return w.aspect; },
    [] { return w.wide; },
    [] { return w.narrow; },
    [] { return w.phase; },
    [] { return w.screen; },
    TextId,
    TextId,
    Measure,
    Measure,
    TextInfo,
    Raw,
    TrLine,
    [](int) { return w.glyphs; },
    PlaySe,
    TextItems,
};

// A sprite packet read back: its picture, screen rectangle (12.4 fixed point decoded), texture
// rectangle (0..1), colour, alpha and first-level flag.
struct Sprite {
    int id;
    float x0, y0, x1, y1, u0, v0, u1, v1;
    u32 tint;
    int alpha, firstLevel;
};
float ScreenX(u64 xyz) { return static_cast<float>(static_cast<int>(xyz & 0xFFFF) - 0x7000) / 16.0f; }
float ScreenY(u64 xyz) { return static_cast<float>(static_cast<int>((xyz >> 16) & 0xFFFF) - 0x7200) / 16.0f; }
float Tex(u64 uv, int shift) { return static_cast<float>((uv >> shift) & 0x3FFF) / 16384.0f; }
Sprite Read(const Packet &p) {
    EXPECT_EQ(p.size(), 20u);
    Sprite s{};
    s.id = static_cast<int>((p[14] >> 37) & 0x3FFF);
    s.x0 = ScreenX(p[17]), s.y0 = ScreenY(p[17]), s.x1 = ScreenX(p[19]), s.y1 = ScreenY(p[19]);
    s.u0 = Tex(p[16], 0), s.v0 = Tex(p[16], 16), s.u1 = Tex(p[18], 0), s.v1 = Tex(p[18], 16);
    s.tint = static_cast<u32>(p[12] & 0xFFFFFF);
    s.alpha = static_cast<int>(p[12] >> 24);
    s.firstLevel = p[4] == 0x61;
    return s;
}
std::vector<Sprite> Sprites() {
    std::vector<Sprite> out;
    for (const Packet &p : w.packets) out.push_back(Read(p));
    return out;
}
f32 P(int v) { return f32::fromInt(v); }

class ScreenKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        w = World{};
        sIds.clear();
        Ps_ResetForTest();
        Ps_SetNeighboursForTest(&kFake);
        Ps_PageSet();
        memset(gPad, 0, sizeof gPad);
    }
    void TearDown() override {
        Ps_SetNeighboursForTest(nullptr);
        Ps_ResetForTest();
    }
};

TEST_F(ScreenKitTest, ThePageKeepsItsShapeAtEveryAspect) {
    struct Row {
        int milli;
        float px, py, pw, ph, left;
    };
    const Row rows[] = {
        {2000, 85.3333f, 0, 341.3333f, 448, -128},  // 2:1: pillarboxed
        {1778, 64.0f, 0, 383.95f, 448, -85.33f},    // 16:9
        {1000, 0, 56, 512, 336, 0},                 // narrower than 4:3: letterboxed
        {1250, 0, 14, 512, 420, 0},                 // 5:4
        {1333, 0, 0.06f, 512, 447.89f, 0},          // the menus kept at 4:3
    };
    for (const Row &r : rows) {
        w.aspect = r.milli;
        Ps_PageSet();
        f32 fit[4];
        Ps_FitForTest(fit);
        EXPECT_NEAR(Host(fit[0]), r.px, 0.05) << r.milli;
        EXPECT_NEAR(Host(fit[1]), r.py, 0.05) << r.milli;
        EXPECT_NEAR(Host(fit[2]), r.pw, 0.05) << r.milli;
        EXPECT_NEAR(Host(fit[3]), r.ph, 0.05) << r.milli;
        EXPECT_NEAR(Host(Ps_Left()), r.left, 0.05) << r.milli;
        // The page's left edge and its right edge in screen units; the shift moves every page x.
        EXPECT_NEAR(Host(Ps_X(kZero)), r.px, 0.05);
        EXPECT_NEAR(Host(Ps_X(P(512))), r.px + r.pw, 0.05);
        EXPECT_NEAR(Host(Ps_Y(P(448))), r.py + r.ph, 0.05);
        Ps_SetShift(P(-160));
        EXPECT_NEAR(Host(Ps_X(P(160))), r.px, 0.05);
        Ps_SetShift(kZero);
    }
    EXPECT_EQ(Ps_Uv(kOne), 16383u);
    EXPECT_EQ(Ps_Uv(kHalf), 8192u);
    EXPECT_EQ(Ps_Uv(Game(-0.5f)), 0u);
    EXPECT_EQ(Ps_Uv(Game(3.0f)), 16383u);
}

TEST_F(ScreenKitTest, TheSpritePacketNamesThePictureInCbp) {
    Ps_SpriteScreenFiltered(300, P(10), P(20), P(110), P(70), kZero, kHalf, kOne, kOne, 0x12345678, 255, 0);
    ASSERT_EQ(w.packets.size(), 1u);
    const Packet want = {
        0x1000000000008004ull,
        0xE,  // GIF tag: four A+D writes
        0x44,
        0x42,  // ALPHA_1
        0x61,
        0x14,  // TEX1_1: the first level only (mips 0)
        0x30000,
        0x47,  // TEST_1
        5,
        0x08,  // CLAMP_1
        0x8400000000008001ull,
        0x535306E1,
        0x80345678,
        0,  // the tint's colour, alpha capped at 128
        0x6A8504001ull | (300ull << 37),
        0x156,  // TEX0_1 with the picture in CBP; PRIM
        0x20000000,
        0x734070A0,  // UV (0, 0.5); XYZ2 (10, 20)
        0x3FFF3FFF,
        0x766076E0,  // UV (1, 1); XYZ2 (110, 70)
    };
    EXPECT_EQ(w.packets[0], want);
    Ps_SpriteScreen(7, P(1), P(2), P(3), P(4), kZero, kZero, kOne, kOne, 0x808080, 128);
    ASSERT_EQ(w.packets.size(), 2u);
    EXPECT_EQ(w.packets[1][4], 0x60u) << "mipmapped";
    EXPECT_EQ(w.packets[1][12], 0x80808080u);
    // Nothing for an empty or inverted rectangle or no alpha.
    Ps_SpriteScreen(7, P(3), P(2), P(3), P(4), kZero, kZero, kOne, kOne, 0x808080, 128);
    Ps_SpriteScreen(7, P(1), P(4), P(3), P(2), kZero, kZero, kOne, kOne, 0x808080, 128);
    Ps_SpriteScreen(7, P(1), P(2), P(3), P(4), kZero, kZero, kOne, kOne, 0x808080, 0);
    EXPECT_EQ(w.packets.size(), 2u);
}

TEST_F(ScreenKitTest, TheQuadPacketIsAGouraudStripOfFourVertices) {
    Ps_ScreenQuad(P(0), P(0), P(512), P(0), P(0), P(448), P(512), P(448), 0x80000001, 0x80000002, 0x80000003,
                  0x80000004);
    ASSERT_EQ(w.packets.size(), 1u);
    const Packet want = {
        0x1000000000008004ull,
        0xE,
        0x01BF000001FF0000ull,
        0x40,
        0x44,
        0x42,
        0x30000,
        0x47,
        0x4C,
        0x00,
        0x2400000000008004ull,
        0x51,
        0x3F80000080000001ull,
        0x72007000,
        0x3F80000080000002ull,
        0x72009000,
        0x3F80000080000003ull,
        0x8E007000,
        0x3F80000080000004ull,
        0x8E009000,
    };
    EXPECT_EQ(w.packets[0], want);
    // A page rectangle on a 2:1 screen: its corners go through the fit, top colour twice.
    w.packets.clear();
    w.aspect = 2000;
    Ps_PageSet();
    Ps_Rect(kZero, kZero, P(512), P(448), 0x80112233, 0x80445566);
    ASSERT_EQ(w.packets.size(), 1u);
    const Packet &p = w.packets[0];
    EXPECT_NEAR(ScreenX(p[13]), 85.3125f, 0.07);
    EXPECT_NEAR(ScreenX(p[15]), 426.625f, 0.07);
    EXPECT_EQ(p[12] & 0xFFFFFFFF, 0x80112233u);
    EXPECT_EQ(p[14] & 0xFFFFFFFF, 0x80112233u);
    EXPECT_EQ(p[16] & 0xFFFFFFFF, 0x80445566u);
    // A disc is 32 segments fanned from its centre.
    w.packets.clear();
    Ps_Disc(P(100), P(100), P(10), 0x80FFFFFF, 0x80000000);
    EXPECT_EQ(w.packets.size(), 32u);
}

TEST_F(ScreenKitTest, PlacedArtBarsAndPanels) {
    // A picture placed by height keeps its shape (0.857 turns a height into the same width).
    Ps_Stand(MKO_HOSTS_PUZZLED, P(200), P(300), P(100), 128);
    Ps_Icon(MKO_BTN_CROSS, P(100), P(50), P(20), 200);
    Ps_Stand(MKO_QUELM_CRT, P(200), P(300), P(100), 128);  // no size: nothing
    std::vector<Sprite> s = Sprites();
    ASSERT_EQ(s.size(), 2u);
    const float half = 100.0f * 636 / 698 * 0.857f * 0.5f;
    EXPECT_NEAR(s[0].x0, 200 - half, 0.07);
    EXPECT_NEAR(s[0].x1, 200 + half, 0.07);
    EXPECT_EQ(s[0].tint, 0x808080u);
    EXPECT_NEAR(s[1].x1 - s[1].x0, 20 * 0.857f, 0.13);
    EXPECT_EQ(s[1].alpha, 128);

    // The gold bar over 200 x 20: caps of 20 x 40 / 81 x 0.857 = 8.464, a mipmapped middle.
    w.packets.clear();
    Ps_Pill(MKO_KIT_GOLD, P(100), P(100), P(300), P(120), 128);
    s = Sprites();
    ASSERT_EQ(s.size(), 3u);
    for (const Sprite &x : s) EXPECT_EQ(x.id, MKO_KIT_GOLD);
    EXPECT_NEAR(s[0].x1 - s[0].x0, 8.464, 0.07);
    EXPECT_NEAR(s[2].x1 - s[2].x0, 8.464, 0.07);
    EXPECT_NEAR(s[0].u1, 40.0 / 306, 0.001);
    EXPECT_NEAR(s[1].u0, 40.0 / 306, 0.001);
    EXPECT_NEAR(s[1].u1, 1 - 40.0 / 306, 0.001);
    EXPECT_FALSE(s[1].firstLevel);
    // A bar of the bar art under 2.5 x its height is the compact picture whole.
    w.packets.clear();
    Ps_Pill(MKO_KIT_BAR, P(0), P(0), P(100), P(50), 128);
    s = Sprites();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].id, MKO_KIT_BAR_COMPACT);
    // Over 400 x 50: caps of 21.425; a short middle keeps its first level; a bar narrower than two
    // caps has caps of half its width and no middle.
    w.packets.clear();
    Ps_Pill(MKO_KIT_BAR, P(0), P(0), P(400), P(50), 128);
    s = Sprites();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_NEAR(s[0].x1 - s[0].x0, 21.425, 0.07);
    EXPECT_FALSE(s[1].firstLevel);
    w.packets.clear();
    Ps_Pill(MKO_KIT_GOLD, P(0), P(0), P(60), P(20), 128);
    EXPECT_TRUE(Sprites()[1].firstLevel) << "a middle shorter than four heights";
    w.packets.clear();
    Ps_Pill(MKO_KIT_GOLD, P(0), P(0), P(10), P(20), 128);
    s = Sprites();
    ASSERT_EQ(s.size(), 2u) << "the empty middle draws nothing";
    EXPECT_NEAR(s[0].x1 - s[0].x0, 5, 0.07);

    // Panels: nine slices row by row; the window's corners 49 x 0.22 = 10.78 tall on a 100-tall box,
    // the dialog's 0.34 x 40 = 13.6 on a 40-tall one.
    w.packets.clear();
    Ps_Panel(MKO_KIT_WINDOW, P(100), P(100), P(300), P(200), 128);
    s = Sprites();
    ASSERT_EQ(s.size(), 9u);
    const float kY = 447.888f / 448;
    EXPECT_NEAR(s[0].y1 - s[0].y0, 10.78 * kY, 0.07);
    EXPECT_NEAR(s[0].x1 - s[0].x0, 10.78 * 0.857, 0.07);
    EXPECT_NEAR(s[4].u0, 49.0 / 465, 0.001);
    EXPECT_NEAR(s[4].v0, 49.0 / 224, 0.001);
    EXPECT_NEAR(s[8].x1, 300, 0.07);
    EXPECT_LT(s[2].x0, s[2].x1);
    EXPECT_GT(s[3].y0, s[0].y0);
    w.packets.clear();
    Ps_Panel(MKO_KIT_DIALOG, P(0), P(0), P(200), P(40), 128);
    EXPECT_NEAR(Sprites()[0].y1 - Sprites()[0].y0, 13.6 * kY, 0.07);
}

TEST_F(ScreenKitTest, ColoursHaveRedInTheLowByte) {
    EXPECT_EQ(Ps_Rgba(0x12, 0x34, 0x56, 0x78), 0x78563412u);
    EXPECT_EQ(Ps_Rgba(300, 0, 0, 0), 0x2Cu) << "each channel is a byte";
    EXPECT_EQ(Ps_Tint(0x12345678), 0x1A2B3Cu) << "halved; alpha 0";
    EXPECT_EQ(Ps_Tint(0xFFFFFFFF), 0x7F7F7Fu);
    EXPECT_EQ(Ps_Mix(0xFF000000, 0xFF0000FF, kHalf), 0x7Fu) << "127.5 truncated; alpha 0";
    EXPECT_EQ(Ps_Mix(0x00102030, 0x00FFFFFF, kZero), 0x102030u);
    EXPECT_EQ(Ps_Mix(0x00102030, 0x00FFFFFF, kOne), 0xFFFFFFu);
    EXPECT_EQ(Ps_Mix(0x000000FF, 0x00000000, Game(2.0f)), 0u) << "clamped";
}

TEST_F(ScreenKitTest, LargeTextIsAnOutlineAndThreeBandsSqueezedToItsWidth) {
    // "ABCD" advances 4000 thousandths: at scale 1 it is 4 x 27.5 x 0.49 x 0.857 = 46.19 wide.
    const float natural = 4 * 27.5f * 0.49f * 0.857f;
    Ps_Text(P(100), P(100), "ABCD", kOne, kZero, 3);
    std::vector<Sprite> s = Sprites();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_NEAR(s[0].x1 - s[0].x0, natural, 0.13);
    EXPECT_NEAR(s[0].v0, 0.5, 0.001) << "the outline layer";
    EXPECT_EQ(s[0].tint, Ps_Tint(0x80502808));
    EXPECT_NEAR(s[1].v0, 0.0, 0.001) << "the fill's first band";
    EXPECT_NEAR(s[3].v1, 0.5, 0.001);
    EXPECT_EQ(s[1].tint, Ps_Tint(Ps_Mix(0x80FFFCD0, 0x80FFE070, Game(1.0f / 6))));
    for (const Sprite &x : s) EXPECT_EQ(x.alpha, 128);
    EXPECT_EQ(w.texts[0], "0:ABCD");
    // Squeezed: to the width up to 0.6 of it; never below.
    struct Row {
        float width, fit;
    };
    for (const Row &r : {Row{natural / 2, 0.6f}, Row{natural / 1.25f, 0.8f}, Row{natural / 3, 0.6f},
                         Row{natural / 1.5f, 1 / 1.5f}, Row{natural * 2, 1.0f}}) {
        w.packets.clear();
        Ps_Text(P(100), P(100), "ABCD", kOne, Game(r.width), 0);
        EXPECT_NEAR(Sprites()[0].x1 - Sprites()[0].x0, natural * r.fit, 0.13) << r.width;
    }
    // Centred after the squeeze; right-aligned ends at x.
    w.packets.clear();
    Ps_Align(1);
    Ps_Text(P(200), P(100), "ABCD", kOne, Game(natural / 1.25f), 0);
    Ps_Align(2);
    Ps_Text(P(200), P(100), "ABCD", kOne, kZero, 0);
    Ps_Align(0);
    s = Sprites();
    EXPECT_NEAR((s[0].x0 + s[0].x1) / 2, 200, 0.13);
    EXPECT_NEAR(s[4].x1, 200, 0.13);
    // An outer outline adds eight layers; an empty text or no line draws nothing.
    w.packets.clear();
    Ps_TextExOuter(P(10), P(10), "AB", kOne, kZero, 0x60FFFFFF, 0x60FFFFFF, 0x60000000, 0x40000000, kOne);
    EXPECT_EQ(w.packets.size(), 12u);
    EXPECT_EQ(Sprites()[0].alpha, 0x60) << "every layer takes the top colour's alpha";
    w.packets.clear();
    Ps_Text(P(10), P(10), "", kOne, kZero, 0);
    Ps_Heading(P(10), P(10), "", kOne, kZero, 128);
    Ps_Msg(P(10), P(10), "", kOne, 128);
    EXPECT_TRUE(w.packets.empty());
    // Raw text holds the translation off around the call.
    Ps_TextRaw(P(10), P(10), "Name", kOne, kZero, 0);
    EXPECT_EQ(w.raw, (std::vector<int>{1, 0}));
    // The fill takes each text's own colours, also when texts of two styles take turns.
    struct Fill {
        int style;
        u32 top, bottom;
    };
    for (const Fill &f :
         {Fill{3, 0x80FFFCD0, 0x80FFE070}, Fill{0, 0x80FFFFFF, 0x80FFD8E4}, Fill{3, 0x80FFFCD0, 0x80FFE070}}) {
        w.packets.clear();
        Ps_Text(P(100), P(100), "ABCD", kOne, kZero, f.style);
        ASSERT_EQ(Sprites().size(), 4u);
        EXPECT_EQ(Sprites()[3].tint, Ps_Tint(Ps_Mix(f.top, f.bottom, Game(5.0f / 6)))) << f.style;
    }
}

TEST_F(ScreenKitTest, ALineDrawnAgainIsPlacedAnewWhenItsTextPlaceOrPageChanges) {
    // Each change after a drawing of the step before: the packets must be those of a kit that
    // never placed the line (its kept placements forgotten), and differ from the step before.
    struct Step {
        const char *what;
        int advance, x, y;
        float scale, width, narrow, shift;
        int aspect;
    };
    const Step steps[] = {
        {"first", 4000, 100, 100, 1.0f, 0, 1.0f, 0, 1333},
        {"another font: a wider line", 6000, 100, 100, 1.0f, 0, 1.0f, 0, 1333},
        {"moved across", 6000, 120, 100, 1.0f, 0, 1.0f, 0, 1333},
        {"moved down", 6000, 120, 90, 1.0f, 0, 1.0f, 0, 1333},
        {"smaller", 6000, 120, 90, 0.5f, 0, 1.0f, 0, 1333},
        {"squeezed", 6000, 120, 90, 0.5f, 30, 1.0f, 0, 1333},
        {"narrowed", 6000, 120, 90, 0.5f, 30, 0.75f, 0, 1333},
        {"page shifted", 6000, 120, 90, 0.5f, 30, 0.75f, -20, 1333},
        {"page refitted", 6000, 120, 90, 0.5f, 30, 0.75f, -20, 1000},
        {"back to the first", 4000, 100, 100, 1.0f, 0, 1.0f, 0, 1333},
    };
    const auto draw = [](const Step &s) {
        w.advance["ABCD"] = s.advance;
        w.narrow = Game(s.narrow);
        w.aspect = s.aspect;
        Ps_PageSet();
        Ps_SetShift(Game(s.shift));
        w.packets.clear();
        Ps_Text(P(s.x), P(s.y), "ABCD", Game(s.scale), Game(s.width), 3);
        return w.packets;
    };
    std::vector<Packet> before = draw(steps[0]);
    for (const Step &s : steps) {
        const std::vector<Packet> kept = draw(s), again = draw(s);
        Ps_ResetForTest();
        const std::vector<Packet> fresh = draw(s);
        ASSERT_EQ(fresh.size(), 4u) << s.what;
        EXPECT_EQ(kept, fresh) << s.what;
        EXPECT_EQ(again, fresh) << s.what << ", drawn twice";
        if (&s != steps) {
            EXPECT_NE(kept, before) << s.what;
        }
        before = kept;
    }
    EXPECT_EQ(sIds.size(), 1u) << "one line, its id kept throughout";
}

TEST_F(ScreenKitTest, SmallTextGrowsOnTheHubPageAndOnVeryWideScreens) {
    Ps_Text(P(100), P(100), "AB", Game(0.8f), kZero, 0);
    const Sprite plain = Sprites()[0];
    w.phase = 1, w.screen = 52;
    w.packets.clear();
    Ps_Text(P(100), P(100), "AB", Game(0.8f), kZero, 0);
    const Sprite hub = Sprites()[0];
    EXPECT_NEAR((hub.x1 - hub.x0) / (plain.x1 - plain.x0), 1.2, 0.01) << "0.8 comes out at 0.96";
    // The fill's top: base - k x baseline, base = y + cell x 0.744; 2.2 units higher at once.
    const float k = 0.96f * 27.5f * 0.49f / 1000, base = 100 - 2.2f + 0.96f * 27.5f * 0.744f;
    EXPECT_NEAR(hub.y0 * 448 / 447.888f, base - k * 800, 0.13);
    // A 2:1 screen with wide menus grows it by another 1.2; outside the menu phase nothing grows.
    w.aspect = 2000, w.wide = 1;
    Ps_PageSet();
    w.packets.clear();
    Ps_Text(P(100), P(100), "AB", Game(0.8f), kZero, 0);
    EXPECT_NEAR((Sprites()[0].x1 - Sprites()[0].x0) / (hub.x1 - hub.x0), 1.2 * 341.333 / 512, 0.01);
    w.phase = 0;
    w.packets.clear();
    Ps_Text(P(100), P(100), "AB", Game(0.8f), kZero, 0);
    EXPECT_NEAR((Sprites()[0].x1 - Sprites()[0].x0) / (plain.x1 - plain.x0), 341.333 / 512, 0.01);
}

TEST_F(ScreenKitTest, HeadingsAndMessageLines) {
    Ps_Heading(P(100), P(100), "Title", kOne, kZero, 100);
    std::vector<Sprite> s = Sprites();
    ASSERT_EQ(s.size(), 1u) << "a heading is its whole picture";
    EXPECT_EQ(s[0].tint, 0x7F7F7Fu);
    EXPECT_EQ(s[0].alpha, 100);
    EXPECT_NEAR(s[0].v1, 1.0, 0.001);
    EXPECT_EQ(w.texts.back(), "2:Title");
    // A message line: outline in dark blue, then one white band; 11.5 per unit of scale.
    w.packets.clear();
    Ps_Msg(P(50), P(50), "Hello", kOne, 128);
    s = Sprites();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].tint, Ps_Tint(0x281410));
    EXPECT_EQ(s[1].tint, 0x7F7F7Fu);
    EXPECT_NEAR(s[0].x1 - s[0].x0, 5 * 11.5 * 0.857, 0.13);
    EXPECT_NEAR(Host(Ps_MsgWidth("Hello", kOne)), 5 * 11.5 * 0.857, 0.01);
    EXPECT_NEAR(Host(Ps_TextWidth("Hello", kOne)), 5 * 27.5 * 0.49 * 0.857, 0.01);
    EXPECT_NEAR(Host(Ps_TextTop(P(32), Game(1.3f))), 32 - 1.3 * 27.5 * 0.499, 0.001);
    // Narrow wide-screen text: every width shrinks by the narrowing.
    w.narrow = Game(0.75f);
    EXPECT_NEAR(Host(Ps_MsgWidthLiteral("Hello", kOne)), 5 * 11.5 * 0.857 * 0.75, 0.01);
}

TEST_F(ScreenKitTest, PromptsKeepSixCopiedLabelsEndingAtTheRowsEnd) {
    char label[16] = "Enter";
    Ps_PromptsClear();
    Ps_Prompt(0, label);
    strcpy(label, "XXXXX");  // the caller's buffer changes before the row is drawn
    for (int k = 1; k < 7; k++) Ps_Prompt(2, "Back");
    Ps_PromptsDraw();
    std::vector<Sprite> s = Sprites();
    ASSERT_EQ(s.size(), 18u) << "six prompts: icon, outline, fill";
    EXPECT_EQ(w.texts[0], "1:Enter");
    EXPECT_EQ(s[0].id, MKO_BTN_CROSS);
    EXPECT_EQ(s[3].id, MKO_BTN_TRIANGLE);
    EXPECT_NEAR(s[0].y0, 415.5 * 447.888 / 448, 0.07);
    EXPECT_NEAR(s[0].y1, 434.5 * 447.888 / 448, 0.07);
    // The last label ends 11 units before the row's end; each icon is 19 x 0.857 wide, 5 before
    // its label.
    const Sprite &last = s[17];
    EXPECT_NEAR(last.x1, 470 - 11, 0.13);
    EXPECT_NEAR(s[16].x0 - s[15].x1, 5, 0.13);
    // The other glyph set; kinds outside the table are cross.
    w.glyphs = 1;
    EXPECT_EQ(Ps_ButtonPic(0), MKO_BTN_XBOX_A);
    EXPECT_EQ(Ps_ButtonPic(4), MKO_BTN_XBOX_B);
    EXPECT_EQ(Ps_ButtonPic(3), MKO_BTN_LEFTRIGHT);
    EXPECT_EQ(Ps_ButtonPic(9), MKO_BTN_CROSS);
    EXPECT_NEAR(Host(Ps_ButtonW(3, P(19))), 19.0 * 422 / 256 * 0.857, 0.01);
}

TEST_F(ScreenKitTest, CopyAndCatTranslateAndStayInsideTheirBuffers) {
    w.translations["Back"] = "Volver";
    char out[8];
    Ps_Copy(out, "Back", sizeof out);
    EXPECT_STREQ(out, "Volver");
    Ps_Copy(out, "Back", 4);
    EXPECT_STREQ(out, "Vol");
    Ps_Copy(out, "anything", 1);
    EXPECT_STREQ(out, "");
    strcpy(out, "Back");
    Ps_Copy(out, out, sizeof out);
    EXPECT_STREQ(out, "Back") << "a buffer copied onto itself is not translated";
    // Cut on a character boundary: "añb" keeps "a" rather than half of the "ñ".
    Ps_Copy(out,
            "a\xC3\xB1"
            "b",
            3);
    EXPECT_STREQ(out, "a");
    char line[12] = "Go: ";
    Ps_Cat(line, "Back", sizeof line);
    EXPECT_STREQ(line, "Go: Volver");
    Ps_Cat(line, "123456", sizeof line);
    EXPECT_STREQ(line, "Go: Volver1");
    EXPECT_EQ(Ps_Len(line), 11);
}

TEST_F(ScreenKitTest, ListCursorsWrapWithTheCursorSound) {
    struct Row {
        u32 repeat;
        s32 count, from, to, moved;
    };
    const Row rows[] = {
        {0x4, 5, 4, 0, 1}, {0x800000, 5, 4, 0, 1}, {0x8, 5, 0, 4, 1}, {0x1000000, 5, 2, 1, 1},
        {0x4, 1, 0, 0, 0}, {0, 5, 2, 2, 0},        {0x4, 0, 3, 3, 0},
    };
    for (const Row &r : rows) {
        w.sounds.clear();
        gPad[0].gameRepeat = r.repeat;
        s32 cur = r.from;
        EXPECT_EQ(Ps_Move(&cur, r.count), r.moved) << r.repeat << " " << r.count;
        EXPECT_EQ(cur, r.to);
        EXPECT_EQ(w.sounds, r.moved ? std::vector<int>{100} : std::vector<int>{});
    }
    gPad[0].gameRepeat = 0x400000;
    EXPECT_EQ(Ps_Side(), 1);
    gPad[0].gameRepeat = 0x1;
    EXPECT_EQ(Ps_Side(), -1);
    gPad[0].gameRepeat = 0;
    EXPECT_EQ(Ps_Side(), 0);
    EXPECT_EQ(Ps_Wrap(-1, 0, 4), 4);
    EXPECT_EQ(Ps_Wrap(5, 0, 4), 0);
    EXPECT_EQ(Ps_Wrap(3, 0, 4), 3);
}

}  // namespace
