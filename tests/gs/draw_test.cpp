// The GPU draw layer over a recording back end: records and batching, pipeline keys, render
// targets, the texture cache, marker codes and frame-buffer access, fed through GS packets.
#include <chrono>
#include <map>
#include <string>
#include <thread>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "gs/draw/gs_draw.h"
#include "gs/draw/gs_passes.h"
#include "gs/texture/gs_texcache.h"
#include "gs/texture/gs_texpack.h"
#include "port/console/sce_gs.h"
#include "port/gs/gpu_services.h"
#include "recorded_draw_fixture.h"
#include "support/gs_record_backend.h"
#include "support/texpack_files.h"

namespace {
// Tests drive the draw layer with GS register writes alone, then read the outcome from gsList
// (records and vertices), gsTargets and the recording back end's log. Register state carries over
// from one draw to the next, so a test sets a register once and later sprites keep using it.
class DrawTest : public RecordedDrawFixture {
protected:
    // The second XYZ2 completes the sprite, so PRIM and RGBAQ have to be written before the
    // vertices. Callers add PRIM bits to type 6: 0x10 for texture, 0x40 for blending, 0x100 for UV
    // coordinates. No texture coordinates are written here; a test that cares about them writes
    // its own vertices.
    void Sprite(float x0, float y0, float x1, float y1, u64 prim = 6, u64 colour = 0x80808080) {
        Reg(kGsPrim, prim);
        Reg(kGsRgbaq, colour);
        Reg(kGsXyz2, Xyz(x0, y0));
        Reg(kGsXyz2, Xyz(x1, y1));
    }
    // Host-to-GS transfer. dbp counts 256-byte blocks and dbw counts 64 pixels. Writing TRXDIR
    // starts the transfer, so it must follow the other three registers, and the image data must
    // follow TRXDIR.
    void Upload(u32 dbp, u32 dbw, u32 psm, u32 x, u32 y, u32 w, u32 h, const std::vector<u8> &bytes) {
        Reg(kGsBitbltbuf, GsBitbltbuf{}.set_dbp(dbp).set_dbw(dbw).set_dpsm(psm).raw);
        Reg(kGsTrxpos, GsTrxpos{}.set_dsax(x).set_dsay(y).raw);
        Reg(kGsTrxreg, GsTrxreg{}.set_rrw(w).set_rrh(h).raw);
        Reg(kGsTrxdir, 0);
        // Rounded up to whole 16-byte quadwords, the unit of an IMAGE tag: 256 bytes give 16, and
        // 250 would give 16 too.
        u32 qwc = static_cast<u32>((bytes.size() + 15) / 16);
        // The 64 extra bytes leave room for the GIF tag in front of the data.
        GsPktBuf p(qwc * 16 + 64);
        u32 at = p.gifTag(qwc, kFlgImage, 0, 0);
        memcpy(p.at<u8>(p.skip(qwc * 16)), bytes.data(), bytes.size());
        // One quadword more than the data, because the tag itself is sent as well.
        Port_GsGifChannel(at, qwc + 1, 0);
    }
    // A record holds the back end's pipeline index, not the key, so the key has to be looked up in
    // the log.
    u32 KeyOf(const GsDraw &d) { return RecBackend_Log().pipeKeys.at(static_cast<size_t>(d.pipeline)); }
};

// Untextured sprite into page 0 with the plain frame: depth always, no depth write (so the
// program without depth output), all four colours written.
constexpr u32 kPlainKey = 1u << kPipeDepthShift | 0xFu << kPipeMaskShift | kPipeNoDepthOut;

TEST_F(DrawTest, EqualSpritesMergeIntoOneRecordWithTheSixVerticesInOrder) {
    Sprite(10, 20, 30, 40);
    Sprite(10, 20, 30, 40);
    ASSERT_EQ(gsList.drawCount, 1u);
    EXPECT_EQ(gsList.draws[0].count, 12u);
    EXPECT_EQ(gsList.draws[0].first, 0u);
    EXPECT_EQ(gsList.draws[0].tex, RecBackend_Get()->whiteTex());
    EXPECT_EQ(KeyOf(gsList.draws[0]), kPlainKey);
    // The sprite becomes two triangles sharing the diagonal from top right to bottom left: corners
    // (10,20), (30,20), (10,40), then (30,20), (30,40), (10,40). Positions stay in GS pixels; the
    // render scale is not applied to them.
    const float want[6][2] = {{10, 20}, {30, 20}, {10, 40}, {30, 20}, {30, 40}, {10, 40}};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(gsList.verts[i].x, want[i][0]) << i;
        EXPECT_EQ(gsList.verts[i].y, want[i][1]) << i;
    }
    // The target counts both sprites even though they share one record.
    EXPECT_EQ(gsTargets[gsList.draws[0].target].draws, 2u);
}

// Sprites the game marks as portraits (hint bit 1 left, bit 2 right) fade from their side's inner
// edge over 12 % of the group's width once the list ends; other sprites keep no fade.
TEST_F(DrawTest, PortraitFadePassPlacesEachSidesFadeAtTheListsEnd) {
    // The hint becomes part of PRIM: 2 marks the left side, 4 the right.
    auto portrait = [](u64 hint) { return GsPrim{}.set_prim(6).set_fst(1).set_hint(hint).raw; };
    Sprite(10, 0, 60, 40, portrait(2));
    // Has the same state as the sprite before, so both share record 0 and the left group spans x
    // 10 to 110, a width of 100.
    Sprite(20, 0, 110, 40, portrait(2));
    Sprite(200, 0, 300, 40);
    Sprite(400, 0, 500, 40, portrait(4));
    ASSERT_EQ(gsList.drawCount, 3u);
    EXPECT_EQ(gsList.draws[0].portrait[0], -1.0f) << "marked left before the list ends";
    EXPECT_EQ(GsPortrait_Frame(), gGsFrame);
    // The fade can be placed only now, because a later sprite may still widen its group; until
    // then the record holds the mark -1.
    GsPass_ListEnd();
    // Values are in target pixels at scale 2. The left group starts at 2 * 10 = 20 and fades over
    // 2 * 100 * 0.12 = 24. The right group starts from its far edge, 2 * 500 = 1000, and its width
    // is negative because the fade runs leftwards.
    struct Want {
        float start, width;
    } want[3] = {{2 * 10.0f, 2 * 100 * 0.12f}, {0, 0}, {2 * 500.0f, -2 * 100 * 0.12f}};
    for (u32 i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(gsList.draws[i].portrait[0], want[i].start) << i;
        EXPECT_FLOAT_EQ(gsList.draws[i].portrait[1], want[i].width) << i;
    }
}

