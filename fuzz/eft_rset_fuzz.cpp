// A fighter's character pack as the ki blasts read it. Byte 0: bits 0-4 the frames played, bit 5
// homing, bit 6 the blasts' second kind slot, bit 7 the contact at frame 2; byte 1 the hit bits
// given to the blasts at frame 1 (contact, deflection, reflection). The rest is the pack: entries
// 3 and 4 are bound from the end of a mapped window followed by an unmapped page (the reading
// must stay inside it), then from the game heap by two fighters' effect roots, whose ki blasts
// fire, fly, meet the hit bits and end with a particle manager beside them (a run ends early once
// its particles have started four full pools). Properties: a bound
// entry lies inside the pack; everything the roots and blasts took comes back.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_kiblast.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "gfx/ot.h"
#include "vu0/vec.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
constexpr int kFighters = 2;
// Particle starts an input may ask for (four full pools). A pack whose emitters refill the pool
// every frame with particles that live less than a frame reaches nothing new after its first
// frames, yet each such frame starts 500 particles: most of a run's time. The run ends there.
constexpr u32 kBirthBudget = 4 * kEftPtclPool;
GAddr sRec;
GAddr sPack;
u8 sHoming;

const EftCharNeighbours kRoot = {[] { return kFighters; }, [](int, int bit) { return bit == 2 || bit == 3 ? 1 : 0; },
                                 [](int) { return 0; }, [](int) { return 0; }, [](int) {}};
const EftKiBlastNeighbours kBlast = {
    [](int c, int n, Vec4 *out) { Vec4_Set(out, f32::fromInt(c * 10), f32::fromInt(-n), f32::fromInt(200), kOne); },
    [](int) { return static_cast<int>(sHoming); },
    [](int c) { return c ^ 1; },
    [](int, Vec4 *out) { Vec4_Set(out, kZero, kZero, kMinusOne, kZero); },
    EftAim_Home,
    [](int) { return sPack; }};

void BindFromWindow(const u8 *data, u32 n) {
    const GAddr win = FuzzWindow_Place(kWindow, kWindowSize, data, n);
    for (int entry : {kEftKiBlastPackEntry1, kEftKiBlastPackEntry2}) {
        auto *rec = Port_Ptr<EftRSetPack>(sRec);
        std::memset(rec, 0, sizeof *rec);
        EftRSetPack_Load(rec, win, n, entry);
        FUZZ_CHECK(!rec->pack || (rec->pack >= win && rec->pack < win + n), "entry %d bound outside the pack", entry);
        EftEmit_FreeSet(Port_Addr(&rec->set));
    }
    FuzzWindow_CheckGuard(win, "pack");
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    EftTest_StartDrawWorld();
    EftVram_ResetForTest();
    EftVram_Init();
    sRec = Heap_Alloc(sizeof(EftRSetPack), 16, 0, kHeapAny);
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    EftChar_SetNeighboursForTest(&kRoot);
    EftKiBlast_SetNeighboursForTest(&kBlast);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    const int frames = (data[0] & 31) + 1;
    sHoming = (data[0] >> 5) & 1;
    const u8 type = (data[0] >> 6) & 1;
    const bool contact = (data[0] & 0x80) != 0;
    const u32 hitBits = data[1];
    const u32 n = static_cast<u32>(size - 2) & ~3u;  // packs are word aligned
    BindFromWindow(data + 2, n);
    if (n < 8) return 0;

    const u32 freeBefore = Heap_GetFreeSize();
    sPack = Heap_Alloc(static_cast<int>(n), 16, 0, kHeapAny);
    if (!sPack) return 0;
    std::memcpy(Port_Ptr(sPack), data + 2, n);
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    EftHit_Init();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &gEftCharRootClass, 0);
    BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0);
    const u32 births = EftPtcl_Births();
    for (int f = 0; f < frames && EftPtcl_Births() - births < kBirthBudget; f++) {
        Ot_Reset();
        EftHit_BeginFrame();
        if (f < 2) {
            for (int c = 0; c < kFighters; c++) {
                FxHitArg2 a{};
                a.objId = a.objId2 = static_cast<u16>(c);
                a.node = 3;
                a.type = type;
                a.frames = static_cast<s16>(frames);
                a.speed = f32::fromInt(4);
                a.turnRate = F32(0x3E000000);
                a.kindF0 = kOne;
                a.one1 = 1;
                Vec4_Set(&a.dir, kZero, kZero, kOne, kZero);
                EftKiBlast_Fire(a);
            }
        }
        BtlTaskList_Update(root);
        for (int c = 0; c < kFighters; c++) {
            BtlTaskList *l = EftChar_GetList(c, type ? kEftCharKindKiBlast2 : kEftCharKindKiBlast1);
            for (GAddr t = l ? l->head : 0; t; t = Port_Ptr<BtlTask>(t)->next) {
                BtlTask *task = Port_Ptr<BtlTask>(t);
                if (f == 1) task->tag |= hitBits;
                if (f == 2 && contact) task->tag |= kEftTagHitFighter;
            }
        }
        BtlTaskList_PostUpdate(root);
        BtlTaskList_Draw(root);
        EftVram_Reset();
    }
    BtlTaskList_DestroyRoot();
    FUZZ_CHECK(!EftChar_Root(), "the root outlived its task");
    EftHit_Term();
    Heap_Free(sPack);
    sPack = 0;
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the roots kept %d bytes",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
