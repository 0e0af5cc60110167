// Stage water in a headless duel: a water stage (level 52 above the floor, the water list's bit
// set, the stage effects' nine textures) makes the stage layer start the water and the bubbles;
// fighter 1 drops into it from above the surface (the fighter effect step's entry splash and dive
// burst on the update its middle goes under), fighter 0 wades sideways through it (its place
// moves every frame, the ground step finds it at the surface and the fighter effect step turns
// its wake on, rings and sprays laid at its feet) and fires a blast across at fighter 1 just
// under the surface, so the frame's hit records leave trails. The software path draws the frames; frame 40's picture
// (written as a PNG) has water pixels at fighter 0's feet, along its wake and along the shot's
// path that a run on the same stage without its water list lacks. A second run draws the same
// pictures and leaves the platform generator where the first did.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect_sets/eft_blast.h"
#include "battle/effect_stage/eft_bubble.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_water.h"
#include "battle/fighter/btl_place.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_entry.h"
#include "shot_duel.h"
#include "support/test_support.h"

namespace {

constexpr int kFrames = 44;
constexpr int kWadeFrom = 2;     // fighter 0 moves from this update on
constexpr int kWadeStep = 7;     // units a frame: more than the wake's least move
constexpr int kWadeSide = 10;    // frames along each side of the square it wades round
constexpr int kFeetPixels = 40;  // of the 17 x 17 pixels round the feet, at least these are water
constexpr int kPictureAt = 40;   // the frame whose picture is checked
constexpr float kWaterY = -52;   // the surface, 52 above the floor (y points down; the shot flies 50 up)
constexpr int kDiveTop = -92;    // fighter 1 is lifted there after the first update: all of it above the surface
using shot_duel::kFireAt, shot_duel::kRequestAt, shot_duel::kStartAt;
using effect_duel::kPicH;
using effect_duel::kPicW;
f32 F(int v) { return f32::fromInt(v); }
float Host(f32 v) { return std::bit_cast<float>(v.bits); }


std::vector<u8> ShotPack() {
    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(4);
    f.hdr.endFrames = 4;
    f.groups.push_back(shot_duel::ParticleGroup(F(2), F(6)));
    return f.Pack(kEftBlastSetEntry);
}

// The water stage: with `wet` its water list says the water effects run; without, only that
// differs, so both runs' fighters stand in the same water.
StageFileBuilder WaterStage(bool wet) {
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.envFlags = 2;
    b.waterY = kWaterY;
    b.list90 = {static_cast<u8>(wet ? 1 : 0), 0, 0, 0, 0, 0, 0, 0};
    b.mefPoints = 1;                       // the effect block (entry 18) the water's test reads
    b.smokeSources.assign(48, 0);          // its one smoke source is of size 0: nothing to see
    b.fxEntries = {{kEftEntryFxTex, EftTexFile(9, [](u32 k, u32 x, u32 y) { return (x + y + k) & 7; },
                                               [](u32 k, u32 i) { return i ? 0x80F0E0D0u - k * 0x100u : 0u; })}};
    return b;
}

struct RunSeen {
    bool water = false, bubbles = false;
    int wakeOn = 0;                // frames fighter 0's wake ran
    int splashes = 0, trails = 0;  // most seen live at once
    int bursts = 0;                // most bubbles live at once
    std::vector<Vec4> trailAt;     // where trails were laid (at the water)
    std::vector<std::pair<int, int>> marks;  // on frame 40's picture: the wake and the trails
    int diveAbove = 0;                       // updates fighter 1 was above the water before it went in
    int wentIn = -1;                         // the update fighter 1 went under
    int entrySplashes = 0;                   // splashes laid that update where it went in, at the surface
    int wadeFrames = 0, atSurface = 0;       // frames fighter 0 waded; of them, found at the surface
    int kept = 0;                            // wading frames that started where the last one left it
    std::vector<Vec4> path;                  // fighter 0's place after each wading frame
    struct Ring {
        Vec4 at;
        int x = -1, y = -1;  // on frame 40's picture; -1 off it
    };
    std::vector<Ring> wakeRings;             // frame 40's free rings (the wake's)
    std::pair<int, int> feet{-1, -1};        // fighter 0's feet at the surface on frame 40's picture
    std::vector<u32> picture, bare;
    u64 rand = 0;
    int onPicture = 0, lit = 0;
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    BtlBodyPart body{};
};
Live gLive;
BtlSuperData sSuper;

int TestAttr(int objId, int mask) { return shot_duel::MarkedOn(gLive.frame + 1, objId, mask); }
int InTechnique(int objId) { return shot_duel::InTechniqueOn(gLive.frame + 1, objId); }
// The fighters' bodies stand 100 tall where they are (model-less fighters have no nodes of their
// own): the muzzle (node 3) 50 up, just under the surface.
void NodePos(int objId, int node, Vec4 *out) {
    Vec4 at;
    BtlCharApi_GetPos(objId, &at);
    effect_duel::BodyPart(at, node, out);
}
BtlCharApiHooks sHooks;

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    // Fighter 0 wades round a square (staying in view): its place moves (the object's too, which
    // the next frame starts from) and its move is what the effect step reads for the wake; the
    // ground step said whether it stood at the surface.
    if (BtlChar *c = BtlChar_Get(0); c && n >= kWadeFrom) {
        static const int kDx[4] = {1, 0, -1, 0}, kDz[4] = {0, 1, 0, -1};
        const int side = (n - kWadeFrom) / kWadeSide % 4;
        const Vec4 step{F(kDx[side] * kWadeStep), kZero, F(kDz[side] * kWadeStep), kZero};
        if (!run.path.empty())
            run.kept += c->pose.pos.x.bits == run.path.back().x.bits && c->pose.pos.z.bits == run.path.back().z.bits;
        run.wadeFrames++;
        run.atSurface += BtlChar_TestFlag(c, BtlFlag::OnWaterSurface) != 0;
        c->pose.pos.x = c->pose.pos.x + step.x;
        c->pose.pos.z = c->pose.pos.z + step.z;
        c->pose.move = step;
        BtlChar_PoseToObj(c, 0);
        // The object's root follows its place only when its pose is next worked out, after the
        // next frame's fighter step has read the root back: set it here with the place.
        if (BtlObj *o = BtlChar_GetObj(c)) o->xfm.rootPos = o->xf.pos;
        run.path.push_back(c->pose.pos);
    }
    // Fighter 1 drops from above the surface to the floor: the update its middle goes under is its
    // entry into the water.
    if (BtlChar *c = BtlChar_Get(1)) {
        const bool in = BtlChar_TestFlag(c, BtlFlag::Submerged) != 0;
        if (!in && run.wentIn < 0 && n > 1) run.diveAbove++;
        if (in && run.wentIn < 0 && run.diveAbove > 0) {
            run.wentIn = n;
            if (const EftWater *w = EftWater_Get())
                for (GAddr a = w->splashList.head; a; a = Port_Ptr<EftWaterSplash>(a)->next) {
                    const Vec4 &p = Port_Ptr<EftWaterSplash>(a)->pos;
                    run.entrySplashes += p.x.bits == c->pose.pos.x.bits && p.z.bits == c->pose.pos.z.bits &&
                                         Host(p.y) == kWaterY - 1;
                }
        }
        // Lifted once; it falls by itself from there.
        if (n == 1) {
            Vec4 at = c->pose.pos;
            at.y = F(kDiveTop);
            const BtlObj *o = BtlChar_GetObj(c);
            BtlChar_Place(c, &at, &c->pose.rot, o ? o->xf.zone : 0);
            BtlChar_ClearFlag(c, BtlFlag::OnGround);
        }
    }
    if (n == kRequestAt) shot_duel::Request();
    shot_duel::PlaceBody(&gLive.body);
    run.water = run.water || EftWater_Get();
    run.bubbles = run.bubbles || EftBubble_Get();
    if (const EftWater *w = EftWater_Get()) {
        run.wakeOn += Port_Ptr<EftWaterWake>(w->wake)[0].on;
        run.splashes = std::max(run.splashes, static_cast<int>(w->srcCount));
        run.trails = std::max(run.trails, static_cast<int>(w->trailCount));
        for (GAddr t = w->trailList.head; t; t = Port_Ptr<EftWaterTrail>(t)->next)
            if (GAddr r = Port_Ptr<EftWaterTrail>(t)->rings.head) run.trailAt.push_back(Port_Ptr<EftWaterRing>(r)->pos);
    }
    if (const EftBubbleWork *b = EftBubble_Get()) run.bursts = std::max(run.bursts, static_cast<int>(b->count));
}

