// The stage-change burst on a task root over a built burst file: the model's relocation (once,
// checked), the busy answer over 150 frames and the end, the schedule's sparks, a failed
// allocation, streaks that circle on, and a picture of frame 30.
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_stage/eft_burst.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "support/eft_files.h"
#include "vu0/vu0.h"

namespace {

void Put16(std::vector<u8> &b, size_t at, s16 v) { memcpy(&b[at], &v, 2); }
void Put32(std::vector<u8> &b, size_t at, u32 v) { memcpy(&b[at], &v, 4); }
void PutF(std::vector<u8> &b, size_t at, float v) { memcpy(&b[at], &v, 4); }

// The burst model: one glowing group of two triangles, a 40-unit square at z -50 (scale 10 over
// vertices of +-2, -5), its texture without pixels. badVertex: the second triangle names vertex 100.
std::vector<u8> Model(bool badVertex) {
    std::vector<u8> m(224, 0);
    Put32(m, 4, 1);    // groups
    Put32(m, 8, 32);   // at 32
    Put32(m, 12, 1);   // textures
    Put32(m, 16, 64);  // at 64
    Put32(m, 32, kEftBurstGroupGlow);
    Put32(m, 36, 0);
    Put32(m, 40, 128);  // verts
    Put32(m, 44, 152);  // tris
    PutF(m, 48, 10.0f);
    Put16(m, 52, 2);
    const s16 v[4][3] = {{-8192, -8192, -20480}, {8192, -8192, -20480}, {-8192, 8192, -20480}, {8192, 8192, -20480}};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++) Put16(m, 128 + 6 * i + 2 * k, v[i][k]);
    const s16 tri[2][3] = {{0, 1, 2}, {1, 3, static_cast<s16>(badVertex ? 100 : 2)}};
    for (int t = 0; t < 2; t++) {
        const size_t at = 152 + 30 * t;
        for (int k = 0; k < 3; k++) {
            Put16(m, at + 2 * k, tri[t][k]);
            Put16(m, at + 6 + 4 * k, static_cast<s16>(k == 1 ? 4096 : 0));
            Put16(m, at + 8 + 4 * k, static_cast<s16>(k == 2 ? 4096 : 0));
            for (int c = 0; c < 4; c++) m[at + 18 + 4 * k + c] = static_cast<u8>(c == 3 ? 128 : 60 + 40 * c);
        }
    }
    return m;
}

// The pack: entry 1 (camera) empty, 2 the model, 3 a texture file of `images` images.
std::vector<u8> BurstFile(bool badVertex = false, u32 images = 7) {
    const std::vector<u8> model = Model(badVertex);
    const std::vector<u8> tex =
        EftTexFile(images, [](u32 k, u32 x, u32 y) { return (x + y + k) & 7; },
                   [](u32 k, u32 i) { return 0x80000000u | (0x30u * (k + 1) & 0xFF) << (8 * (i % 3)) | 0x202020u; });
    std::vector<u8> f(32, 0);
    const u32 at2 = 32, at3 = at2 + static_cast<u32>(model.size());
    f.insert(f.end(), model.begin(), model.end());
    f.insert(f.end(), tex.begin(), tex.end());
    while (f.size() % 16) f.push_back(0);
    const u32 ofs[6] = {32, 32, at2, at3, static_cast<u32>(f.size()), static_cast<u32>(f.size())};
    Put32(f, 0, 5);
    for (int i = 0; i < 6; i++) Put32(f, 4 + 4 * i, ofs[i]);
    return f;
}

