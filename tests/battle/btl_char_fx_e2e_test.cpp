// A fighter whose motion carries the fire and heavy-strike events, run through whole fighter
// frames: the blast is fired, the impact spawned at the event's node, the fighter camera shaken
// and the strike sound sent to the driver; the same frames give the same request stream.
#include <cstdio>
#include <cstdlib>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_partner.h"
#include "battle/object/btl_obj_anim.h"
#include "btl_char_snd_fixture.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "support/btl_obj_files.h"
#include "vu0/vu0.h"

namespace {
std::vector<std::string> gNotes;

const std::vector<ObjBone> kBones = {{0, 0, {0, -1, 0}}, {3, 0, {0, -2, 0}}};


class BtlFxEndToEnd : public BtlCharSndTest {
protected:
    void SetUp() override {
        BtlCharSndTest::SetUp();
        Vu0_Init();
        BtlObj_Init(1);
        BtlChar_SetNeighboursForTest(&FakeWorld::kFighter0ShowsItsObject);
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

        Fighters(2);
        BtlChar *c = BtlChar_Get(0);
        c->objId = id;
        // after the fighters are set up: setting a fighter up starts its own standing motion
        EXPECT_EQ(BtlObjAnim_Play(obj, 0, 1, 1), 1);
        c->aimDir = Vec4{kZero, kZero, kOne, kZero};
        BtlChar_Header()->started = 1;
        obj->state.flags |= 0x02;
        obj->anim.frame = F32(0x40A00000);      // 5.0
        obj->anim.prevFrame = F32(0x40800000);  // 4.0
        c->cam.camShakeOn = 1;
        c->cam.shake = CamShake{};
        c->holdAction = 1;  // the action code leaves the motion under test alone this frame

        gNotes.clear();
        Pending_SetRecorderForTest([](const char *call) { gNotes.emplace_back(call); });
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        BtlChars_UpdateMain();
        sShake = c->cam.shake;  // as the strike left it, before the camera plays it
        BtlChars_PostScene();
        BtlChars_EndFrame();
        Pending_SetRecorderForTest(nullptr);
        return {gNotes, Send()};
    }
    // A battle object with the test skeleton; its model motion 0 is `m`.
    static BtlObj *Object(const ObjMotion &m) {
        BtlObj *obj = BtlObj_Get(BtlObj_Create(0, 0, 1));
        ObjBytes bones = ObjBoundChain(kBones);
        GAddr at = Heap_Alloc(static_cast<int>(bones.size() + 16), 64, 0, kHeapAny);
        memcpy(Port_Ptr(at), bones.data(), bones.size());
        obj->bounds = at;
        for (const ObjBone &b : kBones) obj->nodes[b.node] = Port_Addr(BtlObjPoolE0_Alloc());
        ObjBytes raw = m.Bytes();
        GAddr mo = Heap_Alloc(static_cast<int>(raw.size() + 16), 64, 0, kHeapAny);
        memcpy(Port_Ptr(mo), raw.data(), raw.size());
        obj->tbl.modelAnims[0] = mo;
        obj->tbl.modelAnimSize[0] = static_cast<u32>(raw.size());
        return obj;
    }
    static inline CamShake sShake;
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
    const CamShake shake = sShake;
    EXPECT_EQ(shake.strength[0].bits, 0x41200000u);
    EXPECT_EQ(shake.time[0].bits, 0x3E4CCCCCu);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(shake.strength[s].bits | shake.time[s].bits, 0u) << "one shake only";
    int strike = 0, fire = 0;
    for (const SndCmd &k : cmds) {
        strike += k.type == kSndCmdPlay && k.id == 73 && k.bank == 4;
        fire += k.type == kSndCmdPlay && (k.id == 15 || k.id == 16);
    }
    EXPECT_EQ(strike, 1);
    EXPECT_EQ(fire, 1);

    auto [notes2, cmds2] = Run();
    EXPECT_EQ(notes2, notes);
    EXPECT_EQ(memcmp(&sShake, &shake, sizeof shake), 0);
    ASSERT_EQ(cmds2.size(), cmds.size());
    for (size_t i = 0; i < cmds.size(); ++i) {  // handles are the driver's serial numbers
        cmds2[i].handle = cmds[i].handle;
        EXPECT_EQ(memcmp(&cmds2[i], &cmds[i], sizeof(SndCmd)), 0) << i;
    }
}

// The partner follows its owner, plays only the model motions its owner's action asks for,
// steps only when told, and its heavy-strike event gives impact 16, sound 73 and the opponent's
// hurt line; the trace names the motion by its game address.
TEST_F(BtlFxEndToEnd, PartnerFollowsStepsAndStrikes) {
    Fighters(2);
    ObjMotion still;
    still.length = 2;
    BtlObj *owner = Object(still);
    ObjMotion strike;
    strike.length = 2;
    strike.events = {{1ull << 7, 1, 0, 0x1}};
    BtlObj *partner = Object(strike);
    BtlChar *c = BtlChar_Get(0);
    c->objId = owner->id;
    BtlCtrl_AttachPartner(0, 7, partner->id);
    ASSERT_EQ(BtlPartner_GetObj(c), partner);

    setenv("KRV_VFX_TRACE", "1", 1);
    Port_EnvResetForTest();
    testing::internal::CaptureStdout();
    BtlPartner_PlayAnim(c, 100);  // the owner's motion: nothing
    BtlPartner_PlayAnim(c, 414);
    std::string trace = testing::internal::GetCapturedStdout();
    unsetenv("KRV_VFX_TRACE");
    Port_EnvResetForTest();
    char want[128];
    snprintf(want, sizeof want, "krv-vfx partner obj=%d anim=0 head=0x%x flags=", partner->id,
             partner->tbl.modelAnims[0]);
    EXPECT_EQ(trace.rfind(want, 0), 0u) << trace;
    EXPECT_EQ(partner->anim.manual, 1) << "the object table does not step it";

    owner->xf.pos = Vec4{F32(0x41200000), kZero, F32(0x40A00000), kOne};  // (10, 0, 5)
    partner->anim.step = kOne;
    EXPECT_EQ(BtlPartner_StepAnim(c), 0);
    gNotes.clear();
    Pending_SetRecorderForTest([](const char *call) { gNotes.emplace_back(call); });
    BtlCharSnd_ClearRequests();
    BtlPartner_Update(c);
    EXPECT_EQ(partner->xf.pos.x, owner->xf.pos.x);
    EXPECT_EQ(partner->xf.pos.z, owner->xf.pos.z);
    BtlPartner_UpdateEvents(c);
    Pending_SetRecorderForTest(nullptr);
    EXPECT_EQ(Has(gNotes, "EftImpact_SpawnHit 16 " + std::to_string(partner->id)), 1);
    int n;
    const BtlFlagSndReq *r = BtlCharSnd_GetRequests(&n);
    ASSERT_GE(n, 1);
    EXPECT_EQ(r[0].param.id, 73);
    EXPECT_EQ(r[0].param.owner, -1);
    EXPECT_EQ(BtlPartner_StepAnim(c), 1) << "frame 2 is the end";
    EXPECT_EQ(partner->anim.frame, F32(0x40000000));

    int gone = partner->id;
    BtlPartner_Release(c);
    EXPECT_EQ(c->partner.active, 0);
    BtlObj_RebuildTable();
    EXPECT_EQ(BtlObj_Get(gone), nullptr) << "the object is destroyed";
}
}  // namespace
