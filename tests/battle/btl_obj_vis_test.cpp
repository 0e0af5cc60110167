// Per-view visibility: off-screen test, distance fade, draw lists, alpha rows and table.
#include "btl_obj_fixture.h"

#include <array>

#include "gfx/mdl_reloc.h"

namespace {

// Sets up one view with identity matrices, so a box's coordinates reach the tests without a camera
// move. The view is static and shared, which is why SetUp clears it first and TearDown takes its
// pointer out of the visibility code.
class BtlVisTest : public BtlObjFixture {
protected:
    // In the program image, below 4 GB, so a game address can hold it.
    static inline View sView{};
    View &view = sView;
    void SetUp() override {
        sView = View{};
        BtlObjFixture::SetUp();
        Mtx_StoreIdentity(&view.world2view2);
        view.scissor = ViewScissor{0, 511, 0, 447};
        Mtx44 id;
        Mtx_StoreIdentity(&id);
        Vu0Screen_LoadMtx(&id);
        BtlObjVis_SetViewForTest(&view);
    }
    void TearDown() override {
        BtlObjVis_SetViewForTest(nullptr);
        BtlObjFixture::TearDown();
    }
    // A live object of the type with the flags, its box given as min and max.
    static BtlObj *Obj(int type, u32 flags, std::array<float, 6> box = {1800, 1830, 10, 1900, 1900, 20}) {
        // Creation alone is not enough for the list tests: the object is also marked ready, active
        // and visible, and its default box has to count as on screen.
        int id = BtlObj_Create(type, 0, 1);
        BtlObj *o = BtlObj_Get(id);
        o->ready = 1;
        o->active = 1;
        o->state.flags = flags | kBtlObjFlagVisible;
        for (int i = 0; i < 6; i++) o->state.box[i] = F(box[i]);
        return o;
    }
};

struct OffCase {
    const char *name;
    std::array<float, 6> box;
    bool off;
};
class BtlOffscreenTest : public BtlVisTest, public testing::WithParamInterface<OffCase> {};

// A box is off screen only when all eight corners lie beyond the same edge. From x = -6000 to 9000
// four corners are left and four right, so none is on screen, yet the box spans the view and must
// stay visible.
TEST_P(BtlOffscreenTest, AllCornersOnOneSide) {
    BtlObj *o = Obj(1, 0, GetParam().box);
    EXPECT_EQ(BtlObj_IsOffscreen(o), GetParam().off ? 1 : 0);
    // BtlObj_UpdateView gets only the object, so the view record it fills has to be selected here
    // first.
    o->state.view = Port_Addr(&o->state.views[0]);
    BtlObj_UpdateView(o);
    EXPECT_EQ((o->state.views[0].flags & kBtlObjFlagVisible) == 0, GetParam().off);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BtlOffscreenTest,
    testing::Values(OffCase{"WhollyLeft", {-6000, 1830, 10, -5000, 1900, 20}, true},
                    OffCase{"WhollyRight", {9000, 1830, 10, 9500, 1900, 20}, true},
                    OffCase{"WhollyAbove", {1800, -6000, 10, 1900, -5000, 20}, true},
                    OffCase{"BehindTheCamera", {0, 0, -100, 10, 10, -50}, true},
                    OffCase{"FourLeftFourRight", {-6000, 1830, 10, 9000, 1900, 20}, false},
                    OffCase{"FourAboveFourBelow", {1800, -6000, 10, 1900, 9000, 20}, false}),
    [](const auto &i) { return std::string(i.param.name); });

struct FadeCase {
    const char *name;
    float nearD, farD, dist;
    float fade;
    bool bit;
};
class BtlFadeTest : public BtlVisTest, public testing::WithParamInterface<FadeCase> {};

// The fade is 128 * (far - dist) / (far - near), kept between 0 and 128. For 50, 150 and 100 that
// is 128 * 50 / 100 = 64. At 149.99 it is 0.0128, which is above zero but truncates to 0, so the
// flag is cleared.
TEST_P(BtlFadeTest, FadeFallsLinearlyBetweenNearAndFar) {
    const FadeCase &c = GetParam();
    BtlObjView v{};
    v.flags = c.bit ? 0 : static_cast<s32>(kBtlObjFlagFade);  // the bit must change either way
    v.dist = F(c.dist);
    BtlObjView_SetFade(&v, F(c.nearD), F(c.farD));
    EXPECT_NEAR(H(v.fade), c.fade, 0.01);
    EXPECT_EQ((v.flags & kBtlObjFlagFade) != 0, c.bit);
}

INSTANTIATE_TEST_SUITE_P(Distances, BtlFadeTest,
                         testing::Values(FadeCase{"HalfWay", 50, 150, 100, 64, true},
                                         FadeCase{"AlmostFarTruncatesToZero", 50, 150, 149.99f, 0.0128f, false},
                                         FadeCase{"BeyondFar", 50, 150, 151, 0, false},
                                         FadeCase{"InsideNear", 40, 120, 30, 128, true},
                                         FadeCase{"DefaultsAtEighty", 40, 120, 80, 64, true}),
                         [](const auto &i) { return std::string(i.param.name); });

struct ModelFadeCase {
    const char *name;
    float fadeNear, fadeFar;  // the model header's values, 0 for the defaults 40 and 120
    float dist;
    float fade;
    bool bit;
};
class BtlModelFadeTest : public BtlVisTest, public testing::WithParamInterface<ModelFadeCase> {};

// A header distance of 0 takes its default separately from the other one. Near 50 with far 0 means
// 50 to 120, so at 85 the fade is 128 * 35 / 70 = 64.
TEST_P(BtlModelFadeTest, PerViewPassFadesByTheModelsDistances) {
    const ModelFadeCase &c = GetParam();
    // Raised far beyond the distances used here, so that this global limit can't interfere with
    // the fade. It is set back to zero at the end because it outlives the test.
    gBtlObjFarDist = F(1e12f);
    BtlObj *o = Obj(1, kBtlObjFlagFade);
    ObjMdlFile *h = Port_Ptr<ObjMdlFile>(Put(ObjBytes(sizeof(ObjMdlFile), 0)));
    h->flags = 1;  // distance fade
    h->fadeNear = F(c.fadeNear);
    h->fadeFar = F(c.fadeFar);
    o->mdl.model = Port_Addr(h);
    // The camera stands c.dist in front of the box's nearest XZ corner (1800, 10).
    view.world2view2.row[3] = Vec4{F(c.dist - 1800), kZero, F(-10), kOne};
    o->state.view = Port_Addr(&o->state.views[0]);
    BtlObj_UpdateView(o);
    const BtlObjView &v = o->state.views[0];
    EXPECT_NEAR(H(v.dist), c.dist, 1e-3);
    EXPECT_NEAR(H(v.fade), c.fade, 0.02);
    EXPECT_EQ((v.flags & kBtlObjFlagFade) != 0, c.bit);
    gBtlObjFarDist = kZero;
}

INSTANTIATE_TEST_SUITE_P(Headers, BtlModelFadeTest,
                         testing::Values(ModelFadeCase{"DefaultsHalfWay", 0, 0, 80, 64, true},
                                         ModelFadeCase{"OwnValuesHalfWay", 50, 150, 100, 64, true},
                                         ModelFadeCase{"OwnValuesAlmostGone", 50, 150, 149.99f, 0.0128f, false},
                                         ModelFadeCase{"OwnNearDefaultFar", 50, 0, 85, 64, true},
                                         ModelFadeCase{"OwnValuesInsideNear", 50, 150, 45, 128, true}),
                         [](const auto &i) { return std::string(i.param.name); });

// The camera is at the origin and height is left out: corner (30, 40) gives exactly 50, while
// counting its y of 5 would give about 50.25.
TEST_F(BtlVisTest, DistanceIsFromTheNearestXZCorner) {
    gBtlObjFarDist = F(1e12f);
    BtlObj *o = Obj(1, 0, {30, 5, 40, 50, 6, 60});
    BtlObj_CalcViewDist(&o->state, &o->state.views[0]);
    EXPECT_EQ(H(o->state.views[0].dist), 50.0f);  // corner (30, 40)
    gBtlObjFarDist = kZero;
}

// A list runs through the objects without a pass flag, then pass 1, then pass 2. Within pass 2 the
// fighter whose id equals the view's number moves to the end, so the two lists differ only in
// their last two entries.
TEST_F(BtlVisTest, SplitScreenFighterOfTheViewComesLastAndPassesKeepTheirOrder) {
    BtlObj *f0 = Obj(0, kBtlObjFlagPass2);  // id 0
    BtlObj *f1 = Obj(0, kBtlObjFlagPass2);  // id 1
    BtlObj *a = Obj(1, 0);
    BtlObj *b = Obj(1, kBtlObjFlagPass1);
    BtlObj *hidden = Obj(1, 0);
    hidden->state.flags &= ~kBtlObjFlagVisible;
    BtlObj_UpdateVisibility(0);
    BtlObj_UpdateVisibility(1);
    // Runs once, after both views have been updated. The view count and the combined flags below
    // are read only after it.
    BtlObj_FinishVisibility(1);
    const GAddr want0[] = {Port_Addr(a), Port_Addr(b), Port_Addr(f1), Port_Addr(f0)};
    const GAddr want1[] = {Port_Addr(a), Port_Addr(b), Port_Addr(f0), Port_Addr(f1)};
    for (int v = 0; v < 2; v++) {
        const BtlObjDrawList *l = BtlObjVis_GetList(v);
        ASSERT_EQ(l->count, 4) << v;
        for (int i = 0; i < 4; i++) EXPECT_EQ(l->objs[i], (v ? want1 : want0)[i]) << v << " " << i;
    }
    EXPECT_EQ(BtlObjVis_GetViewCount(), 2);
    EXPECT_TRUE(BtlObjVis_TestFlags(kBtlObjFlagPass1));
    EXPECT_EQ(f0->state.viewFlags & kBtlObjFlagPass2, kBtlObjFlagPass2);
}

// An object with both flags is listed once for each pass, so the list needs room for twice
// kBtlObjCount. The second run starts again with the first object at index kBtlObjCount.
TEST_F(BtlVisTest, ObjectsInBothLaterPassesFitTheList) {
    std::vector<BtlObj *> objs;
    for (int i = 0; i < kBtlObjCount; i++) objs.push_back(Obj(1, kBtlObjFlagPass1 | kBtlObjFlagPass2));
    BtlObj_UpdateVisibility(0);
    const BtlObjDrawList *l = BtlObjVis_GetList(0);
    ASSERT_EQ(l->count, 2 * kBtlObjCount);
    EXPECT_EQ(l->objs[0], Port_Addr(objs[0]));
    EXPECT_EQ(l->objs[kBtlObjCount], Port_Addr(objs[0]));
}

TEST_F(BtlVisTest, AlphaRowsRunOutIntoNoRowAndBadRowsWriteNothing) {
    BtlObjVis_Get()->allocBits = 0;
    for (int i = 0; i < kBtlAlphaRows; i++) EXPECT_EQ(BtlObjVis_AllocFreeBit(), i);
    EXPECT_EQ(BtlObjVis_AllocFreeBit(), kBtlAlphaNoRow);
    BtlObjVis_FreeBit(kBtlAlphaNoRow);
    EXPECT_EQ(BtlObjVis_Get()->allocBits, 0x7FFFu) << "the no-row mark frees nobody's row";
    // A row number beyond the table is refused with 0 and must leave the bit mask unchanged.
    EXPECT_EQ(BtlObjVis_AllocBit(20), 0);
    EXPECT_EQ(BtlObjVis_Get()->allocBits, 0x7FFFu);

    struct RowCase {
        u32 row;
        u32 flags;
        int at;  // first byte written, -1 none
        u8 value;
    };
    // A row is 15 bytes wide, so row 2 starts at byte 2 * 15 = 30 and row 14, the last, at 14 * 15
    // = 210.
    const RowCase cases[] = {
        {2, 0, 30, 100},            // slot alphas
        {2, 1u << 19, 30, 255},     // black
        {14, 1u << 22, 210, 65},    // colour C: the fifth preset value
        {15, 0, -1, 0},             // past the table's rows
        {0xFFFFFFFFu, 0, -1, 0},    // no row
        {1000, 1u << 19, -1, 0},    // damaged header
    };
    ObjBytes hdr(sizeof(ObjMdlFile), 0);
    BtlObj *o = Obj(1, 0);
    o->mdl.model = Put(hdr);
    o->state.preset[4] = F(65);
    for (const RowCase &c : cases) {
        Port_Ptr<ObjMdlFile>(o->mdl.model)->alphaRow = c.row;
        memset(o->alpha, 100, sizeof o->alpha);
        o->state.flags = c.flags;
        // The table is larger than the 15 * 15 = 225 bytes of its rows, so a write just past them
        // lands in the checked tail and is found.
        std::vector<u8> table(256 + 64, 0);
        BtlObj_FillAlphaRow(table.data(), o);
        for (int i = 0; i < static_cast<int>(table.size()); i++) {
            bool in = c.at >= 0 && i >= c.at && i < c.at + kBtlAlphaRows;
            ASSERT_EQ(table[i], in ? c.value : 0) << "row " << c.row << " byte " << i;
        }
    }
}

TEST_F(BtlVisTest, SlotAlphasAddAndStopAt127) {
    ObjBytes hdr(sizeof(ObjMdlFile), 0);
    BtlObj *o = Obj(1, 0);
    o->mdl.model = Put(hdr);
    ObjMdlFile *h = Port_Ptr<ObjMdlFile>(o->mdl.model);
    // With 20 added, 120 becomes 140 and 250 becomes 270, and both stop at 127. In a byte 270
    // would wrap to 14, so the sum has to be limited before it is stored.
    h->alpha[0] = 120, h->alpha[1] = 10, h->alpha[2] = 250;
    BtlObj_SetUnkB30(o, 20);
    BtlObj_UpdateAlpha(o);
    EXPECT_EQ(o->alpha[0], 127);
    EXPECT_EQ(o->alpha[1], 30);
    EXPECT_EQ(o->alpha[2], 127);
}

}  // namespace
