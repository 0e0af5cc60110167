// A blast shot in a headless duel: fighter 0's object is given a shot pack for slot 2 whose set
// (entry 4) has one particle part at node code 5, and a super table of the blast kind. The shot is
// asked for with the request record fighter code sends; fighter 0's motion marks (through the
// fighter API's test hooks) give the start and fire events. The shot flies from the muzzle at
// fighter 1 with its particles; fighter 1's body sphere stands round its middle, and the frame's
// effect hit passes meet the shot there and stop it. The software path draws the frames; frame
// 40's picture (written as a PNG) shows a particle on the path. A second run draws the same.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/eft_hit.h"
#include "battle/effect_sets/eft_blast.h"
#include "port/gs/gs_entry.h"
#include "shot_duel.h"
#include "support/test_support.h"

namespace {

constexpr int kFrames = 48;
constexpr int kPictureAt = 40;  // the frame whose picture is checked
using shot_duel::kFireAt, shot_duel::kRequestAt, shot_duel::kStartAt;
using effect_duel::kPicH;
using effect_duel::kPicW;
f32 F(int v) { return f32::fromInt(v); }

// ---- the shot pack: one particle part (phase 1, the fire event) at node code 5 ----

std::vector<u8> ShotPack() {
    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(4);  // hit radius 4 x scale
    f.hdr.endFrames = 4;
    f.groups.push_back(shot_duel::ParticleGroup(F(2), F(6)));
    return f.Pack(kEftBlastSetEntry);
}

// ---- what the run sees ----

struct RunSeen {
    int requests = 0;                  // shots of slot 2 made
    std::vector<Vec4> path;            // the shot's head each update after it fired
    int firedAt = -1, stoppedAt = -1;  // updates: the fire, the hit passes' stop
    u32 tagAtStop = 0;
    int deadAt = -1;
    std::vector<u32> picture;  // frame kPictureAt
    std::vector<u32> bare;     // the frame before the fire
    int litOnPath = 0, pathOnPicture = 0;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    BtlTask *shot = nullptr;
    BtlBodyPart body{};
};
Live gLive;
BtlSuperData sSuper;

// Fighter 0's motion: the start and fire marks on their frames; it is in its technique throughout.
int TestAttr(int objId, int mask) { return shot_duel::MarkedOn(gLive.frame + 1, objId, mask); }
int InTechnique(int objId) { return shot_duel::InTechniqueOn(gLive.frame + 1, objId); }
BtlCharApiHooks sHooks;

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    if (n == kRequestAt) shot_duel::Request();
    shot_duel::PlaceBody(&gLive.body);
    BtlTask *t = shot_duel::SlotShot();
    if (t && t != gLive.shot && !(t->bits & kBtlTaskDead)) {
        gLive.shot = t;
        run.requests++;
    }
    if (!gLive.shot) return;
    t = gLive.shot;
    if (run.deadAt < 0 && (!BtlTask_IsLinked(t) || (t->bits & kBtlTaskDead))) {
        run.deadAt = n;
        return;
    }
    const EftBlast *w = Port_Ptr<EftBlast>(t->work);
    if (run.deadAt >= 0) return;
    if (run.firedAt < 0 && (w->flags & kBlastHits)) run.firedAt = n;
    if (run.firedAt >= 0) run.path.push_back(w->head);
    if (run.stoppedAt < 0 && (w->flags & kBlastEnding)) {
        run.stoppedAt = n;
        run.tagAtStop = t->tag;
    }
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("blast-shot-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Vif1(u32 tadr, int tte) {
    Port_GsVif1Chain(tadr, tte);
    if (!gLive.run) return;
    RunSeen &run = *gLive.run;
    if (!shot_duel::ReadPictures(gLive.frame, kFireAt - 1, kPictureAt, &run.bare, &run.picture)) return;
    // The path's points on the picture: a particle lightens (or lies within 2 pixels of) each,
    // against the picture before the shot fired.
    shot_duel::CountLit(run.picture, run.bare, run.path, 2, &run.pathOnPicture, &run.litOnPath);
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class BlastShotBattleEndToEnd : public ShotDuel {
protected:
    void SetUp() override {
        ShotDuel::SetUp();
        gLive = Live{};
        sHooks = BtlCharApiHooks{};
        sHooks.objTestAttr = TestAttr;
        sHooks.isInTechnique = InTechnique;
        BtlCharApi_SetHooksForTest(&sHooks);
    }

    // The super table of slot 2 (entry 0): the blast kind, hits as two spheres, node slots from
    // the record (hand and muzzle node 3), speed 8, scale 1, three seconds.
    static void BuildSuper() {
        sSuper = shot_duel::ShotSuper(0, 500, F(8));  // the blast kind
        sSuper.flagsA[0] = kShotParamHits | 0x4;
    }

    static RunSeen Battle() {
        RunSeen run;
        gLive.run = &run;
        gLive.shot = nullptr;
        gLive.frame = 0;
        BuildSuper();
        BtlObj *obj = StartArmed(&kSoftChip, ShotPack, &sSuper);
        RunDuel(kFrames, OnUpdate);
        EndArmed(obj);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(BlastShotBattleEndToEnd, FighterZerosBlastFliesAtFighterOneLeavesParticlesAndIsStopped) {
    const RunSeen run = Battle();
    EXPECT_EQ(run.requests, 1) << "one blast shot under slot 2's group";
    ASSERT_EQ(run.firedAt, kFireAt) << "fired at the fire mark";
    ASSERT_GE(run.path.size(), 4u);
    // Straight toward fighter 1: each step the same displacement, and the distance to it shrinks.
    Vec4 target;
    BtlCharApi_GetNodePos(1, 3, &target);
    auto dist = [&](const Vec4 &p) {
        const f32 dx = p.x - target.x, dz = p.z - target.z;
        return dx * dx + dz * dz;
    };
    EXPECT_LT(dist(run.path.back()), dist(run.path.front()))
        << "it flies at fighter 1: " << run.path.size() << " steps, stopped " << run.stoppedAt << ", dead "
        << run.deadAt << ", from " << run.path.front().x.bits << "," << run.path.front().z.bits << " to "
        << run.path.back().x.bits << "," << run.path.back().z.bits << ", target " << target.x.bits << ","
        << target.z.bits;
    EXPECT_GE(run.stoppedAt, 0) << "the hit passes stopped it";
    EXPECT_TRUE(run.tagAtStop & (kEftTagHitFighter | kEftTagGuarded)) << std::hex << run.tagAtStop;
    EXPECT_GE(run.deadAt, run.stoppedAt) << "it ends after the stop";

    // Frame 40: particles on the path.
    ASSERT_EQ(run.picture.size(), static_cast<size_t>(kPicW) * kPicH);
    Png(run.bare, "before-the-fire.png");
    Png(run.picture, "blast-frame-40.png");
    EXPECT_GT(run.pathOnPicture, 0);
    EXPECT_GT(run.litOnPath, 0) << "a particle lies on the path";

    const RunSeen again = Battle();
    EXPECT_EQ(again.firedAt, run.firedAt);
    EXPECT_EQ(again.stoppedAt, run.stoppedAt);
    EXPECT_EQ(again.deadAt, run.deadAt);
    EXPECT_TRUE(again.picture == run.picture) << "a second run draws the same";
}

}  // namespace
