// The stage-change burst on a task root over a built burst file: the model's relocation (once,
// checked), the busy answer over 150 frames and the end, the schedule's sparks, a failed
// allocation, streaks that circle on, and a picture of frame 30.
#include <algorithm>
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
#include "support/burst_file.h"
#include "support/eft_files.h"
#include "vu0/insn.h"
#include "vu0/vu0.h"

namespace {

// Runs the burst through a task root holding one layer task, with pause and tint replaced by
// hooks. A test loads a file and then starts the burst. The start checks and relocates the model
// in place and leaves a request, and the next frame's update walk lets the layer create the burst
// task. Results are read back from the globals gEftBurst and gEftBurstRes, from the particle
// array, from stderr or from the drawn picture. Loading must come before starting, and the fixed
// random seed keeps runs repeatable.
class Burst : public EftPictureTest {
protected:
    // Static, so the hook below can read it without a capture; SetUp puts it back to 0 because the
    // value outlives each test.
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
        // The root goes first: its destruction has to end a burst that is still running, which the
        // zero handle on the next line proves. The file and the allocation hook are withdrawn only
        // after that.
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
        // Copies the host float's bits unchanged into the game's f32; no numeric conversion takes
        // place.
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
        // The world origin picks out just this row: x and y are 2048 * 250 = 512000 and w is 250,
        // so the divide gives 2048, the middle of the screen coordinates, and a depth of 16777216
        // / 250, about 67108.
        v.world2screen.row[3] = Vec4{F(-(c * z)), F(-(c * z)), F(16777216), F(-z)};
        v.world2clip = v.world2screen;
        v.pos = Vec4{kZero, kZero, F(z), kOne};
    }
    // One game frame without the send: packets are built and linked but reach the picture only
    // through SendFrame. The ordering table is emptied first so the last frame's links are not
    // drawn again.
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    // Lists the particles with life left that use the given update. The pointers lead into the
    // burst's own work, so they hold only until that work is freed; without a burst the list is
    // empty.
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
    Load(burst_file::Pack());
    EftBurst_Start();
    ASSERT_NE(gEftBurstRes.file2, 0u);
    const EftBurstModel *m = Port_Ptr<EftBurstModel>(gEftBurstRes.file2);
    EXPECT_EQ(m->relocated, 1);
    EXPECT_EQ(m->groups, gEftBurstRes.file2 + 32);
    const EftBurstGroup *g = Port_Ptr<EftBurstGroup>(m->groups);
    const GAddr verts = g->verts, tris = g->tris;
    EXPECT_EQ(verts, gEftBurstRes.file2 + 128);
    // Relocation turns offsets into addresses, 32 into file2 + 32 for the groups. Doing it twice
    // would add the base twice, which the relocated mark prevents.
    EftBurst_Start();
    EXPECT_EQ(m->groups, gEftBurstRes.file2 + 32) << "a second start relocates nothing";
    EXPECT_EQ(g->verts, verts);
    EXPECT_EQ(g->tris, tris);
    EXPECT_EQ(gEftBurstRes.startReq, 1);

    Load(burst_file::Pack(true));
    testing::internal::CaptureStderr();
    EftBurst_Start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gEftBurstRes.file2, 0u) << "a triangle naming a vertex past the entry";
    // Position 0 means the message is the first thing printed, not just present somewhere.
    EXPECT_EQ(err.find("qor: effect: the burst file's model"), 0u) << err;
    // Without its model the burst still runs its particles.
    Frame();
    EXPECT_TRUE(EftBurst_Get());
}

TEST_F(Burst, AModelWhoseGroupTableLiesOverItsHeaderIsRefusedWithoutStrayWrites) {
    // The group at 8 covers the header's texture words: relocating its vertex word moves them.
    std::vector<u8> f = burst_file::Pack();
    burst_file::Put32(f, burst_file::kModelAt + 8, 8);
    Load(f);
    // Taken from the loaded memory before the start, since relocation writes there in place.
    const std::vector<u8> before(Port_Ptr<u8>(file), Port_Ptr<u8>(file) + f.size());
    testing::internal::CaptureStderr();
    EftBurst_Start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gEftBurstRes.file2, 0u);
    EXPECT_EQ(err.find("qor: effect: the burst file's model"), 0u) << err;
    // Only the model's own entry was written.
    for (size_t i = 0; i < f.size(); i++) {
        if (i < burst_file::kModelAt || i >= burst_file::kModelAt + 224) {
            ASSERT_EQ(Port_Ptr<u8>(file)[i], before[i]) << "byte " << i;
        }
    }
    Frame();
    EXPECT_TRUE(EftBurst_Get());
}

TEST_F(Burst, AModelWhoseTextureRecordsLieOffEightBytesIsRefused) {
    std::vector<u8> f = burst_file::Pack();
    u32 tex = 0;
    memcpy(&tex, &f[burst_file::kModelAt + 16], 4);
    // The record sits at offset 64, so this makes 68: still on a word, but 4 off a multiple of
    // eight.
    burst_file::Put32(f, burst_file::kModelAt + 16, tex + 4);
    Load(f);
    testing::internal::CaptureStderr();
    EftBurst_Start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gEftBurstRes.file2, 0u);
    EXPECT_EQ(err.find("qor: effect: the burst file's model"), 0u) << err;
}

