// A ring shot in a headless duel: fighter 0's slot 2 is armed (test-built pack, a particle part at
// node code 5; a super table of the ring kind, id 621: a ring round the opponent) and asked for as
// fighter code asks. At the fire mark four sub-shots (blast model objects) leave fighter 0, slide
// into a ring round fighter 1 and bob there; once all have arrived the ring is released, and the
// launch mark (event 0x40) sends them at fighter 1, whose body sphere the hit passes meet. The
// software path draws the frames; a picture while the ring stands shows particles at the sub-shots,
// and a second run draws the same.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_sets/eft_ring.h"
#include "port/gs/gs_entry.h"
#include "shot_duel.h"
#include "support/test_support.h"

namespace {

constexpr int kFrames = 80;
constexpr int kLaunchAt = 44;   // the launch mark
constexpr int kPictureAt = 40;  // the frame whose picture is checked: the ring stands
constexpr int kSubShots = 4;
constexpr u32 kLaunchMark = 0x4000;
using shot_duel::kFireAt, shot_duel::kRequestAt, shot_duel::kStartAt;
using effect_duel::kPicH;
using effect_duel::kPicW;
f32 F(int v) { return f32::fromInt(v); }

// ---- the shot pack: one particle part (phase 1, the fire event) at node code 5 ----

std::vector<u8> ShotPack() {
    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(4);  // hit radius 4 x scale
    f.hdr.endFrames = 4;
    f.hdr.phaseMask = 0x2;  // the fire event's parts are the sub-shots' own
    f.groups.push_back(shot_duel::ParticleGroup(F(2), F(6)));
    return f.Pack(kEftRingSetEntry);
}

// ---- what the run sees ----

struct RunSeen {
    int requests = 0;         // shots of slot 2 made
    int firedAt = -1;         // update: the sub-shots were made
    int fired = 0;            // sub-shots made then
    int releasedAt = -1;      // update: all in place, the ring released
    int launchedAt = -1;      // update: sent at fighter 1
    std::vector<Vec4> homes;  // their places in the ring
    Vec4 centre{};            // fighter 1's middle then
    f32 scale{};              // and its character scale
    std::vector<Vec4> atPicture;  // where they are in frame kPictureAt
    int maxNearHome = 0;      // sub-shots within 12 of their home at release
    int stopped = 0;          // sub-shots the hit passes stopped after the launch
    int deadAt = -1;
    std::vector<u32> picture;  // frame kPictureAt
    std::vector<u32> bare;     // the frame before the fire
    int litAtShots = 0, shotsOnPicture = 0;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    BtlTask *shot = nullptr;
    BtlBodyPart body{};
    GAddr subs[kEftRingSubShots] = {};
    bool stopped[kEftRingSubShots] = {};
};
Live gLive;
BtlSuperData sSuper;

// Fighter 0's motion: the start and fire marks on their frames; it is in its technique throughout.
int TestAttr(int objId, int mask) {
    const int update = gLive.frame + 1;
    return shot_duel::MarkedOn(update, objId, mask) ||
           (objId == 0 && mask == static_cast<int>(kLaunchMark) && update == kLaunchAt);
}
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
    const EftRingShot *w = Port_Ptr<EftRingShot>(t->work);
    if (run.deadAt >= 0) return;
    for (int i = 0; i < kEftRingSubShots; i++) {
        const EftRingShotOne &o = w->one[i];
        if (o.shot) gLive.subs[i] = o.shot;
        BtlTask *h = gLive.subs[i] ? Port_Ptr<BtlTask>(gLive.subs[i]) : nullptr;
        if (!h || gLive.stopped[i] || !EftBlastObj_IsAlive(h)) continue;
        // After the launch: stopped by the hit passes (the object's stop or its contact).
        const EftBlastObj *b = Port_Ptr<EftBlastObj>(h->work);
        if (run.launchedAt >= 0 && (b->flags & (kBlastObjStop | kBlastObjContact))) {
            gLive.stopped[i] = true;
            run.stopped++;
        }
    }
    if (run.firedAt < 0 && w->fired > 0) {
        run.firedAt = n;
        run.fired = w->fired;
        for (int i = 0; i < w->fired && i < kEftRingSubShots; i++) run.homes.push_back(w->one[i].home);
        BtlCharApi_GetNodePos(1, 17, &run.centre);
        run.scale = BtlScene_GetCharScale(1);
    }
    if (run.releasedAt < 0 && (w->flags & kRingReleased)) {
        run.releasedAt = n;
        for (int i = 0; i < kEftRingSubShots; i++) {
            BtlTask *h = w->one[i].shot ? Port_Ptr<BtlTask>(w->one[i].shot) : nullptr;
            const EftHitPose *pose = h ? EftBlastObj_GetPose(h) : nullptr;
            if (!pose) continue;
            const f32 dx = pose->cur.x - w->one[i].home.x, dz = pose->cur.z - w->one[i].home.z;
            run.maxNearHome += dx * dx + dz * dz < F(144);
        }
    }
    if (run.launchedAt < 0 && (w->flags & kRingLaunched)) run.launchedAt = n;
    if (n == kPictureAt - 1) {
        run.atPicture.clear();
        for (const EftRingShotOne &o : w->one)
            if (const EftHitPose *pose = o.shot ? EftBlastObj_GetPose(Port_Ptr<BtlTask>(o.shot)) : nullptr)
                run.atPicture.push_back(pose->cur);
    }
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("ring-shot-battle");
    effect_duel::WritePng(pic, dir, name);
}

