// Effect meshes (sorted plain and clipped paths, the immediate DIRECT path, the colour
// multiplier, repeat packets, the hide test and refused data) and the sprite quads.
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect/eft_mesh.h"
#include "battle/effect/eft_spr.h"
#include "eft_draw_fixture.h"
#include "gfx/dma.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Q of 1.0 in the upper half of a GS RGBAQ value; the tests OR it onto a 32-bit colour to get the
// full register.
constexpr u64 kQ1 = 0x3F800000ull << 32;
constexpr int kC1 = 32768;  // screen centre in 12.4 of a point at depth 1 (1 / w exact)

// Mesh data in a heap block: one group per triangle list given, vertices in order.
struct MeshFile {
    // Indices in `tris` count from the start of `verts`, not from the group's first vertex: the
    // second triangle of TwoTris uses 3, 4 and 5.
    std::vector<EftMeshVtx> verts;
    std::vector<EftMeshTri> tris;
    std::vector<std::pair<int, int>> groups;  // first, count
    // Lays out a 16-byte header, 16 bytes a group, 16 a triangle and 48 a vertex, with table
    // offsets counted from the block's start. For TwoTris the triangles start at 16 + 32 = 48, the
    // vertices at 48 + 32 = 80, and the block is 80 + 6 x 48 = 368 bytes.
    GAddr Build() const {
        u32 gBytes = 16 * static_cast<u32>(groups.size());
        u32 trisOfs = 16 + gBytes, vtxOfs = (trisOfs + 16 * static_cast<u32>(tris.size()) + 15) & ~15u;
        u32 size = vtxOfs + 48 * static_cast<u32>(verts.size());
        GAddr a = Heap_Alloc(static_cast<int>(size), 16, 0, kHeapAny);
        u8 *p = Port_Ptr<u8>(a);
        memset(p, 0, size);
        s32 head[4] = {0, static_cast<s32>(groups.size()), static_cast<s32>(trisOfs), static_cast<s32>(vtxOfs)};
        memcpy(p, head, 16);
        for (size_t i = 0; i < groups.size(); i++) {
            // The record holds the count before the first triangle, the reverse of the pair in
            // `groups`.
            EftMeshGroup g{groups[i].second, 0, groups[i].first, 0};
            memcpy(p + 16 + 16 * i, &g, 16);
        }
        memcpy(p + trisOfs, tris.data(), 16 * tris.size());
        memcpy(p + vtxOfs, verts.data(), 48 * verts.size());
        return a;
    }
};

// The default colour packs to 0x803264C8, with red 200 (0xC8) in the lowest byte and alpha 128 in
// the highest.
EftMeshVtx Vtx(const Vec4 &pos, int r = 200, int g = 100, int b = 50, int a = 128) {
    EftMeshVtx v;
    v.pos = pos;
    v.col = Rgba(r, g, b, a);
    v.uv = P(0, 0, 0);
    return v;
}

// Two triangles at depths 100 and 200 (buckets 655 and 327).
MeshFile TwoTris() {
    // A depth value is 2^24 / z and its bucket is that shifted right by 8: z 100 gives 167772 and
    // bucket 655, z 200 gives 83886 and bucket 327. The first triangle has texture index -1
    // (untextured), the second index 0, so one mesh covers both packet forms.
    MeshFile m;
    m.verts = {Vtx(P(0, 0, 100)), Vtx(P(10, 0, 100)), Vtx(P(0, 10, 100)),
               Vtx(P(0, 0, 200)), Vtx(P(10, 0, 200)), Vtx(P(0, 10, 200))};
    m.tris = {{{0, 1, 2}, -1}, {{3, 4, 5}, 0}};
    m.groups = {{0, 1}, {1, 1}};
    return m;
}

