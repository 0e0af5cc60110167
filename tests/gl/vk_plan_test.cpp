// The SDL GPU back end's device-free decisions: full clears, aux regions and the aux plan, the
// pipeline file's keys, geometry growth and frames in flight.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/backend/gs_vk.h"
#include "gs/draw/gs_draw.h"
#include "port/core/env.h"
#include "support/test_support.h"

namespace {
// The key GsVk_ClearDraw accepts for a clear: depth field 1, depth writes on and all four colour
// mask bits set. Each key case below departs from it in one respect, so a refusal can be put down
// to that one change.
constexpr u32 kClearKey = (1u << kPipeDepthShift) | kPipeDepthWrite | (15u << kPipeMaskShift);

// The draw list and the switches are globals shared by these tests, so the fixture resets them on
// both sides of each test. The helpers only append to gsList, which makes a draw's index equal to
// the order of the helper calls.
class VkPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The switches are cleared before the two resets, so that whatever is read again
        // afterwards sees the cleared environment. Tests that call setenv keep the same order:
        // set, reset the environment, reset the plan.
        Test_ClearSwitches();
        Port_EnvResetForTest();
        GsVk_PlanResetForTest();
        ASSERT_TRUE(GsDraw_Alloc());
        // At scale 2 the 512 x 448 quad covers 1024 x 896 pixels, which is the scissor BlackQuad
        // sets.
        gsScale = 2.0f;
        // With zMax at 0 the clear depth comes back unrounded, so the table test can expect
        // exactly 0.25. This also undoes the value the rounding test leaves behind.
        gsList.zMax = 0;
        gsList.drawCount = gsList.vertCount = 0;
    }
    void TearDown() override {
        gsList.drawCount = gsList.vertCount = 0;
        Test_ClearSwitches();
        Port_EnvResetForTest();
        GsVk_PlanResetForTest();
    }
    // A black quad over 512 x 448 as two triangles, depth `z`, scissored to the scaled screen.
    GsDraw &BlackQuad(float z = 0.25f) {
        const float c[6][2] = {{0, 0}, {512, 0}, {0, 448}, {512, 0}, {512, 448}, {0, 448}};
        // The returned reference points into gsList itself, so a test can alter the draw after it
        // was queued. There is no bounds check here: callers that build many quads set the counts
        // back to 0 first.
        GsDraw &d = gsList.draws[gsList.drawCount++];
        d = GsDraw{};
        // Has to be read before the loop below moves vertCount on, because the cases find their
        // vertices as first + 0 to first + 5.
        d.first = gsList.vertCount;
        d.count = 6;
        for (auto &p : c) gsList.verts[gsList.vertCount++] = Vtx{p[0], p[1], z, 0, 0, 0, 0, 0, 0, 1};
        d.scissor[2] = 1024, d.scissor[3] = 896;
        return d;
    }
    // Appends a draw without vertices, marked by its native kind. The scissor is left, top, width
    // and height in target pixels, and the aux tests expect it to be used without scaling by
    // gsScale.
    GsDraw &Native(int native, int x, int y, int w, int h) {
        GsDraw &d = gsList.draws[gsList.drawCount++];
        d = GsDraw{};
        d.native = native;
        d.scissor[0] = x, d.scissor[1] = y, d.scissor[2] = w, d.scissor[3] = h;
        return d;
    }
};

struct ClearCase {
    const char *name;
    // A plain function pointer, so the lambdas cannot capture anything. They reach the vertices
    // through d.first and the global list.
    void (*change)(GsDraw &d, u32 &key);
    int expect;
};