// Both sprites have equal state and would merge if they were adjacent. The marker's own record
// sits between them, and joining the second sprite to the first would move it ahead of the
// outline.
TEST_F(DrawTest, ANativePassBetweenEqualDrawsKeepsThemApart) {
    Sprite(0, 0, 8, 8);
    Reg(kGsMarker, 1);  // outline over the current frame buffer
    Sprite(0, 0, 8, 8);
    ASSERT_EQ(gsList.drawCount, 3u);
    EXPECT_EQ(gsList.draws[0].native, 0);
    EXPECT_EQ(gsList.draws[1].native, kGsNativeOutline);
    EXPECT_EQ(gsList.draws[1].target, gsList.draws[0].target);
    EXPECT_EQ(gsList.draws[1].scissor[2], 1024) << "512 pixels at scale 2";
    // Six vertices, not twelve: the third record holds just the second sprite.
    EXPECT_EQ(gsList.draws[2].count, 6u);
    EXPECT_EQ(gsList.native, 1u);
}

// The first sprite adds a copy record and a draw record. The second has the same state and target,
// so it joins the draw and reuses the copy, which leaves two records.
TEST_F(DrawTest, DestinationAlphaCopyIsMadeOncePerRunOnATarget) {
    Reg(kGsTest_1, GsTest{}.set_date(1).set_datm(1).raw);
    Sprite(0, 0, 8, 8);
    Sprite(0, 0, 8, 8);
    ASSERT_EQ(gsList.drawCount, 2u);
    EXPECT_EQ(gsList.draws[0].native, kGsNativeDateCopy);
    EXPECT_EQ(gsList.draws[1].gs.dateTest, 2.0f);
    int x, y, w, h;
    ASSERT_EQ(GsDraw_DateRegion(0, &x, &y, &w, &h), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // For the sprite's far edge at 8: 8 + 2 = 10, times 2 is 20, plus one is 21. The near edges
    // are expected at 0, not below it.
    EXPECT_EQ(w, (8 + 2) * 2 + 1) << "widened by 2 units, scaled, far edge plus one";
    // A different frame page is a different target, whose alpha has not been copied, so the next
    // sprite adds both a copy and a draw: records 2 and 3.
    Reg(kGsFrame_1, GsFrame{}.set_fbp(40).set_fbw(8).raw);
    Sprite(0, 0, 8, 8);
    ASSERT_EQ(gsList.drawCount, 4u);
    EXPECT_EQ(gsList.draws[2].native, kGsNativeDateCopy);
    EXPECT_NE(gsList.draws[2].target, gsList.draws[0].target);
}

// Register values for one draw and the pipeline key they must produce. alpha, test and zbuf are
// whole register values, while fbmsk is just the mask field of FRAME, where a set bit protects
// that bit from being written.
struct KeyCase {
    const char *name;
    u64 prim, alpha, test, zbuf, fbmsk;
    u32 key;
};
class DrawPipelineKeyTest : public DrawTest, public ::testing::WithParamInterface<KeyCase> {};

// State is set before the sprite because the key is built from the registers in force when the
// draw is recorded. The key is checked twice: through the record's pipeline index, and by asking
// for the key directly while the same registers are still set.
TEST_P(DrawPipelineKeyTest, RecordCarriesTheBackEndsPipelineForTheKey) {
    const KeyCase &c = GetParam();
    Reg(kGsAlpha_1, c.alpha);
    Reg(kGsTest_1, c.test);
    Reg(kGsZbuf_1, c.zbuf);
    Reg(kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_fbmsk(c.fbmsk).raw);
    Sprite(0, 0, 8, 8, c.prim);
    ASSERT_EQ(gsList.drawCount, 1u);
    EXPECT_EQ(KeyOf(gsList.draws[0]), c.key);
    EXPECT_EQ(GsDraw_PipelineKey(0, 0, 0, 0), c.key);
}

// Sprite with alpha blending enabled (PRIM bit 6); without that bit the ALPHA register has no
// effect on the key.
constexpr u64 kAbe = 6 | 0x40;
// 24-bit depth at page 0x100 with ZMSK set, so depth is not written; kZ24Write is the same buffer
// with writes on.
constexpr u64 kZ24 = GsZbuf{}.set_zbp(0x100).set_psm(1).set_zmsk(1).raw;
constexpr u64 kZ24Write = GsZbuf{}.set_zbp(0x100).set_psm(1).raw;
// The depth field of the key uses the numbering of the ZTST field: 1 always, 2 greater or equal, 3
// greater. A TEST value of 0 leaves the depth test off and is expected to give 1.
constexpr u32 kAll = 0xFu << kPipeMaskShift, kAlways = 1u << kPipeDepthShift;
// Low key bits traced for SourceOver: 0x45 = 1 | 2 << 1 | 4 << 4, that is blending on, source code
// 2, destination code 4. AddConstant has 0x115, with destination code 1 and 0x100 added for the
// constant; AddSourceAlpha has 0x215, with 0x200 instead. ALPHA itself holds four 2-bit selectors,
// so 0x44 reads as (source - destination) * source alpha + destination.
INSTANTIATE_TEST_SUITE_P(Blends, DrawPipelineKeyTest,
                         ::testing::Values(
                             // source alpha over destination: codes 2 and 4
                             KeyCase{"SourceOver", kAbe, 0x44, 0, kZ24, 0, 0x45 | kAlways | kAll | kPipeNoDepthOut},
                             // additive by the constant: codes 2 and 1, alpha from FIX
                             KeyCase{"AddConstant", kAbe, 0x68, 0, kZ24, 0, 0x115 | kAlways | kAll | kPipeNoDepthOut},
                             // additive by source alpha: premultiplied
                             KeyCase{"AddSourceAlpha", kAbe, 0x48, 0, kZ24, 0,
                                     0x215 | kAlways | kAll | kPipeNoDepthOut},
                             // destination minus source: reverse subtract, code 3 on the source
                             KeyCase{"Subtract", kAbe, 0x81, 0, kZ24, 0, 0x27 | kAlways | kAll | kPipeNoDepthOut},
                             // without ABE the blend bits stay clear whatever ALPHA says
                             KeyCase{"BlendOff", 6, 0x44, 0, kZ24, 0, kAlways | kAll | kPipeNoDepthOut},
                             // depth greater-or-equal with writes, red/green/blue only
                             KeyCase{"DepthWriteRgb", 6, 0, GsTest{}.set_zte(1).set_ztst(2).raw, kZ24Write, 0xFF000000,
                                     2u << kPipeDepthShift | kPipeDepthWrite | 0x7u << kPipeMaskShift},
                             // depth greater without writes keeps the depth output
                             KeyCase{"DepthGreaterMasked", 6, 0, GsTest{}.set_zte(1).set_ztst(3).raw, kZ24, 0,
                                     3u << kPipeDepthShift | kAll}),
                         [](const ::testing::TestParamInfo<KeyCase> &i) { return std::string(i.param.name); });

TEST_F(DrawTest, APipelineThatCannotBeMadeSkipsItsDrawsAndIsReportedOnce) {
    // Set before the first draw, so that the first request for this key already fails.
    RecBackend_FailPipeline(kPlainKey);
    ::testing::internal::CaptureStderr();
    Sprite(0, 0, 8, 8);
    Sprite(0, 0, 8, 8);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(gsList.drawCount, 0u) << "never drawn with another key's pipeline";
    // Both sprites are counted as skipped although the failure is printed once; the count is per
    // draw, the message per key.
    EXPECT_EQ(gsList.skipped, 2u);
    // The text is kPlainKey in hexadecimal, as the report prints it.
    size_t at = err.find("pipeline 008f0400");
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("pipeline 008f0400", at + 1), std::string::npos) << "one line per key: " << err;
    // Another key still draws, and gets the back end's own index for it.
    Reg(kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_fbmsk(0xFF000000).raw);
    // The frame mask now protects alpha, so the colour mask in the key drops from 0xF to 0x7. That
    // is a different key, which the back end was not told to refuse.
    Sprite(0, 0, 8, 8);
    ASSERT_EQ(gsList.drawCount, 1u);
    EXPECT_EQ(KeyOf(gsList.draws[0]), (kPlainKey & ~kAll) | 0x7u << kPipeMaskShift);
}