void Vif1(u32 tadr, int tte) {
    Port_GsVif1Chain(tadr, tte);
    if (!gLive.run) return;
    RunSeen &run = *gLive.run;
    if (!shot_duel::ReadPictures(gLive.frame, kFireAt - 1, kPictureAt, &run.bare, &run.picture)) return;
    // Each sub-shot's point on the picture: its particles lighten (or lie within 3 pixels of) it,
    // against the picture before the fire.
    shot_duel::CountLit(run.picture, run.bare, run.atPicture, 3, &run.shotsOnPicture, &run.litAtShots);
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class RingShotBattleEndToEnd : public ShotDuel {
protected:
    void SetUp() override {
        ShotDuel::SetUp();
        gLive = Live{};
        sHooks = BtlCharApiHooks{};
        sHooks.objTestAttr = TestAttr;
        sHooks.isInTechnique = InTechnique;
        BtlCharApi_SetHooksForTest(&sHooks);
    }

    // The super table of slot 2 (entry 0): the ring kind, id 621 (round the opponent), one shot
    // of a volley of four, hits as two spheres, node slots from the record (hand and muzzle node
    // 3), speed 16, scale 1, three seconds.
    static void BuildSuper() {
        sSuper = shot_duel::ShotSuper(4, 621, F(16));  // the ring kind
        sSuper.flagsA[0] = kShotParamHits | 0x4;
        sSuper.shots[0] = 1;
        sSuper.hitsB[0] = kSubShots;  // the volley
    }

    static RunSeen Battle() {
        RunSeen run;
        gLive.run = &run;
        gLive.shot = nullptr;
        gLive.frame = 0;
        std::fill(std::begin(gLive.subs), std::end(gLive.subs), 0u);
        std::fill(std::begin(gLive.stopped), std::end(gLive.stopped), false);
        BuildSuper();
        BtlObj *obj = StartArmed(&kSoftChip, ShotPack, &sSuper);
        RunDuel(kFrames, OnUpdate);
        EndArmed(obj);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(RingShotBattleEndToEnd, FighterZerosRingFormsRoundFighterOneIsReleasedLaunchedAndHits) {
    const RunSeen run = Battle();
    EXPECT_EQ(run.requests, 1) << "one ring shot under slot 2's group";
    ASSERT_EQ(run.firedAt, kFireAt) << "the sub-shots leave at the fire mark";
    EXPECT_EQ(run.fired, kSubShots);
    // The homes stand round fighter 1's middle.
    const Vec4 mid = run.centre;
    ASSERT_EQ(run.homes.size(), static_cast<size_t>(kSubShots));
    const f32 scale = run.scale;
    const f32 outer = F(70) * (scale < F32(0x3F333333) ? F32(0x3F333333) : scale) + kOne;
    for (const Vec4 &h : run.homes) {
        const f32 dx = h.x - mid.x, dz = h.z - mid.z;
        EXPECT_LE(dx * dx + dz * dz, outer * outer) << "within the outer ring's radius (70 x scale)";
    }
    ASSERT_GT(run.releasedAt, kFireAt) << "released once all had slid into place";
    EXPECT_LT(run.releasedAt, kLaunchAt);
    EXPECT_EQ(run.maxNearHome, kSubShots) << "each sits at its (bobbing) home when released";
    EXPECT_EQ(run.launchedAt, kLaunchAt) << "launched at the launch mark";
    EXPECT_GT(run.stopped, 0) << "the hit passes met fighter 1";

    ASSERT_EQ(run.picture.size(), static_cast<size_t>(kPicW) * kPicH);
    Png(run.bare, "before-the-fire.png");
    Png(run.picture, "ring-frame-40.png");
    EXPECT_GT(run.shotsOnPicture, 0);
    EXPECT_GT(run.litAtShots, 0) << "particles at the sub-shots";

    const RunSeen again = Battle();
    EXPECT_EQ(again.firedAt, run.firedAt);
    EXPECT_EQ(again.releasedAt, run.releasedAt);
    EXPECT_EQ(again.stopped, run.stopped);
    EXPECT_TRUE(again.picture == run.picture) << "a second run draws the same";
}

}  // namespace