class Burst : public EftPictureTest {
protected:
    static inline int paused = 0;
    static inline const EftStageNeighbours kN = [] {
        EftStageNeighbours n{};
        n.paused = [] { return paused; };
        n.tint = [](s32 o[4]) { o[0] = o[1] = o[2] = o[3] = 0; };
        return n;
    }();
    void SetUp() override {
        EftPictureTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftBurst_ResetForTest();
        Port_Srand(5);
        paused = 0;
        gGfx.frame = 1;  // draws into the buffer at page 0, the one pictured
        EftStage_SetNeighboursForTest(&kN);
        layerCls = BtlTaskCls_Make(EftBurstLayer_Update, EftBurstLayer_Init, EftBurstLayer_Term, nullptr, nullptr,
                                   nullptr);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &layerCls, 0));
        LookAtCentre();
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_EQ(gEftBurst, 0u);
        EftBurst_SetFileForTest(0, 0);
        EftBurst_SetAllocForTest(nullptr);
        EftStage_SetNeighboursForTest(nullptr);
        EftPictureTest::TearDown();
    }
    void Load(const std::vector<u8> &f) {
        file = EftHeapBytes(f);
        EftBurst_SetFileForTest(file, static_cast<u32>(f.size()));
    }
    // The camera 250 before the burst's centre line, looking along +z (as StageLayerTest's camera).
    static void LookAtCentre() {
        auto F = [](float x) {
            f32 r;
            memcpy(&r, &x, 4);
            return r;
        };
        const float z = -250, c = 2048;
        View &v = EftWorld().view;
        Mtx_StoreIdentity(&v.world2view2);
        v.world2view2.row[3] = Vec4{kZero, kZero, F(-z), kOne};
        v.world2view = v.world2view2;
        v.world2screen = EftTest_World2Screen(EftWorld().screenDist);
        v.world2screen.row[3] = Vec4{F(-(c * z)), F(-(c * z)), F(16777216), F(-z)};
        v.world2clip = v.world2screen;
        v.pos = Vec4{kZero, kZero, F(z), kOne};
    }
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    static std::vector<EftBurstPtcl *> Of(EftBurstUpdateOp op) {
        std::vector<EftBurstPtcl *> out;
        if (EftBurstWork *w = EftBurst_Get())
            for (EftBurstPtcl &p : w->ptcl)
                if (p.life && p.update == op) out.push_back(&p);
        return out;
    }
    static inline BtlTaskCls layerCls;
    BtlTaskList *root = nullptr;
    GAddr file = 0;
};

TEST_F(Burst, StartRelocatesTheModelOnceAndRefusesABadVertexIndex) {
    Load(BurstFile());
    EftBurst_Start();
    ASSERT_NE(gEftBurstRes.file2, 0u);
    const EftBurstModel *m = Port_Ptr<EftBurstModel>(gEftBurstRes.file2);
    EXPECT_EQ(m->relocated, 1);
    EXPECT_EQ(m->groups, gEftBurstRes.file2 + 32);
    const EftBurstGroup *g = Port_Ptr<EftBurstGroup>(m->groups);
    const GAddr verts = g->verts, tris = g->tris;
    EXPECT_EQ(verts, gEftBurstRes.file2 + 128);
    EftBurst_Start();
    EXPECT_EQ(m->groups, gEftBurstRes.file2 + 32) << "a second start relocates nothing";
    EXPECT_EQ(g->verts, verts);
    EXPECT_EQ(g->tris, tris);
    EXPECT_EQ(gEftBurstRes.startReq, 1);

    Load(BurstFile(true));
    testing::internal::CaptureStderr();
    EftBurst_Start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gEftBurstRes.file2, 0u) << "a triangle naming a vertex past the entry";
    EXPECT_EQ(err.find("qor: effect: the burst file's model"), 0u) << err;
    // Without its model the burst still runs its particles.
    Frame();
    EXPECT_TRUE(EftBurst_Get());
}

TEST_F(Burst, BusyUntilFrame150ThenEndKillsTheTaskAtItsNextUpdate) {
    Load(BurstFile());
    EXPECT_EQ(EftBurst_IsBusy(), 0) << "no burst yet";
    EftBurst_Start();
    Frame();  // the layer adds the task; its first update runs in the same walk
    ASSERT_TRUE(EftBurst_Get());
    while (EftBurst_Get()->frame < 149) Frame();
    EXPECT_EQ(EftBurst_IsBusy(), 1);
    Frame();
    EXPECT_EQ(EftBurst_Get()->frame, 150);
    EXPECT_EQ(EftBurst_IsBusy(), 0);
    Frame();
    EXPECT_EQ(EftBurst_Get()->frame, 151);
    Frame();
    EXPECT_EQ(EftBurst_Get()->frame, 151) << "the counter stops";
    EftBurst_End();
    EXPECT_EQ(EftBurst_IsBusy(), 0);
    Frame();
    EXPECT_EQ(EftBurst_Get(), nullptr) << "killed at its next update, its work freed";
    EXPECT_EQ(EftBurst_IsBusy(), 0);
}