// Fills the 24 target slots in a single frame, then asks for one more page. A slot can be reused
// once it has been idle for more than 120 frames.
TEST_F(DrawTest, TheTwentyFifthPageWithin120FramesGetsNoTarget) {
    for (u32 page = 1; page <= 24; page++) {
        Reg(kGsFrame_1, GsFrame{}.set_fbp(page).set_fbw(8).raw);
        Sprite(0, 0, 4, 4);
    }
    ASSERT_EQ(gsTargetCount, 24);
    u32 records = gsList.drawCount;
    Reg(kGsFrame_1, GsFrame{}.set_fbp(25).set_fbw(8).raw);
    // Exactly 120 frames idle is still too recent, so the sprite has no target and must leave no
    // record behind.
    gGsFrame += 120;
    Sprite(0, 0, 4, 4);
    EXPECT_EQ(gsList.drawCount, records) << "dropped";
    EXPECT_TRUE(RecBackend_Log().dropped.empty());
    gGsFrame += 1;  // now every slot is idle for more than 120 frames: the first is recycled
    Sprite(0, 0, 4, 4);
    ASSERT_EQ(gsList.drawCount, records + 1);
    // All slots are equally old at 121 frames, and slot 0 is the one taken. The back end has to be
    // told to drop the old picture before the slot stands for page 25.
    EXPECT_EQ(RecBackend_Log().dropped, std::vector<int>{0});
    EXPECT_EQ(gsTargets[0].fbp, 25u);
    EXPECT_EQ(gsList.draws[records].target, 0);
}

// Follows one texture through repeated draws, identical rewrites, a change of palette address and
// a change of palette content. The number of textures created shows which of these the cache
// treats as new.
TEST_F(DrawTest, TextureCacheKeysByContent) {
    // 16 x 16 8-bit texels at block 0x3000 and two different palettes.
    std::vector<u8> texels(256);
    for (u32 i = 0; i < 256; i++) texels[i] = static_cast<u8>(i);
    std::vector<u8> palA(1024), palB(1024);
    // A palette for 8-bit texels has 256 entries of 4 bytes, hence 1024 bytes, uploaded as a 16 x
    // 16 block of 32-bit pixels.
    for (u32 i = 0; i < 1024; i++) {
        palA[i] = static_cast<u8>(i);
        palB[i] = static_cast<u8>(255 - i);
    }
    Upload(0x3000, 2, kPsmT8, 0, 0, 16, 16, texels);
    Upload(0x3400, 1, kPsmCt32, 0, 0, 16, 16, palA);
    Upload(0x3500, 1, kPsmCt32, 0, 0, 16, 16, palB);
    // Draws the texture with the palette at cbp and returns the texture of the newest record. UV
    // is in sixteenths of a texel, so 256 is texel 16, the full width.
    auto draw = [&](u32 cbp) {
        Reg(kGsTex0_1, GsTex0{}.set_tbp0(0x3000).set_tbw(2).set_psm(kPsmT8).set_tw(4).set_th(4).set_cbp(cbp).raw);
        Reg(kGsPrim, 6 | 0x10 | 0x100);
        Reg(kGsUv, GsUv{}.set_u(0).set_v(0).raw);
        Reg(kGsXyz2, Xyz(0, 0));
        Reg(kGsUv, GsUv{}.set_u(256).set_v(256).raw);
        Reg(kGsXyz2, Xyz(16, 16));
        return gsList.draws[gsList.drawCount - 1].tex;
    };
    const auto &log = RecBackend_Log();
    GsTex a = draw(0x3400);
    ASSERT_EQ(log.created.size(), 1u);
    EXPECT_EQ(log.uploads.at(0).w, 16u);
    EXPECT_EQ(a, log.created[0]);
    EXPECT_EQ(draw(0x3400), a);
    // The same bytes written again: pages change generation, not content.
    u32 gen = gGsPageGen[0x3000 / 32];
    Upload(0x3000, 2, kPsmT8, 0, 0, 16, 16, texels);
    Upload(0x3400, 1, kPsmCt32, 0, 0, 16, 16, palA);
    // Without a changed generation the next draw could reuse the entry without comparing content,
    // and the check after it would prove nothing. Block 0x3000 lies in page 0x3000 / 32 = 384.
    ASSERT_NE(gGsPageGen[0x3000 / 32], gen);
    EXPECT_EQ(draw(0x3400), a);
    EXPECT_EQ(log.created.size(), 1u) << "no second texture for identical texels";
    // Another palette: another texture; back to the first: found again.
    GsTex b = draw(0x3500);
    EXPECT_EQ(log.created.size(), 2u);
    EXPECT_NE(b, a);
    EXPECT_EQ(draw(0x3400), a);
    // New palette content at the same place: a new entry.
    Upload(0x3400, 1, kPsmCt32, 0, 0, 16, 16, palB);
    // Palette A's address now holds the bytes of palette B, which already has a texture through
    // 0x3500. A third texture is still expected, so the palette's address counts as well as its
    // content.
    EXPECT_NE(draw(0x3400), a);
    EXPECT_EQ(log.created.size(), 3u);
    EXPECT_EQ(gsTexCount, 3);
}

