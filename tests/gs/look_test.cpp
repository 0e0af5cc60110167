// Look effects through the draw layer over the recording back end: additive sparks become lights
// and merge when near, their colours are tinted, and the HUD scope's start records a grading pass
// on the SDL GPU back end only.
#include <vector>

#include "gs/draw/gs_draw.h"
#include "gs/draw/gs_look.h"
#include "gs/window/gs_start.h"
#include "port/console/sce_gs.h"
#include "port/core/menu_phase.h"
#include "port/gs/gpu_services.h"
#include "port/mods/mods_game.h"
#include "recorded_draw_fixture.h"
#include "support/gs_record_backend.h"

namespace {
// Fixture with a 16x16 texture of 0xFF bytes at 0x3000 and a set of look settings the tests own.
// Effects start at zero, so each test turns on just the one it checks.
class LookTest : public RecordedDrawFixture {
protected:
    void ResetModules() override {
        GsLook_ResetForTest();
        // The look layer gets the address of look_, so a test changes a setting by writing the
        // field. TearDown has to take the pointer back before the fixture is destroyed.
        GsLook_SetLookForTest(&look_);
    }
    void SetUp() override {
        RecordedDrawFixture::SetUp();
        std::vector<u8> texels(16 * 16 * 4, 0xFF);
        Upload(0x3000, texels);
    }
    void TearDown() override {
        GsLook_SetLookForTest(nullptr);
        GsGpu_SetBackendsForTest(nullptr, nullptr);
        RecordedDrawFixture::TearDown();
    }
    // Sends a 16x16 picture of 32-bit texels as a GIF image packet. `bytes` should hold 1024
    // bytes: the quadword count is rounded down, while the copy takes the full size.
    void Upload(u32 dbp, const std::vector<u8> &bytes) {
        Reg(kGsBitbltbuf, GsBitbltbuf{}.set_dbp(dbp).set_dbw(1).set_dpsm(kPsmCt32).raw);
        Reg(kGsTrxpos, 0);
        Reg(kGsTrxreg, GsTrxreg{}.set_rrw(16).set_rrh(16).raw);
        // Writing TRXDIR starts the transfer, so the address, position and size must be set before
        // it and the image data must follow.
        Reg(kGsTrxdir, 0);
        u32 qwc = static_cast<u32>(bytes.size() / 16);
        GsPktBuf p(qwc * 16 + 64);
        u32 at = p.gifTag(qwc, kFlgImage, 0, 0);
        memcpy(p.at<u8>(p.skip(qwc * 16)), bytes.data(), bytes.size());
        // One quadword more than the data, for the tag: 1024 bytes are 64 quadwords, so 65 are
        // sent.
        Port_GsGifChannel(at, qwc + 1, 0);
    }
    // An additive textured sprite (A = source, B = 0, D = destination).
    void Spark(float x, float y, float size, u64 colour) {
        Reg(kGsTex0_1, GsTex0{}.set_tbp0(0x3000).set_tbw(1).set_psm(kPsmCt32).set_tw(4).set_th(4).raw);
        Reg(kGsAlpha_1, 0x48);
        Reg(kGsPrim, 6 | 0x10 | 0x40);
        Reg(kGsRgbaq, colour);
        Reg(kGsXyz2, Xyz(x, y));
        // The second corner completes the sprite and sets off the draw, so texture, blending and
        // colour have to be in place by now.
        Reg(kGsXyz2, Xyz(x + size, y + size));
    }
    ModsLook look_{};
};

struct MergeCase {
    float apart;
    int lights;
};
class LookMerge : public LookTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(LookMerge, NearSparksOfOneDepthBecomeOneLight) {
    look_.energy_light = 1;
    Spark(100, 100, 16, Rgba(0x80, 0x40, 0x20, 0x80));
    Spark(100 + GetParam().apart, 100, 16, Rgba(0x80, 0x40, 0x20, 0x80));
    ASSERT_EQ(GsLook_LightCount(), GetParam().lights);
    const GsLight &l = GsLook_Lights()[0];
    // A 16 px spark has radius 8. Two sparks 8 px apart span 100 to 124, and half of that is the
    // merged radius 12.
    EXPECT_FLOAT_EQ(l.rad, GetParam().lights == 1 ? 12.0f : 8.0f);
    // Here (128 + 64 + 32) / 255 * 2 / 3 * 8 is about 4.69, so a merged pair weighs about 9.37.
    // The float divisor comes first, which keeps 2 / 3 from being an integer division.
    float one = (0x80 + 0x40 + 0x20) / 255.0f * 2 / 3 * 8;
    EXPECT_NEAR(l.w, GetParam().lights == 1 ? 2 * one : one, 1e-4) << "weights add up";
}
INSTANTIATE_TEST_SUITE_P(All, LookMerge, ::testing::Values(MergeCase{8, 1}, MergeCase{10, 2}));

TEST_F(LookTest, TheSeventeenthLightReplacesTheWeakestOnlyWhenHeavier) {
    // Sixteen lights 100 px apart, too far to merge, with weights 10 to 25. Slot 0 is the weakest,
    // so it is the one to watch below; the newcomers at y 900 stay clear of them all.
    for (int i = 0; i < 16; i++) GsLook_AddLight(GsLight{i * 100.0f, 0, 4, 0, 1, 1, 1, 10.0f + i});
    GsLook_AddLight(GsLight{0, 900, 4, 0, 1, 1, 1, 5});
    EXPECT_EQ(GsLook_Lights()[0].w, 10.0f) << "lighter than all: dropped";
    GsLook_AddLight(GsLight{0, 900, 4, 0, 1, 1, 1, 50});
    EXPECT_EQ(GsLook_Lights()[0].w, 50.0f);
    EXPECT_EQ(GsLook_LightCount(), 16);
}

TEST_F(LookTest, EnergyTintsAdditiveSparks) {
    look_.energy = 100;
    Spark(100, 100, 16, Rgba(200, 100, 0, 0x80));
    const Vtx &v = gsList.verts[gsList.vertCount - 1];
    // Red 200 ends at the top of its byte, green 100 rises to 155, and blue 0 stays 0.
    EXPECT_EQ(v.r, 255);
    EXPECT_EQ(v.g, 155);
    EXPECT_EQ(v.b, 0);
    gPortMenuMode = 1;
    Spark(100, 100, 16, Rgba(200, 100, 0, 0x80));
    // Reset before the check, so the menu mode does not carry over into later tests.
    gPortMenuMode = 0;
    EXPECT_EQ(gsList.verts[gsList.vertCount - 1].r, 200) << "menus keep their colours";
}

struct GradeCase {
    bool sdlGpu;
    int vivid;
};
class LookGrade : public LookTest, public ::testing::WithParamInterface<GradeCase> {};

TEST_P(LookGrade, TheHudScopeStartRecordsTheGradeOnSdlGpuOnly) {
    const GradeCase &c = GetParam();
    // The recording back end goes into one of the two slots and the other stays null, so the same
    // log serves both cases and only the slot tells the look layer which back end runs.
    GsGpu_SetBackendsForTest(c.sdlGpu ? RecBackend_Get() : nullptr, c.sdlGpu ? nullptr : RecBackend_Get());
    look_.vivid = c.vivid;
    Spark(0, 0, 16, Rgba(1, 1, 1, 0x80));  // the main page gets its target
    // Counted after the spark, whose own draw must not be taken for the grade.
    u32 before = gsList.drawCount;
    // Marker 112 comes twice with 113 between, yet the draw count may rise by one only.
    Reg(kGsMarker, 112);
    Reg(kGsMarker, 113);
    Reg(kGsMarker, 112);
    if (!c.sdlGpu || c.vivid == 0) {
        EXPECT_EQ(gsList.drawCount, before);
        return;
    }
    ASSERT_EQ(gsList.drawCount, before + 1) << "one grade a frame";
    const GsDraw &d = gsList.draws[before];
    EXPECT_EQ(d.native, kGsNativeGrade);
    // Half of the vivid setting: 60 gives 30.
    EXPECT_EQ(d.grade.halfVivid, 30);
    EXPECT_FLOAT_EQ(d.grade.tone[0], 1.18f);
    EXPECT_FLOAT_EQ(d.grade.tone[1], 0.21f);
    EXPECT_FLOAT_EQ(d.grade.tone[2], 1.06f);
    EXPECT_FLOAT_EQ(d.grade.tone[3], 1.0f);
    EXPECT_EQ(d.scissor[2], static_cast<int>(512 * gsScale));
}
INSTANTIATE_TEST_SUITE_P(All, LookGrade,
                         ::testing::Values(GradeCase{true, 60}, GradeCase{false, 60}, GradeCase{true, 0}));

// A toon-layer model draw (VU program 0, layer 1) gets a rim record when the rim is on and it
// draws into the shown page.
struct RimCase {
    int rim;
    int mainFbp;
    bool rimmed;
};
class LookRim : public LookTest, public ::testing::WithParamInterface<RimCase> {};

TEST_P(LookRim, ToonDrawsOfTheShownPageGetAnAdditiveRim) {
    const RimCase &c = GetParam();
    look_.rim = c.rim;
    // The upper three bytes are red, green and blue, read back below as 0x20, 0x40 and 0x60.
    look_.rim_color = 0x20406000u;
    Reg(kGsAlpha_1, 0x44);
    // PRIM 0 leaves blending off for the game's own draw, so the blending found in the rim's
    // pipeline comes from the rim itself.
    Reg(kGsPrim, 0);
    float v[3 * 12] = {};
    float consts[24 * 4] = {};
    gGsMainFbp = c.mainFbp;
    u32 before = gsList.drawCount, unis = gsList.vuUniCount;
    // The rim is drawn with blending and depth writes of its own, so the game's registers are
    // noted here to prove that they come back unchanged for the next draw.
    u64 alpha = gGs.alpha[0].raw, prim = gGs.prim.raw, zbuf = gGs.zbuf[0].raw;
    GsGpu_DrawVu0(1, 0, v, 3, consts);
    EXPECT_EQ(gGs.alpha[0].raw, alpha) << "registers restored";
    EXPECT_EQ(gGs.prim.raw, prim);
    EXPECT_EQ(gGs.zbuf[0].raw, zbuf);
    ASSERT_EQ(gsList.drawCount, before + (c.rimmed ? 2u : 1u));
    if (!c.rimmed) return;
    const GsDraw &base = gsList.draws[before], &rim = gsList.draws[before + 1];
    // The rim draws the same vertices again rather than a copy. What differs is its uniform block,
    // hence two new blocks, and its pipeline.
    EXPECT_EQ(rim.first, base.first);
    EXPECT_EQ(rim.count, base.count);
    EXPECT_EQ(rim.tex, gsWhite);
    EXPECT_EQ(rim.gs.texMode, kGsTexNone);
    ASSERT_EQ(gsList.vuUniCount, unis + 2);
    const Vu0Uniform &u = gsList.vuUni[rim.uniform];
    EXPECT_EQ(u.misc[3], 6.0f);
    EXPECT_EQ(u.light2[0], 0x20);
    EXPECT_EQ(u.light2[1], 0x40);
    EXPECT_EQ(u.light2[2], 0x60);
    // A rim of 50 gives 50 / 100 * 1.4 = 0.7.
    EXPECT_FLOAT_EQ(u.light2[3], c.rim / 100.0f * 1.4f);
    u32 key = RecBackend_Log().pipeKeys.at(static_cast<size_t>(rim.pipeline));
    EXPECT_TRUE(key & kPipeBlend);
    EXPECT_EQ(PipeKey_Src(key), 2u) << "source alpha";
    EXPECT_EQ(PipeKey_Dst(key), 1u) << "plus the destination";
    // The base draw has already set the depth of these same triangles, so the rim adds colour
    // only.
    EXPECT_FALSE(key & kPipeDepthWrite);
}
// The draw goes to page 0. The second case has the rim off; the third shows page 0x70, so the draw
// is not into the shown picture and gets no rim.
INSTANTIATE_TEST_SUITE_P(All, LookRim,
                         ::testing::Values(RimCase{50, 0, true}, RimCase{0, 0, false}, RimCase{50, 0x70, false}));
}  // namespace
