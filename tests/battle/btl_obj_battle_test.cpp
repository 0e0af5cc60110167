// Two fighter objects inside a whole battle: the battle's frames pose them, swap their body
// spheres, build attack volumes inside the motion's window and swing their chains, the same bits
// on every run.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle_fixture.h"
#include "port/console/dma_channel.h"
#include "port/core/platform_random.h"
#include "support/battle_duel.h"
#include "support/btl_obj_files.h"
#include "support/quiet_stream.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/stream.h"
#include "vu0/vu0.h"

namespace {

void NoGif(u32, u32, int) {}
void NoVif(u32, int) {}
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};
void StartById(ADXT, int) {}
const StreamNeighbours kStream = QuietStream(StartById);

GAddr Put(const ObjBytes &b) {
    GAddr a = Heap_Alloc(static_cast<int>(b.size() + 16), 64, 0, kHeapAny);
    memset(Port_Ptr(a), 0, b.size() + 16);
    memcpy(Port_Ptr(a), b.data(), b.size());
    return a;
}

float H(f32 v) {
    float r;
    memcpy(&r, &v.bits, 4);
    return r;
}

// What one frame leaves in one fighter object.
struct Seen {
    float frame;      // motion frame after the frame's object pass
    float cur, prev;  // body sphere centres (x)
    float yaw;        // the object's facing
    int spheres;      // attack spheres built in the frame
    bool swung;       // the hair's root link has turned
    u32 hash;         // the object record and its per-character work
};

u32 Fnv(const void *p, size_t n, u32 h) {
    const u8 *b = static_cast<const u8 *>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 16777619u;
    return h;
}

std::vector<Seen> gSeen[2];

// Keeps the action code out of the fighters' way: the motion under test plays on its own.
void HoldActions() {
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
}

void Record(int) {
    HoldActions();
    for (int id = 0; id < 2; id++) {
        BtlObj *o = BtlObj_Get(id);
        const BobjWork *w = Port_Ptr<BobjWork>(o->charaWork);
        u32 h = Fnv(o, sizeof *o, 2166136261u);
        h = Fnv(w, sizeof *w, h);
        gSeen[id].push_back({H(o->anim.frame), H(Port_Ptr<RigidSphere>(o->body.cur)->center.x),
                             H(Port_Ptr<RigidSphere>(o->body.prev)->center.x), H(o->xfm.rot.y), w->atkSphereCount,
                             o->chains.linksA[0].rot.w != kOne, h});
    }
}