// A texture that could not be uploaded must not be remembered as white. Nothing in GS memory
// changes between the two sprites, so the retry has to come from the second use itself.
TEST_F(DrawTest, NoUploadSlotDrawsWhiteAndTriesAgainAtTheNextUse) {
    std::vector<u8> texels(16 * 16 * 4, 0x40);
    Upload(0x3000, 1, kPsmCt32, 0, 0, 16, 16, texels);
    Reg(kGsTex0_1, GsTex0{}.set_tbp0(0x3000).set_tbw(1).set_psm(kPsmCt32).set_tw(4).set_th(4).raw);
    RecBackend_SetSlotsLeft(0);
    Sprite(0, 0, 16, 16, 6 | 0x10);
    EXPECT_EQ(gsList.draws[gsList.drawCount - 1].tex, RecBackend_Get()->whiteTex());
    EXPECT_TRUE(RecBackend_Log().created.empty());
    RecBackend_SetSlotsLeft(8);
    Sprite(0, 0, 16, 16, 6 | 0x10);
    EXPECT_EQ(RecBackend_Log().created.size(), 1u);
    EXPECT_EQ(gsList.draws[gsList.drawCount - 1].tex, RecBackend_Log().created[0]);
}

TEST_F(DrawTest, TextureTrimRetiresOnlyIdleEntriesDownToSevenEighths) {
    std::vector<u8> texels(64 * 64 * 4);
    for (u32 i = 0; i < 4; i++) {
        // Different bytes in each round, so that the four textures have different content. One 64
        // x 64 picture of 32-bit pixels fills 16 KiB, or 64 blocks, which is the step between the
        // bases.
        std::fill(texels.begin(), texels.end(), static_cast<u8>(i + 1));
        Upload(0x3000 + i * 64, 1, kPsmCt32, 0, 0, 64, 64, texels);
        Reg(kGsTex0_1, GsTex0{}.set_tbp0(0x3000 + i * 64).set_tbw(1).set_psm(kPsmCt32).set_tw(6).set_th(6).raw);
        Sprite(0, 0, 8, 8, 6 | 0x10);
        gGsFrame += 2;
    }
    ASSERT_EQ(gsTexCount, 4);  // 16 KiB each, used at frames 0, 2, 4, 6; now frame 8
    EXPECT_EQ(TexCache_Trim(64 << 10), 0u) << "within the budget";
    // Passing the 40 KiB budget starts the trim, but it continues down to 7/8 of it, 35 KiB: 64 to
    // 48 is not enough, 48 to 32 is.
    EXPECT_EQ(TexCache_Trim(40 << 10), 2u) << "two idle entries bring 64 KiB to 32 KiB, below 35 KiB";
    // The oldest go first: these are the textures last used at frames 0 and 2.
    EXPECT_EQ(RecBackend_Log().destroyed, (std::vector<GsTex>{1, 2}));
    EXPECT_EQ(gsTexCount, 2);
    EXPECT_EQ(TexCache_Bytes(), 32u << 10);
}

struct DepthCase {
    u32 zpsm, z;
    // Kept as double so the expected quotient is computed exactly enough before the test narrows
    // it to float.
    double want;
};
class DrawDepthTest : public DrawTest, public ::testing::WithParamInterface<DepthCase> {};

// A point needs one XYZ2 write and gives one vertex, so its depth can be read directly.
TEST_P(DrawDepthTest, VertexDepthIsBiasedByHalfSteps) {
    Reg(kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(GetParam().zpsm).set_zmsk(1).raw);
    Reg(kGsPrim, 0);
    Reg(kGsRgbaq, 0x80808080);
    Reg(kGsXyz2, Xyz(5, 5, GetParam().z));
    ASSERT_EQ(gsList.vertCount, 1u);
    EXPECT_EQ(gsList.verts[0].z, static_cast<float>(GetParam().want));
}
// The divisors are 2^24 - 1 for 24-bit depth, 2^32 for 32-bit and 2^16 - 1 for 16-bit. A value
// such as 65533 moves up by half a step, to 65533.5, while a depth of 0 is expected at 2.5 steps.
INSTANTIATE_TEST_SUITE_P(Formats, DrawDepthTest,
                         ::testing::Values(DepthCase{1, 0, 2.5 / 16777215.0},
                                           DepthCase{1, 16777214, 16777214.5 / 16777215.0},
                                           DepthCase{0, 0, 2.5 / 4294967296.0},
                                           DepthCase{2, 65533, 65533.5 / 65535.0}));

struct MarkerCase {
    u32 code;
    int anchor;
};
class DrawAnchorTest : public DrawTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(DrawAnchorTest, MarkerSetsTheAnchor) {
    // 99 is no anchor of any listed code, so a marker that sets 0 (code 19) can be told from one
    // that leaves the anchor alone (codes 2 and 55).
    gsList.anchor = 99;
    Reg(kGsMarker, GetParam().code);
    EXPECT_EQ(gsList.anchor, GetParam().anchor);
}
INSTANTIATE_TEST_SUITE_P(Codes, DrawAnchorTest,
                         ::testing::Values(MarkerCase{16, 1}, MarkerCase{17, 2}, MarkerCase{18, 3}, MarkerCase{19, 0},
                                           MarkerCase{20, 4}, MarkerCase{22, 6}, MarkerCase{25, 20}, MarkerCase{34, 9},
                                           MarkerCase{44, 19}, MarkerCase{47, 23}, MarkerCase{48, 18},
                                           MarkerCase{51, 13}, MarkerCase{52, 14}, MarkerCase{54, 22},
                                           MarkerCase{2, 99}, MarkerCase{55, 99}));