TEST_F(VkPlanTest, FullBlackQuadIsAClearAndNearMissesAreNot) {
    const ClearCase cases[] = {
        {"black quad", [](GsDraw &, u32 &) {}, 1},
        {"one vertex colour 1", [](GsDraw &d, u32 &) { gsList.verts[d.first + 4].r = 1; }, 0},
        {"alpha byte 1", [](GsDraw &d, u32 &) { gsList.verts[d.first + 2].a = 1; }, 0},
        {"scissor from (0,1)", [](GsDraw &d, u32 &) { d.scissor[1] = 1; }, 0},
        {"scissor narrower than the quad", [](GsDraw &d, u32 &) { d.scissor[2] = 1000; }, 0},
        {"depth test greater-equal", [](GsDraw &, u32 &k) { k = (k & ~(3u << kPipeDepthShift)) | (2u << 10); }, 0},
        {"blending", [](GsDraw &, u32 &k) { k |= kPipeBlend; }, 0},
        {"alpha not written", [](GsDraw &, u32 &k) { k &= ~(8u << kPipeMaskShift); }, 0},
        {"textured", [](GsDraw &d, u32 &) { d.gs.texMode = 1; }, 0},
        {"two depths", [](GsDraw &d, u32 &) { gsList.verts[d.first + 5].z = 0.5f; }, 0},
        {"smaller than the screen",
         [](GsDraw &d, u32 &) {
             // The scissor shrinks along with the quad (400 x 2 = 800), so the quad still fills
             // its scissor and only the size of the screen is left as a ground for refusal.
             for (u32 i = 0; i < 6; i++)
                 if (gsList.verts[d.first + i].y == 448) gsList.verts[d.first + i].y = 400;
             d.scissor[3] = 800;
         },
         0},
        // Bounds cover the screen but the second triangle covers only part of the rest.
        {"triangles short of the bounds",
         [](GsDraw &d, u32 &) {
             // The second triangle becomes (512,0), (512,448), (256,448). The bounds are still 512
             // x 448, but the triangle (512,0), (256,448), (0,448) stays undrawn, so comparing
             // bounds alone would wrongly accept this draw.
             gsList.verts[d.first + 3].x = 512, gsList.verts[d.first + 3].y = 0;
             gsList.verts[d.first + 4].x = 512, gsList.verts[d.first + 4].y = 448;
             gsList.verts[d.first + 5].x = 256, gsList.verts[d.first + 5].y = 448;
         },
         0},
        {"vertex program draw", [](GsDraw &d, u32 &) { d.vu = 1; }, 0},
        {"wall", [](GsDraw &d, u32 &) { d.wall = 1; }, 0},
    };
    for (const ClearCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the list gives each case a freshly written quad at vertex 0, so one case's
        // edits cannot reach the next.
        gsList.drawCount = gsList.vertCount = 0;
        GsDraw &d = BlackQuad();
        u32 key = kClearKey;
        c.change(d, key);
        // -1 lies outside the depth range, so an accepted clear that failed to store its depth
        // would show up in the check below.
        float depth = -1;
        EXPECT_EQ(GsVk_ClearDraw(d, key, &depth), c.expect);
        if (c.expect) {
            EXPECT_EQ(depth, 0.25f);
        }
    }
}

TEST_F(VkPlanTest, ClearDepthIsRoundedDownToAWholeStepAndFoldingCanBeOff) {
    GsDraw &d = BlackQuad(0.3f);
    // 16777215 is 2^24 - 1. 0.3f times that is about 5033164.7, which rounds down to step 5033164,
    // or about 0.29999997 as a depth.
    gsList.zMax = 16777215.0;
    float depth = -1;
    ASSERT_EQ(GsVk_ClearDraw(d, kClearKey, &depth), 1);
    double f = std::floor(gsList.zMax * 0.3f);
    // The tolerance below is wider than one step (about 6e-8), so it is this check that proves the
    // rounding goes down and not up.
    EXPECT_LE(depth, 0.3f);
    EXPECT_NEAR(depth, f / gsList.zMax, 1e-7);

    setenv("QOR_FAST_CLEAR", "0", 1);
    Port_EnvResetForTest();
    GsVk_PlanResetForTest();
    // Same draw and key as the accepted call above, so only the switch can have changed the
    // answer.
    EXPECT_EQ(GsVk_ClearDraw(d, kClearKey, &depth), 0);
}

