// A stage change in a headless duel through the load steps: the battle starts on a stage with a
// geyser; on frame 5 the test asks the load for the next stage, whose file holds a storm and two
// steam vents. The load reads the burst file, tears the stage down and starts the burst, reads the
// next stage's file while the burst plays, waits for it, fades, ends the burst and builds the next
// stage, whose effect layer then runs the storm and the vents instead of the geyser. The burst file's
// camera animation takes the battle's view while the burst plays: its frame-30 picture (a PNG)
// shows the burst round its centre. A rerun writes the same packets in every frame.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect_stage/eft_burst.h"
#include "battle/effect_stage/eft_geyser.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_steam.h"
#include "battle/effect_stage/eft_storm.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle_work.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "port/gs/gs_entry.h"
#include "support/burst_file.h"
#include "support/eft_files.h"
#include "support/gs_packets.h"

namespace {

constexpr int kFrames = 230;
constexpr int kChangeAt = 5;       // the frame the next stage is asked for
constexpr int kBurstPictureUpdate = 30;
const Vec4 kBurstCentre = {kZero, kZero, F32(0xC2480000), kOne};  // (0, 0, -50): the model's middle

template <class T>
std::vector<u8> Bytes(const T &v) {
    std::vector<u8> b(sizeof v);
    memcpy(b.data(), &v, sizeof v);
    return b;
}

std::vector<u8> Padded(std::vector<u8> f) {
    f.resize((f.size() + 63) & ~size_t{63}, 0);
    return f;
}

// The first stage: one geyser.
StageFileBuilder FirstStage() {
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.radius = 1000;
    EftGeyserRec g{};
    g.z = F32(0x43960000);       // 300
    g.width = F32(0x41F00000);   // 30
    g.height = F32(0x43480000);  // 200
    g.scroll = F32(0x3D23D70A);  // 0.04
    g.hold = 300, g.fade = 10, g.wait = 10;
    g.r = g.g = g.b = g.a = 128;
    b.geyserRecs = Bytes(g);
    b.mefPoints = 1;
    b.fxFlags = 1;  // geysers only
    b.fxEntries = {{kEftEntryFxTex, EftTexFile(4, [](u32, u32, u32) { return 1u; },
                                               [](u32, u32 i) { return i == 1 ? 0x802020FFu : 0u; })}};
    return b;
}

// The next stage: a storm and two steam vents, no geyser.
StageFileBuilder NextStage() {
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.radius = 1000;
    EftStageMarker v{};
    v.speed = F32(0x40000000);  // 2
    v.accel = F32(0xBDCCCCCC);  // -0.1
    v.size = F32(0x40000000);   // 2
    v.life = 30;
    v.color[0] = v.color[1] = v.color[2] = 128, v.color[3] = 100;
    std::vector<u8> vents = Bytes(v);
    v.pos[0] = F32(0x42C80000);  // 100
    const std::vector<u8> second = Bytes(v);
    vents.insert(vents.end(), second.begin(), second.end());
    b.ventRecs = vents;
    b.mefPoints = 1;
    b.fxFlags = 4;  // steam only
    b.fxEntries = {
        {kEftEntryFxTex, EftTexFile(4, [](u32, u32, u32) { return 1u; },
                                    [](u32, u32 i) { return i == 1 ? 0x8020FF20u : 0u; })},
        {kEftEntryStorm, EftTexFile(6, [](u32, u32, u32) { return 1u; },
                                    [](u32, u32 i) { return i == 1 ? 0x80FF2020u : 0u; })}};
    return b;
}

// What each frame's effect layer held.
struct Kinds {
    bool geyser = false, storm = false, steam = false;
    bool operator==(const Kinds &) const = default;
};

struct RunSeen {
    std::vector<u64> hash;
    std::vector<Kinds> kinds;        // after each update
    std::vector<int> swapping;       // the load's stage flag after each update
    int nextStage = -1;
    int nextRequestedAt = -1;        // the frame the next stage's file was asked for
    bool burstBusyThen = false;      // and whether the burst was playing then
    int burstFrom = -1, burstTo = -1;  // frames the burst's work lived
    int stageAtEnd = -1;
    bool burstRead = false;          // the load read the burst file
    int pictureAt = -1;              // the frame of the burst's 30th update
    Vec4 eye{};                      // the battle view's eye then
    int cx = -1, cy = -1;            // and the burst's centre on the picture
    bool centreShown = false;
    std::vector<u32> picture;        // what that frame drew
};

struct Live {
    RunSeen *run = nullptr;
    int frame = 0;
    std::vector<u8> next, burst;
};
Live gLive;
BtlLoadNeighbours sDuelLoad;  // the duel's own answers, wrapped below

int NextStageFile() { return BtlLoad_StageFile(gLive.run ? gLive.run->nextStage : -1, 0); }
// The burst file the load asks for on this stage change (by the stage data's burst kind).
bool IsBurstFile(int id) { return gLive.run && id == BtlLoad_BurstFile(gLive.run->nextStage); }

int NextFileSize(int id) {
    if (gLive.run && id == NextStageFile()) return static_cast<int>(gLive.next.size());
    if (IsBurstFile(id)) return static_cast<int>(gLive.burst.size());
    return sDuelLoad.fileSize(id);
}
GAddr NextFileRequest(int id, GAddr buf, int size) {
    const std::vector<u8> *bytes = nullptr;
    if (gLive.run && id == NextStageFile()) {
        bytes = &gLive.next;
        gLive.run->nextRequestedAt = gLive.frame;
        gLive.run->burstBusyThen = EftBurst_IsBusy() != 0;
    } else if (IsBurstFile(id)) {
        bytes = &gLive.burst;
        gLive.run->burstRead = true;
    }
    if (!bytes) return sDuelLoad.fileRequest(id, buf, size);
    if (buf) std::memcpy(Port_Ptr(buf), bytes->data(), bytes->size());
    return buf;
}

void OnUpdate(int n) {
    gLive.frame = n;
    for (int i = 0; i < 2; i++)
        if (BtlChar *c = BtlChar_Get(i)) c->holdAction = 1;
    RunSeen &run = *gLive.run;
    if (n == kChangeAt) {
        EXPECT_EQ(BtlLoad_RequestStageChange(run.nextStage), 1);
    }
    run.kinds.push_back({EftGeyser_GetMgr() != nullptr, EftStorm_Get() != nullptr, EftSteamMgr_Get() != nullptr});
    run.swapping.push_back((gBattleWork.flags & kBwStageLoad) != 0);
    if (const EftBurstWork *w = EftBurst_Get()) {
        if (run.burstFrom < 0) run.burstFrom = n;
        run.burstTo = n;
        // The update that saw its counter at 30 leaves it at 31 (as the burst's own picture test).
        if (w->frame == kBurstPictureUpdate + 1 && run.pictureAt < 0) {
            run.pictureAt = n;
            if (const View *v = EftGfx_Neighbours()->view()) {
                Mtx44 inv;
                Mtx_InverseRT(&inv, &v->world2view2);
                Mtx_GetTrans(&run.eye, &inv);
            }
            run.centreShown = effect_duel::Project(kBurstCentre, &run.cx, &run.cy);
        }
    }
}

void Vif1(u32 tadr, int tte) {
    const GsPktDecode d = effect_duel::DecodeAndDraw(tadr, tte, gLive.frame);
    const int f = gLive.frame;
    if (!gLive.run || f < 1) return;
    gLive.run->hash.push_back(effect_duel::HashWrites(d.regs()));
    if (f == gLive.run->pictureAt) gLive.run->picture = effect_duel::Picture(effect_duel::DrawnBuffer());
}
constexpr PortDmaTargets kSoftChip = {Port_GsGifChannel, Vif1};

class StageChangeBattleEndToEnd : public EffectDuel {
protected:
    void SetUp() override {
        EffectDuel::SetUp();
        gLive = Live{};
        SetStage(FirstStage());
        sDuelLoad = LoadNeighbours();
        BtlLoadNeighbours &n = LoadNeighbours();
        n.fileSize = NextFileSize;
        n.fileRequest = NextFileRequest;
        BtlLoad_SetNeighboursForTest(&n);
    }
    static RunSeen Battle() {
        RunSeen run;
        gLive.run = &run;
        gLive.frame = 0;
        gLive.next = Padded(NextStage().Build());
        gLive.burst = Padded(burst_file::Pack());
        // The streaks' turning angle carries on from one burst to the next: each run starts it alike.
        EftBurst_ResetForTest();
        StartDuel(&kSoftChip);
        const int start = Battle_GetStartStage();
        run.nextStage = start < 98 ? start + 1 : start - 1;
        Gfx_Init();
        Battle_Init();
        RunDuel(kFrames, OnUpdate);
        run.stageAtEnd = Battle_GetStage();
        Battle_Term();
        gJobQueue = 0;
        gLive.run = nullptr;
        return run;
    }
};

TEST_F(StageChangeBattleEndToEnd, TheBurstPlaysWhileTheNextStageLoadsThenItsEffectsRun) {
    const RunSeen on = Battle();
    ASSERT_EQ(on.kinds.size(), static_cast<size_t>(kFrames));
    const Kinds first{true, false, false}, next{false, true, true}, none{};
    EXPECT_EQ(on.kinds[kChangeAt - 1], first) << "the first stage runs its geyser";
    // The burst played from its file while the load read the next stage's file.
    EXPECT_TRUE(on.burstRead);
    ASSERT_GE(on.burstFrom, kChangeAt);
    EXPECT_GE(on.burstTo - on.burstFrom, kEftBurstBusyFrames) << "the load waited for it";
    // (the load's steps run at the start of a frame, before its update)
    ASSERT_GE(on.nextRequestedAt, on.burstFrom) << "asked for once the burst was on";
    EXPECT_TRUE(on.burstBusyThen) << "the next stage loads behind the burst";
    for (int f = on.burstFrom; f <= on.burstTo; f++) {
        EXPECT_EQ(on.kinds[f - 1], none) << "no stage effects during the swap, frame " << f;
        EXPECT_TRUE(on.swapping[f - 1]) << f;
    }
    // Once the burst ended the next stage was built: its effect layer runs its own classes.
    int built = -1;
    for (int f = on.burstTo + 1; f <= kFrames && built < 0; f++)
        if (!on.swapping[f - 1]) built = f;
    ASSERT_GT(built, 0) << "the swap ended";
    for (int f = built; f <= kFrames; f++) EXPECT_EQ(on.kinds[f - 1], next) << "frame " << f;
    EXPECT_EQ(on.stageAtEnd, on.nextStage);

    // The burst's camera had the view at its 30th update: its time ran in step with the burst, two a
    // frame, so the eye stands on the animation's key at 60, flown in from -450 to 200 before the
    // centre, which lies in the middle of the picture.
    ASSERT_GT(on.pictureAt, on.burstFrom);
    EXPECT_EQ(on.eye.x, kZero);
    EXPECT_EQ(on.eye.y, kZero);
    EXPECT_EQ(on.eye.z, F32(0xC37A0000)) << "-250";
    ASSERT_TRUE(on.centreShown) << "the burst's centre is on the picture";
    EXPECT_NEAR(on.cx, effect_duel::kPicW / 2, 2);
    EXPECT_NEAR(on.cy, effect_duel::kPicH / 2, 2);
    ASSERT_EQ(on.picture.size(), static_cast<size_t>(effect_duel::kPicW) * effect_duel::kPicH);
    effect_duel::WritePng(on.picture, Test_TempDir("stage-change-battle"), "burst_frame30.png");
    const int cx = on.cx, cy = on.cy;
    const u32 bg = on.picture[0];  // the swap draws no stage: the corner is the cleared screen
    int lit = 0;
    for (int y = std::max(cy - 75, 0); y < std::min(cy + 75, effect_duel::kPicH); y++)
        for (int x = std::max(cx - 75, 0); x < std::min(cx + 75, effect_duel::kPicW); x++)
            lit += on.picture[static_cast<size_t>(y) * effect_duel::kPicW + x] != bg ? 1 : 0;
    EXPECT_GT(lit, 500) << "the burst covers its centre";

    const RunSeen again = Battle();
    ASSERT_EQ(again.hash.size(), on.hash.size());
    for (size_t f = 1; f < on.hash.size(); f++) EXPECT_EQ(again.hash[f], on.hash[f]) << "frame " << f + 1;
    EXPECT_EQ(again.burstFrom, on.burstFrom);
    EXPECT_EQ(again.kinds, on.kinds);
    EXPECT_EQ(again.pictureAt, on.pictureAt);
    EXPECT_TRUE(again.picture == on.picture) << "the frame-30 picture";
}

}  // namespace