TEST_F(DrawTest, MarkersSetPlacementObjectScopeAndTagAnchors) {
    // Placement is the code minus 384: 391 gives 7, and 411 below gives 27.
    Reg(kGsMarker, 384 + 7);
    EXPECT_EQ(GsDraw_HudPlacement(), 7);
    Reg(kGsMarker, 411);
    EXPECT_EQ(GsDraw_HudPlacement(), 27);
    Reg(kGsMarker, 0x40000123);
    // The object number is stored in the draws that follow the marker, so a sprite is needed to
    // see it.
    Sprite(0, 0, 4, 4);
    EXPECT_EQ(gsList.draws[gsList.drawCount - 1].object, 0x123u);
    Reg(kGsMarker, 114);
    Reg(kGsMarker, 116);
    Reg(kGsMarker, 117);
    EXPECT_EQ(GsDraw_HudScope(), 1) << "bit 0 set, bit 1 cleared";
    // Pane 1, actor 3, x 4095, y 1; an actor of 10 is ignored.
    Reg(kGsMarker, 0x50000000u | 3u << 24 | 1u << 23 | 4095u << 11 | 1u);
    Reg(kGsMarker, 0x50000000u | 10u << 24 | 5u);
    float x = 0, y = 0;
    ASSERT_EQ(Port_TagRenderAllyAnchor(1, 3, &x, &y), 1);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f / 2047.0f);
    // Anchors are kept per pane: the one stored for pane 1 is not found under pane 0.
    EXPECT_EQ(Port_TagRenderAllyAnchor(0, 3, &x, &y), 0);
    // This code drops the stored anchors, so the same query that succeeded above now returns 0.
    Reg(kGsMarker, 0x60000000u);
    EXPECT_EQ(Port_TagRenderAllyAnchor(1, 3, &x, &y), 0);
}

TEST_F(DrawTest, FrameBufferUploadsAddOneCopyPerBufferAndFrame) {
    std::vector<u8> row(64 * 4, 0x11);
    Upload(0, 8, kPsmCt32, 0, 448, 64, 1, row);
    Upload(0, 8, kPsmCt32, 0, 460, 64, 1, row);
    ASSERT_EQ(gsList.drawCount, 1u);
    EXPECT_EQ(gsList.draws[0].native, kGsNativeFbUpload1);
    EXPECT_EQ(gsTargets[gsList.draws[0].target].fbp, 112u);
    Upload(0, 8, kPsmCt32, 0, 0, 64, 1, row);
    ASSERT_EQ(gsList.drawCount, 2u);
    EXPECT_EQ(gsList.draws[1].native, kGsNativeFbUpload0);
    EXPECT_EQ(gsTargets[gsList.draws[1].target].fbp, 0u);
}

TEST_F(DrawTest, SnapshotAndReadOfAnUndrawnPageUseTheShownPicture) {
    Sprite(0, 0, 8, 8);
    int main = gsList.draws[0].target;
    EXPECT_EQ(GsGpu_Snapshot(50), 0) << "no picture yet";
    // Set by hand, since the recording back end draws nothing; until the flag is set there is no
    // picture to copy or read.
    gsTargets[main].cleared = 1;  // the back end drew it
    // Page 50 has no target of its own, so the picture in page 0 is copied into the snapshot
    // target.
    ASSERT_EQ(GsGpu_Snapshot(50), 1);
    int snap = GsDraw_TargetGet(kGsSnapshotFbp, 0);
    ASSERT_GE(snap, 0);
    EXPECT_EQ(RecBackend_Log().copies, (std::vector<std::pair<int, int>>{{main, snap}}));
    EXPECT_EQ(gsTargets[snap].cleared, 1);
    std::vector<u8> rgba(512 * 448 * 4);
    EXPECT_EQ(GsGpu_ReadFrame(50, rgba.data()), 1);
    EXPECT_EQ(RecBackend_Log().reads, std::vector<int>{main});
    gsTargets[main].stale = 1;
    EXPECT_EQ(GsGpu_ReadFrame(50, rgba.data()), 0) << "a stale picture is not read";
}

// Draws into a 16-bit frame are not recorded, so the target no longer matches what the game drew.
// The stale mark carries that on to whatever samples the target.
TEST_F(DrawTest, ASixteenBitFrameMarksItsTargetStaleAndItsReadersSkip) {
    Reg(kGsFrame_1, GsFrame{}.set_fbp(64).set_fbw(8).set_psm(kPsmCt16).raw);
    Sprite(0, 0, 8, 8);
    EXPECT_EQ(gsList.drawCount, 0u);
    int t = GsDraw_TargetGet(64, 0);
    ASSERT_GE(t, 0);
    EXPECT_EQ(gsTargets[t].stale, 1);
    // A draw into page 80 that samples page 64 is skipped and makes page 80 stale too.
    Reg(kGsFrame_1, GsFrame{}.set_fbp(80).set_fbw(8).raw);
    // TBP0 counts blocks and FBP counts pages of 32 blocks, so 64 * 32 is the start of frame page
    // 64.
    Reg(kGsTex0_1, GsTex0{}.set_tbp0(64 * 32).set_tbw(8).set_psm(kPsmCt32).set_tw(9).set_th(9).raw);
    Sprite(0, 0, 8, 8, 6 | 0x10);
    EXPECT_EQ(gsList.drawCount, 0u);
    EXPECT_EQ(gsTargets[GsDraw_TargetGet(80, 0)].stale, 1);
}