void Vif1(u32 tadr, int tte) {
    Port_GsVif1Chain(tadr, tte);
    if (!gLive.run) return;
    RunSeen &run = *gLive.run;
    if (!shot_duel::ReadPictures(gLive.frame, 1, kPictureAt, &run.bare, &run.picture)) return;
    // Where the water should show: fighter 0's feet and its wake's rings at the surface, and the
    // trails laid.
    Vec4 p0;
    BtlCharApi_GetPos(0, &p0);
    p0.y = f32::fromInt(static_cast<int>(kWaterY) - 1);
    if (!effect_duel::Project(p0, &run.feet.first, &run.feet.second)) run.feet = {-1, -1};
    if (const EftWater *w = EftWater_Get())
        for (GAddr r = w->ringList.head; r; r = Port_Ptr<EftWaterRing>(r)->next) {
            RunSeen::Ring ring{Port_Ptr<EftWaterRing>(r)->pos};
            if (!effect_duel::Project(ring.at, &ring.x, &ring.y)) ring.x = ring.y = -1;
            run.wakeRings.push_back(ring);
        }
    std::vector<Vec4> at = run.trailAt;
    for (const RunSeen::Ring &r : run.wakeRings) at.push_back(r.at);
    at.push_back(p0);
    for (const Vec4 &p : at) {
        int x, y;
        if (effect_duel::Project(p, &x, &y)) run.marks.emplace_back(x, y);
    }
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class WaterBattleEndToEnd : public ShotDuel {
protected:
    void SetUp() override {
        ShotDuel::SetUp();
        gLive = Live{};
        sHooks = BtlCharApiHooks{};
        sHooks.objTestAttr = TestAttr;
        sHooks.isInTechnique = InTechnique;
        sHooks.getNodePos = NodePos;
        sHooks.getHeight = effect_duel::BodyHeight;
        sHooks.getSpeed = [](int) { return F(12); };  // the wade's pace, for the wake's size
        BtlCharApi_SetHooksForTest(&sHooks);
    }

    static RunSeen Battle(bool wet) {
        SetStage(WaterStage(wet));
        RunSeen run;
        gLive.run = &run;
        gLive.frame = 0;
        sSuper = shot_duel::ShotSuper(0, 500, F(8));
        sSuper.flagsA[0] = kShotParamHits | 0x4;
        BtlObj *obj = StartArmed(&kSoftChip, ShotPack, &sSuper);
        RunDuel(kFrames, OnUpdate);
        run.rand = gPortRandNext;
        EndArmed(obj);
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(WaterBattleEndToEnd, FighterZeroWadesAndFiresAcrossTheWaterLeavingSplashesTrailsAndBubbles) {
    RunSeen wet = Battle(true);
    ASSERT_TRUE(wet.water) << "the stage layer started the water";
    EXPECT_TRUE(wet.bubbles) << "and the bubbles";
    EXPECT_GT(wet.splashes, 0) << "fighter 1's entry splash";
    EXPECT_GT(wet.bursts, 0) << "the dive bursts";
    // Fighter 1 fell from above the water into it: on the update it went under, its entry splash
    // was laid where it went in, just above the surface.
    EXPECT_GT(wet.diveAbove, 1) << "fighter 1 fell from above the water";
    ASSERT_GT(wet.wentIn, 0) << "and went in";
    EXPECT_EQ(wet.entrySplashes, 1);
    EXPECT_GT(wet.wakeOn, 0) << "fighter 0's wake";
    EXPECT_GT(wet.trails, 0) << "the shot skims the surface";
    ASSERT_FALSE(wet.trailAt.empty());

    const RunSeen dry = Battle(false);
    EXPECT_FALSE(dry.water);
    ASSERT_EQ(wet.picture.size(), static_cast<size_t>(kPicW) * kPicH);
    ASSERT_EQ(dry.picture.size(), wet.picture.size());
    static const std::string dir = Test_TempDir("water-battle");
    effect_duel::WritePng(wet.picture, dir, "water-frame-40.png");
    effect_duel::WritePng(dry.picture, dir, "dry-frame-40.png");
    // Water pixels: at the wake and where the trails were laid, frame 40 differs from the dry run's.
    int onPicture = 0, differ = 0;
    for (const auto &[x, y] : wet.marks) {
        ++onPicture;
        bool near = false;
        for (int dy = -6; dy <= 6 && !near; dy++)
            for (int dx = -6; dx <= 6 && !near; dx++) {
                const int px = std::clamp(x + dx, 0, kPicW - 1), py = std::clamp(y + dy, 0, kPicH - 1);
                const size_t i = static_cast<size_t>(py) * kPicW + px;
                near = wet.picture[i] != dry.picture[i];
            }
        differ += near;
    }
    EXPECT_GT(onPicture, 0);
    EXPECT_GT(differ, 0) << "splash pixels the dry run lacks";

    // Fighter 0 really waded: the battle kept each frame's place (the next frame started from it),
    // and the ground step found it at the surface on every wading frame.
    ASSERT_GE(wet.wadeFrames, kPictureAt - kWadeFrom);
    EXPECT_EQ(wet.atSurface, wet.wadeFrames) << "standing in the water, at its surface";
    EXPECT_EQ(wet.kept, wet.wadeFrames - 1) << "each frame started where the wading left it";
    // Its wake is laid at its feet: the free rings of frame 40 lie on its path at the surface (laid
    // one above it, they rise a little as they spread), at several places along it (the wake
    // follows it), and each of them shows on the picture.
    std::vector<RunSeen::Ring> onPath;
    for (const RunSeen::Ring &ring : wet.wakeRings)
        for (const Vec4 &p : wet.path)
            if (const Vec4 &r = ring.at;
                std::abs(Host(r.x) - Host(p.x)) < 0.5f && std::abs(Host(r.z) - Host(p.z)) < 0.5f &&
                Host(r.y) <= kWaterY - 1 && Host(r.y) >= kWaterY - 4) {
                onPath.push_back(ring);
                break;
            }
    EXPECT_EQ(onPath.size(), wet.wakeRings.size()) << "every free ring is the wake's";
    ASSERT_GE(onPath.size(), 3u);
    float spread = 0;
    for (const RunSeen::Ring &r : onPath)
        spread = std::max(spread, std::abs(Host(r.at.x) - Host(onPath[0].at.x)) + std::abs(Host(r.at.z) - Host(onPath[0].at.z)));
    EXPECT_GE(spread, 2.0f * kWadeStep) << "laid as it went";
    auto differing = [&](int x, int y, int reach) {
        int n = 0;
        for (int py = std::max(y - reach, 0); py <= std::min(y + reach, kPicH - 1); py++)
            for (int px = std::max(x - reach, 0); px <= std::min(x + reach, kPicW - 1); px++) {
                const size_t i = static_cast<size_t>(py) * kPicW + px;
                n += wet.picture[i] != dry.picture[i];
            }
        return n;
    };
    int ringsSeen = 0, ringsShown = 0;
    for (const RunSeen::Ring &r : onPath) {
        if (r.x < 0) continue;
        ringsSeen++;
        ringsShown += differing(r.x, r.y, 6) > 0;
    }
    EXPECT_GE(ringsSeen, 3);
    EXPECT_EQ(ringsShown, ringsSeen) << "the wake's pixels the dry run lacks";
    // At the feet themselves, frame 40 is water over a patch the dry run leaves bare.
    ASSERT_GE(wet.feet.first, 0) << "fighter 0's feet on the picture";
    EXPECT_GE(differing(wet.feet.first, wet.feet.second, 8), kFeetPixels) << "the wake at its feet";

    const RunSeen again = Battle(true);
    EXPECT_EQ(again.rand, wet.rand) << "the same Port_Rand draws";
    EXPECT_EQ(again.trails, wet.trails);
    EXPECT_TRUE(again.picture == wet.picture) << "a second run draws the same";
}

}  // namespace
