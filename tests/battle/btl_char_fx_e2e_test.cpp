// A fighter whose motion carries the fire and heavy-strike events, run through whole fighter
// frames: the blast is fired, the impact spawned at the event's node, the fighter camera shaken
// and the strike sound sent to the driver; the same frames give the same request stream.
#include "battle/btl_obj_anim.h"
#include "btl_char_snd_fixture.h"
#include "port/pending.h"
#include "support/btl_obj_files.h"
#include "vu0/vu0.h"

namespace {
std::vector<std::string> gNotes;

const std::vector<ObjBone> kBones = {{0, 0, {0, -1, 0}}, {3, 0, {0, -2, 0}}};

// The fighter shows its battle object; everything else as the fake world answers.
constexpr BtlCharNeighbours kWorld = {
    FakeWorld::kTable.seqState,     FakeWorld::kTable.tagActive,
    FakeWorld::kTable.tagPreparing, FakeWorld::kTable.tagTarget,
    FakeWorld::kTable.tagPair,      FakeWorld::kTable.tagPairAttacker,
    FakeWorld::kTable.basePos,      FakeWorld::kTable.attackId,
    FakeWorld::kTable.formBonus,    FakeWorld::kTable.rankedActive,
    FakeWorld::kTable.traceSegment, [](BtlChar *c) { return c->player == 0 ? BtlObj_Get(c->objId) : nullptr; },
};

class BtlFxEndToEnd : public BtlCharSndTest {
protected:
    void SetUp() override {
        BtlCharSndTest::SetUp();
        Vu0_Init();
        BtlObj_Init(1);
        BtlChar_SetNeighboursForTest(&kWorld);
    }
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        BtlChar_FreeAll();
        BtlObj_Term();
        BtlCharSndTest::TearDown();
    }
    // One run: a fresh fighter and object, motion 1 with events 2 and 7 (node mask bit 0: node 3)
    // on frame 5, and the fighter frame that reaches it. The noted calls and the driver commands.
    static std::pair<std::vector<std::string>, std::vector<SndCmd>> Run() {
        BtlChar_FreeAll();
        BtlObj_Term();
        BtlObj_Init(1);
        int id = BtlObj_Create(0, 0, 1);
        BtlObj *obj = BtlObj_Get(id);
        ObjBytes bones = ObjBoundChain(kBones);
        GAddr at = Heap_Alloc(static_cast<int>(bones.size() + 16), 64, 0, kHeapAny);
        memcpy(Port_Ptr(at), bones.data(), bones.size());
        obj->bounds = at;
        for (const ObjBone &b : kBones) obj->nodes[b.node] = Port_Addr(BtlObjPoolE0_Alloc());
        ObjMotion m;
        m.length = 30;
        m.events = {{(1ull << 2) | (1ull << 7), 5, 0, 0x1}};
        ObjBytes packed = ObjPacked(m.Bytes());
        GAddr mo = Heap_Alloc(static_cast<int>(packed.size() + 16), 64, 0, kHeapAny);
        memcpy(Port_Ptr(mo), packed.data(), packed.size());
        obj->tbl.anims[1] = mo;
        EXPECT_EQ(BtlObjAnim_Play(obj, 0, 1, 1), 1);

        Fighters(2);
        BtlChar *c = BtlChar_Get(0);
        c->objId = id;
        c->aimDir = Vec4{kZero, kZero, kOne, kZero};
        BtlChar_Header()->started = 1;
        obj->state.flags |= 0x02;
        obj->anim.frame = F32(0x40A00000);      // 5.0
        obj->anim.prevFrame = F32(0x40800000);  // 4.0

        gNotes.clear();
        Pending_SetRecorderForTest([](const char *call) { gNotes.emplace_back(call); });
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        BtlChars_UpdateMain();
        BtlChars_PostScene();
        BtlChars_EndFrame();
        Pending_SetRecorderForTest(nullptr);
        return {gNotes, Send()};
    }
    static int Has(const std::vector<std::string> &notes, const std::string &prefix) {
        int n = 0;
        for (const std::string &c : notes) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST_F(BtlFxEndToEnd, FireAndHeavyStrikeFromTheMotion) {
    auto [notes, cmds] = Run();
    EXPECT_EQ(Has(notes, "EftKiBlast_Fire 0 3 0"), 1) << "one shot from node 3";
    Vec4 p;
    BtlCharApi_GetNodePos(0, 3, &p);
    EXPECT_EQ(Has(notes, "EftImpact_SpawnHit 3 0 " + std::to_string(static_cast<int>(p.x.bits)) + " " +
                             std::to_string(static_cast<int>(p.y.bits))),
              1);
    EXPECT_EQ(Has(notes, "ChrCam_AddShake 0 " + std::to_string(0x41200000) + " " + std::to_string(0x3E4CCCCC)), 1);
    int strike = 0, fire = 0;
    for (const SndCmd &k : cmds) {
        strike += k.type == kSndCmdPlay && k.id == 73 && k.bank == 4;
        fire += k.type == kSndCmdPlay && (k.id == 15 || k.id == 16);
    }
    EXPECT_EQ(strike, 1);
    EXPECT_EQ(fire, 1);

    auto [notes2, cmds2] = Run();
    EXPECT_EQ(notes2, notes);
    ASSERT_EQ(cmds2.size(), cmds.size());
    for (size_t i = 0; i < cmds.size(); ++i) {  // handles are the driver's serial numbers
        cmds2[i].handle = cmds[i].handle;
        EXPECT_EQ(memcmp(&cmds2[i], &cmds[i], sizeof(SndCmd)), 0) << i;
    }
}
}  // namespace
