// A fake battle scene: two homing shots on the task tree, registering hit records, run 120 frames
// in the battle's frame order with an ownerless effect camera. Restoring the game memory and the
// random state of frame 60 and running again must give the same trace bit for bit.
#include "battle/flow/battle.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_cam.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "fake_fighters.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
struct alignas(16) Shot {
    Vec4 pos, dir;
    s32 objId;
    s32 pad[3];
};

BtlTaskCls gSceneCls, gShotCls;
EftHitSrc gSrc[2];
EftHitDef gDef;
constexpr f32 kSpeed = F32(0x40800000);    // 4 per frame
constexpr f32 kMaxTurn = F32(0x3D4CCCCD);  // 0.05 rad per frame
constexpr f32 kHitDist = F32(0x41A00000);  // 20

void ShotInit(BtlTask *t, u32 arg) {
    Shot *s = Port_Ptr<Shot>(t->work);
    *s = Shot{};
    // Start height jittered by the platform generator: the replay must draw the same numbers.
    s->pos.x = f32::fromInt(arg ? 40 : -40);
    s->pos.y = f32::fromInt(static_cast<int>(Port_Rand() % 16));
    s->pos.w = kOne;
    s->dir.z = kOne;
    s->dir.x = arg ? F32(0x3F000000) : F32(0xBF000000);  // both start off to the side
    s->objId = 0;
    t->aux = static_cast<s32>(arg);
}

void ShotUpdate(BtlTask *t) {
    Shot *s = Port_Ptr<Shot>(t->work);
    Vec4 dir{};
    EftAim_Home(&dir, &s->pos, &s->dir, s->objId, kSpeed, kMaxTurn);
    s->dir = dir;
    Vec4 prev = s->pos;
    Vec3_ScaleAdd(&s->pos, &dir, &s->pos, kSpeed);
    EftHitRec *r = EftHit_GetNew();
    r->task = Port_Addr(t);
    r->src = Port_Addr(&gSrc[t->aux]);
    r->pos = s->pos;
    r->prevPos = prev;
    GAddr a = EftHitArena_AllocSphere(), b = EftHitArena_AllocSphere();
    Port_Ptr<EftHitSphere>(a)->pos = s->pos;
    Port_Ptr<EftHitSphere>(b)->pos = prev;
    EftHit_SetShapeSpheres(r, a, b);
    EftHit_Add(r);
}

void ShotPost(BtlTask *t) {
    if (t->result != 0) BtlTask_SetDead(t);
}

void SceneInit(BtlTask *t, u32) {
    BtlTaskList *l = BtlTask_CreateChildList(t, 4, sizeof(Shot));
    BtlTaskList_AddTail(l, &gShotCls, 0);
    BtlTaskList_AddTail(l, &gShotCls, 1);
}

// The fighter pass: a record within 20 of the opponent's node hits it.
void FighterPass() {
    EftHitList *list = EftHit_GetList();
    const Vec4 &node = Fake_Fighters().oppNode;
    for (int i = 0; i < list->count; i++) {
        EftHitRec *r = &list->rec[i];
        if (!EftHit_CanHit(r, 1)) continue;
        Vec4 d{};
        Vec3_Sub(&d, &r->pos, &node);
        if (Vec3_Dot(&d, &d) < kHitDist * kHitDist) {
            EftHit_SetTaskFlag(i, kEftTagHitFighter, r->pos.x, r->pos.y, r->pos.z, kOne);
            EftHit_IncHitCount(r);
        }
    }
}