class BtlObjBattle : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
    }
    void TearDown() override {
        Stream_SetNeighboursForTest(nullptr);
        Port_DmaSetTargetsForTest(nullptr);
        BattleFixture::TearDown();
    }
    static inline BObjChainParam sParam{};

    // The battle's fighter object `id` (made by the load from an empty slot) given a skeleton with hair (71 -> 72) and
    // cloth (80), one body part on the root, and a looping motion that walks the root along x with a sphere window on
    // frames 10..20 over node 7 (attack code 1).
    static BtlObj *Fighter(int id) {
        BtlObj *obj = BtlObj_Get(id);
        const std::vector<ObjBone> bones = {{0, 0, {0, 0, 0}},  {2, 0, {0, -1, 0}},  {3, 0, {0, -1, 0}},
                                            {7, 1, {1, 0, 0}},  {17, 1, {0, -1, 0}}, {71, 0, {0, 1, 0}},
                                            {72, 2, {0, 1, 0}}, {80, 0, {0, 1, 0}}};
        obj->bounds = Put(ObjBoundChain(bones));
        for (const ObjBone &b : bones) obj->nodes[b.node] = Port_Addr(BtlObjPoolE0_Alloc());

        ObjBytes body(16 + sizeof(BtlBodyPart), 0);
        ObjPutF(body, 4, 1.0f);
        ObjPut32(body, 16, 1);  // the last part
        ObjPutF(body, 16 + offsetof(BtlBodyPart, offset) + 4, -1.0f);
        ObjPutF(body, 16 + offsetof(BtlBodyPart, offset) + 12, 1.0f);
        ObjPutF(body, 16 + offsetof(BtlBodyPart, radius), 1.0f);
        obj->tbl.body = Put(body);
        BtlObjBody_Init(obj);

        obj->tbl.chain = Port_Addr(&sParam);
        BtlObj_InitChains(obj);

        ObjMotion m;
        m.length = 30;
        m.tracks = {{0, false, {{0, 0, 0, 0, ObjPackedYaw(0)}, {30, 30, 0, 0, ObjPackedYaw(0)}}}};
        m.events = {{1 | 1ull << 32, 10, 1, 1u << 1}, {2, 20, 0, 0}};
        m.shapes = {{0, 0, 0, 0, 2, 0, 0}};
        obj->tbl.anims[10] = Put(ObjPacked(m.Bytes()));
        BtlObjAnim_PlayAuto(obj, 10, 2);
        return obj;
    }

    // One battle of `frames` frames from a fresh heap and generator.
    static void Run(int frames) {
        sParam = BObjChainParam{};
        sParam.nodeA[0] = 71, sParam.nodeA[1] = 72;
        for (int i = 0; i < 2; i++) {
            sParam.axisY[i] = F32(0xBF800000);
            sParam.rest[i] = sParam.follow[i] = sParam.swing[i] = kOne;
            sParam.inertia[i] = sParam.damping[i] = kHalf;
            sParam.gravity[i] = kHalf;
            sParam.limit[i] = 90, sParam.swingMax[i] = 30, sParam.hingeLimit[i] = 60, sParam.stiff[i] = 20;
        }
        sParam.nodeB[0] = 80;
        sParam.yawMax[0] = -30, sParam.yawMin[0] = 30;
        sParam.gravityB[0] = sParam.swingB[0] = kOne;

        Heap_ResetForTest();
        Vu0_Init();
        Port_Srand(1);
        BattleTest_SetUpDuel(&kNoChip, &kStream);
        Battle_Init();
        ASSERT_NE(BtlObj_Get(1), nullptr) << "the load made both fighters' objects";
        Fighter(0);
        Fighter(1);
        HoldActions();
        for (auto &s : gSeen) s.clear();
        Fake_Sequence() = FakeSequence{};
        Fake_Sequence().endAt = frames;
        Fake_Sequence().onUpdate = Record;
        Battle_Loop();
        Battle_Term();
    }
};

// The fighters' stages run before the frame's object pass, so what they build in frame n stands
// on the pose that pass left in frame n - 1.
TEST_F(BtlObjBattle, FramesPoseSweepAndStrikeInsideTheWindowAlike) {
    Run(24);
    const std::vector<Seen> first[2] = {gSeen[0], gSeen[1]};
    for (int id = 0; id < 2; id++) {
        const std::vector<Seen> &s = first[id];
        ASSERT_EQ(s.size(), 24u);
        int struck = 0;
        for (size_t n = 1; n < s.size(); n++) {
            // The root walks -x in world space when the fighter faces +z (the model faces the other
            // way), +x when its start place turns it to face -z.
            const float walk = -static_cast<float>(std::lround(std::cos(s[n].yaw)));
            ASSERT_NE(walk, 0.0f) << "the start place faces the fighter along z " << id;
            EXPECT_EQ(s[n].cur, walk * s[n - 1].frame) << id << " " << n;
            EXPECT_EQ(s[n].prev, s[n - 1].cur) << "prev is last frame's sphere " << id << " " << n;
            bool inside = s[n - 1].frame >= 10 && s[n - 1].frame <= 20;
            EXPECT_EQ(s[n].spheres, inside ? 1 : 0) << id << " " << n << " at frame " << s[n - 1].frame;
            struck += s[n].spheres;
        }
        EXPECT_GE(struck, 6) << "the motion loops through its window";
        EXPECT_TRUE(s.back().swung);
    }
    Run(24);
    for (int id = 0; id < 2; id++)
        for (size_t n = 0; n < 24; n++) EXPECT_EQ(gSeen[id][n].hash, first[id][n].hash) << id << " " << n;
}

}  // namespace
