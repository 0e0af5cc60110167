// The stage's scrolling layer under the stage layer: its direction from the angle (and a drawn one
// for a negative angle, new at each reset), the offsets' step and wrap, pause, the draw's fixed
// texture blocks, blending, repeat and mesh, and the entries it refuses.
#include <cmath>
#include <string>
#include <vector>

#include "battle/effect/eft_math.h"
#include "battle/effect_stage/eft_scroll.h"
#include "gfx/dma.h"
#include "gfx/tex.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"
#include "stage_layer_fixture.h"
#include "support/gs_packets.h"

namespace {

// Entry 7: the header, then a mesh of two triangles on the ground 100 to 200 ahead, texture 0.
std::vector<u8> ScrollEntry(s32 size, s32 speed, s32 angle) {
    struct Vtx {
        float pos[4], col[4], uv[4];
    };
    const Vtx v[4] = {{{-50, 20, 100, 1}, {128, 128, 128, 128}, {0, 0, 0, 0}},
                      {{50, 20, 100, 1}, {128, 128, 128, 128}, {1, 0, 0, 0}},
                      {{50, 20, 200, 1}, {128, 128, 128, 128}, {1, 1, 0, 0}},
                      {{-50, 20, 200, 1}, {128, 128, 128, 128}, {0, 1, 0, 0}}};
    const s32 head[4] = {size, 7, speed, angle};
    const s32 mesh[4] = {0, 1, 32, 64}, group[4] = {2, 0, 0, 0}, tris[8] = {0, 1, 2, 0, 0, 2, 3, 0};
    std::vector<u8> b(16 + 64 + sizeof v);
    memcpy(&b[0], head, 16);
    memcpy(&b[16], mesh, 16);
    memcpy(&b[32], group, 16);
    memcpy(&b[48], tris, 32);
    memcpy(&b[80], v, sizeof v);
    return b;
}

class Scroll : public StageLayerTest {
protected:
    void Start(s32 size, s32 speed, s32 angle, u32 textures = 2) {
        Layer({{kEftEntryScrollTex, Tex(textures)}, {kEftEntryScroll, ScrollEntry(size, speed, angle)}});
        ASSERT_TRUE(EftStageScroll_Get());
    }
    // What the scroll draw writes into the frame's packets, decoded.
    static GsPktDecode Drawn() {
        const GAddr start = gDmaCur;
        EftStageScroll_Draw();
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        return GsPkt_DecodeChain(start, true);
    }
    static std::vector<u64> Writes(const GsPktDecode &d, u32 reg) {
        std::vector<u64> out;
        for (const auto &[r, v] : d.regs())
            if (r == reg) out.push_back(v);
        return out;
    }
};

TEST_F(Scroll, DirectionIsTheCosineAndSineOfTheAngle) {
    const struct {
        s32 angle;
        float x, y;
    } cases[] = {{0, 1, 0}, {90, 0, 1}, {180, -1, 0}, {270, 0, -1}, {45, 0.70710677f, 0.70710677f}};
    for (const auto &c : cases) {
        Fresh();
        Start(100, 50000, c.angle);
        const EftStageScroll *s = EftStageScroll_Get();
        EXPECT_NEAR(H(s->dirX), c.x, 1e-6f) << c.angle;
        EXPECT_NEAR(H(s->dirY), c.y, 1e-6f) << c.angle;
        EXPECT_EQ(H(s->angle), static_cast<float>(c.angle));
    }
    // 90 degrees: the cosine of the single-precision quarter turn, not 0.
    Fresh();
    Start(100, 50000, 90);
    const f32 r = EftMath_WrapAngle(f32::fromInt(90) * kMathfPi / kDegHalfTurn);
    EXPECT_EQ(EftStageScroll_Get()->dirX.bits, Port_cosf(r).bits);
    EXPECT_NE(H(EftStageScroll_Get()->dirX), 0.0f);
}

// Size 100 and speed word 50,000: 50 a frame, wrapped by the size once past it.
TEST_F(Scroll, OffsetsStepBySpeedAndWrapPastTheSize) {
    const struct {
        s32 angle;
        int paused, ready;
        std::vector<float> x, y;
    } cases[] = {
        {0, 0, 1, {50, 100, 50, 100, 50}, {0, 0, 0, 0, 0}},
        {180, 0, 1, {-50, -100, -50, -100, -50}, {0, 0, 0, 0, 0}},
        {90, 0, 1, {0, 0, 0, 0, 0}, {50, 100, 50, 100, 50}},
        {0, 1, 1, {0, 0, 0}, {0, 0, 0}},
        {0, 0, 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        Fresh();
        Start(100, 50000, c.angle);
        fake.paused = c.paused;
        fake.ready = c.ready;
        for (size_t f = 0; f < c.x.size(); f++) {
            Frame();
            EXPECT_NEAR(H(EftStageScroll_Get()->offX), c.x[f], 0.01f) << c.angle << " frame " << f;
            EXPECT_NEAR(H(EftStageScroll_Get()->offY), c.y[f], 0.01f) << c.angle << " frame " << f;
        }
        EXPECT_NEAR(H(EftStageScroll_Get()->speed), 50, 0.001f);
    }
}

TEST_F(Scroll, ANegativeAngleDrawsANewFixedDirectionAtEachReset) {
    Port_Srand(77);
    const u32 first = Port_Rand(), second = Port_Rand();
    Port_Srand(77);
    Start(100, 50000, -5);
    auto angle = [] { return H(EftStageScroll_Get()->angle); };
    auto expected = [](u32 r) { return static_cast<float>(r / 2147483520.0 * 360); };
    EXPECT_NEAR(angle(), expected(first), 1e-3f);
    const f32 dirX = EftStageScroll_Get()->dirX;
    for (int f = 0; f < 5; f++) Frame();
    EXPECT_EQ(EftStageScroll_Get()->dirX, dirX) << "fixed between resets";
    const f32 offX = EftStageScroll_Get()->offX;
    BtlTaskList_Reset(root, 0);
    EXPECT_NEAR(angle(), expected(second), 1e-3f);
    EXPECT_NE(EftStageScroll_Get()->dirX, dirX);
    EXPECT_NEAR(H(EftStageScroll_Get()->dirX), std::cos(expected(second) * 3.14159265 / 180), 1e-5);
    EXPECT_EQ(EftStageScroll_Get()->offX, offX) << "the offsets keep running";
}

// The draw: both textures uploaded at the fixed blocks, normal blending, depth test and repeat,
// then the mesh's two triangles with the first texture, its offsets and scale.
TEST_F(Scroll, DrawPlacesTheTexturesAtFixedBlocksAndDrawsTheMeshAtOnce) {
    Start(100, 50000, 0);
    for (int f = 0; f < 3; f++) Frame();
    const EftStageScroll *s = EftStageScroll_Get();
    const GsPktDecode d = Drawn();
    ASSERT_EQ(d.error, "");
    const TexEntry *img0 = Port_Ptr<TexEntry>(s->tex.tex[0].image);
    const std::vector<u64> blits = Writes(d, kGsBitbltbuf);
    ASSERT_EQ(blits.size(), 4u) << "image and palette of two textures";
    auto dbp = [](u64 v) { return static_cast<u32>(v >> 32) & 0x3FFF; };
    EXPECT_EQ(dbp(blits[0]), 0x2A20u);
    EXPECT_EQ(dbp(blits[1]), 0x2A00u);
    EXPECT_EQ(dbp(blits[2]), 0x2A20u + img0->tbpStep);
    EXPECT_EQ(dbp(blits[3]), 0x2A00u + img0->cbpStep);
    EXPECT_EQ(Writes(d, kGsAlpha_1), std::vector<u64>{0x44});
    EXPECT_EQ(Writes(d, kGsTest_1), std::vector<u64>{0x50000});
    EXPECT_EQ(Writes(d, kGsClamp_1), std::vector<u64>{0});
    const std::vector<u64> tex0 = Writes(d, kGsTex0_1);
    ASSERT_EQ(tex0.size(), 2u) << "two triangles";
    EXPECT_EQ(tex0[0], s->tex.tex[0].tex0);
    EXPECT_EQ(tex0[0] & 0x3FFF, 0x2A20u);
    EXPECT_EQ(tex0[0] >> 37 & 0x3FFF, 0x2A00u);
    EXPECT_EQ(tex0[0] >> 34 & 7, 1u) << "colour component on, modulate";
    EXPECT_EQ(H(s->model.uvOfs.x), H(s->offX));
    EXPECT_EQ(H(s->model.uvScale), 100.0f);

    // Placing alone writes the fields asked for; the draw-off switch and a stage not ready draw
    // nothing.
    EftStageScroll_PlaceTextures(0, 1);
    EXPECT_EQ(s->tex.tex[1].tex0 >> 34 & 7, 2u);
    EXPECT_EQ(s->tex.tex[1].tex0 & 0x3FFF, 0x2A20u + img0->tbpStep);
    EftStage_SetDrawOn(0);
    EXPECT_TRUE(Drawn().regs().empty());
    EftStage_SetDrawOn(1);
    fake.ready = 0;
    EXPECT_TRUE(Drawn().regs().empty());
}

TEST_F(Scroll, RefusedEntriesDrawNothingAndSayOneLine) {
    const struct {
        const char *name;
        int entryBytes;    // entry 7 ends after this many bytes, -1 whole
        int groups;        // the mesh's group count
        u32 tbpStep;       // the first image's block count, 0 kept
        const char *line;  // the line said, null for none
        size_t triangles;
    } cases[] = {
        {"short header", 8, 1, 0, "qor: stage effects: no scroll layer", 0},
        {"mesh groups past its end", -1, 1000, 0, "qor: effect: the mesh", 0},
        {"image past the end of memory", -1, 1, 0x2000, nullptr, 2},
    };
    for (const auto &c : cases) {
        Fresh();
        std::vector<u8> e = ScrollEntry(100, 50000, 0);
        memcpy(&e[20], &c.groups, 4);
        testing::internal::CaptureStderr();
        // Entries lie on a 16-byte grid: a short one is made in the offset table.
        static int cut;
        cut = c.entryBytes;
        Layer({{kEftEntryScrollTex, Tex(2)}, {kEftEntryScroll, e}}, [](u32 *w) {
            if (cut >= 0) w[2 + kEftEntryScroll] = w[1 + kEftEntryScroll] + static_cast<u32>(cut);
        });
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(EftStageScroll_Get()) << c.name;
        EftStageScroll *s = EftStageScroll_Get();
        if (c.tbpStep) Port_Ptr<TexEntry>(s->tex.tex[0].image)->tbpStep = c.tbpStep;
        if (c.line) {
            EXPECT_EQ(err.find(c.line), 0u) << c.name << ": " << err;
            EXPECT_EQ(err.find("qor:", 1), std::string::npos) << c.name << ": one line: " << err;
        }
        for (int f = 0; f < 3; f++) Frame();
        const GsPktDecode d = Drawn();
        EXPECT_EQ(d.error, "") << c.name;
        EXPECT_EQ(Writes(d, kGsTex0_1).size(), c.triangles) << c.name;
        if (c.tbpStep) {
            EXPECT_TRUE(Writes(d, kGsBitbltbuf).empty()) << c.name << ": nothing placed past memory";
        }
    }
}

}  // namespace
