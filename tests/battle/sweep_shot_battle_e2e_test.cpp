// A sweep shot in a headless duel: fighter 0's object is given a shot pack for slot 2 whose set
// (entry 4) has one particle part at node code 5 (it plays at the beam's tip), and a super table of
// the sweep kind. The start and fire marks come from fighter 0's motion (the fighter API's test
// hooks). The beam's tip swings in an arc from the firing node; a wall stands across its way, so
// the tip is cut back to it, marks are laid and burst ten frames later (the impacts are recorded);
// fighter 1's body sphere meets the beam's hit record and the contact stops the records. Frame 40's
// picture (written as a PNG) shows a particle at the tip. A second run draws the same.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/eft_hit.h"
#include "battle/effect_prims/eft_impact.h"
#include "battle/effect_sets/eft_sweep.h"
#include "battle_fakes/stage_file_builder.h"
#include "port/gs/gs_entry.h"
#include "shot_duel.h"
#include "support/test_support.h"

namespace {

constexpr int kFrames = 48;
constexpr int kPictureAt = 40;  // the frame whose picture is checked
constexpr int kMarkEffect = 9;
using shot_duel::kFireAt, shot_duel::kRequestAt, shot_duel::kStartAt;
constexpr float kWallX = 100;  // fighter 0 stands at z -100, fighter 1 at z 100
using effect_duel::kPicH;
using effect_duel::kPicW;
f32 F(int v) { return f32::fromInt(v); }
float H(f32 v) {
    float r;
    std::memcpy(&r, &v.bits, 4);
    return r;
}

// ---- the shot pack: one particle part (phase 1, the fire event) at node code 5 ----

std::vector<u8> ShotPack() {
    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(4);  // hit radius 4 x scale
    f.hdr.endFrames = 4;
    f.groups.push_back(shot_duel::ParticleGroup(F(2), F(6)));
    return f.Pack(kEftShotSetEntry);
}

// ---- what the run sees ----

struct RunSeen {
    int requests = 0;         // shots of slot 2 made
    std::vector<Vec4> path;   // the beam's tip each update once it sweeps
    std::vector<Vec4> bases;  // and its base
    int firedAt = -1, contactAt = -1;
    u32 tagAtContact = 0;
    int marksMax = 0;   // marks counting down at once
    int cutTips = 0;    // updates whose tip was cut back short of the arc
    int impacts = 0;    // marks burst
    int impactId = -1;
    Vec4 node3[2]{};    // the fighters' middles at the fire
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
    if (!BtlTask_IsLinked(t) || (t->bits & kBtlTaskDead)) return;
    const EftSweep *w = Port_Ptr<EftSweep>(t->work);
    if (run.firedAt < 0 && (w->flags & kSweepBeam)) {
        run.firedAt = n;
        for (int i = 0; i < 2; i++) BtlCharApi_GetNodePos(i, 3, &run.node3[i]);
    }
    if (run.firedAt >= 0 && run.contactAt < 0 && !(w->flags & kSweepBeam)) {
        run.contactAt = n;
        run.tagAtContact = t->tag;
    }
    if (t->chr >= kSweepSweeping && t->chr <= kSweepEnded) {
        run.path.push_back(w->pose.cur);
        run.bases.push_back(w->pos);
        const f32 dx = w->pose.cur.x - w->pos.x, dy = w->pose.cur.y - w->pos.y, dz = w->pose.cur.z - w->pos.z;
        const f32 r = w->radius - kOne;
        if (dx * dx + dy * dy + dz * dz < r * r) run.cutTips++;
    }
    int marks = 0;
    for (const EftSweepMark &m : w->mark) marks += m.active;
    run.marksMax = std::max(run.marksMax, marks);
}

void CountBurst(const EftImpactArg *arg, f32, f32) {
    if (!gLive.run) return;
    if (arg->id != kMarkEffect) return;  // the contact's own impact
    gLive.run->impacts++;
    gLive.run->impactId = arg->id;
}

void Png(const std::vector<u32> &pic, const std::string &name) {
    static const std::string dir = Test_TempDir("sweep-shot-battle");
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

class SweepShotBattleEndToEnd : public ShotDuel {
protected:
    void SetUp() override {
        ShotDuel::SetUp();
        gLive = Live{};
        sHooks = BtlCharApiHooks{};
        sHooks.objTestAttr = TestAttr;
        sHooks.isInTechnique = InTechnique;
        BtlCharApi_SetHooksForTest(&sHooks);
        EftImpact_SetBlastHookForTest(CountBurst);
        // A wall across the fighters' line beyond fighter 1, within the beam's reach.
        StageFileBuilder b;
        const int m = b.AddMesh(StageFileBuilder::WallX(kWallX, -2000, 2000, -1000, 200, false));
        b.zones = {{0, 0, 2000, 2000, m, {}, {}}};
        SetStage(b);
    }
    void TearDown() override {
        EftImpact_SetBlastHookForTest(nullptr);
        ShotDuel::TearDown();
    }

    // The super table of slot 2 (entry 0): the sweep kind, hits as capsules from the base, node
    // slots from the record (node 3), marks of effect 9, scale 1, three seconds.
    static void BuildSuper() {
        sSuper = shot_duel::ShotSuper(3, 500, F(8));  // the sweep kind
        sSuper.flagsA[0] = kShotParamHits | 0x4;
        u8 *t = shot_duel::SuperBytes(&sSuper);
        t[153] = 1;            // capsules
        t[162] = kMarkEffect;  // the marks' impact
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

TEST_F(SweepShotBattleEndToEnd, FighterZerosBeamSweepsMarksTheWallMeetsFighterOneAndDraws) {
    const RunSeen run = Battle();
    EXPECT_EQ(run.requests, 1) << "one sweep under slot 2's group";
    ASSERT_EQ(run.firedAt, kFireAt) << "fired at the fire mark";
    ASSERT_GE(run.path.size(), 10u);
    // The tip swings across at the arc's radius (the fighters' distance and 50) until the wall
    // cuts it back; it sweeps toward +x every update.
    const f32 radius = F(250);
    int onArc = 0, atWall = 0;
    for (size_t i = 0; i < run.path.size(); i++) {
        const Vec4 &p = run.path[i], &b = run.bases[i];
        const f32 dx = p.x - b.x, dz = p.z - b.z;
        const float d = H(dx * dx + dz * dz);
        if (std::fabs(d - H(radius * radius)) < 1.0f) {
            onArc++;
            if (i > 1) {
                EXPECT_GT(H(p.x), H(run.path[i - 1].x)) << "the arc sweeps on, update " << i;
            }
        } else if (H(p.x) < kWallX && H(p.x) > kWallX - 3) {
            atWall++;
        }
    }
    EXPECT_GE(onArc, 20);
    EXPECT_GT(atWall, 0) << "tips cut back to the wall";
    EXPECT_EQ(run.cutTips, atWall + 1) << "every cut tip lies at the wall (and the first, at the base)";
    EXPECT_GT(run.marksMax, 0);
    EXPECT_GT(run.impacts, 0) << "marks burst ten frames after they were laid";
    EXPECT_EQ(run.impactId, kMarkEffect);
    EXPECT_GE(run.contactAt, run.firedAt) << "fighter 1's body met the beam";
    EXPECT_TRUE(run.tagAtContact & (kEftTagHitFighter | kEftTagGuarded)) << std::hex << run.tagAtContact;

    // Frame 40: a particle at the tip.
    ASSERT_EQ(run.picture.size(), static_cast<size_t>(kPicW) * kPicH);
    Png(run.bare, "before-the-fire.png");
    Png(run.picture, "sweep-frame-40.png");
    EXPECT_GT(run.pathOnPicture, 0);
    EXPECT_GT(run.litOnPath, 0) << "a particle lies on the tip's path";

    const RunSeen again = Battle();
    EXPECT_EQ(again.contactAt, run.contactAt);
    EXPECT_EQ(again.impacts, run.impacts);
    EXPECT_EQ(again.cutTips, run.cutTips);
    EXPECT_TRUE(again.picture == run.picture) << "a second run draws the same";
}

}  // namespace
