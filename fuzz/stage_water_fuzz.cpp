// The stage water and its bubbles over a stage file's effect texture entry and a frame's shot and
// attack records. Byte 0: bits 0-1 the records that follow (40 bytes each, below), bits 2-3 the
// water level, bit 4 fighters' wakes on, bit 5 a dive (bubble burst, splash, mist burst), bit 6
// the camera under water, bit 7 split screen; the rest is the stage file, placed at the very end
// of a mapped window followed by an unmapped page. Every frame each record passes the water's
// reaction. Properties: the live counts stay within their pools; everything ends with the layer
// and the game heap comes back whole.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_stage/eft_bubble.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_water.h"
#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "gfx/ot.h"
#include "sys/heap.h"
#include "stage_effects_fuzz.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
constexpr int kFrames = 10;
constexpr int kMaxRecs = 3;

// One record as the input gives it.
struct InRec {
    float prev[3], pos[3];
    u32 tag;    // the task's hit bits
    s16 id;     // shot definition id
    u8 kind;    // shot definition kind
    u8 flags;   // bit 0 shot (else attack), bits 1-4 owner, bit 5 no source, bit 6 record left out
    float len;  // the segment taken from the task
    float radius;
};
static_assert(sizeof(InRec) == 40);

struct Rec {
    alignas(16) EftHitRec rec;
    alignas(16) BtlTask task;
    alignas(16) EftHitSrc src;
    alignas(16) EftHitSphere sphere;
    alignas(16) u8 def[36];
};
Rec sRec[kMaxRecs];
int sRecs;
f32 sLevel;
int sSplit;
int sCamUnder;
BtlTaskCls sLayerCls;

f32 Fl(float v) {
    f32 r;
    memcpy(&r, &v, 4);
    return r;
}