// The margin is 12 pixels on each side: 100 - 12 = 88, and 100 + 50 + 12 = 162. The first argument
// is the index of the copy in the draw list; here the copies sit at 0, 2 and 4.
TEST_F(VkPlanTest, AuxRegionIsTheReadersScissorsGrownByTheMargin) {
    Native(kGsNativeAuxCopy, 0, 0, 0, 0);
    Native(kGsNativeOutline, 100, 100, 50, 50);
    int x = -1, y = -1, w = -1, h = -1;
    ASSERT_EQ(GsVk_AuxRegion(0, &x, &y, &w, &h), 1);
    EXPECT_EQ(x, 88);
    EXPECT_EQ(y, 88);
    EXPECT_EQ(x + w, 162);
    EXPECT_EQ(y + h, 162);

    // Readers after the next copy are that copy's; near the edge the region is clamped.
    Native(kGsNativeAuxCopy, 0, 0, 0, 0);
    // 2040 + 8 + 12 = 2060 is cut to 2048, and 0 - 12 is cut to 0. The bottom edge is 4 + 12 = 16,
    // which is also the height because the top is 0.
    Native(kGsNativeDepthTable, 2040, 0, 8, 4);
    ASSERT_EQ(GsVk_AuxRegion(0, &x, &y, &w, &h), 1);
    EXPECT_EQ(x + w, 162);
    ASSERT_EQ(GsVk_AuxRegion(2, &x, &y, &w, &h), 1);
    EXPECT_EQ(x, 2040 - 12);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(x + w, 2048);
    EXPECT_EQ(h, 16);

    // No reader: no region; copies asked to be whole: none either.
    Native(kGsNativeAuxCopy, 0, 0, 0, 0);
    EXPECT_EQ(GsVk_AuxRegion(4, &x, &y, &w, &h), 0);
    setenv("QOR_AUX_COPY_WHOLE", "1", 1);
    Port_EnvResetForTest();
    GsVk_PlanResetForTest();
    // Copy 0 still has its outline reader, so this 0 comes from the switch and not from a lack of
    // readers.
    EXPECT_EQ(GsVk_AuxRegion(0, &x, &y, &w, &h), 0);
}

// Gives every draw the clear key, so whether a draw counts as a clear in the plan depends on its
// vertices alone.
u32 KeyOf(int) { return kClearKey; }

TEST_F(VkPlanTest, AuxPlanKeepsOnlyWhatLaterReadersNeed) {
    u8 began[kGsTargetMax] = {};
    // Indexed by draw, hence sized for the longest list. In the frame below 0 is the clear, 1 the
    // sprite, 2 the copy, 3 the outline and 4 the last sprite.
    std::vector<VkAuxNeed> need(kGsDrawMax);
    // Frame: clear, a sprite, an aux copy read by an outline at (100,100,50,50), a last sprite.
    auto frame = [&] {
        // Each call rebuilds an identical list, so a different result on the second call can only
        // come from what the plan remembers between frames. That is why the fixture resets the
        // plan first.
        gsList.drawCount = gsList.vertCount = 0;
        BlackQuad();
        GsDraw &a = BlackQuad();  // stands for an ordinary full-screen draw: made not a clear
        gsList.verts[a.first].r = 1;
        Native(kGsNativeAuxCopy, 0, 0, 0, 0);
        Native(kGsNativeOutline, 100, 100, 50, 50);
        GsDraw &b = BlackQuad();
        gsList.verts[b.first].r = 1;
        return GsVk_AuxPlan(KeyOf, began, need.data());
    };
    ASSERT_EQ(frame(), 1);
    // First such frame: the next frame may read all of this one's aux, so the draws after the
    // clear write it within their bounds.
    auto rect = [&](int i) { return std::vector<int>{need[i].x0, need[i].y0, need[i].x1, need[i].y1}; };
    EXPECT_EQ(rect(4), (std::vector<int>{0, 0, 1024, 896}));
    EXPECT_EQ(rect(1), (std::vector<int>{0, 0, 1024, 896}));
    ASSERT_EQ(frame(), 1);
    // Second frame running: the clear ends what the next frame reads, so only the outline's
    // region is written, and after the copy nothing is.
    EXPECT_EQ(rect(4), (std::vector<int>{0, 0, 0, 0}));
    // The sprite itself covers the whole screen; its need is cut to the region around the outline,
    // the same 12 pixel margin as in the region test.
    EXPECT_EQ(rect(1), (std::vector<int>{88, 88, 162, 162}));

    setenv("QOR_AUX_ALL", "1", 1);
    Port_EnvResetForTest();
    GsVk_PlanResetForTest();
    // A return of 0 means there is no plan to follow, so the rectangles are not looked at.
    EXPECT_EQ(frame(), 0);
}

