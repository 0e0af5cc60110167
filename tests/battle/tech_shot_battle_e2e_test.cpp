// A technique shot in a headless duel: fighter 0's slot 2 is armed with the technique kind (a
// test-built pack: a particle part at node code 5; a straight, moving point) and asked for as
// fighter code asks; its timeline runs as a rush. At the fire mark the point leaves fighter 0's
// node and moves toward fighter 1; the rush connects, and on fighter 1's own 0x40 mark (raised
// into its event word by the rush) the shot asks for its white flash and its delayed sounds, and
// the point stops. The software path draws the frames; a picture after the fire shows the particles
// along the way, and a second run draws the same.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/eft_delay_se.h"
#include "battle/effect_chara/eft_flash.h"
#include "battle/effect_sets/eft_tech_shot.h"
#include "battle/fighter/btl_capi_rush.h"
#include "port/gs/gs_entry.h"
#include "shot_duel.h"
#include "support/test_support.h"

namespace {

constexpr int kFrames = 60;
constexpr int kConnectAt = 14;  // the rush connects
constexpr int kFlashAt = 20;    // fighter 1's 0x40 mark
constexpr int kEndAt = 40;      // fighter 0's end mark
constexpr int kPictureAt = 18;
constexpr u32 kEndMark = 0x800, kMark40 = 0x4000;
using shot_duel::kFireAt, shot_duel::kRequestAt, shot_duel::kStartAt;
using effect_duel::kPicH;
using effect_duel::kPicW;
f32 F(int v) { return f32::fromInt(v); }

// The set: the movement switch on, straight mode, aimed at the opponent; a particle a frame.
std::vector<u8> ShotPack() {
    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(4);
    f.hdr.endFrames = 4;
    f.hdr.flags = 0x1;              // the point moves
    f.hdr.head22 = kTechMoveStraight;
    f.hdr.head25 = 0;               // toward the opponent's node 3
    f.groups.push_back(shot_duel::ParticleGroup(F(4), F(8)));
    return f.Pack(kEftShotSetEntry);
}

struct RunSeen {
    int requests = 0;
    int movingAt = -1;        // update: the point started moving
    int connectedAt = -1;     // update: the shot saw the connection
    int flashAt = -1;         // update: the flash was asked for
    int flashes = 0;
    int sounds = 0;           // delayed sounds pending after the 0x40 mark
    Vec4 start{}, atFlash{}, afterFlash{};
    int deadAt = -1;
    std::vector<u32> picture, bare;
    int changed = 0;  // pixels the shot changed against the frame before the fire
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    BtlTask *shot = nullptr;
};
Live gLive;
BtlSuperData sSuper;

int TestAttr(int objId, int mask) {
    const int update = gLive.frame + 1;
    const u32 m = static_cast<u32>(mask);
    if (objId == 0)
        return shot_duel::MarkedOn(update, objId, mask) || (m == kEndMark && update == kEndAt);
    return objId == 1 && m == kMark40 && update == kFlashAt;
}
int InTechnique(int objId) { return shot_duel::InTechniqueOn(gLive.frame + 1, objId); }
int InRush(int objId) { return objId == 0 ? 1 : 0; }
int Connected(int objId) { return objId == 0 && gLive.frame + 1 >= kConnectAt; }
BtlCharApiHooks sHooks;

int PendingSounds() {
    if (!gEftDelaySe) return 0;
    const BtlTaskList *l = Port_Ptr<BtlTaskList>(Port_Ptr<EftDelaySeMgr>(gEftDelaySe)->list);
    int n = 0;
    for (GAddr t = l ? l->head : 0; t; t = Port_Ptr<BtlTask>(t)->next) n++;
    return n;
}

// Flashes started so far: a new task at the head of the flash manager's list.
int sFlashes;
GAddr sLastFlash;
void CountFlashes() {
    if (!gEftFlash) return;
    const GAddr list = Port_Ptr<EftFlashMgr>(gEftFlash)->list;
    const GAddr head = list ? Port_Ptr<BtlTaskList>(list)->head : 0;
    if (head && head != sLastFlash) sFlashes++;
    sLastFlash = head;
}

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    if (n == kRequestAt) shot_duel::Request();
    BtlTask *t = shot_duel::SlotShot();
    if (t && t != gLive.shot && !(t->bits & kBtlTaskDead)) {
        gLive.shot = t;
        run.requests++;
    }
    if (!gLive.shot || run.deadAt >= 0) return;
    t = gLive.shot;
    if (!BtlTask_IsLinked(t) || (t->bits & kBtlTaskDead)) {
        run.deadAt = n;
        return;
    }
    const EftShotTech &w = *Port_Ptr<EftShotTech>(t->work);
    if (run.movingAt < 0 && t->chr >= kTechMoving) {
        run.movingAt = n;
        run.start = w.start;
    }
    if (run.connectedAt < 0 && (w.flags & kTechConnected)) run.connectedAt = n;
    CountFlashes();
    if (run.flashAt < 0 && sFlashes > 0) {
        run.flashAt = n;
        run.atFlash = w.pos;
        run.sounds = PendingSounds();
    }
    if (n == kFlashAt + 3) run.afterFlash = w.pos;
    run.flashes = sFlashes;
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("tech-shot-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Vif1(u32 tadr, int tte) {
    Port_GsVif1Chain(tadr, tte);
    if (!gLive.run) return;
    RunSeen &run = *gLive.run;
    if (!shot_duel::ReadPictures(gLive.frame, kFireAt - 1, kPictureAt, &run.bare, &run.picture)) return;
    for (size_t i = 0; i < run.picture.size(); i++) run.changed += run.picture[i] != run.bare[i];
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class TechShotBattleEndToEnd : public ShotDuel {
protected:
    void SetUp() override {
        ShotDuel::SetUp();
        gLive = Live{};
        sHooks = BtlCharApiHooks{};
        sHooks.objTestAttr = TestAttr;
        sHooks.isInTechnique = InTechnique;
        sHooks.isInRushSequence = InRush;
        BtlCharApi_SetHooksForTest(&sHooks);
        BtlCharApi_SetRushConnectedForTest(Connected);
    }
    void TearDown() override {
        BtlCharApi_SetRushConnectedForTest(nullptr);
        ShotDuel::TearDown();
    }

    // The super table of slot 2 (entry 0): the technique kind, id 600, node slots from the record.
    static void BuildSuper() {
        sSuper = shot_duel::ShotSuper(2, 600, F(16));  // the technique kind
        sSuper.shots[0] = 1;
    }

    static RunSeen Battle() {
        RunSeen run;
        gLive.run = &run;
        gLive.shot = nullptr;
        gLive.frame = 0;
        sFlashes = 0;
        sLastFlash = 0;
        BuildSuper();
        BtlObj *obj = StartArmed(&kSoftChip, ShotPack, &sSuper);
        if (EftShotSlot *s = EftShot_GetSlot(0, shot_duel::kSlot); s && s->param) {
            EftShotParam &p = *Port_Ptr<EftShotParam>(s->param);
            p.shotSpeed = F(8);
            p.kind = 1;
            p.sub = 5;  // a rush technique: the timeline writes both fighters' marks
            for (s8 &k : p.b88) k = -1;
        }
        RunDuel(kFrames, OnUpdate);
        EndArmed(obj);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(TechShotBattleEndToEnd, ConnectedTechniqueMovesFlashesOnTheOpponentsMarkAndDrawsTheSame) {
    const RunSeen run = Battle();
    EXPECT_EQ(run.requests, 1) << "one technique shot under slot 2's group";
    EXPECT_EQ(run.movingAt, kFireAt + 1) << "after the start mark, the fire mark's fired frame, then moving";
    EXPECT_EQ(run.connectedAt, kConnectAt);
    EXPECT_EQ(run.flashAt, kFlashAt) << "fighter 1's 0x40 mark asks for the flash";
    EXPECT_EQ(run.flashes, 1);
    EXPECT_EQ(run.sounds, 4) << "and the five delayed sounds: the first at once, four waiting";
    EXPECT_NE(run.atFlash.z.bits, run.start.z.bits) << "the point moved from its start";
    EXPECT_EQ(run.afterFlash.z.bits, run.atFlash.z.bits) << "the mark stopped it";
    EXPECT_GT(run.deadAt, kEndAt) << "ended after the end mark";

    ASSERT_EQ(run.picture.size(), static_cast<size_t>(kPicW) * kPicH);
    Png(run.bare, "before-the-fire.png");
    Png(run.picture, "technique-frame-18.png");
    EXPECT_GT(run.changed, 0) << "the set's particles on the picture";

    const RunSeen again = Battle();
    EXPECT_EQ(again.flashAt, run.flashAt);
    EXPECT_EQ(again.deadAt, run.deadAt);
    EXPECT_TRUE(again.picture == run.picture) << "a second run draws the same";
}

}  // namespace
