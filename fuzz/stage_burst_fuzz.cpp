// The stage-change burst over a burst file: the start's model relocation and checks, the texture
// file's binding, a run of the task (byte 0: bit 0 a second start on the same file, bit 1 paused
// for the middle frames, bits 2-7 frames skipped ahead before the run, x 4) and its end.
// Only the file's model and textures differ between inputs: the particles' update reads nothing
// of the file but which of its images a new particle takes. So the skipped frames are updated
// once, at start-up, over the test burst file from the same random state each input starts from;
// an input runs its first frame itself (the task's start binds its textures), then takes the work
// as it stands after the skipped frames, with each particle's image looked up in its own texture
// file, and runs and draws the rest. Every particle kind is out from the burst's frame 11 on and
// the updates of up to 292 frames and 11 draws of 350 particles were nearly all of an input.
// The file is placed at the very end of a mapped window followed by an unmapped page. Properties:
// the busy answer follows the frame; the work is gone after the end and the game heap comes back
// whole.
#include <cstring>
#include <vector>

#include "../tests/support/burst_file.h"
#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_stage/eft_burst.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "port/core/platform_random.h"
#include "sys/heap.h"
#include "stage_effects_fuzz.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
constexpr int kFrames = 10;
constexpr int kPauseFrom = 3, kPauseTo = 7;  // run frames paused with bit 1
constexpr int kDrawEvery = 4;
constexpr int kSkipStep = 4, kSkips = 64;
constexpr u64 kRandStart = 1;
constexpr s32 kPackImages = 7;  // every image a particle takes

int sPaused;
BtlTaskCls sLayerCls;

const EftStageNeighbours kStage = [] {
    EftStageNeighbours n{};
    n.tint = [](s32 o[4]) { o[0] = o[1] = o[2] = o[3] = 0; };
    n.paused = [] { return sPaused; };
    return n;
}();

// The work after 4 x k frames of the test burst file; particle images as indices (-1: none).
struct Ahead {
    EftBurstWork work;
    s8 image[kEftBurstPtcls];
    u64 rand;
    f32 streak;
};
std::vector<Ahead> sAhead;

void Frame(BtlTaskList *root, bool draw) {
    Dma_ResetBuffers();
    EftVram_Reset();
    Ot_Reset();
    BtlTaskList_Update(root);
    if (draw) BtlTaskList_Draw(root);
}

void CheckFrame() {
    if (const EftBurstWork *w = EftBurst_Get()) {
        FUZZ_CHECK(w->frame >= 0 && w->frame <= 151, "burst frame out of its range");
        FUZZ_CHECK(EftBurst_IsBusy() == (w->frame < 150 ? 1 : 0), "busy answer off its frame");
    }
}

// Starts the burst over `n` bytes at `data` in a fresh task root; the heap's free size before.
BtlTaskList *Begin(const u8 *data, u32 n, bool twice) {
    const GAddr file = FuzzWindow_Place(kWindow, kWindowSize, data, n);
    EftBurst_SetFileForTest(file, n);
    EftBurst_ResetForTest();
    gPortRandNext = kRandStart;
    sPaused = 0;
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &sLayerCls, 0);
    EftBurst_Start();
    if (twice) EftBurst_Start();
    return root;
}

void Finish(BtlTaskList *root, u32 freeBefore) {
    EftBurst_End();
    Frame(root, true);
    FUZZ_CHECK(!EftBurst_Get() && !EftBurst_IsBusy(), "the burst outlived its end");
    BtlTaskList_DestroyRoot();
    EftVram_Reset();
    Dma_ResetBuffers();
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the burst leaked game heap");
    EftBurst_SetFileForTest(0, 0);
}

int ImageIndex(const EftBurstWork *w, GAddr tex) {
    for (int i = 0; tex && i < w->tex.count; i++)
        if (w->tex.tex[i].image == tex) return i;
    return -1;
}

// The skipped frames of every input, over the test burst file.
void UpdateAhead() {
    const std::vector<u8> file = burst_file::Pack(false, kPackImages);
    const u32 freeBefore = Heap_GetFreeSize();
    BtlTaskList *root = Begin(file.data(), static_cast<u32>(file.size()), false);
    sAhead.resize(kSkips);
    for (int f = 0; f < (kSkips - 1) * kSkipStep; f++) {
        Frame(root, false);
        CheckFrame();
        if ((f + 1) % kSkipStep) continue;
        const EftBurstWork *w = EftBurst_Get();
        FUZZ_CHECK(w && w->tex.count == kPackImages, "the test burst did not start");
        Ahead &a = sAhead[static_cast<size_t>((f + 1) / kSkipStep)];
        memcpy(static_cast<void *>(&a.work), w, sizeof *w);
        for (int i = 0; i < kEftBurstPtcls; i++) a.image[i] = static_cast<s8>(ImageIndex(w, w->ptcl[i].tex));
        a.rand = gPortRandNext;
        a.streak = EftBurst_StreakAngleForTest();
    }
    Finish(root, freeBefore);
}

// The work, random state and streak angle after the skipped frames; the input's own textures and
// camera stay.
void Skip(int k) {
    EftBurstWork *w = EftBurst_Get();
    if (!w) return;
    const Ahead &a = sAhead[static_cast<size_t>(k)];
    const EftAeTexSet8 tex = w->tex;
    const EftCamArg cam = w->camArg;
    memcpy(static_cast<void *>(w), &a.work, sizeof *w);
    w->tex = tex;
    w->camArg = cam;
    w->curTex = 0;
    for (int i = 0; i < kEftBurstPtcls; i++) {
        const int img = a.image[i];
        w->ptcl[i].tex = img >= 0 && img < tex.count ? tex.tex[img].image : 0;
    }
    gPortRandNext = a.rand;
    EftBurst_SetStreakAngleForTest(a.streak);
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzStageEffects_Start(kWindow, kWindowSize, &kStage);
    sLayerCls = BtlTaskCls_Make(EftBurstLayer_Update, EftBurstLayer_Init, EftBurstLayer_Term, nullptr, nullptr,
                                nullptr);
    UpdateAhead();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (sAhead.empty()) FUZZ_INITIALIZE(nullptr, nullptr);
    if (size < 1 || size > 65536) return 0;
    const u8 ctrl = data[0];
    const u32 n = static_cast<u32>(size - 1) & ~15u;
    const u32 freeBefore = Heap_GetFreeSize();
    BtlTaskList *root = Begin(data + 1, n, ctrl & 1);
    const int skip = (ctrl >> 2) * kSkipStep;
    // The first frame adds the task, whose start binds this file's textures.
    Frame(root, skip == 0);
    CheckFrame();
    if (skip) Skip(skip / kSkipStep);
    for (int f = skip ? skip : 1; f < skip + kFrames; f++) {
        const int run = f - skip;
        sPaused = (ctrl & 2) && run >= kPauseFrom && run < kPauseTo;
        Frame(root, run % kDrawEvery == 0 || run == kFrames - 1);
        CheckFrame();
    }
    Finish(root, freeBefore);
    return 0;
}
