// Two fighters loaded from disc files into the fixed slots, created, bound and posed by the
// frame pass, as a battle's load steps and frames run them.
#include "battle/object/btl_obj_bind.h"
#include "btl_obj_fixture.h"
#include "support/mdl_files.h"

namespace {
ObjBytes Words(const std::vector<u32> &w) {
    ObjBytes b(w.size() * 4);
    memcpy(b.data(), w.data(), b.size());
    return b;
}

class BtlObjEndToEndTest : public BtlObjFixture {
protected:
    // Files of character c: a model package (model file, texture file) and its motion packages;
    // motion 10 moves node 1 along x by `speed` a frame and loops over 30 frames.
    void Character(int c, int modelFile, float speed) {
        std::vector<ObjBytes> m(12);
        m[2] = ModelFile().Bytes();
        m[11] = Words(TexFileWords(2));
        PutFile(modelFile, ObjPackage(m));
        ObjMotion mo;
        mo.length = 30;
        mo.tracks = {{1, false, {{0, 0, 0, 0, 0x37FFFF7FFFF7FFFFull}, {30, 30 * speed, 0, 0, 0x37FFFF7FFFF7FFFFull}}}};
        std::vector<ObjBytes> a(11);
        a[10] = ObjPacked(mo.Bytes());
        PutFile(5150 + c, ObjPackage(a));
        PutFile(5400 + c, ObjPackage({ObjBytes(16, 1)}));
        PutFile(4400 + c, ObjCmdList("!A*abcName\n"));
    }
};

TEST_F(BtlObjEndToEndTest, BothFightersAreCreatedFromTheirSlotsAndPosedEachFrame) {
    Character(8, 3700, 1.0f);
    Character(9, 3701, 2.0f);
    ASSERT_EQ(BtlRes_Request(1, 3700, 5158, 5408), 0);
    ASSERT_EQ(BtlRes_Request(1, 3701, 5159, 5409), 1);
    Pump();
    ASSERT_EQ(BtlObj_CreateChara(0), 0);
    ASSERT_EQ(BtlObj_CreateChara(1), 1);
    BtlObj *f[2] = {BtlObj_Get(0), BtlObj_Get(1)};
    for (int s = 0; s < 2; s++) {
        ASSERT_NE(f[s]->mdl.model, 0u) << "the model file binds";
        ASSERT_NE(f[s]->bounds, 0u);
        ASSERT_NE(BtlObj_GetNode(f[s], 1), nullptr);
        ASSERT_NE(BtlObj_GetNode(f[s], 51), nullptr);
        EXPECT_NE(f[s]->tbl.cmdList, 0u);
        BtlObjAnim_PlayAuto(f[s], 10, 2);
        ASSERT_EQ(f[s]->anim.mode, 2u);
    }
    EXPECT_NE(f[0]->anim.layer[0].data, f[1]->anim.layer[0].data) << "each fighter decodes into its own work";
    for (int frame = 1; frame <= 40; frame++) {
        BtlObj_UpdateAll();
        float t = static_cast<float>((2 * frame) % 30);
        EXPECT_FLOAT_EQ(H(BtlObj_GetNode(f[0], 1)->unk90.x), t) << frame;
        EXPECT_FLOAT_EQ(H(BtlObj_GetNode(f[1], 1)->unk90.x), 2 * t) << frame;
    }
    // A node without a track keeps its rest pose.
    EXPECT_EQ(BtlObj_GetNode(f[0], 51)->rot.w, kOne);
}
}  // namespace