TEST_F(Burst, AModelWhoseTrianglesLieUnderItsTexturePlacementIsRefused) {
    // Drawing writes the texture record's placement words (at 96, in the record at 64): a
    // triangle there would name other vertices after its check.
    std::vector<u8> f = burst_file::Pack();
    const size_t m = burst_file::kModelAt;
    // Moves 30 bytes from 152 to 96; they end at 126, short of the vertices at 128, so the overlap
    // with the texture record is the only thing wrong.
    std::copy(f.begin() + m + 152, f.begin() + m + 182, f.begin() + m + 96);
    burst_file::Put32(f, m + 44, 96);
    burst_file::Put16(f, m + 52, 1);
    Load(f);
    testing::internal::CaptureStderr();
    EftBurst_Start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gEftBurstRes.file2, 0u);
    EXPECT_EQ(err.find("qor: effect: the burst file's model"), 0u) << err;
    for (int i = 0; i < 4; i++) Frame();
    EXPECT_TRUE(EftBurst_Get()) << "the particles run without the model";
}

TEST_F(Burst, BusyUntilFrame150ThenEndKillsTheTaskAtItsNextUpdate) {
    Load(burst_file::Pack());
    EXPECT_EQ(EftBurst_IsBusy(), 0) << "no burst yet";
    EftBurst_Start();
    Frame();  // the layer adds the task; its first update runs in the same walk
    ASSERT_TRUE(EftBurst_Get());
    while (EftBurst_Get()->frame < 149) Frame();
    // Count 149 is the last busy one; 150 already answers 0, though the task lives on and counts
    // to 151.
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
    // The end only asks: the work stays readable until this update walk kills the task.
    Frame();
    EXPECT_EQ(EftBurst_Get(), nullptr) << "killed at its next update, its work freed";
    EXPECT_EQ(EftBurst_IsBusy(), 0);
}

TEST_F(Burst, PausedBurstStandsStill) {
    Load(burst_file::Pack());
    EftBurst_Start();
    for (int f = 0; f < 12; f++) Frame();
    const s32 frame = EftBurst_Get()->frame;
    // A copy, not a pointer, which would compare the particle with itself.
    const EftBurstPtcl first = EftBurst_Get()->ptcl[5];
    paused = 1;
    Frame();
    EXPECT_EQ(EftBurst_Get()->frame, frame);
    EXPECT_EQ(memcmp(&first, &EftBurst_Get()->ptcl[5], sizeof first), 0);
}

TEST_F(Burst, SparkTwentySevenLivesOneUpdateAndStreaksCircleOn) {
    Load(burst_file::Pack());
    EftBurst_Start();
    while (!EftBurst_Get() || EftBurst_Get()->frame < 11) Frame();  // the update of frame 10 ran
    std::vector<EftBurstPtcl *> sparks;
    EftBurstPtcl *s27 = nullptr;
    // Searched by hand because Of skips particles with no life left, and this one's has already
    // run out.
    for (EftBurstPtcl &p : EftBurst_Get()->ptcl)
        if (p.update == EftBurstUpdateOp::Spark && p.lifeMax == -2) s27 = &p;
    ASSERT_TRUE(s27);
    EXPECT_EQ(s27->life, 0) << "life 1, one countdown";
    EXPECT_EQ(s27->visible, 1);
    EXPECT_EQ(Of(EftBurstUpdateOp::Streak).size(), 240u);
    Frame();
    // The first update counts the life from 1 to 0 and still shows the spark; the second finds 0
    // and hides it.
    EXPECT_EQ(s27->visible, 0) << "gone on its second update";
    // Streaks are placed again as they run out: still 240 long after their lives.
    for (int f = 0; f < 60; f++) Frame();
    EXPECT_EQ(Of(EftBurstUpdateOp::Streak).size(), 240u);
    for (const EftBurstPtcl *p : Of(EftBurstUpdateOp::Streak)) EXPECT_EQ(p->visible, 1);
}

TEST_F(Burst, NoRoomForTheWorkEndsTheTaskAndNothingWaitsOnIt) {
    Load(burst_file::Pack());
    EftBurst_SetAllocForTest([](int) -> GAddr { return 0; });
    EftBurst_Start();
    // Capture starts after the start call, since the work is allocated only when the task is made
    // in the frame.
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
    Load(burst_file::Pack());
    EftBurst_Start();
    while (!EftBurst_Get() || EftBurst_Get()->frame < 30) {
        Frame();
        // These frames are never sent, so their packets are dropped before they pile up in the
        // buffer.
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
    // Drawn without an update, so the ended task is still in the tree: the empty picture comes
    // from its draw holding back, not from its absence.
    BtlTaskList_Draw(root);
    SendFrame();
    int after = 0;
    for (int y = 0; y < kH; y += 4)
        for (int x = 0; x < kW; x += 4) after += Px(x, y) != (kGrey & 0xFFFFFF) ? 1 : 0;
    EXPECT_EQ(after, 0) << "an ended burst draws nothing";
}

// The burst's direct packets and the register file over its first 60 frames (rings, sparks,
// debris and streaks out, the model glowing) against a digest taken from the draw that projected
// each corner on its own.
TEST_F(Burst, ItsFramesMatchTheRecordedDigest) {
    Load(burst_file::Pack());
    // The digest folds in the register file, so values left by an earlier test would change it.
    Vu0_ResetState();
    Vu0_Init();
    EftBurst_Start();
    u64 h = kDigestStart;
    size_t bytes = 0;
    for (int f = 0; f < 60; f++) {
        const GAddr start = gDmaCur;
        Frame();
        const size_t n = gDmaCur - start;
        bytes += n;
        // An FNV-1a step, xor and then multiply, so the order of the bytes counts as well as their
        // values. It must run before the buffers are reset below.
        for (size_t i = 0; i < n; i++) h = (h ^ Port_Ptr<u8>(start)[i]) * 0x100000001B3ull;
        h = FoldFrame(h);
        Dma_ResetBuffers();
    }
    EXPECT_GT(bytes, 100000u) << "the particles draw";
    // Depends on the seed from SetUp too: one more or one fewer random draw, or packets in another
    // order, gives a different value.
    EXPECT_EQ(h, 11914878724608942096ull);
}

}  // namespace
