// End to end: a keyed-quad emitter and a billboard, and a node strip and a particle group, each on
// a white 16 x 16 image, go through the task tree, the effect texture queue, the ordering table
// and the software path; the pictures are written as PNGs and show white texels where each was
// placed, grey elsewhere. A burst of single rays and a fan of light rays show their colours along
// their rays. Reruns from the same seed draw the same pictures.
#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_chara/eft_rays.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/effect_prims/eft_ray.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "maths/rand.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "support/eft_files.h"
#include "support/eft_prim_files.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {

class PrimPicture : public EftPictureTest {
protected:
    void SetUp() override {
        EftPictureTest::SetUp();
        Port_Srand(12);
        // One white image: every texel index 1, palette entry 1 white and opaque.
        auto file = EftTexFile(
            1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
        for (GAddr *at : {&quadTex, &billTex, &sRayTex}) {
            *at = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
            memcpy(Port_Ptr(*at), file.data(), file.size());
        }
        quadSet = EftQuadTexSet{};
        EftTexSet_Load8(&quadSet, quadTex);
        ASSERT_EQ(quadSet.count, 1);
        billSet = EftAeTexSet16{};
        EftTexSet_Load16(&billSet, billTex);
        ASSERT_EQ(billSet.count, 1);
        sRaysSet = EftAeTexSet4{};
        EftTexSet_Load4(&sRaysSet, sRayTex);
        EftRay_SetNeighboursForTest(&kRayN);
        root = BtlTaskList_CreateRoot(7, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftQuadMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftBillMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftLinkMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftPart10MgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftRayMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftRaysMgrClass, 0));
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EftRay_SetNeighboursForTest(nullptr);
        EftPictureTest::TearDown();
    }
    // The picture pixel of a world point.
    static void Pixel(const Vec4 &p, int *x, int *y) {
        IVec4 s;
        Mtx_ProjectPoint(&s, &EftWorld().view.world2screen, &p);
        *x = (s.x >> 4) - 1792;
        *y = (s.y >> 4) - 1824;
    }
    // The world point a fraction f of the way from a ray's inner end to its outer end.
    static Vec4 AlongRay(const EftRayWork *w, const EftRay &r, f32 f) {
        Mtx44 id, rot;
        Mtx_StoreIdentity(&id);
        Mtx_RotateZ(&rot, &id, r.angle);
        const Vec4 local{kZero, -(w->inner + r.offset + f * r.length), kZero, kOne};
        Vec4 v;
        Mtx_MulVec4(&v, &rot, &local);
        return Vec4{w->pos.x + v.x, w->pos.y + v.y, w->pos.z, kOne};
    }
    static GAddr RayTex(int idx) { return idx == kEftRayTexPack ? sRayTex : GAddr{0}; }
    static int No(int) { return 0; }
    static int Opp(int objId) { return objId ^ 1; }
    static void Node(int, int, Vec4 *out) { *out = P(0, 0, 100); }
    static int NoneActive() { return 0; }
    static inline const EftRayNeighbours kRayN = {No, Opp, Node, No, NoneActive, NoneActive, RayTex};
    static inline GAddr sRayTex = 0;
    static inline EftAeTexSet4 sRaysSet{};
    static inline EftRaysDef sFan{};
    // The brightest red channel in a window of the picture.
    static int Brightest(int x0, int y0, int x1, int y1) {
        int best = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) best = std::max(best, static_cast<int>(Px(x, y) & 0xFF));
        return best;
    }
    void Frame() {
        ClearPicture();
        Ot_Reset();
        BtlTaskList_Update(root);
        EftVram_UploadAll();
        EftVram_Reset();
        BtlTaskList_Draw(root);
        quadSet.kept = 0;
        billSet.kept = 0;
        SendFrame();
    }
    void Png(const char *name) { WritePicture("effect-prims", name); }
    BtlTaskList *root = nullptr;
    GAddr quadTex = 0, billTex = 0;
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftQuadDef sQuad{};
    static inline EftQuadDef2 sQuadCol{};
    static inline EftBillDef sBill{};
    static inline EftLineDef2 sBillCol{};
    static inline EftLinkDef sLink{};
    static inline EftLinkDef2 sLinkCol{};
    static inline EftPart10Def sGroup{};
    static inline EftLinkArg sLinkArg{};
    static inline EftPart10Arg sGroupArg{};
    static inline EftQuadTexSet sQuadSet{};
    static inline EftAeTexSet16 sBillSet{};
    EftQuadTexSet &quadSet = sQuadSet;
    EftAeTexSet16 &billSet = sBillSet;
};