// Table-driven tests here call SetUp and TearDown around each row, so packets linked by one row
// are not counted in the next. As the test framework also calls both, SetUp runs twice before the
// first row and TearDown twice after the last; both must stand that.
class EftMeshTest : public EftDrawTest {
protected:
    EftMesh mesh;
    // In the program image, below 4 GB, so a game address can hold it.
    alignas(16) static inline u64 sTexTable[8] = {};
    u64 (&texTable)[8] = sTexTable;
    void SetUp() override {
        EftDrawTest::SetUp();
        // The table is static and outlives a test, so an entry written by one test must be cleared
        // before the next.
        memset(sTexTable, 0, sizeof sTexTable);
    }
    void Bind(const MeshFile &f) {
        GAddr a = f.Build();
        EftMesh_Init(&mesh, a);
        // A refused mesh has data 0, so this catches a badly built block. A failed ASSERT here
        // leaves Bind only; the calling test runs on.
        ASSERT_EQ(mesh.data, a);
    }
};

// The multiplier is in 128ths: 0x80 leaves the colour as it is, 0x40 halves it, so 200, 100, 50,
// 128 becomes 100, 50, 25, 64, or 0x40193264. Layer -1 lands in entry 0 like layer 0, but its PRIM
// lacks the blending bit 0x40.
TEST_F(EftMeshTest, ColourMultiplierAndTheUntexturedPacket) {
    struct Case {
        int colour, layer;
        u32 rgba;
        u64 prim;
    } cases[] = {{0x80, 0, 0x803264C8u, 0x4B}, {0x40, 0, 0x40193264u, 0x4B}, {0x40, -1, 0x40193264u, 0x0B}};
    for (const Case &c : cases) {
        SetUp();
        MeshFile f = TwoTris();
        f.tris.resize(1);
        f.groups = {{0, 1}};
        Bind(f);
        EftMesh_SetColor(&mesh, c.colour, c.colour, c.colour, c.colour);
        EftMesh_SetLayer(&mesh, c.layer);
        EftMesh_Draw(&mesh);
        auto got = Linked(655, 0);
        ASSERT_EQ(got.size(), 1u);
        const u8 *p = got[0];
        // A DMA "next" tag with 5 quadwords to follow: one GIF tag and 4 of register data.
        EXPECT_EQ(Rd64(p, 0), 0x20000005ull);
        EXPECT_EQ(Rd64(p, 8), 0x5000000510000000ull);
        // One loop of 8 registers in REGLIST form: PRIM, three pairs of RGBAQ and XYZF2, then a
        // filler. The filler makes the count even, so the 8-byte values fill whole quadwords; it
        // is the zero at offset 88.
        EXPECT_EQ(Rd64(p, 16), 0x8400000000008001ull);
        EXPECT_EQ(Rd64(p, 24), 0xF4141410ull);
        EXPECT_EQ(Rd64(p, 32), c.prim);
        for (int i = 0; i < 3; i++) EXPECT_EQ(Rd64(p, 40 + 16 * i), c.rgba | kQ1) << std::hex << c.colour << " " << i;
        // Z is the 24-bit field above X and Y in XYZF2: 2^24 / 100 truncated.
        EXPECT_EQ(Rd64(p, 48) >> 32 & 0xFFFFFF, 167772u);
        EXPECT_EQ(Rd64(p, 88), 0u);
        TearDown();
    }
}

