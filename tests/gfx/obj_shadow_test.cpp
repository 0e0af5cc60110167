/*
 * Checks the object shadow code against fixed bit patterns: the packet that carries the shadow
 * triangles, the matrix that flattens points onto a plane, and the camera size and footprint
 * chosen from a model's scale. The packet and scale tests are parameterised and take inputs and
 * expected values from one case struct, while the plane test stands alone. The packet test walks
 * the built words with a running index, so a batch is found only if the one before it had its
 * expected length.
 */
#include <cstring>

#include "battle/object/btl_obj.h"
#include "gfx/obj_shadow.h"
#include "gfx_fixture.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
// f32 exposes its raw bits, so copying them into a float lets the host do the division while the
// other checks stay bit exact.
float Host(f32 v) {
    float f;
    memcpy(&f, &v.bits, 4);
    return f;
}

struct PacketCase {
    int tris;
    // Whole packet in 32-bit words. One triangle takes 8 for the header, 14 for the batch head, 48
    // for its corners and 1 to close the batch, 71 in all; padding makes 72 and the closing
    // quadword 76.
    u32 words;
    std::vector<int> batches;
};

class ShadowPacketTest : public GfxTest, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(ShadowPacketTest, SizeRuleBatchesAndCornerFlags) {
    const PacketCase &c = GetParam();
    EXPECT_EQ(ObjShadow_CalcPacketWords(c.tris), c.words);
    GAddr pkt = Heap_Alloc(kObjShadowPktBytes, 64, 0, kHeapAny);
    memset(Port_Ptr(pkt), 0xEE, kObjShadowPktBytes);
    GAddr t = Heap_Alloc(static_cast<int>(sizeof(ObjShadowTri)) * c.tris, 16, 0, kHeapAny);
    auto *tris = Port_Ptr<ObjShadowTri>(t);
    for (int i = 0; i < c.tris; i++)
        for (int k = 0; k < 3; k++) tris[i].v[k] = Vec4{kOne, F32(0x40000000), kZero, kOne};
    for (int i = 0; i < c.tris; i++) tris[i].normal = Vec4{kZero, kOne, kZero, kZero};
    const Vec4 colour{kOne, kOne, kOne, kHalf};
    ASSERT_EQ(ObjShadow_BuildPacket(pkt, c.tris, tris, &colour), 1);
    const u32 *w = Port_Ptr<u32>(pkt);
    ASSERT_LE(c.words * 4, kObjShadowPktBytes);
    // 76 words are 19 quadwords; the count leaves out the tag itself and the closing one, which
    // gives 17.
    EXPECT_EQ(w[0], 0x60000000u | (c.words / 4 - 2));  // the closing quadword is not sent
    EXPECT_EQ(w[c.words - 4], 0x70000000u);
    EXPECT_EQ(w[c.words], 0xEEEEEEEEu);  // nothing written past the packet
    u32 at = 8;
    for (int n : c.batches) {
        ASSERT_EQ(w[at], 0x6C038000u);
        EXPECT_EQ(w[at + 9], static_cast<u32>(3 * n) | 0x8000u);
        EXPECT_EQ(w[at + 13], 0x6C008003u | static_cast<u32>(12 * n) << 16);
        at += 14;
        for (int j = 0; j < n; j++, at += 48) {
            // Only the first two corners of a batch's second and later triangles carry the flag. j
            // restarts with each batch, so triangle 19, alone in its batch, has none.
            for (int k = 0; k < 3; k++) EXPECT_EQ(w[at + 16 * k + 3], j > 0 && k < 2 ? 1u : 0u) << j << "/" << k;
            // Corners are lifted off the ground along the normal by 0.02: y 2.0 becomes 2.02.
            EXPECT_EQ(w[at + 1], 0x400147AEu);
            EXPECT_EQ(w[at + 4], 0u);
            EXPECT_EQ(w[at + 5], kOne.bits);
        }
        EXPECT_EQ(w[at++], 0x17000000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ShadowPacketTest,
                         ::testing::Values(PacketCase{1, 76, {1}}, PacketCase{18, 892, {18}},
                                           PacketCase{19, 956, {18, 1}},
                                           PacketCase{143, 6996, {18, 18, 18, 18, 18, 18, 18, 17}}));

TEST(ShadowPlane, StraightDownOntoTheGroundMapsEveryPointToHeightZero) {
    Mtx44 m;
    const Vec4 plane{kZero, kMinusOne, kZero, kZero}, light{kZero, kMinusOne, kZero, kOne};
    ObjShadow_MakePlaneMtx(&m, &plane, &light, kZero);
    const Vec4 points[] = {{F32(0x40400000), F32(0x40A00000), F32(0x40E00000), kOne},
                           {kMinusOne, F32(0xC1200000), kHalf, kOne},
                           {kZero, kZero, kZero, kOne}};
    for (const Vec4 &p : points) {
        Vec4 out;
        Mtx_MulVec4(&out, &m, &p);
        // Homogeneous: after the divide by w the point keeps x and z and lies at y = 0.
        EXPECT_EQ(out.y.bits & 0x7FFFFFFF, 0u);
        EXPECT_EQ(Host(out.x) / Host(out.w), Host(p.x));
        EXPECT_EQ(Host(out.z) / Host(out.w), Host(p.z));
    }
}

struct ScaleCase {
    u32 scale;
    u32 size;    // shadow camera radius
    u32 factor;  // footprint factor on x and z
    int down;    // 1: straight down
};

class ShadowScaleTest : public GfxTest, public ::testing::WithParamInterface<ScaleCase> {};

// The cases sit on both sides of the switch: scale 50 keeps factor 2.3, and 50.5 goes straight
// down with factor 1.1. Bits are compared because rounding matters: 0x3F8CCCCC is one step below
// the float nearest to 1.1.
TEST_P(ShadowScaleTest, ModelScalePicksCameraSizeAndFootprint) {
    const ScaleCase &c = GetParam();
    GAddr o = Heap_Alloc(sizeof(BtlObj), 16, 0, kHeapAny);
    GAddr w = Heap_Alloc(sizeof(ObjShadowWork), 16, 0, kHeapAny);
    auto *obj = Port_Ptr<BtlObj>(o);
    memset(obj, 0, sizeof *obj);
    obj->scale = F32(c.scale);
    // A box from -1 to 1: its half extents are 1, so the footprint's halves are the factor.
    for (int i = 0; i < 3; i++) obj->state.box[i] = kMinusOne, obj->state.box[3 + i] = kOne;
    ObjShadow_SetTarget(obj, Port_Ptr<ObjShadowWork>(w));
    EXPECT_EQ(Port_Ptr<ObjShadowWork>(w)->size.bits, c.size);
    f32 box[6];
    EXPECT_EQ(ObjShadow_GetBox(box, obj), c.down);
    EXPECT_EQ(box[3].bits, c.factor);
    // The height is not widened with x and z.
    EXPECT_EQ(box[4].bits, kOne.bits);
}

INSTANTIATE_TEST_SUITE_P(Scales, ShadowScaleTest,
                         ::testing::Values(ScaleCase{0x41B80000, 0x41900000, 0x40133333, 0},    // 23
                                           ScaleCase{0x42480000, 0x41C332FF, 0x40133333, 0},    // 50
                                           ScaleCase{0x424A0000, 0x42480000, 0x3F8CCCCC, 1},    // 50.5
                                           ScaleCase{0x42C80000, 0x42AA0000, 0x3F8CCCCC, 1}));  // 100
}  // namespace