std::string Hex(u32 v) {
    char b[12];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// One battle frame in the hit records' order; returns its trace line.
std::string Frame(BtlTaskList *root) {
    FakeFighters &f = Fake_Fighters();
    Vec3_Add(&f.oppNode, &f.oppNode, &f.oppMove);
    EftHit_BeginFrame();
    EftCam_Update();
    BtlTaskList_Update(root);
    EftHit_ClampToStage();
    FighterPass();
    EftHit_UpdateResults();
    BtlTaskList_PostUpdate(root);
    EftHit_SpawnImpacts();
    BtlTaskList_Draw(root);
    std::string line = "n" + std::to_string(EftHit_GetList()->count);
    for (int i = 0; i < EftHit_GetList()->count; i++) {
        const EftHitRec &r = EftHit_GetList()->rec[i];
        line += " " + Hex(r.pos.x.bits) + "," + Hex(r.pos.y.bits) + "," + Hex(r.pos.z.bits) + " r" +
                std::to_string(Port_Ptr<BtlTask>(r.task)->result);
    }
    line += " i" + std::to_string(Fake_Impacts().size()) + " c" + Hex(Fake_DemoCam().time.bits) + " a" +
            std::to_string(EftCam_IsActive()) + " s" + Hex(static_cast<u32>(gPortRandNext));
    return line;
}

// The game memory of this scene: every block it took and the fakes' state.
struct Snapshot {
    std::vector<std::pair<GAddr, std::vector<u8>>> blocks;
    u64 rand;
    FakeFighters fighters;
    FakeDemoCam cam;
    size_t impacts;
    void Take(const std::vector<std::pair<GAddr, size_t>> &regions) {
        blocks.clear();
        for (auto [a, n] : regions) {
            std::vector<u8> bytes(n);
            std::memcpy(bytes.data(), Port_Ptr<void>(a), n);
            blocks.emplace_back(a, std::move(bytes));
        }
        rand = gPortRandNext;
        fighters = Fake_Fighters();
        cam = Fake_DemoCam();
        impacts = Fake_Impacts().size();
    }
    void Restore() const {
        for (const auto &[a, bytes] : blocks) std::memcpy(Port_Ptr<void>(a), bytes.data(), bytes.size());
        gPortRandNext = rand;
        Fake_Fighters() = fighters;
        Fake_DemoCam() = cam;
        Fake_Impacts().resize(impacts);
    }
};

TEST(EftScene, TwoHomingShotsRunAndReplayBitForBit) {
    Vu0_Init();
    BtlTask_ResetForTest();
    Fake_FightersReset();
    Fake_Impacts().clear();
    Fake_DemoCam() = FakeDemoCam{};
    Fake_Tag() = FakeTag{};
    BattleWork_ResetForTest();
    Port_Srand(12345);
    gSceneCls = BtlTaskCls_Make(nullptr, SceneInit, nullptr, nullptr, nullptr, nullptr);
    gShotCls = BtlTaskCls_Make(ShotUpdate, ShotInit, nullptr, ShotPost, nullptr, nullptr);
    gDef = EftHitDef{};
    gDef.cls = 1;
    gDef.level = 2;
    gDef.scale = kOne;
    gDef.impactFx = 3;
    gDef.groundFx = -1;
    for (int i = 0; i < 2; i++) {
        gSrc[i] = EftHitSrc{};
        gSrc[i].def = Port_Addr(&gDef);
    }
    FakeFighters &f = Fake_Fighters();
    f.lockedOn = 1;
    f.oppNode.z = F32(0x43480000);  // 200 ahead
    f.oppNode.w = kOne;
    f.oppMove.x = kOne;  // stepping sideways 1 per frame

    EftHit_Init();
    EftCam_Init();
    EftCamArg cam{100, -1, 0};  // a 100-frame camera with no owner
    EftCam_Start(&cam);
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    BtlTask *scene = BtlTaskList_AddFirst(root, &gSceneCls, 0);
    BtlTaskList *shots = Port_Ptr<BtlTaskList>(scene->child);

    const std::vector<std::pair<GAddr, size_t>> regions = {
        {Port_Addr(root), sizeof(BtlTaskList)},
        {root->tasks, 2 * sizeof(BtlTask)},
        {Port_Addr(shots), sizeof(BtlTaskList)},
        {shots->tasks, 4 * sizeof(BtlTask)},
        {shots->work, 4 * sizeof(Shot)},
        {Port_Addr(EftHit_GetList()), sizeof(EftHitList)},
        {Port_Addr(EftHit_GetArena()), sizeof(EftHitArena)},
        {EftHit_GetArena()->base, kEftHitArenaSize},
        {Port_Addr(EftCam_Global()), sizeof(EftCam)},
    };
    std::vector<std::string> trace;
    Snapshot at60;
    for (int frame = 0; frame < 120; frame++) {
        if (frame == 60) at60.Take(regions);
        trace.push_back(Frame(root));
    }

    // What the frames must show: both shots register from frame 0; each hits (result 4), marks
    // itself dead in its post-update, runs one more update (registering again, still 4) and is
    // reaped after it, with one impact each; the camera advances 2 a frame, reaches 100 on frame
    // 49 and ends on frame 50; the generator is drawn only by the two shots' init.
    EXPECT_EQ(trace[0].substr(0, 2), "n2");
    int hits = 0, lastHit = -1;
    for (int i = 0; i < 120; i++) {
        for (size_t p = trace[i].find(" r4"); p != std::string::npos; p = trace[i].find(" r4", p + 1)) {
            hits++;
            lastHit = i;
        }
    }
    EXPECT_EQ(hits, 4);
    ASSERT_GE(lastHit, 0);
    EXPECT_EQ(trace[lastHit + 1].substr(0, 2), "n0") << trace[lastHit + 1];
    EXPECT_NE(trace[119].find(" i2 "), std::string::npos) << trace[119];
    EXPECT_NE(trace[0].find(" c40000000 a1"), std::string::npos) << trace[0];
    EXPECT_NE(trace[48].find(" c42c40000 a1"), std::string::npos) << trace[48];  // 98
    EXPECT_NE(trace[49].find(" c42c80000 a1"), std::string::npos) << trace[49];  // 100: the length
    EXPECT_NE(trace[50].find(" c42c80000 a0"), std::string::npos) << trace[50];  // 102: ends at 100
    EXPECT_EQ(trace[0].substr(trace[0].size() - 8), trace[119].substr(trace[119].size() - 8));
    Port_Srand(12345);
    Port_Rand();
    Port_Rand();
    EXPECT_EQ(trace[0].substr(trace[0].size() - 8), Hex(static_cast<u32>(gPortRandNext)));

    at60.Restore();
    for (int frame = 60; frame < 120; frame++) EXPECT_EQ(Frame(root), trace[frame]) << "frame " << frame;

    BtlTaskList_DestroyRoot();
    EftCam_Term();
    EftHit_Term();
}
}  // namespace
