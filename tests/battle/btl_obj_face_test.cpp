// Face: blinking, mouth sub-states, jaw models and lip-sync.
#include "btl_obj_fixture.h"

#include "battle/btl_obj_face.h"
#include "port/platform_random.h"

namespace {

class BtlFaceTest : public BtlObjFixture {
protected:
    BtlObj *obj = nullptr;
    void SetUp() override {
        BtlObjFixture::SetUp();
        obj = Fighter({{0, 0, {0, 0, 0}}});
        ObjBytes eyes(64 * 3 + 16, 0);
        ObjPut32(eyes, 0, 2);
        obj->tbl.eyeTex = Put(eyes);
        for (int i = 0; i < 8; i++) obj->tbl.mouthTexA[i] = obj->tbl.mouthTexB[i] = obj->tbl.eyeTex;
        ObjBytes hdr(128, 0);
        obj->mdl.model = Put(hdr);
        // Talk tables: frames 0, 4, 8, ... with shapes 1, 2, 3, ...
        for (int i = 0; i < 5; i++) gBtlTalkKeys5[i] = {static_cast<s16>(4 * i), static_cast<s16>(i + 1)};
        for (int i = 0; i < 7; i++) gBtlTalkKeys7[i] = {static_cast<s16>(4 * i), static_cast<s16>(i + 1)};
        for (auto &set : gBtlJawKeys)
            for (auto &t : set)
                for (int i = 0; i < 7; i++) t[i] = {F(0.1f * i), kZero, kZero, static_cast<u32>(4 * i)};
        BtlObj_CreateFace(obj);
        ASSERT_NE(obj->face, 0u);
        f = BtlObj_Face(obj);
    }
    void TearDown() override {
        memset(gBtlTalkKeys5, 0, sizeof gBtlTalkKeys5);
        memset(gBtlTalkKeys7, 0, sizeof gBtlTalkKeys7);
        memset(gBtlJawKeys, 0, sizeof gBtlJawKeys);
        BtlObjFixture::TearDown();
    }
    void Jaw() { Port_Ptr<u32>(obj->mdl.model)[3] |= 0x800000u; }
    GAddr Lip(std::vector<std::pair<u16, u16>> keys) {
        ObjBytes b(8, 0);
        ObjPut16(b, 0, static_cast<u16>(keys.size()));
        for (auto [frame, code] : keys) {
            size_t at = b.size();
            ObjPut16(b, at, frame);
            ObjPut16(b, at + 2, code);
        }
        return Put(b);
    }
    BObjFace *f = nullptr;
};

TEST_F(BtlFaceTest, FreshFaceBlinksOnItsSecondUpdateForThreeToFive) {
    for (u32 seed : {1u, 2u, 3u, 77u, 1234u}) {
        Port_Srand(seed);
        BtlObjFace_Reset(f, 0);
        f->blinkWait = 0, f->blinkFrames = 0, f->eye = 0;
        std::vector<int> eyes;
        for (int i = 0; i < 8; i++) {
            BtlObj_UpdateFace(obj);
            eyes.push_back(f->eye);
        }
        EXPECT_EQ(eyes[0], 0) << seed;
        int shut = 0;
        while (1 + shut < 8 && eyes[1 + shut] == 1) shut++;
        EXPECT_GE(shut, 3) << seed;
        EXPECT_LE(shut, 5) << seed;
        EXPECT_GE(f->blinkWait, 80) << seed;
    }
}

TEST_F(BtlFaceTest, ForcedEyesAndNineResumesBlinking) {
    BtlObj_SetEyeFrame(obj, 2);
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->eye, 2);
    BtlObj_SetEyeFrame(obj, 5);  // above the two eye textures: kept as 2
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->eye, 2);
    f->eyeForced = 7;
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->eye, 0) << "a forced frame past the textures shows the open eye";
    BtlObj_SetEyeFrame(obj, 9);
    EXPECT_EQ(obj->state.flags & 0x4000000u, 0u);
}