TEST_F(PrimPicture, QuadAndBillboardShowTheirTexels) {
    sQuad = EftPrimFile_PlainQuad();
    sQuad.unk224[0] = f32::fromInt(4);  // side 8
    sQuadCol = EftPrimFile_WhiteQuadColours();
    const Vec4 left = P(-30, 0, 100), ahead = P(0, 0, 1);
    BtlTask *q =
        EftQuad_CreateEx(Port_Addr(&sQuad), Port_Addr(&sQuadCol), Port_Addr(&quadSet), &left, &ahead, kOne, kZero);
    ASSERT_TRUE(q);
    sBill = EftPrimFile_PlainBill();
    sBillCol = EftPrimFile_WhiteLineColours();
    EftBillArg b{};
    b.pos = P(0, 0, 100);
    b.dir = P(0, 1, 0);
    b.size = f32::fromInt(16);  // sprites are sized in sixteenths of a pixel
    b.res = Port_Addr(&billSet);
    b.def = Port_Addr(&sBill);
    b.unk38 = Port_Addr(&sBillCol);
    BtlTask *bill = EftBill_Create(&b);
    ASSERT_TRUE(bill);
    Frame();
    Png("quad-and-billboard.png");
    EXPECT_EQ(Px(256, 224), 0xFFFFFFu) << "the billboard's white texel at its point";
    EXPECT_EQ(Px(266, 230), 0xFFFFFFu) << "a sprite of 4 x 16 sixteenths a side";
    EXPECT_EQ(Brightest(100, 200, 160, 250), 0xFF) << "the quad's texel left of it";
    EXPECT_EQ(Px(400, 224), 0x404040u) << "grey where nothing is";
    EXPECT_EQ(Px(200, 224), 0x404040u) << "between the two";

    // Killed, both leave the picture grey in the next frame.
    EftQuad_Kill(q);
    EftBill_Kill(bill);
    Frame();
    EXPECT_EQ(Px(256, 224), 0x404040u);
    EXPECT_EQ(Brightest(100, 200, 160, 250), 0x40);
}

// The fighters' hit burst (through EftRay_StartHit, as their hit effect step starts it) on the left
// and a fan of 3 green light rays on the right: each adds its colour along its rays to the grey
// (layer 1 adds: Cs x As / 128 + Cd, the texel times the grey 192 saturating at 255); a second run
// from the same seed draws the same picture.
TEST_F(PrimPicture, RaysShowTheirColourAlongTheirRays) {
    FakeFamilyGates();
    std::vector<u8> first;
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        Port_Srand(21);
        const Vec4 left = P(-60, 0, 250);
        BtlTask *burst = EftRay_StartHit(0, left.x, left.y, left.z, kOne, 0, 0, 1, kHalf);
        ASSERT_TRUE(burst);
        sFan = EftPrimFile_PlainRays(3);
        for (EftRaysRayDef &r : sFan.ray)
            for (EftRaysKey &k : r.key) k.color[0] = k.color[2] = 0;
        EftRaysArg f{};
        f.def = Port_Addr(&sFan);
        f.res = Port_Addr(&sRaysSet);
        BtlTask *fan = EftRays_Create(&f);
        ASSERT_TRUE(fan);
        const Vec4 right = P(60, 0, 200);
        EftRays_SetPos(fan, &right);
        Frame();
        if (run == 0) Png("rays.png");

        const EftRayWork *w = Port_Ptr<EftRayWork>(burst->work);
        ASSERT_EQ(w->count, 36);
        for (int i = 0; i < w->count; i++)
            for (int q = 2; q <= 3; q++) {
                int x, y;
                Pixel(AlongRay(w, w->ray[i], f32::fromInt(q) / f32::fromInt(4)), &x, &y);
                // Rays are a few pixels wide: the brightest pixel next to the centre line is the ray's.
                u32 c = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) c = std::max(c, Px(x + dx, y + dy));
                const u32 want = std::min(0xFFu, 0x40 + (0xFFu * w->ray[i].a >> 7));
                for (int ch = 0; ch < 24; ch += 8)
                    EXPECT_NEAR(static_cast<int>(c >> ch & 0xFF), static_cast<int>(want), 1)
                        << "ray " << i << " at " << x << ", " << y << std::hex << ": " << c;
            }
        // The light rays stand on their centre (ray 0 along -y), 40 high: green there.
        int x, y;
        Pixel(P(60, -20, 200), &x, &y);
        EXPECT_EQ(Px(x, y) >> 8 & 0xFF, 0xFFu) << x << ", " << y;
        EXPECT_EQ(Px(x, y) & 0xFF, 0x40u) << "no red added";
        EXPECT_EQ(Px(256, 20), 0x404040u) << "grey where nothing is";
        if (run == 0) first = PictureRgba();
        else EXPECT_TRUE(PictureRgba() == first) << "the rerun draws the same picture";
        EftRay_Kill(burst);
        EftRays_Kill(fan);
        Frame();
        EXPECT_EQ(Brightest(0, 0, kW, kH), 0x40) << "both gone: the hit burst has no fade";
    }
}

