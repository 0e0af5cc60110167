// One frame of the fighters' effect and sound passes on a full tag-team field of ten fighters with
// a typical spread of fx bits raised (the passes of every stage that issues requests), and the
// sound play of a full 64-request tag list through the sound-effect driver's queue. Budget
// 0.5 ms per frame.
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "../tests/support/snd_bank_file.h"
#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "bench_battle_world.h"
#include "port/core/memory.h"
#include "port/online/replay_clip.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "sys/snd.h"

namespace {
constexpr int kFighters = 10;

// Answers for the sound driver, so the sound code runs with no device behind it. The first
// callback zeroes the first four bytes of a receive buffer that has room for them and returns 0;
// the second answers 1 to command 0x80F0 and 0 to the rest. No callback keeps state, so every
// frame gets the same answers.
const SndNeighbours kDriver = {
    [](sceSifClientData *, unsigned, unsigned, void *, int, void *receive, int receiveSize, void (*)(void *), void *) {
        if (receive && receiveSize >= 4) memset(receive, 0, 4);
        return 0;
    },
    [](int, int command, int, int, const void *, u32, int) { return command == 0x80F0 ? 1 : 0; },
    [](int, int) {},
    [](int, int) { return 0; },
    [](int) { return 0; },
    [](int, int, s32 *, s32 *, s32 *) {},
};

// A tag-team field: the real neighbours but the tag battle's answer.
const BtlCharNeighbours kTagField = {
    BtlSeq_GetState,
    [] { return 1; },
    TagBattle_Preparing,
    TagBattle_Target,
    TagBattle_Pair,
    TagBattle_PairAttacker,
    BtlCharApi_GetBasePos,
    BtlAtk_GetId,
    BtlParam_GetUnkAD,
    Port_RankedActive,
    [](const Vec4 *, const Vec4 *) { return 0; },
    [](BtlChar *) -> BtlObj * { return nullptr; },
};

// At file scope because gSaveData still points here after Setup returns.
SaveData sSave;

// The order matters: the fighter reset empties the heap, so it has to come before the banks are
// allocated, and the driver callbacks are set before Snd_Init and the bank loads.
void Setup() {
    BenchBattle_ResetFighters();
    Snd_ResetForTest();
    memset(&sSave, 0, sizeof sSave);
    sSave.seVolume = 9;
    gSaveData = GamePtr<SaveData>::of(&sSave);
    for (s32 &v : gSndBankVolume) v = 128;
    Snd_SetNeighboursForTest(&kDriver);
    Snd_Init();
    TestBank bank = TestBank().Max(80).Loops({9});
    std::string bytes = TestBank_Build(bank);
    // Each mask is a single bit, and each load gets its own heap copy of the same bank bytes.
    for (int mask : {4, 8, 16, 32}) {
        GAddr at = Heap_Alloc(static_cast<int>(bytes.size()), 64, 0, kHeapAny);
        memcpy(Port_Ptr(at), bytes.data(), bytes.size());
        Snd_LoadBank(mask, at, 1);
    }
    Snd_Update();
    BtlChar_AllocAll(kFighters);
    BtlChar_SetNeighboursForTest(&kTagField);
    BtlChar_Header()->started = 1;
}

// Gives a fighter this frame's fx bits. The old bits are saved before the clear, so the two sets
// can be compared: the first six bits stay up from frame to frame, while the other five rise on
// one frame in four and drop on the next.
void Raise(BtlChar *c, int frame) {
    memcpy(c->prevFxBits, c->fxBits, sizeof c->fxBits);
    memset(c->fxBits, 0, sizeof c->fxBits);
    for (int n : {7, 9, 16, 26, 48, 56}) BtlChar_SetFxBit(c, n);
    // Adding the player number staggers the bursts: frame 0 raises the extra bits for players 0, 4
    // and 8, frame 1 for players 3 and 7.
    if ((frame + c->player) % 4 == 0)
        for (int n : {28, 32, 43, 45, 62}) BtlChar_SetFxBit(c, n);
}

void BM_EffectAndSoundPasses(benchmark::State &state) {
    Setup();
    int frame = 0;
    for (auto _ : state) {
        BtlCharSnd_ClearRequests();
        for (int i = 0; i < kFighters; ++i) {
            BtlChar *c = BtlChar_Get(i);
            Raise(c, frame);
            BtlFx_UpdateObjEvents(c);
            BtlFx_UpdateAll(c);
        }
        BtlFx_UpdateRoster();
        // Separate loops, so that every fighter has finished one pass before the next pass starts.
        for (int i = 0; i < kFighters; ++i) BtlFx_UpdateAfterHits(BtlChar_Get(i));
        for (int i = 0; i < kFighters; ++i) BtlFx_UpdatePostScene(BtlChar_Get(i));
        for (int i = 0; i < kFighters; ++i) {
            BtlFx_UpdateLate(BtlChar_Get(i));
            BtlCharSnd_PlayTechSounds(BtlChar_Get(i));
        }
        // Fill the list to its 64 requests: loops and one-shots of every fighter.
        int count;
        // The passes above may have queued requests already. Filling from their count gives the
        // same total however many they issued.
        BtlCharSnd_GetRequests(&count);
        Vec4 at{kZero, kZero, kZero, kOne};
        // Every third request is sound 9, the one the bank was built to loop. The others take 20
        // to 59, below the bank's Max(80): k = 4 gives fighter 4, third argument 2 and sound 24; k
        // = 5 gives fighter 5, 3 and 25.
        for (int k = count; k < kBtlSndTagReqs; ++k)
            BtlCharSnd_Request(&at, k % kFighters, k % 3 == 0 ? 0 : 2 + (k & 1), kBtlSndNear, kBtlSndFar,
                               k % 3 == 0 ? 9 : 20 + k % 40);
        BtlCharSnd_PlayRequests();
        Snd_Update();
        ++frame;
        benchmark::DoNotOptimize(BtlChar_Get(0)->filter);
    }
    Bench_Budget(state, 500);
}
BENCHMARK(BM_EffectAndSoundPasses)->Unit(benchmark::kMicrosecond);

// Times the request list without the effect passes: it is cleared and refilled with the same 64
// entries on every iteration.
void BM_PlayRequests64(benchmark::State &state) {
    Setup();
    Vec4 at{kZero, kZero, kZero, kOne};
    for (auto _ : state) {
        BtlCharSnd_ClearRequests();
        for (int k = 0; k < kBtlSndTagReqs; ++k)
            BtlCharSnd_Request(&at, k % kFighters, k % 3 == 0 ? 0 : 2 + (k & 1), kBtlSndNear, kBtlSndFar,
                               k % 3 == 0 ? 9 : 20 + k % 40);
        BtlCharSnd_PlayRequests();
        Snd_Update();
    }
    Bench_Budget(state, 500);
}
BENCHMARK(BM_PlayRequests64)->Unit(benchmark::kMicrosecond);
}  // namespace
