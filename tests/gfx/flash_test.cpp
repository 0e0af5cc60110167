// Vector-animation clips on synthetic files: the bit fields, the whole-file check, the player's
// frames, jumps and actions, drawing into packets (and through the software path into pixels),
// and the nested-clip setters.
#include <cstring>
#include <string>

#include "gfx/flash.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "gfx_fixture.h"
#include "gs/chip/gs_mem.h"
#include "gs/window/gs_start.h"
#include "port/core/env.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "support/flash_clip_file.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
using namespace clipfile;

// Bytes placed after a record so that a reader that runs on shows it.
const Bytes kTrail = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

class FlashTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Flash_ResetForTest();
    }
    Flash *Make(const Bytes &file, GAddr tex = 0) {
        Flash *f = Port_Ptr<Flash>(Heap_Alloc(sizeof(Flash), 16, 0, kHeapAny));
        Flash_Create(f, InHeap(file), tex);
        Flash_Play(f, 1);
        return f;
    }
    static FlashTl *Root(Flash *f) { return Port_Ptr<FlashTl>(f->root); }
    static FlashSlot *Slot(FlashTl *tl, int i) { return Port_Ptr<FlashSlot>(tl->slots) + i; }
    static FlashClip *ClipAt(Flash *f, int i) {
        return Port_Ptr<FlashClip>(Port_Ptr<FlashClipList>(f->clips)->items) + i;
    }
};

// Matrix records ------------------------------------------------------------------------------

struct MtxCase {
    const char *name;
    Bytes record;
    u32 length;
    u32 m[6];  // m0..m5 bits
};

const u32 kMove20 = (f32::fromInt(20) * F32(0x3D4CCCCC)).bits;
const u32 kMoveMinus3 = (f32::fromInt(-3) * F32(0x3D4CCCCC)).bits;

class FlashMtxTest : public FlashTest, public ::testing::WithParamInterface<MtxCase> {};