TEST_F(DrawTest, ADrawSamplesATargetUntilItsPageIsRewritten) {
    Reg(kGsFrame_1, GsFrame{}.set_fbp(64).set_fbw(8).raw);
    Sprite(0, 0, 8, 8);
    int src = gsList.draws[0].target;
    Reg(kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).raw);
    Reg(kGsTex0_1, GsTex0{}.set_tbp0(64 * 32).set_tbw(8).set_psm(kPsmCt32).set_tw(9).set_th(9).raw);
    Sprite(0, 0, 8, 8, 6 | 0x10);
    ASSERT_EQ(gsList.drawCount, 2u);
    // The draw uses the colour picture of the other target directly, and no texture is decoded
    // from GS memory.
    EXPECT_EQ(gsList.draws[1].tex, RecBackend_TargetColor(src));
    EXPECT_EQ(gsList.draws[1].tex_is_target, 1);
    EXPECT_EQ(gsList.draws[1].gs.texMode, 2);
    std::vector<u8> bytes(64 * 4, 0x22);
    // One row of 64 pixels is enough: any new data in the page makes GS memory newer than the
    // target's picture.
    Upload(64 * 32, 8, kPsmCt32, 0, 0, 64, 1, bytes);
    Sprite(0, 0, 8, 8, 6 | 0x10);
    EXPECT_EQ(gsList.draws[gsList.drawCount - 1].tex_is_target, 0) << "new data in the page: sampled from GS memory";
    EXPECT_EQ(gsList.draws[gsList.drawCount - 1].tex, RecBackend_Log().created.at(0));
}
}  // namespace

namespace {
// Texture packs as the cache sees them: one entry per texture base, each reading, ready or failed.
struct FakePacks {
    std::map<u32, int> state;  // by TBP0: 0 being read, 1 ready, -1 failed
    // Pixels handed out for every ready entry. The image given to the cache points into this
    // buffer, so it must be w * h * 4 bytes long and stay in place while the cache reads it.
    std::vector<u8> file;
    u32 w = 32, h = 32;
};
// Global because the pack source is a table of plain functions, which have no object to carry the
// state.
FakePacks sPk;
int PkCount() { return 1; }
// The texture base serves as the entry's id, and -1 means the pack has nothing for it. The largest
// alpha of 0x40 is half of the GS's full 0x80, which is what makes the rescale factor 0.5 in the
// tests.
int PkLookup(u32 tbp, u32, u32, u32, u32, u32, u32, u32, u32 *maxAlpha) {
    *maxAlpha = 0x40;
    return sPk.state.count(tbp) ? static_cast<int>(tbp) : -1;
}
// Fills the image only in state 1; for 0 and -1 the caller gets just the state. The id must be one
// that PkLookup returned, as at() throws for others.
int PkGet(int id, TexPackImage *out) {
    int st = sPk.state.at(static_cast<u32>(id));
    if (st == 1) {
        *out = TexPackImage{
            sPk.file.data(), sPk.w, sPk.h, kGsTexRgba8, 1, {sPk.file.data()}, {static_cast<u32>(sPk.file.size())}};
    }
    return st;
}
const TexPackSource kFakePacks{PkCount, PkLookup, PkGet};

class PackTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        sPk = FakePacks{};
        sPk.file.assign(32 * 32 * 4, 0x7F);
        TexCache_SetPackSourceForTest(&kFakePacks);
        std::vector<u8> texels(16 * 16 * 4, 0x30);
        // Both bases hold the same texels, so differences between them come from the pack state a
        // test sets.
        for (u32 tbp : {0x3000u, 0x3100u}) Upload(tbp, 1, kPsmCt32, 0, 0, 16, 16, texels);
    }
    // The fake source is taken out before the base class tears down, so later tests do not see it.
    void TearDown() override {
        TexCache_SetPackSourceForTest(nullptr);
        DrawTest::TearDown();
    }
    // Returns the newest record by reference, so tests read or copy what they need before drawing
    // again.
    const GsDraw &Draw(u32 tbp) {
        Reg(kGsTex0_1, GsTex0{}.set_tbp0(tbp).set_tbw(1).set_psm(kPsmCt32).set_tw(4).set_th(4).raw);
        Sprite(0, 0, 16, 16, 6 | 0x10);
        return gsList.draws[gsList.drawCount - 1];
    }
};

// While the image is still being read, the texture decoded from GS memory is drawn. Once it is
// ready, the same cache entry gets a new texture, and the old one is kept for a few frames before
// it is destroyed.
TEST_F(PackTest, ALateImageReplacesTheTextureInPlaceAndTheOldOneGoesFourFramesLater) {
    sPk.state[0x3000] = 0;
    GsTex decoded = Draw(0x3000).tex;
    ASSERT_EQ(RecBackend_Log().created.size(), 1u);
    EXPECT_EQ(Draw(0x3000).gs.texMode, 1);
    sPk.state[0x3000] = 1;
    gGsFrame++;
    const GsDraw &d = Draw(0x3000);
    ASSERT_EQ(RecBackend_Log().created.size(), 2u);
    EXPECT_EQ(d.tex, RecBackend_Log().created[1]);
    EXPECT_EQ(d.gs.texMode, 3) << "replacement with its alpha rescaled";
    // 0x40 / 0x80: the pack's largest alpha against the GS value for full opacity.
    EXPECT_EQ(d.orig[2], 0.5f);
    EXPECT_EQ(d.sampler & 9, 1) << "linear; a 2-D draw takes no mipmaps";
    EXPECT_EQ(d.gs.sample2d, -2.0f) << "a replacement in 2-D is snapped to its texels";
    EXPECT_EQ(RecBackend_Log().uploads.back().w, 32u);
    // Two textures were created but there is one entry, so the image replaced the texture of the
    // existing entry.
    EXPECT_EQ(gsTexCount, 1);
    // Another texture waiting for its image sweeps the retired textures at its lookups.
    sPk.state[0x3100] = 0;
    Draw(0x3100);
    // Three frames after the replacement the old texture must still exist; the next step makes it
    // four, and the lookup then destroys it.
    gGsFrame += 3;
    Draw(0x3100);
    EXPECT_TRUE(RecBackend_Log().destroyed.empty());
    gGsFrame += 1;
    Draw(0x3100);
    EXPECT_EQ(RecBackend_Log().destroyed, std::vector<GsTex>{decoded});
}

// Whether packs are on is part of what identifies an entry. Switching off makes a second texture
// from the GS texels, and switching on again finds the first one without another upload.
TEST_F(PackTest, EntriesMadeWithPacksOnAreFoundOnlyWithPacksOn) {
    sPk.state[0x3000] = 1;
    GsTex packed = Draw(0x3000).tex;
    ASSERT_EQ(RecBackend_Log().created.size(), 1u);
    TexCache_SetPackOn(0);
    GsTex plain = Draw(0x3000).tex;
    EXPECT_NE(plain, packed);
    EXPECT_EQ(RecBackend_Log().created.size(), 2u);
    TexCache_SetPackOn(1);
    EXPECT_EQ(Draw(0x3000).tex, packed);
    EXPECT_EQ(RecBackend_Log().created.size(), 2u);
}