struct KeysCase {
    const char *name;
    std::string text;
    int stencil;
    std::vector<u32> known;
    std::vector<u32> expect;
};

// Keys come back in file order. Bit 24 is removed before duplicates are dropped: without stencil
// 01000005 turns into 5, and the 00000005 after it adds nothing. A number too wide for 32 bits is
// passed over and reading goes on, while a word that is not hex ends it.
TEST(VkPipelineFile, KeysAreReadOnceAndBadKeysSkipped) {
    const KeysCase cases[] = {
        {"plain lines", "00010c00\n00013c03\n", 1, {}, {0x00010c00, 0x00013c03}},
        {"bit 15 and bits 27-31 skipped", "00008000\n08000000\n80000000\n00000001\n", 1, {}, {1}},
        {"duplicates and known keys", "5\n5\n7\n", 1, {7}, {5}},
        {"bit 24 removed without stencil", "01000005\n00000005\n", 0, {}, {5}},
        {"bit 24 kept with stencil", "01000005\n", 1, {}, {0x01000005}},
        {"stops at a word that is not hex", "3\nzz\n4\n", 1, {}, {3}},
        {"wider than 32 bits skipped", "100000001\n2\n", 1, {}, {2}},
        {"no final newline, 0x prefix", "0x9", 1, {}, {9}},
        {"empty", "", 1, {}, {}},
    };
    for (const KeysCase &c : cases) {
        SCOPED_TRACE(c.name);
        u32 out[16];
        int n = GsVk_PipelineFileKeys(c.text.data(), c.text.size(), c.stencil, c.known.data(),
                                      static_cast<int>(c.known.size()), out, 16);
        // Building the vector from the returned count checks the number of keys as well as their
        // values and order.
        EXPECT_EQ(std::vector<u32>(out, out + n), c.expect);
    }
}

// The capacity doubles until the request fits: 458752 to 917504 is still short of 1000000, so it
// goes on to 1835008. In the last case doubling 0x1000000 would pass the limit, so the limit is
// used, as it still holds the request.
TEST(VkGeometry, BuffersDoubleUpToTheirLimit) {
    struct Case {
        u32 capacity, needed, limit, expect;
    } cases[] = {
        {458752, 1000000, 0x1C00000, 1835008},
        {458752, 30000000, 0x1C00000, 0},        // above the limit: fails, the old buffer stays
        {0, 1, 0x1C00000, 65536},                // first buffer
        {458752, 400000, 0x1C00000, 458752},     // holds it already
        {0x1000000, 0x1100000, 0x1C00000, 0x1C00000},  // past half the limit: the limit itself
    };
    for (const Case &c : cases) EXPECT_EQ(GsVk_GeometryGrow(c.capacity, c.needed, c.limit), c.expect) << c.needed;
}