// A strip of quad nodes running away from the camera at 45 degrees and a group of four sprites
// around its centre: both show their white texels, and a rerun from the same seed draws the same
// picture (the random offsets and jitters repeat).
TEST_F(PrimPicture, StripAndGroupShowTheirTexelsAndRerunMatches) {
    sLink = EftPrimFile_PlainLink();
    for (auto &k : sLink.size) k[0] = k[1] = k[2] = f32::fromInt(6);
    for (f32 &k : sLink.distRange) k = f32::fromInt(3);
    for (f32 &k : sLink.dirAngRange) k = kOne;
    sLinkCol = EftPrimFile_WhiteLinkColours();
    sGroup = EftPrimFile_PlainGroup();
    for (auto &k : sGroup.size) k[0] = k[1] = k[2] = f32::fromInt(8);
    for (f32 &k : sGroup.angBRange) k = F32(0x3D4CCCCD);  // 0.05 half turns of jitter
    sGroup.drawMode = kPart10DrawSprite;
    auto run = [&](const char *png) {
        Port_Srand(12);
        Rand_SeedFloat(F32(0x3F123456));
        sLinkArg = EftLinkArg{};
        sLinkArg.def = Port_Addr(&sLink);
        sLinkArg.def2 = Port_Addr(&sLinkCol);
        sLinkArg.tex = Port_Addr(&billSet);
        sLinkArg.pos = P(10, -25, 90);
        sLinkArg.pos2 = P(40, -25, 120);
        sLinkArg.size = kOne;
        BtlTask *s = EftLink_Create(&sLinkArg);
        sGroupArg = EftPart10Arg{};
        sGroupArg.def = Port_Addr(&sGroup);
        sGroupArg.def2 = Port_Addr(&sLinkCol);
        sGroupArg.tex = Port_Addr(&billSet);
        sGroupArg.pos = P(40, 0, 150);
        sGroupArg.size = kOne;
        BtlTask *g = EftPart10_Create(&sGroupArg);
        EXPECT_TRUE(s && g);
        for (int i = 0; i < 3; i++) Frame();
        if (png) {
            Png(png);
            EXPECT_EQ(Brightest(280, 290, 420, 380), 0xFF) << "the strip's nodes below the centre";
            EXPECT_EQ(Brightest(355, 150, 390, 180), 0xFF) << "the group's upper sprite";
            EXPECT_EQ(Brightest(415, 210, 445, 240), 0xFF) << "the group's right sprite";
            EXPECT_EQ(Px(256, 224), 0x404040u) << "grey at the centre";
            EXPECT_EQ(Px(100, 100), 0x404040u) << "grey where nothing is";
        }
        std::vector<u8> pic = PictureRgba();
        EftLink_Kill(s);
        EftPart10_Kill(g);
        Frame();
        return pic;
    };
    const std::vector<u8> first = run("strip-and-group.png");
    EXPECT_EQ(Brightest(0, 0, kW, kH), 0x40) << "both killed, the picture is grey";
    EXPECT_TRUE(run(nullptr) == first) << "a rerun from the same seeds";
}
}  // namespace