const EftStageNeighbours kStage = [] {
    EftStageNeighbours n = StageTest_QuietNeighbours();
    n.nodePos = [](int, int, Vec4 *o) { *o = Vec4{kZero, kZero, f32::fromInt(200), kOne}; };
    return n;
}();
const EftWaterNeighbours kWater = {
    [](f32 *y) {
        *y = sLevel;
        return 1;
    },
    [] { return 10; },
    [] { return 4; },
    [] { return sSplit; },
    [] { return 0; },
    [](int) { return 1; },
    [](int o, Vec4 *p) { *p = Vec4{f32::fromInt(o * 40), sLevel, f32::fromInt(200), kOne}; },
    [](int, Vec4 *d) { *d = Vec4{kZero, kZero, kOne, kZero}; },
    [](int) { return f32::fromInt(12); },
    [](int) { return f32::fromInt(100); },
    [](int) { return sLevel + kOne; },
    [](int) { return 1; },
    [](const Vec4 *, int, int, f32, f32) {},
    [](int o, int node, Vec4 *p) { *p = Vec4{f32::fromInt(o * 40), sLevel + f32::fromInt(node), f32::fromInt(200), kOne}; },
    [] { return 0; },
};
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzStageEffects_Start(kWindow, kWindowSize, &kStage);
    EftWater_SetNeighboursForTest(&kWater);
    sLayerCls = BtlTaskCls_Make(EftStage_Update, EftStage_Init, EftStage_Term, nullptr, nullptr, nullptr);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const u8 ctrl = data[0];
    const u8 *p = data + 1;
    size_t left = size - 1;
    sRecs = 0;
    memset(static_cast<void *>(sRec), 0, sizeof sRec);
    for (int i = 0; i < (ctrl & 3) && left >= sizeof(InRec); i++) {
        InRec in;
        memcpy(&in, p, sizeof in);
        p += sizeof in, left -= sizeof in;
        Rec &r = sRec[sRecs++];
        r.rec.prevPos = Vec4{Fl(in.prev[0]), Fl(in.prev[1]), Fl(in.prev[2]), kOne};
        r.rec.pos = Vec4{Fl(in.pos[0]), Fl(in.pos[1]), Fl(in.pos[2]), kOne};
        r.rec.type = in.flags & 1;
        r.rec.objId = (in.flags >> 1) & 15;
        r.rec.flags = (in.flags & 0x40) ? 8 : 0;
        r.task.tag = in.tag;
        r.task.pos = r.rec.pos;
        r.rec.task = Port_Addr(&r.task);
        r.rec.shape.param = Fl(in.len);
        r.rec.shape.a = Port_Addr(&r.sphere);
        r.sphere.radius = Fl(in.radius);
        memcpy(r.def, &in.id, 2);
        r.def[5] = in.kind;
        r.src.def = Port_Addr(r.def);
        if (r.rec.type && !(in.flags & 0x20)) r.rec.src = Port_Addr(&r.src);
    }
    static const int kLevels[4] = {50, -10, 0, 400};
    sLevel = f32::fromInt(kLevels[(ctrl >> 2) & 3]);
    sCamUnder = (ctrl >> 6) & 1;
    if (sCamUnder) sLevel = f32::fromInt(-10);
    sSplit = ctrl >> 7;
    const u32 n = static_cast<u32>(left) & ~15u;  // stage files are loaded on a 64-byte grid
    const GAddr file = FuzzWindow_Place(kWindow, kWindowSize, p, n);
    EftStage_SetPackForTest(file, n);

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &sLayerCls, 0);
    FUZZ_CHECK(EftStage_Get(), "no stage layer");
    BtlTaskList *fx = Port_Ptr<BtlTaskList>(EftStage_Get()->list);
    BtlTaskList_AddTail(fx, &gEftWaterClass, 0);
    BtlTaskList_AddTail(fx, &gEftBubbleClass, 0);
    for (int f = 0; f < kFrames; f++) {
        EftVram_Reset();
        Ot_Reset();
        if (f == 1 && (ctrl & 0x10))
            for (int o = 0; o < 4; o++) EftWater_SetWake(o, 0);
        if (f == 2 && (ctrl & 0x20)) {
            EftBubble_StartBurst(f & 1);
            EftWater_AddSplashFor(0, kZero, sLevel, f32::fromInt(200), kOne, 0, f32::fromInt(30));
            EftWater_AddBurst(1, 5, kZero);
            const Vec4 at{kZero, sLevel - kOne, f32::fromInt(150), kOne};
            EftWater_AddSplashAt(&at, f32::fromInt(3));
        }
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
        for (int i = 0; i < sRecs; i++) {
            EftWater_UpdateBlast(&sRec[i].rec);
            EftBubble_OnBlastRecord(&sRec[i].rec);
        }
        BtlTaskList_Draw(root);
        if (const EftWater *w = EftWater_Get()) {
            FUZZ_CHECK(w->srcCount >= 0 && w->srcCount <= kEftWaterSplashes, "splash count out of its pool");
            FUZZ_CHECK(w->trailCount >= 0 && w->trailCount <= kEftWaterTrails, "trail count out of its pool");
            FUZZ_CHECK(w->dropCount >= 0 && w->dropCount <= kEftWaterDrops, "drop count out of its pool");
            FUZZ_CHECK(w->sprayCount >= 0 && w->sprayCount <= kEftWaterSprays, "spray count out of its pool");
            FUZZ_CHECK(w->ringCount >= 0 && w->ringCount <= kEftWaterRings, "ring count out of its pool");
            FUZZ_CHECK(w->mistCount >= 0 && w->mistCount <= kEftWaterMists, "mist count out of its pool");
        }
        if (const EftBubbleWork *b = EftBubble_Get())
            FUZZ_CHECK(b->count >= 0 && b->count <= kEftBubbles, "bubble count out of its pool");
    }
    BtlTaskList_DestroyRoot();
    EftVram_Reset();
    FUZZ_CHECK(!EftStage_Get() && !gEftDust && !gEftBubble, "water or bubbles outlived the layer");
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the water leaked game heap");
    EftStage_SetPackForTest(0, 0);
    return 0;
}