// A given value is clamped to 1 to 3 and wins over the late flag, as "2" with late set stays 2.
// The flag only picks the default when there is no value: 1 with it, 2 without.
TEST(VkFrames, FramesInFlightAreClamped) {
    struct Case {
        const char *value;
        int late, expect;
    } cases[] = {{"0", 0, 1}, {"7", 0, 3}, {"2", 1, 2}, {"-5", 0, 1}, {nullptr, 0, 2}, {nullptr, 1, 1}};
    for (const Case &c : cases) EXPECT_EQ(GsVk_FramesInFlight(c.value, c.late), c.expect) << (c.value ? c.value : "-");
}
// Each side is judged by itself, so 1024 x 512 passes while 64 x 96 fails on its height. A level
// count of 0 is accepted just like 1.
TEST(VkPool, OnlyRgbaPowersOfTwoUpTo1024WithOneLevelArePooled) {
    struct Case {
        u32 w, h;
        int format, levels, expect;
    } cases[] = {
        {256, 256, kGsTexRgba8, 1, 1},  {600, 600, kGsTexRgba8, 1, 0},  {1024, 512, kGsTexRgba8, 0, 1},
        {2048, 2048, kGsTexRgba8, 1, 0}, {256, 256, kGsTexBc1, 1, 0},   {256, 256, kGsTexRgba8, 4, 0},
        {1, 1, kGsTexRgba8, 1, 1},      {0, 64, kGsTexRgba8, 1, 0},    {64, 96, kGsTexRgba8, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GsVk_Poolable(c.w, c.h, c.format, c.levels), c.expect) << c.w << "x" << c.h << " format "
                                                                         << c.format << " levels " << c.levels;
}

// Small sizes want a full class at once; large ones follow the requests of the busiest frame,
// four ahead, and a new frame counts again.
TEST(VkPool, ClassesWantWhatAFrameAskedForPlusFour) {
    struct Step {
        u32 w, h, frame;
        // Expected state after this request, not at the end of the case. The burst stays 0 for the
        // small size, whose want does not depend on counting.
        int want, burst;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"small: 32 at once", {{256, 256, 1, 32, 0}, {256, 256, 1, 32, 0}}},
        {"large: burst plus four", {{512, 512, 1, 5, 1}, {512, 512, 1, 6, 2}, {512, 512, 1, 7, 3}}},
        {"new frame counts again, want kept", {{512, 512, 1, 5, 1}, {512, 512, 1, 6, 2}, {512, 512, 2, 6, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One demand record runs through all steps of a case. In the last case frame 2 restarts
        // the burst at 1, which would ask for 1 + 4 = 5, but the want of 6 from frame 1 is kept.
        VkPoolDemand d{};
        for (const Step &st : c.steps) {
            GsVk_PoolDemand(&d, st.w, st.h, st.frame);
            EXPECT_EQ(d.want, st.want);
            EXPECT_EQ(d.burst, st.burst);
        }
    }
    VkPoolDemand d{};
    // All 100 requests fall in frame 7, so the burst is never restarted and burst plus four would
    // reach 104 without the cap.
    for (int i = 0; i < 100; i++) GsVk_PoolDemand(&d, 1024, 1024, 7);
    EXPECT_EQ(d.want, kVkPoolSpares) << "never more than a class holds";
}

// A set is wanted while spares + live is below the peak: 0 + 2 against 3 passes, 1 + 2 does not.
// The case with four spares is far below its peak of 24, so it shows a separate limit on spares. A
// time of 0 means unknown, not quick.
TEST(VkSpares, ATargetSetIsMadeOnlyAfterQuickFramesBelowThePeak) {
    struct Case {
        const char *name;
        int on, spares, live, peak;
        u64 tookNs;
        int expect;
    } cases[] = {
        {"quick frame below the peak", 1, 0, 2, 3, 5000000, 1},
        {"spares and live reach the peak", 1, 1, 2, 3, 5000000, 0},
        {"four spares already", 1, 4, 0, 24, 1000000, 0},
        {"slow frame", 1, 0, 0, 3, 6000001, 0},
        {"exactly 6 ms", 1, 0, 0, 3, 6000000, 1},
        {"no start time", 1, 0, 0, 3, 0, 0},
        {"switched off", 0, 0, 0, 3, 1000000, 0},
        {"no peak from earlier runs", 1, 0, 0, 0, 1000000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GsVk_SpareTargetWanted(c.on, c.spares, c.live, c.peak, c.tookNs), c.expect) << c.name;
}

// The gap is now - last in milliseconds, and 33 itself is enough: 1033 - 1000 is due, 1032 - 1000
// is not. The other refusals use a gap of 4000, so the flag or the zero epoch must be what stops
// them.
TEST(VkClip, ReplayClipFramesAreAtLeast33MsApartAndNeverReSimulated) {
    struct Case {
        const char *name;
        u32 epoch;
        int resim, picture;
        u64 now, last;
        int expect;
    } cases[] = {
        {"due", 3, 0, 1, 1033, 1000, 1},       {"32 ms is too soon", 3, 0, 1, 1032, 1000, 0},
        {"no clip", 0, 0, 1, 5000, 1000, 0},   {"re-simulation", 3, 1, 1, 5000, 1000, 0},
        {"no picture", 3, 0, 0, 5000, 1000, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(GsVk_ClipDue(c.epoch, c.resim, c.picture, c.now, c.last), c.expect) << c.name;
}
}  // namespace