TEST_F(Burst, PausedBurstStandsStill) {
    Load(BurstFile());
    EftBurst_Start();
    for (int f = 0; f < 12; f++) Frame();
    const s32 frame = EftBurst_Get()->frame;
    const EftBurstPtcl first = EftBurst_Get()->ptcl[5];
    paused = 1;
    Frame();
    EXPECT_EQ(EftBurst_Get()->frame, frame);
    EXPECT_EQ(memcmp(&first, &EftBurst_Get()->ptcl[5], sizeof first), 0);
}

TEST_F(Burst, SparkTwentySevenLivesOneUpdateAndStreaksCircleOn) {
    Load(BurstFile());
    EftBurst_Start();
    while (!EftBurst_Get() || EftBurst_Get()->frame < 11) Frame();  // the update of frame 10 ran
    std::vector<EftBurstPtcl *> sparks;
    EftBurstPtcl *s27 = nullptr;
    for (EftBurstPtcl &p : EftBurst_Get()->ptcl)
        if (p.update == EftBurstUpdateOp::Spark && p.lifeMax == -2) s27 = &p;
    ASSERT_TRUE(s27);
    EXPECT_EQ(s27->life, 0) << "life 1, one countdown";
    EXPECT_EQ(s27->visible, 1);
    EXPECT_EQ(Of(EftBurstUpdateOp::Streak).size(), 240u);
    Frame();
    EXPECT_EQ(s27->visible, 0) << "gone on its second update";
    // Streaks are placed again as they run out: still 240 long after their lives.
    for (int f = 0; f < 60; f++) Frame();
    EXPECT_EQ(Of(EftBurstUpdateOp::Streak).size(), 240u);
    for (const EftBurstPtcl *p : Of(EftBurstUpdateOp::Streak)) EXPECT_EQ(p->visible, 1);
}

TEST_F(Burst, NoRoomForTheWorkEndsTheTaskAndNothingWaitsOnIt) {
    Load(BurstFile());
    EftBurst_SetAllocForTest([](int) -> GAddr { return 0; });
    EftBurst_Start();
    testing::internal::CaptureStderr();
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gEftBurst, 0u);
    EXPECT_EQ(EftBurst_IsBusy(), 0);
    EXPECT_EQ(err.find("qor: effect: no room for the stage-change burst"), 0u) << err;
    Frame();
    const BtlTaskList *list = Port_Ptr<BtlTaskList>(gEftBurstRes.list);
    EXPECT_EQ(list->head, 0u) << "the task died";
}

TEST_F(Burst, FrameThirtyPictureShowsTheBurstAndEndedDrawsNothing) {
    Load(BurstFile());
    EftBurst_Start();
    while (!EftBurst_Get() || EftBurst_Get()->frame < 30) {
        Frame();
        Dma_ResetBuffers();
    }
    ClearPicture();
    Frame();
    SendFrame();
    WritePicture("burst", "burst_frame30.png");
    int lit = 0;
    for (int y = 150; y < 300; y++)
        for (int x = 180; x < 330; x++) lit += Px(x, y) != (kGrey & 0xFFFFFF) ? 1 : 0;
    EXPECT_GT(lit, 500) << "the burst covers the centre";
    EftBurst_End();
    ClearPicture();
    BtlTaskList_Draw(root);
    SendFrame();
    int after = 0;
    for (int y = 0; y < kH; y += 4)
        for (int x = 0; x < kW; x += 4) after += Px(x, y) != (kGrey & 0xFFFFFF) ? 1 : 0;
    EXPECT_EQ(after, 0) << "an ended burst draws nothing";
}

}  // namespace