TEST_F(EftMeshTest, RepeatPacketGoesBeforeEachTriangleAndTexturesComeFromTheTable) {
    MeshFile f = TwoTris();
    Bind(f);
    // A table entry takes two 64-bit words, so entry 3 starts at word 6.
    texTable[2 * 3] = 0xABCDull;  // entry 3 = texture index 0 + base 3
    EftMesh_SetTex(&mesh, Port_Addr(texTable));
    EftMesh_SetTexBase(&mesh, 3);
    EftMesh_SetRepeat(&mesh, 1);
    // Layer 3 is entry 1 of the bucket drawn with the second GS context: the packet names TEX0_2
    // (7 in the register list) and sets 0x200 in PRIM.
    EftMesh_SetLayer(&mesh, 3);
    EftWorld().boundary = 1;  // no wall bit on mesh triangles
    EftMesh_Draw(&mesh);
    for (int bucket : {655, 327}) {
        auto got = Linked(bucket, 1);
        ASSERT_EQ(got.size(), 2u) << bucket;
        const u8 *r = got[0];
        // The repeat packet's tag points to the triangle's packet. The order matters, as the GS
        // must have the wrap mode before it draws the triangle.
        EXPECT_EQ(Rd64(r, 0), 0x20000003ull | static_cast<u64>(Port_Addr(got[1])) << 32);
        EXPECT_EQ(Rd64(r, 8), 0x5000000310000000ull);
        // Two address-and-data pairs write 0 to registers 8 and 9, CLAMP_1 and CLAMP_2. Zero means
        // repeat in both directions, and setting both contexts makes it hold whichever one the
        // layer picks.
        EXPECT_EQ(Rd64(r, 16), 0x1000000000008002ull);
        EXPECT_EQ(Rd64(r, 24), 0xEull);
        EXPECT_EQ(Rd64(r, 32), 0u);
        EXPECT_EQ(Rd64(r, 40), 8u);
        EXPECT_EQ(Rd64(r, 48), 0u);
        EXPECT_EQ(Rd64(r, 56), 9u);
        const u8 *t = got[1];
        if (bucket == 327) {
            EXPECT_EQ(Rd64(t, 16), 0xC400000000008001ull);
            EXPECT_EQ(Rd64(t, 24), 0xF42142142170ull);
            EXPECT_EQ(Rd64(t, 32), 0x25Bull);
            EXPECT_EQ(Rd64(t, 40), 0xABCDull);
        } else {
            // Index -1 stays untextured whatever the base is; were the base of 3 simply added, it
            // would pick entry 2.
            EXPECT_EQ(Rd64(t, 16), 0x8400000000008001ull) << "index -1: untextured";
        }
    }
}

// A triangle's texture index comes from the data: past the table's end it draws untextured.
TEST_F(EftMeshTest, TextureIndexOutsideTheTableDrawsUntextured) {
    // The second triangle's index is 0, so the base alone is the entry looked up: 1 lies inside a
    // count of 2, 2 is one past it, and -5 must be refused although it is less than the count.
    struct Case {
        const char *name;
        int base, count;
        bool textured;
    } cases[] = {{"inside", 1, 2, true}, {"past the end", 2, 2, false}, {"below the start", -5, 34, false}};
    for (const Case &c : cases) {
        SetUp();
        MeshFile f = TwoTris();
        Bind(f);
        EftMesh_SetTexTable(&mesh, Port_Addr(texTable), c.count);
        EftMesh_SetTexBase(&mesh, c.base);
        EftMesh_Draw(&mesh);
        auto got = Linked(327, 0);
        ASSERT_EQ(got.size(), 1u) << c.name;
        // The low 16 bits of the DMA tag are the packet's quadwords: 7 with TEX0 and three ST
        // values, 5 without.
        EXPECT_EQ(Rd64(got[0], 0) & 0xFFFF, c.textured ? 7u : 5u) << c.name;
        TearDown();
    }
}