INSTANTIATE_TEST_SUITE_P(
    Encodings, FlashMtxTest,
    ::testing::Values(
        MtxCase{"neither", Matrix(0), 1, {0x3F800000, 0, 0, 0, 0x3F800000, 0}},
        MtxCase{"scale", Matrix(0x11, 18, 0x10000, -0x10000), 7, {0x3F800000, 0, 0, 0, 0xBF800000, 0}},
        MtxCase{"skew",
                Matrix(0x0A, 17, 0, 0, 17, 0x8000, -0x8000),
                6,
                {0x3F800000, 0x3F000000, 0, 0xBF000000, 0x3F800000, 0}},
        MtxCase{"both",
                Matrix(0x1B, 19, 0x20000, 0x10000, 17, 0x4000, -0x4000),
                12,
                {0x40000000, 0x3E800000, 0, 0xBE800000, 0x3F800000, 0}},
        MtxCase{"one of each", Matrix(0x03, 18, 0x8000, 0, 3, -1), 5, {0x3F000000, 0xB7800000, 0, 0, 0x3F800000, 0}},
        MtxCase{"move, width 0", Matrix(0x04, 0, 0, 0, 0, 0, 0, 0), 2, {0x3F800000, 0, 0, 0, 0x3F800000, 0}},
        MtxCase{"all",
                Matrix(0x3F, 18, 0x10000, 0x10000, 17, 0, 0, 8, 20, -3),
                14,
                {0x3F800000, 0, kMove20, 0, 0x3F800000, kMoveMinus3}}),
    [](const auto &info) {
        std::string n = info.param.name;
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST_P(FlashMtxTest, DecodesByTheBitLayoutAndAdvancesByTheBytesUsed) {
    Bytes b = GetParam().record;
    ASSERT_EQ(b.size(), GetParam().length) << "the builder and the table disagree";
    Append(b, kTrail);
    FlashMtx m;
    u32 ofs = 0;
    Flash_ReadMtx(b.data(), &m, &ofs);
    EXPECT_EQ(ofs, GetParam().length);
    for (int i = 0; i < 6; i++) EXPECT_EQ(m.m[i].bits, GetParam().m[i]) << "m" << i;
    EXPECT_EQ(m.m[8].bits, 0x3F800000u);
}

TEST_F(FlashTest, ColourTransformsAndSignedBitFields) {
    struct Case {
        Bytes record;
        u32 length;
        u32 mul[4];
        s16 add[4];
    };
    const s32 mul2[4] = {0, 0, 0, 512}, none[4] = {}, mulAll[4] = {256, 128, -256, 0}, addAll[4] = {-5, 10, 255, -255};
    for (const Case &c : {Case{NoCxform(), 1, {0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000}, {0, 0, 0, 0}},
                          Case{Cxform(0x08, 11, mul2, none), 3, {0x3F800000, 0x3F800000, 0x3F800000, 0x40000000}, {}},
                          Case{Cxform(0xF7, 10, mulAll, addAll),
                               11,
                               {0x3F800000, 0x3F000000, 0xBF800000, 0x3F800000},
                               {-5, 10, 255, -255}}}) {
        Bytes b = c.record;
        ASSERT_EQ(b.size(), c.length);
        Append(b, kTrail);
        FlashCxform cx;
        u32 ofs = 0;
        Flash_ReadCxform(b.data(), &cx, &ofs);
        EXPECT_EQ(ofs, c.length);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(cx.mul[i].bits, c.mul[i]) << i;
            EXPECT_EQ(cx.add[i], c.add[i]) << i;
        }
    }
    const u8 bits[] = {0xC0};  // a 1-bit field holding 1 is -1; width 0 reads nothing
    u32 pos = 0;
    EXPECT_EQ(Flash_ReadSBits(bits, &pos, 1), -1);
    EXPECT_EQ(Flash_ReadSBits(bits, &pos, 0), 0);
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(Flash_ReadBits(bits, &pos, 2), 2u);
}

// Player -----------------------------------------------------------------------------------------

// Frame i places shape 0 at depth i + 1 and sets trig bit i; frame 3 also turns input on.
Clip SevenFrames() {
    Clip c;
    c.shapes = {{{-1, 0xFFFFFFFF, 0, 4, 0, 4}}};
    c.main.depths = 7;
    for (int i = 0; i < 7; i++) {
        Bytes cmds = PlaceShape(i + 1, 0, Matrix(0));
        Bytes acts = ActCommand("trig", std::to_string(i));
        if (i == 3) Append(acts, ActCommand("pad", "true"));
        Append(cmds, Actions(acts));
        c.main.frames.push_back({"L" + std::to_string(i), cmds});
    }
    return c;
}

struct JumpCase {
    int restart;
    u32 filled;  // root slots holding a shape after the jump
};

class FlashJumpTest : public FlashTest, public ::testing::WithParamInterface<JumpCase> {};

INSTANTIATE_TEST_SUITE_P(Restart, FlashJumpTest, ::testing::Values(JumpCase{1, 0x3F}, JumpCase{0, 0x3C}));

// From frame 2 to label L5: a rewinding jump replays frames 0-4, the other 2-4, both without
// their actions but for "pad"; then frame 5 runs with its actions.
TEST_P(FlashJumpTest, LabelJumpReplaysFramesQuietly) {
    Flash *f = Make(Build(SevenFrames()));
    ASSERT_NE(f->root, 0u);
    Flash_Advance(f);
    Flash_Advance(f);
    ASSERT_EQ(Root(f)->frame, 2u);
    EXPECT_EQ(f->trig, 1u << 1);
    // Empty what frames 0 and 1 placed, so that a replay of them shows.
    FlashSlot_Clear(Slot(Root(f), 0));
    FlashSlot_Clear(Slot(Root(f), 1));
    ASSERT_EQ(Flash_GotoLabel(f, "L5", GetParam().restart), 0);
    EXPECT_EQ(Root(f)->frame, 5u) << "recorded at once";
    Flash_Advance(f);
    EXPECT_EQ(f->trig, 1u << 5) << "only the target frame's actions ran";
    EXPECT_TRUE(f->flags & kFlashInput) << "pad commands act even when replayed";
    u32 filled = 0;
    for (int i = 0; i < 7; i++)
        if (Slot(Root(f), i)->shape) filled |= 1u << i;
    EXPECT_EQ(filled, GetParam().filled);
    EXPECT_EQ(Root(f)->frame, 6u);
    EXPECT_EQ(Root(f)->state & 0x1C, 0);
    EXPECT_EQ(Flash_GotoLabel(f, "nowhere", 1), -1);
    EXPECT_EQ(Root(f)->frame, 6u);
}

TEST_F(FlashTest, TimelineStopsOnItsLastFrameAndTriggersClearEachAdvance) {
    Clip c;
    c.main.depths = 1;
    c.main.frames = {{"", Actions(ActCommand("trig", "33"))}, {"", Actions(ActCommand("se", "2"))}};
    Flash *f = Make(Build(c));
    Flash_Advance(f);
    EXPECT_EQ(f->trig, 2u) << "bit 33 mod 32";
    Flash_Advance(f);
    EXPECT_EQ(f->trig, 0u);
    EXPECT_EQ(f->se, 4u);
    Flash_Advance(f);
    EXPECT_EQ(Root(f)->frame, 1u);
    EXPECT_EQ(Root(f)->state & kFlashTlPlaying, 0);
    EXPECT_EQ(f->se, 0u);

    Clip s;
    s.main.depths = 1;
    s.main.frames = {{"", {}}, {"", Actions(ActStop())}, {"", Actions(ActCommand("trigger", "end"))}};
    Flash *g = Make(Build(s));
    for (int i = 0; i < 5; i++) Flash_Advance(g);
    EXPECT_EQ(Root(g)->frame, 1u) << "a stop action holds the frame";
    EXPECT_EQ(g->flags & kFlashEnd, 0u);
    ASSERT_EQ(Flash_StepFrames(g, 1), 0);
    Flash_Advance(g);
    EXPECT_TRUE(g->flags & kFlashEnd);
}

// Damaged files -------------------------------------------------------------------------------------

Clip Drawn() {
    Clip c;
    c.images = {{32, 16}};
    c.shapes = {{{-1, 0xFF000080, 10, 50, 20, 60}}, {{0, 0x80808080, 100, 132, 40, 56}}};
    c.timelines = {{1, {{"", PlaceShape(1, 1, Matrix(0))}}}};
    c.instances = {0};
    c.main.depths = 2;
    Bytes f0 = PlaceShape(1, 0, Matrix(0));
    Append(f0, PlaceClip(2, 0, Matrix(0), "mc_a"));
    c.main.frames = {{"", f0}};
    return c;
}

TEST_F(FlashTest, EveryShortenedOrDamagedFileIsRefusedWithOneLine) {
    const Bytes good = Build(Drawn());
    ASSERT_EQ(Flash_CheckFile(good.data(), static_cast<u32>(good.size())), nullptr);
    for (size_t n = 0; n < good.size(); n++) {
        std::vector<u8> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_NE(Flash_CheckFile(cut.data(), static_cast<u32>(n)), nullptr) << n << " bytes";
    }
    struct Damage {
        const char *what;
        Clip (*make)();
    };
    const Damage damages[] = {
        {"depth 0",
         [] {
             Clip c = Drawn();
             c.main.frames[0].commands = PlaceShape(0, 0, Matrix(0));
             return c;
         }},
        {"depth past the timeline",
         [] {
             Clip c = Drawn();
             c.main.frames[0].commands = RemoveDepth(3);
             return c;
         }},
        {"missing shape",
         [] {
             Clip c = Drawn();
             c.main.frames[0].commands = PlaceShape(1, 2, Matrix(0));
             return c;
         }},
        {"missing image",
         [] {
             Clip c = Drawn();
             c.shapes[1][0].image = 1;
             return c;
         }},
        {"missing timeline",
         [] {
             Clip c = Drawn();
             c.instances = {1};
             return c;
         }},
        {"long name",
         [] {
             Clip c = Drawn();
             c.main.frames[0].commands = PlaceClip(2, 0, Matrix(0), std::string(64, 'n'));
             return c;
         }},
        {"no main timeline",
         [] {
             Clip c = Drawn();
             c.main.frames.clear();
             return c;
         }},
    };
    for (const Damage &d : damages) {
        Bytes b = Build(d.make());
        if (std::string(d.what) == "no main timeline") b = Bytes(b.begin(), b.begin() + 8), Append(b, Bytes(8, 0));
        testing::internal::CaptureStderr();
        Flash *f = Make(b);
        Flash_Advance(f);
        u32 before = Used();
        Flash_Draw(f);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(f->root, 0u) << d.what;
        EXPECT_EQ(Used() - before, 14u * 16) << d.what << ": only the default environment";
        size_t lines = 0;
        for (size_t at = err.find("qor: clip:"); at != std::string::npos; at = err.find("qor: clip:", at + 1)) lines++;
        EXPECT_EQ(lines, 1u) << d.what << ": " << err;
    }
    // A size field that runs past the file, and a quad count past its record.
    Bytes b = good;
    b[12] = 0xFF;
    EXPECT_NE(Flash_CheckFile(b.data(), static_cast<u32>(b.size())), nullptr);
}

// Drawing ---------------------------------------------------------------------------------------

// The texture entry the drawn clip's image uses, with texel and palette blocks of VIF no-ops.
GAddr TextureTable(u32 palOfs) {
    auto *e = Port_Ptr<TexEntry>(Heap_Alloc(sizeof(TexEntry), 64, 0, kHeapAny));
    memset(e, 0, sizeof *e);
    e->pixSize = 64;
    e->clutSize = 32;
    e->pixBlt = 0x1302;
    e->clutBlt = 0x0001;
    e->tbpStep = palOfs;
    e->tex0 = 0x2A0000000ull;
    e->pix = Heap_Alloc(64, 16, 0, kHeapAny);
    e->clut = Heap_Alloc(32, 16, 0, kHeapAny);
    memset(Port_Ptr<u8>(e->pix), 0, 64);
    memset(Port_Ptr<u8>(e->clut), 0, 32);
    GAddr table = Heap_Alloc(4, 16, 0, kHeapAny);
    *Port_Ptr<GAddr>(table) = Port_Addr(e);
    return table;
}

u64 Xy(int x, int y) { return static_cast<u64>(x * 16 + 0x7000) | static_cast<u64>(y * 16 + 0x7200) << 16; }
u64 Uv(int u, int v) { return static_cast<u64>(u * 16) | static_cast<u64>(v * 16) << 16; }

TEST_F(FlashTest, SyntheticClipDrawsAFlatAndATexturedSprite) {
    Flash *f = Make(Build(Drawn()), TextureTable(8));
    Flash_Advance(f);
    u32 before = Used();
    Flash_Draw(f);
    ASSERT_GT(Used(), before);
    PktFrame p = Pending();
    ASSERT_EQ(p.error, "");
    std::vector<PktWrite> w = p.Writes();
    u64 frame = Gfx_DrawFrameReg();
    // The flat quad's environment and strip.
    std::vector<PktWrite> flat = {{kGsFrame_1, frame},   {kGsColclamp, 1},      {kGsAlpha_1, 0x44},
                                  {kGsTest_1, 0x30000},  {kGsPrim, 0x44},       {kGsRgbaq, 0x800000FF},
                                  {kGsXyz2, Xy(10, 20)}, {kGsXyz2, Xy(50, 20)}, {kGsXyz2, Xy(10, 60)},
                                  {kGsXyz2, Xy(50, 60)}};
    auto found = std::search(w.begin(), w.end(), flat.begin(), flat.end());
    EXPECT_NE(found, w.end()) << Pkt_Describe(w);
    // The textured quad: its uploads, then the sprite with the one-texel inset.
    u64 tex0 = 0x2A0000000ull | 0x3000 | 1ull << 34 | static_cast<u64>(0x3040 + 8) << 37;
    EXPECT_EQ(p.WritesTo(kGsBitbltbuf),
              (std::vector<u64>{0x3000ull << 32 | 0x1302ull << 48, static_cast<u64>(0x3048) << 32 | 0x0001ull << 48}));
    EXPECT_EQ(p.WritesTo(kGsTex0_1), (std::vector<u64>{tex0}));
    EXPECT_EQ(p.WritesTo(kGsPrim), (std::vector<u64>{0x44, 0x154}));
    EXPECT_EQ(p.WritesTo(kGsUv), (std::vector<u64>{Uv(1, 1), Uv(31, 1), Uv(1, 15), Uv(31, 15)}));
    std::vector<u64> xyz = p.WritesTo(kGsXyz2);
    ASSERT_EQ(xyz.size(), 8u);
    EXPECT_EQ(std::vector<u64>(xyz.begin() + 4, xyz.end()),
              (std::vector<u64>{Xy(100, 40), Xy(132, 40), Xy(100, 56), Xy(132, 56)}));
    EXPECT_EQ(p.WritesTo(kGsRgbaq).back(), 0x80808080u);
    int refs = 0;
    for (const PktTag &t : p.tags)
        if (t.id == kDmaTagRef) refs++;
    EXPECT_EQ(refs, 2) << "texels and palette";
}

struct OverrideCase {
    const char *what;
    u32 props;  // Flash_ClipSetFlags bits set on the nested clip
    u32 alpha;  // f32 bits given to Flash_ClipSetAlpha, 0 for none
    std::vector<u64> uv;
    u64 alphaBlend;
};

class FlashOverrideTest : public FlashTest, public ::testing::WithParamInterface<OverrideCase> {};

INSTANTIATE_TEST_SUITE_P(
    Setters, FlashOverrideTest,
    ::testing::Values(OverrideCase{"mirror U", 0x4, 0, {Uv(32, 1), Uv(0, 1), Uv(32, 15), Uv(0, 15)}, 0x44},
                      OverrideCase{"mirror V", 0x8, 0, {Uv(1, 16), Uv(31, 16), Uv(1, 0), Uv(31, 0)}, 0x44},
                      OverrideCase{"additive", 0x20, 0, {Uv(1, 1), Uv(31, 1), Uv(1, 15), Uv(31, 15)}, 0x48},
                      OverrideCase{"subtractive", 0x40, 0, {Uv(1, 1), Uv(31, 1), Uv(1, 15), Uv(31, 15)}, 0x42},
                      OverrideCase{"alpha 0", 0, 0x80000000, {}, 0}),
    [](const auto &info) {
        std::string n = info.param.what;
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST_P(FlashOverrideTest, NestedClipOverridesReachTheSprite) {
    Flash *f = Make(Build(Drawn()), TextureTable(0));
    Flash_Advance(f);
    FlashRef ref;
    ASSERT_EQ(Flash_FindLabel(f, nullptr, "mc_a", &ref), 0);
    Flash_ClipSetFlags(f, &ref, GetParam().props, 1);
    if (GetParam().alpha) Flash_ClipSetAlpha(f, &ref, kZero);
    Flash_Draw(f);
    PktFrame p = Pending();
    EXPECT_EQ(p.WritesTo(kGsUv), GetParam().uv);
    if (GetParam().uv.empty()) {
        EXPECT_TRUE(p.WritesTo(kGsBitbltbuf).empty()) << "an invisible quad uploads nothing";
    } else {
        EXPECT_EQ(p.WritesTo(kGsAlpha_1).back(), GetParam().alphaBlend);
    }
}

TEST_F(FlashTest, HiddenClipsAndInstancesDrawNothingOfThem) {
    Flash *f = Make(Build(Drawn()), TextureTable(0));
    Flash_Advance(f);
    FlashRef ref;
    Flash_FindLabel(f, nullptr, "mc_a", &ref);
    Flash_ClipSetFlags(f, &ref, 0x2, 0);
    Flash_Draw(f);
    EXPECT_EQ(Pending().WritesTo(kGsPrim), (std::vector<u64>{0x44})) << "only the flat quad of the main timeline";
    Flash_SetFlag(f, kFlashHidden, 1);
    u32 before = Used();
    Flash_Draw(f);
    EXPECT_EQ(Used() - before, 14u * 16);
}

// The flat quad through the chip's software path.
TEST_F(FlashTest, SoftwarePathPaintsTheFlatQuad) {
    Test_ClearSwitches();
    setenv("QOR_GS", "soft", 1);
    setenv("QOR_GS_THREAD", "0", 1);
    Port_EnvResetForTest();
    Gs_ResetForTest();
    GsGpu_FrameEndResetForTest();  // a late GPU frame in an earlier test must not skip this one
    Flash *f = Make(Build(Drawn()));  // no texture table: the textured quad is skipped
    Flash_Advance(f);
    Flash_Draw(f);
    GsQword *end = Port_Ptr<GsQword>(gDmaCur);
    end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
    end->d[1] = 0;
    Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);  // the tags carry their VIF codes
    u32 bp = static_cast<u32>(Gfx_DrawPage()) * 32;
    struct Px {
        u32 x, y;
        bool red;
    };
    for (Px px : {Px{10, 20, true}, Px{30, 40, true}, Px{49, 59, true}, Px{9, 30, false}, Px{52, 30, false},
                  Px{30, 19, false}, Px{30, 62, false}, Px{110, 45, false}})
        EXPECT_EQ(Gs_VramRead(bp, 8, kPsmCt32, px.x, px.y) & 0xFFFFFF, px.red ? 0x0000FFu : 0u) << px.x << "," << px.y;
    Gs_ResetForTest();
    Test_ClearSwitches();
}

// Setters -----------------------------------------------------------------------------------------

Clip ThreeOfAName() {
    Clip c;
    c.timelines = {{1, {{"", {}}}}, {3, {{"", {}}}}};
    c.instances = {1, 0, 0, 0};
    c.main.depths = 4;
    Bytes f0 = PlaceClip(1, 1, Matrix(0), "mc_parent");
    Append(f0, PlaceClip(2, 0, Matrix(0), "mc_item"));
    Append(f0, PlaceClip(3, 0, Matrix(0), "mc_item"));
    Append(f0, PlaceClip(4, 0, Matrix(0), "mc_item"));
    c.main.frames = {{"", f0}};
    return c;
}

TEST_F(FlashTest, SettersChangeEveryCopyTheReferenceCounted) {
    Flash *f = Make(Build(ThreeOfAName()));
    Flash_Advance(f);
    FlashRef all, none;
    ASSERT_EQ(Flash_FindLabel(f, nullptr, "mc_item", &all), 0);
    EXPECT_EQ(all.index, 1);
    EXPECT_EQ(all.more, 2);
    EXPECT_EQ(Flash_FindLabel(f, nullptr, "mc_none", &none), -1);
    EXPECT_EQ(none.index, -1);
    Flash_ClipSetAlpha(f, &all, F32(0x3FC00000));  // 1.5 is stored as 1.0
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(ClipAt(f, i)->prop.alpha.bits, 0x3F800000u);
        EXPECT_TRUE(ClipAt(f, i)->prop.flags & kFlashPropAlpha);
    }
    FlashRef one = all;
    one.more = 0;
    Flash_ClipSetAlpha(f, &one, F32(0x3F000000));
    Flash_ClipSetAlpha(f, &all, F32(0xBF000000));  // negative: nothing changes
    EXPECT_EQ(ClipAt(f, 1)->prop.alpha.bits, 0x3F000000u);
    EXPECT_EQ(ClipAt(f, 2)->prop.alpha.bits, 0x3F800000u);
    // Every operation on a reference that names nothing leaves every clip as it was.
    std::vector<u8> before(Port_Ptr<u8>(Port_Ptr<FlashClipList>(f->clips)->items),
                           Port_Ptr<u8>(Port_Ptr<FlashClipList>(f->clips)->items) + 4 * sizeof(FlashClip));
    const s32 rect[4] = {1, 2, 3, 4};
    Flash_ClipSetOffset(f, &none, 5, 5);
    Flash_ClipSetScale(f, &none, kOne, kOne);
    Flash_ClipSetColor(f, &none, kHalf);
    Flash_ClipSetTex(f, &none, 3);
    Flash_ClipSetUv(f, &none, rect);
    Flash_ClipSetFlags(f, &none, 0xFFF, 0);
    Flash_ClipGotoLabel(f, &none, "x");
    EXPECT_EQ(memcmp(before.data(), Port_Ptr<u8>(Port_Ptr<FlashClipList>(f->clips)->items), before.size()), 0);
}

TEST_F(FlashTest, AlphaAndPositionReadBack) {
    Flash *f = Make(Build(ThreeOfAName()));
    Flash_Advance(f);
    FlashRef ref;
    Flash_FindLabel(f, nullptr, "mc_item", &ref);
    EXPECT_EQ(Flash_ClipGetAlpha(f, &ref).bits, 0x3F800000u);
    ClipAt(f, 1)->prop.cx.add[3] = 200;
    EXPECT_EQ(Flash_ClipGetAlpha(f, &ref).bits, (f32::fromInt(255) * F32(0x3C000000)).bits) << "255/128";
    Flash_ClipSetOffset(f, &ref, 7, -3);
    ClipAt(f, 1)->prop.mtx.m[2] = F32(0x41200000);  // 10
    int x = 0, y = 0;
    Flash_ClipGetPos(f, &ref, &x, &y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, -3);
}
}  // namespace