// An image larger than the whole budget would never fit, so the first of a frame is taken
// regardless. The budget then holds back the second until the frame number changes.
TEST_F(PackTest, TheFirstImageOfAFrameIsTakenWhateverItsSizeAndASecondWaits) {
    setenv("QOR_PACK_FRAME_MB", "1", 1);
    // Needed after setenv so that the new value is read instead of one already remembered.
    Port_EnvResetForTest();
    sPk.w = sPk.h = 1024;
    sPk.file.assign(1024 * 1024 * 4, 1);  // 4 MiB against a 1 MiB budget
    sPk.state[0x3000] = sPk.state[0x3100] = 1;
    EXPECT_EQ(Draw(0x3000).gs.texMode, 3);
    EXPECT_EQ(Draw(0x3100).gs.texMode, 1) << "decoded for now";
    gGsFrame++;
    EXPECT_EQ(Draw(0x3100).gs.texMode, 3) << "taken in the next frame";
}

// The real pack reader: a texture found by its block hash is drawn with its GS texels first and
// with the pack's picture once the reader thread has decoded it.
TEST_F(DrawTest, APackPictureReplacesTheDecodedTexelsSomeFramesLater) {
    std::vector<u8> texels(16 * 16 * 4);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = static_cast<u8>(i * 5);
    Upload(0x3000, 1, kPsmCt32, 0, 0, 16, 16, texels);
    XXH3_state_t st;
    XXH3_64bits_reset(&st);
    for (u32 y : {0u, 8u})
        for (u32 x : {0u, 8u}) XXH3_64bits_update(&st, Gs_BlockPtr(0x3000, 1, kPsmCt32, x, y), 256);
    std::vector<u8> pic(32 * 32 * 4);
    // Every fourth byte is alpha and is set to 0x80; the colour bytes vary so that a wrong picture
    // would show.
    for (size_t i = 0; i < pic.size(); i++) pic[i] = static_cast<u8>(i % 4 == 3 ? 0x80 : i * 3);
    std::string dir = Test_TempDir("draw-pack") + "/";
    char name[40];
    snprintf(name, sizeof name, "%llx-00001100.png", static_cast<unsigned long long>(XXH3_64bits_digest(&st)));
    Test_WriteFile(dir + name, TpPng(32, 32, pic.data()));
    setenv("QOR_TEXTURES", dir.c_str(), 1);
    // The order matters: the environment is read again first, then the reader's old state is
    // dropped, and only then does TexPack_Init look in the new directory.
    Port_EnvResetForTest();
    TexPack_ResetForTest();
    testing::internal::CaptureStdout();
    TexPack_Init();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(TexPack_Count(), 1);

    // Returns a copy of the record, unlike PackTest::Draw, so it stays valid through later draws.
    auto draw = [&] {
        Reg(kGsTex0_1, GsTex0{}.set_tbp0(0x3000).set_tbw(1).set_psm(kPsmCt32).set_tw(4).set_th(4).raw);
        Sprite(0, 0, 16, 16, 6 | 0x10);
        return gsList.draws[gsList.drawCount - 1];
    };
    EXPECT_EQ(draw().gs.texMode, 1) << "the GS texels first";
    ASSERT_EQ(RecBackend_Log().uploads.size(), 1u);
    EXPECT_EQ(RecBackend_Log().uploads[0].w, 16u);
    EXPECT_EQ(
        std::vector<u8>(RecBackend_Log().uploads[0].pixels.begin(), RecBackend_Log().uploads[0].pixels.begin() + 64),
        std::vector<u8>(texels.begin(), texels.begin() + 64));
    int frames = 0;
    // The picture is decoded on another thread, so each round draws, moves on a frame and waits a
    // millisecond. The limit of 1000 rounds ends the test if the picture does not arrive.
    for (; frames < 1000 && draw().gs.texMode == 1; frames++) {
        gGsFrame++;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(frames, 0);
    const RecTexUpload &up = RecBackend_Log().uploads.at(1);
    EXPECT_EQ(up.w, 32u);
    EXPECT_EQ(up.level, 0);
    EXPECT_EQ(std::vector<u8>(up.pixels.begin(), up.pixels.begin() + 64),
              std::vector<u8>(pic.begin(), pic.begin() + 64));
    // One upload for the GS texels and six for the picture, whose levels are 32, 16, 8, 4, 2 and 1
    // pixels wide.
    EXPECT_EQ(RecBackend_Log().uploads.size(), 7u) << "level 0 and five mipmaps";
    TexPack_ResetForTest();
}
}  // namespace

TEST_F(DrawTest, StqSpriteDividesByTheSecondVertexQ) {
    Reg(kGsTex0_1, GsTex0{}.set_tbp0(0x3000).set_tbw(1).set_psm(kPsmCt32).set_tw(4).set_th(4).raw);
    Reg(kGsPrim, 6 | 0x10);
    Reg(kGsSt, GsSt{}.set_s(FloatBits(0.5f)).set_t(FloatBits(0.25f)).raw);
    // Q is the upper half of RGBAQ, as float bits, and must be written before the XYZ2 that uses
    // it.
    Reg(kGsRgbaq, GsRgbaq{}.set_a(0x80).set_q(FloatBits(2.0f)).raw);
    Reg(kGsXyz2, Xyz(0, 0));
    Reg(kGsSt, GsSt{}.set_s(FloatBits(1.0f)).set_t(FloatBits(0.5f)).raw);
    Reg(kGsRgbaq, GsRgbaq{}.set_a(0x80).set_q(FloatBits(2.0f)).raw);
    Reg(kGsXyz2, Xyz(16, 16));
    ASSERT_EQ(gsList.vertCount, 6u);
    const float s[6] = {0.25f, 0.5f, 0.25f, 0.5f, 0.5f, 0.25f}, t[6] = {0.125f, 0.125f, 0.25f, 0.125f, 0.25f, 0.25f};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(gsList.verts[i].s, s[i]) << i;
        EXPECT_EQ(gsList.verts[i].t, t[i]) << i;
        EXPECT_EQ(gsList.verts[i].q, 1.0f) << i;
    }
}