// One triangle with a corner far to the side: the plain path drops it, the clipped path draws
// the part inside the side plane.
TEST_F(EftMeshTest, PlainPathDropsOffScreenCornersClippedPathKeepsWhatIsInside) {
    // The flip is applied before the offset: bucket 655 becomes 4096 - 655 + 5 = 3446, not 4096 -
    // (655 + 5).
    struct Case {
        const char *name;
        int clip, flip, zOfs;
        bool drawn;
    } cases[] = {{"plain", 0, 0, 0, false}, {"clipped", 1, 0, 0, true}, {"clipped flipped", 1, 1, 5, true}};
    for (const Case &c : cases) {
        SetUp();
        MeshFile f;
        f.verts = {Vtx(P(0, 0, 100)), Vtx(P(5000, 0, 100)), Vtx(P(0, 10, 100))};
        f.tris = {{{0, 1, 2}, -1}};
        f.groups = {{0, 1}};
        Bind(f);
        EftMesh_SetClip(&mesh, c.clip);
        EftMesh_SetZFlip(&mesh, c.flip);
        EftMesh_SetZOfs(&mesh, c.zOfs);
        EftMesh_Draw(&mesh);
        auto all = AllLinked();
        EXPECT_EQ(!all.empty(), c.drawn) << c.name;
        // Clipping may cut the triangle into several packets, so the test does not fix their
        // number. The corners share depth 100, hence one bucket for whatever is drawn.
        for (const At &a : all) EXPECT_EQ(a.bucket, c.flip ? 4096 - 655 + 5 : 655) << c.name;
        TearDown();
    }
}

TEST_F(EftMeshTest, HiddenOwnersFaintTrianglesAndMissingViewsDrawNothing) {
    struct Case {
        const char *name;
        int objId, type, alpha, view;
        bool drawn;
    } cases[] = {
        {"shown", 5, 2, 128, 1, true},         {"owner hidden", 7, 2, 128, 1, false},
        {"never hidden", 7, -1, 128, 1, true}, {"alpha below 0.1", 5, 2, 0, 1, false},
        {"no view", 5, 2, 128, 0, false},
    };
    // Object 7 is the hidden one, so the "never hidden" row differs from "owner hidden" by its
    // type of -1 alone.
    for (const Case &c : cases) {
        SetUp();
        EftWorld().hiddenObj = 7;
        EftWorld().hasView = c.view;
        MeshFile f = TwoTris();
        for (EftMeshVtx &v : f.verts) v.col.w = f32::fromInt(c.alpha);
        Bind(f);
        EftMesh_SetOwner(&mesh, c.objId, c.type);
        EftMesh_Draw(&mesh);
        EXPECT_EQ(AllLinked().size(), c.drawn ? 2u : 0u) << c.name;
        TearDown();
    }
}

// The immediate path skips the ordering table and writes at gDmaCur: one 16-byte tag, then 112
// bytes a triangle. The DIRECT code covers 2 x 7 = 14 quadwords (0xE), so an untextured triangle
// also takes the 7-quadword form with TEX0.
TEST_F(EftMeshTest, ImmediatePathWritesOneDirectBlock) {
    MeshFile f = TwoTris();
    Bind(f);
    texTable[0] = 0x77;
    EftMesh_SetTex(&mesh, Port_Addr(texTable));
    GAddr start = gDmaCur;
    EftMesh_DrawNow(&mesh, 1);
    ASSERT_EQ(gDmaCur - start, 16u + 2 * 112);
    const GsQword *q = Port_Ptr<GsQword>(start);
    EXPECT_EQ(q[0].d[0], 0x10000000ull | 14);
    EXPECT_EQ(q[0].d[1], 0x5000000E10000000ull);
    for (int t = 0; t < 2; t++) {
        // There is no DMA tag per triangle here, so offsets are 16 lower than in the linked
        // packets.
        const u8 *p = reinterpret_cast<const u8 *>(q + 1 + 7 * t);
        EXPECT_EQ(Rd64(p, 0), 0xC400000000008001ull);
        EXPECT_EQ(Rd64(p, 8), 0xF42142142160ull);
        EXPECT_EQ(Rd64(p, 16), 0x5Bull);
        EXPECT_EQ(Rd64(p, 24), t == 0 ? 0x0ull : 0x77ull) << "the first keeps the start's TEX0";
        EXPECT_EQ(Rd64(p, 104), 0u);
    }
}