TEST_F(BtlFaceTest, ExpressionsBlockOtherSubStatesUntilNeutral) {
    BtlObj_SetSubState(obj, 11, 0);
    EXPECT_EQ(f->shape, 7);
    BtlObj_SetSubState(obj, 5, 0);
    EXPECT_EQ(f->mode, 11) << "5 during 11 is ignored";
    BtlObj_SetSubState(obj, 10, 0);
    EXPECT_EQ(f->mode, 10) << "another expression is taken";
    EXPECT_NEAR(H(f->jaw.x), 0.36651909, 1e-7);
    BtlObj_SetSubState(obj, 0, 0);
    BtlObj_SetSubState(obj, 5, 0);
    EXPECT_EQ(f->mode, 5);
    EXPECT_EQ(BtlObj_GetSubState(obj), 0);
}

TEST_F(BtlFaceTest, JawModelTalksWithTheJawOnly) {
    Jaw();
    BtlObj_SetSubState(obj, 3, 0);
    ASSERT_NE(f->jawTable, 0u);
    for (int i = 0; i < 12; i++) {
        BtlObj_UpdateFace(obj);
        EXPECT_EQ(BtlObj_GetSubState(obj), -1) << i;
        EXPECT_EQ(f->shape, 0) << i;
    }
    EXPECT_GT(H(f->jaw.x), 0.0f);
    EXPECT_TRUE(BtlObj_IsJawActive(obj)) << "the jaw flag puts header byte 14 at 64 or more";
    BtlObj_SetSubState(obj, 0, 0);
    EXPECT_FALSE(BtlObj_IsJawActive(obj)) << "neutral";
}

TEST_F(BtlFaceTest, TextureModelTalksThroughItsShapes) {
    BtlObj_SetSubState(obj, 4, 0);
    BtlObj_UpdateFace(obj);  // t = 2: the first key's shape
    EXPECT_EQ(f->shape, 1);
    BtlObj_UpdateFace(obj);  // t = 4: the first entry whose range holds t
    EXPECT_EQ(f->shape, 1);
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->shape, 2);
    for (int i = 0; i < 20; i++) BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->mode, 0) << "one table, then neutral";
}

TEST_F(BtlFaceTest, LipKeysDriveTheMouthAndEndInNeutral) {
    BtlObj_SetSubState(obj, 14, static_cast<int>(Lip({{0, 1}, {6, 0}, {10, 1}})));
    ASSERT_EQ(f->mode, 14);
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->mode, 3) << "code 1 talks";
    for (int i = 0; i < 3; i++) BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->mode, 1) << "code 0 closes";
    for (int i = 0; i < 4; i++) BtlObj_UpdateFace(obj);
    EXPECT_EQ(f->mode, 0);
    EXPECT_EQ(f->lip, 0u);
}

TEST_F(BtlFaceTest, BadRequestsAreRefused) {
    struct Case {
        const char *name;
        int mode;
        int arg;
    };
    obj->tbl.lip[3] = Lip({{0, 1}, {10, 0}});
    const Case cases[] = {{"NegativeLipTrack", 2, -1}, {"LipTrackPast99", 2, 100}, {"MissingLipTrack", 2, 4},
                          {"LipDataWithoutKeys", 14, static_cast<int>(Lip({}))}, {"LipDataAtZero", 14, 0}};
    for (const Case &c : cases) {
        BtlObj_SetSubState(obj, 0, 0);
        BtlObj_SetSubState(obj, c.mode, c.arg);
        EXPECT_EQ(f->lip, 0u) << c.name;
        EXPECT_NE(f->mode, c.mode) << c.name;
        BtlObj_UpdateFace(obj);  // nothing to read
    }
    BtlObj_SetSubState(obj, 2, 3);
    EXPECT_EQ(f->mode, 2);
    EXPECT_EQ(f->lipCount, 2);
}

TEST_F(BtlFaceTest, EmptyPoolGivesNoFace) {
    while (BtlObjPool70_Alloc()) {
    }
    GAddr old = obj->face;
    obj->face = 0;
    BtlObj_CreateFace(obj);
    EXPECT_EQ(obj->face, 0u);
    BtlObj_SetSubState(obj, 3, 0);
    BtlObj_UpdateFace(obj);
    EXPECT_EQ(BtlObj_GetMouthMode(obj), -1);
    obj->face = old;
}

}  // namespace