TEST_F(DrawTest, GouraudTrianglesKeepEachColourAndFlatOnesTakeTheThird) {
    // Bit 3 of PRIM selects Gouraud shading, so the first triangle is shaded and the second is
    // flat.
    for (u64 prim : {3u | 8u, 3u}) {
        Reg(kGsPrim, prim);
        for (u32 k = 0; k < 3; k++) {
            Reg(kGsRgbaq, Rgba(10 * (k + 1), 0, 0, 0x80));
            Reg(kGsXyz2, Xyz(static_cast<float>(k * 8), static_cast<float>(k % 2 * 8)));
        }
    }
    ASSERT_EQ(gsList.vertCount, 6u);
    // The first three vertices keep 10, 20 and 30; the flat triangle takes the colour of its last
    // vertex, 30, for all three.
    const u8 want[6] = {10, 20, 30, 30, 30, 30};
    for (int i = 0; i < 6; i++) EXPECT_EQ(gsList.verts[i].r, want[i]) << i;
}

TEST_F(DrawTest, SnappedSpriteCoversWholeTexels) {
    gsSmooth2d = 1;
    std::vector<u8> texels(64 * 64 * 4, 0x44);
    Upload(0x3000, 1, kPsmCt32, 0, 0, 64, 64, texels);
    Reg(kGsTex0_1, GsTex0{}.set_tbp0(0x3000).set_tbw(1).set_psm(kPsmCt32).set_tw(6).set_th(6).raw);
    Reg(kGsPrim, 6 | 0x10 | 0x100);
    Reg(kGsRgbaq, Rgba(0x80, 0x80, 0x80, 0x80));
    // UV has four fraction bits, so 16 * 16 is texel 16 and 48 * 16 below is texel 48. The sprite
    // stretches 32 texels over 64 pixels.
    Reg(kGsUv, GsUv{}.set_u(16 * 16).set_v(0).raw);
    Reg(kGsXyz2, Xyz(0, 0));
    Reg(kGsUv, GsUv{}.set_u(48 * 16).set_v(64 * 16).raw);
    Reg(kGsXyz2, Xyz(64, 64));
    const GsDraw &d = gsList.draws[gsList.drawCount - 1];
    EXPECT_EQ(d.gs.sample2d, -2.0f);
    // The limits are stored as fractions of the 64-texel width: 16 / 64 = 0.25 and 48 / 64 = 0.75.
    EXPECT_EQ(d.rect[0], 16.0f / 64);
    EXPECT_EQ(d.rect[2], 48.0f / 64) << "high edge 48, not 47";
    EXPECT_EQ(d.orig[0], 64.0f);
}

TEST_F(DrawTest, GlowCompositeIntoThePictureFollowsTheGlowSetting) {
    Reg(kGsFrame_1, GsFrame{}.set_fbp(64).set_fbw(8).raw);
    Sprite(0, 0, 8, 8);  // the glow source
    Reg(kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).raw);
    Reg(kGsTex0_1, GsTex0{}.set_tbp0(64 * 32).set_tbw(8).set_psm(kPsmCt32).set_tw(9).set_th(9).raw);
    // Additive blend, source times the constant plus destination; with a target as texture and
    // page 0 as frame, this is the case the glow setting scales.
    Reg(kGsAlpha_1, 0x68);
    for (int pct : {60, 200, 100}) {
        gsGlowPercent = pct;
        Sprite(0, 0, 8, 8, 6 | 0x10 | 0x40, Rgba(200, 200, 200, 0x80));
        // The percentage scales the vertex colour: 200 * 60 / 100 = 120, 200 * 200 / 100 = 400 is
        // held at 255, and 100 leaves 200 as it is.
        EXPECT_EQ(gsList.verts[gsList.vertCount - 1].r, pct == 60 ? 120 : pct == 200 ? 255 : 200) << pct;
    }
}

TEST_F(DrawTest, ADepthColourTableIsUploadedOnceWhileUnchanged) {
    std::vector<u8> table(1024);
    for (u32 i = 0; i < 1024; i++) table[i] = static_cast<u8>(i * 7);
    Upload(0x3400, 1, kPsmCt32, 0, 0, 16, 16, table);
    Sprite(0, 0, 8, 8);  // the picture's target exists
    Reg(kGsAlpha_1, 0x44);
    // Samples the depth buffer's page as 8-bit indices with the palette at 0x3400, over the whole
    // 512 x 448 picture. The draw layer turns this into a native pass instead of an ordinary
    // textured sprite.
    auto tableSprite = [&] {
        Reg(kGsTex0_1,
            GsTex0{}.set_tbp0(0x100 * 32).set_tbw(8).set_psm(kPsmT8H).set_tw(9).set_th(9).set_cbp(0x3400).raw);
        Sprite(0, 0, 512, 448, 6 | 0x10 | 0x40);
    };
    tableSprite();
    tableSprite();
    ASSERT_EQ(gsList.drawCount, 2u) << "the repeat adds no second pass";
    // Record 0 is the plain sprite that created the target, so the pass is record 1.
    const GsDraw &d = gsList.draws[1];
    EXPECT_EQ(d.native, kGsNativeDepthTable);
    EXPECT_EQ(d.src, 1);
    EXPECT_EQ(d.gs.aref, 16777215.0f);
    // Source-over blending and all four colours; the depth field is 0, as the pass does no fixed
    // depth test of its own.
    EXPECT_EQ(KeyOf(d), 0x45u | kAll | kPipeFx);
    ASSERT_EQ(RecBackend_Log().created.size(), 1u);
    EXPECT_EQ(RecBackend_Log().uploads.at(0).w, 256u);
    EXPECT_EQ(d.tex, RecBackend_Log().created[0]);
    Reg(kGsTex0_1, 0);
    // An ordinary sprite in between ends the run, so the same table now needs a new pass: 2 + 1 +
    // 1 = 4 records. The texture made from the colours is reused.
    Sprite(0, 0, 8, 8);
    tableSprite();
    EXPECT_EQ(gsList.drawCount, 4u);
    EXPECT_EQ(gsList.draws[3].tex, d.tex);
    EXPECT_EQ(RecBackend_Log().created.size(), 1u) << "the same colours: the same texture";
}