// A corner 0.5 ahead projects to depth 2^25: both clipped paths write it as 0xFFFFFF.
TEST_F(EftMeshTest, ClippedPathsWriteDepthsPastTwentyFourBitsAsTheLargest) {
    MeshFile f;
    Vec4 nearPos = P(0, 0, 0);
    // 2^24 / 0.5 = 2^25, whose low 24 bits are 0. Cut to the field, the nearest corner would get
    // the farthest depth, hence the limit.
    nearPos.z = kHalf;
    f.verts = {Vtx(nearPos), Vtx(P(10, 0, 100)), Vtx(P(0, 10, 100))};
    f.tris = {{{0, 1, 2}, -1}};
    f.groups = {{0, 1}};
    Bind(f);
    EftMesh_SetClip(&mesh, 1);
    EftMesh_Draw(&mesh);
    auto all = AllLinked();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(Rd64(all[0].p, 48) >> 32 & 0xFFFFFF, 0xFFFFFFu);
    GAddr start = gDmaCur;
    EftMesh_DrawNow(&mesh, 0);
    ASSERT_EQ(gDmaCur - start, 16u + 112);
    // Past the block's DMA tag, the first corner's XYZF2 is again at 48: the missing tag saves 16
    // bytes, while TEX0 and ST add 16.
    EXPECT_EQ(Rd64(Port_Ptr<u8>(start + 16), 48) >> 32 & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(EftMeshTest, DamagedMeshDataIsRefusedAndDrawsNothing) {
    struct Case {
        const char *name;
        int field, value;
    } cases[] = {
        {"group count past the end", 0, 1000}, {"negative group count", 0, -1},  {"triangles past the end", 1, 1000},
        {"vertex index past the end", 2, 6},   {"negative vertex index", 2, -1}, {"misaligned vertex table", 3, 4},
    };
    // The block is built whole and then damaged in one field, so a refusal can come from that
    // field alone. Bind is not used because it asserts that the mesh is accepted.
    for (const Case &c : cases) {
        SetUp();
        MeshFile f = TwoTris();
        GAddr a = f.Build();
        s32 *head = Port_Ptr<s32>(a);
        switch (c.field) {
        case 0: head[1] = c.value; break;
        // The group table follows the 16-byte header; this changes the second group's record.
        case 1: Port_Ptr<EftMeshGroup>(a + 16)[1].firstTri = c.value; break;
        // TwoTris has 6 vertices, so 5 is the last good index and 6 the first bad one.
        case 2: Port_Ptr<EftMeshTri>(a + static_cast<u32>(head[2]))[1].v[2] = c.value; break;
        // The vertex offset goes from 80 to 84, no longer a multiple of 16.
        default: head[3] += c.value; break;
        }
        testing::internal::CaptureStderr();
        EftMesh_Init(&mesh, a);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("qor: effect: the mesh"), std::string::npos) << c.name;
        EXPECT_EQ(mesh.data, 0u) << c.name;
        EftMesh_Draw(&mesh);
        EftMesh_DrawNow(&mesh, 0);
        EXPECT_TRUE(AllLinked().empty()) << c.name;
        TearDown();
    }
}

// ---- Sprite quads -----------------------------------------------------------------------------

using EftSprTest = EftDrawTest;

// At depth 1 the projected w is 1, so k = screenDist x 4096: a distance of 2 gives k 8,192.
TEST_F(EftSprTest, FlatQuadSizeLimitAndPacket) {
    // With both sizes 1, size x k must reach 8192: k 8191 draws nothing and k 8192 draws. At the
    // limit a corner lies 8192 / 4096 = 2 units, or 2/16 of a pixel, from the centre.
    struct Case {
        const char *name;
        f32 dist;
        u32 w;
        int ctx, layer;
        bool drawn;
    } cases[] = {
        {"width 0", F32(0x40000000), 0, 0, 0, false},
        {"scaled 8191", F32(0x3FFFF800), 1, 0, 0, false},  // 8191 / 4096
        {"scaled 8192", F32(0x40000000), 1, 0, 1, true},
        {"context 2", F32(0x40000000), 1, 1, 3, true},
    };
    for (const Case &c : cases) {
        SetUp();
        EftWorld().screenDist = c.dist;
        EftAeTex tex{0x5555, 0, 0};
        Vec4 pos = P(0, 0, 1);
        EftSpr_DrawFlat(10, 20, 30, 40, kZero, kHalf, kOne, F32(0x40000000), &pos, c.w, 1, c.ctx, c.layer, &tex);
        auto all = AllLinked();
        ASSERT_EQ(all.size(), c.drawn ? 1u : 0u) << c.name;
        if (!c.drawn) {
            TearDown();
            continue;
        }
        const u8 *p = all[0].p;
        // At depth 1 the shifted depth is 2^24 >> 8 = 65536, far past the table, so the last
        // bucket takes it.
        EXPECT_EQ(all[0].bucket, 4095);
        EXPECT_EQ(all[0].entry, c.layer < 2 ? c.layer : c.layer - 2);
        // Context 1 turns the second register from TEX0_1 (6) into TEX0_2 (7) by adding 16, and
        // sets PRIM bit 9 to match; the two must agree, or the texture goes to a context that is
        // not drawn with.
        EXPECT_EQ(Rd64(p, 24), 0xF42424242160ull + 16 * c.ctx);
        EXPECT_EQ(Rd64(p, 32), 0x54ull | static_cast<u64>(c.ctx) << 9);
        EXPECT_EQ(Rd64(p, 40), 0x5555ull);
        EXPECT_EQ(Rd64(p, 48), 0x281E140Aull | kQ1);
        // Strip order: left and right at the smaller y, then left and right at the larger. T
        // changes along x and S along y, so the image lies transposed on the quad.
        const int x[4] = {kC1 - 2, kC1 + 2, kC1 - 2, kC1 + 2}, y[4] = {kC1 - 2, kC1 - 2, kC1 + 2, kC1 + 2};
        const f32 s[4] = {kZero, kZero, kOne, kOne}, t[4] = {kHalf, F32(0x40000000), kHalf, F32(0x40000000)};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(Rd64(p, 56 + 16 * i), s[i].bits | static_cast<u64>(t[i].bits) << 32) << c.name << i;
            EXPECT_EQ(Rd64(p, 64 + 16 * i) & 0xFFFFFFFF,
                      static_cast<u64>(static_cast<u32>(x[i]) | static_cast<u32>(y[i]) << 16))
                << c.name << " corner " << i;
        }
        TearDown();
    }
}

// A point projected near the end of the int range: its corners would overflow an int sum; the
// quad is off screen and draws nothing, flat or turned.
TEST_F(EftSprTest, APointProjectedFarOffScreenDrawsNothing) {
    for (const bool turned : {false, true}) {
        SetUp();
        // With k 8192 the flat quad is far above the size limit, so it is the position that has to
        // stop it.
        EftWorld().screenDist = F32(0x40000000);
        EftAeTex tex{1, 0, 0};
        const float far = 1.0e12f;  // projects to the end of the int range
        Vec4 pos = P(0, 0, 1);
        memcpy(&pos.x, &far, 4);
        if (turned) {
            gEftSprUvScale = P(1, 1, 1);
            EftSpr_DrawRot(255, 255, 255, 128, pos.x, kZero, kOne, kZero, kZero, kOne, kOne, kZero, 0, 0, 0x7FFF,
                           0x7FFF, 0, 1, 0, 0, &tex);
        } else {
            EftSpr_DrawFlat(10, 20, 30, 40, kZero, kZero, kOne, kOne, &pos, 0xFFFFF, 0xFFFFF, 0, 0, &tex);
        }
        EXPECT_TRUE(AllLinked().empty()) << (turned ? "turned" : "flat");
        TearDown();
    }
}

TEST_F(EftSprTest, RotatedQuadWrapsOneTurnAndTruncatesOffsetsTowardZero) {
    gEftSprUvScale = P(1, 1, 1);
    auto draw = [&](f32 angle, int ofsX) -> std::vector<u64> {
        SetUp();
        // k is one above 4096 so that rounding shows: -4097 / 4096 truncates to -1, while an
        // arithmetic shift would give -2. With k 4096 the two would agree.
        EftWorld().screenDist = F32(0x45800800);  // 4097: k = 4097 at depth 1
        EftAeTex tex{1, 0, 0};
        EftSpr_DrawRot(255, 255, 255, 128, kZero, kZero, kOne, kZero, kZero, kOne, kOne, angle, ofsX, 0, 2, 2, 0, 1, 0,
                       0, &tex);
        std::vector<u64> xy;
        for (const At &a : AllLinked())
            for (int i = 0; i < 4; i++) xy.push_back(Rd64(a.p, 64 + 16 * i) & 0xFFFFFFFF);
        TearDown();
        return xy;
    };
    // ofsX x k = -4097: ox = -1, so corner 0 is (-1 - 2, -2) from the centre.
    auto plain = draw(kZero, -1);
    // One quad of four corners; without this check plain[0] could read an empty vector.
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0], static_cast<u64>(static_cast<u32>(kC1 - 3) | static_cast<u32>(kC1 - 2) << 16));
    // The corners the rotation by `angle` gives (ox 40, half sizes 2; the unit's own rotation).
    auto corners = [](f32 angle) {
        Mtx44 r;
        Mtx_StoreIdentity(&r);
        Mtx_RotateZ(&r, &r, angle);
        // The offset of 40 is part of the corners before they are turned, so the quad swings round
        // its position instead of spinning about its own middle.
        const int px[4] = {38, 38, 42, 42}, py[4] = {-2, 2, -2, 2};
        std::vector<u64> xy;
        for (int i = 0; i < 4; i++) {
            Vec4 c = P(px[i], py[i], 0), o;
            Mtx_MulVec4(&o, &r, &c);
            IVec4 iv;
            Vec4_ToInt(&iv, &o);
            xy.push_back(static_cast<u32>(kC1 + iv.x) | static_cast<u32>(kC1 + iv.y) << 16);
        }
        return xy;
    };
    // The angle is brought back by one turn at most, unlike EftMath_WrapAngle, which takes off
    // several. 10 becomes about 3.717, above pi, and is drawn as that.
    const f32 twoPi = F32(0x40C90FDA);
    struct Case {
        f32 angle, drawnAs;
    } cases[] = {
        {F32(0x41200000), F32(0x41200000) - twoPi},  // 10: one turn off, still above pi
        {F32(0x40800000), F32(0x40800000) - twoPi},  // 4
        {F32(0xC0800000), F32(0xC0800000) + twoPi},  // -4
        {F32(0x40400000), F32(0x40400000)},          // 3: in range
    };
    for (const Case &c : cases) EXPECT_EQ(draw(c.angle, 40), corners(c.drawnAs)) << std::hex << c.angle.bits;
}
}  // namespace

namespace {
// Effect objects are battle objects: twelve at most; the thirteenth is refused with -1.
TEST_F(EftDrawTest, EffectObjectsComeFromTheObjectTable) {
    BtlObj_Init(0);
    static EftObjRes res[13];
    int ids[13];
    for (int i = 0; i < 13; i++) ids[i] = EftObj_Create(&res[i], 0);
    for (int i = 0; i < 12; i++) EXPECT_GE(ids[i], 0) << i;
    EXPECT_EQ(ids[12], -1);
    EXPECT_EQ(res[0].size, 32);
    EftObj_Destroy(ids[3]);
    // The freed place is the one left among the twelve, so the object refused before now gets that
    // same id.
    EXPECT_EQ(EftObj_Create(&res[12], 0), ids[3]);
    EXPECT_EQ(EftObj_IsAnimPlaying(99), 0);
    BtlObj_Term();
}
}  // namespace
