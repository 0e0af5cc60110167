// The computer opponent's sequence runner over data from the input: 16 bytes of situation (level,
// type, two state numbers, flags, charge, ki, prompt, pose and stage bits), 17 bytes of sequence
// stack (depth and eight {id, argument} pairs, ids past 127 too), 160 bytes of the fighter's move
// table and 424 of its skill table; the rest is the AI data block of the common battle pack (the
// state-class block with its sequence columns and steps), placed in whole 64-byte lines at the end
// of a mapped window. The block is bound as the manager binds it, then side 0 thinks and runs its
// sequences for 48 frames with the fighter's state stepping through the input's numbers.
// Properties: the stack depth stays 0..8, the phase 0..3, the group never negative; nothing is
// written in front of the pack.
#include <cstring>

#include "../tests/support/ai_think_world.h"
#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_seq.h"
#include "battle/ai/btl_ai_think.h"
#include "fuzz_support.h"
#include "maths/rand.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
constexpr size_t kWorldBytes = 16, kStackBytes = 17;
constexpr size_t kHead = kWorldBytes + kStackBytes + ai_world::kFighterTableBytes;
constexpr int kFrames = 48;

alignas(32) BtlAi sAi;
u8 sPack[kWindowSize - kFuzzWindowGuard];
BtlAiNeighbours sNb;
struct {
    int state[2];
    int bits;
    int ki, prompt;
    f32 charge;
} sWorld;

int StateNo(int obj) { return sWorld.state[obj & 1]; }
u64 StateWord(int) { return static_cast<u64>(sWorld.bits) << 24; }
int Bit(int n) { return (sWorld.bits >> n) & 1; }
int Flag296() { return Bit(0); }
int Powered(int) { return Bit(1); }
int Special() { return Bit(2); }
int Pose(int obj, int) { return Bit(3 + (obj & 1)); }
int Clash(int) { return Bit(5); }
int OppKind(int) { return Bit(6) ? (sWorld.bits >> 8 & 3) : -1; }
int Blocked(int) { return Bit(7); }
int Ki(int) { return sWorld.ki; }
int Prompt(int) { return sWorld.prompt; }
f32 Charge(int) { return sWorld.charge; }
int Zero(int) { return 0; }
int Members(int) { return 5; }
int MemberPct(int, int m) { return m * 23 % 101; }
int Slot(int, int) { return 1; }
int Param(int, int n) { return n - 2; }  // -2..6: slots outside the skill table too
void Pos(int obj, Vec4 *out) {
    *out = Vec4{};
    out->z = f32::fromInt(obj ? sWorld.ki / 100 : -sWorld.prompt);
    out->y = f32::fromInt(-sWorld.state[obj & 1]);
}
void Rot(int obj, Vec4 *out) {
    *out = Vec4{};
    out->y = f32::fromInt(sWorld.state[obj & 1] & 7);
}
void Inject(int, u32, f32, f32) {}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_Map(kWindow, kWindowSize);
    sNb = ai_world::DuelNeighbours();
    sNb.stateNo = StateNo;
    sNb.stateWord = StateWord;
    sNb.anyHasFlag128 = Flag296;
    sNb.poweredUp = Powered;
    sNb.stage4Or27 = Special;
    sNb.testPoseBit80 = Pose;
    sNb.isInClashA = Clash;
    sNb.oppSkillKind = OppKind;
    sNb.isBlockedByOpponent = Blocked;
    sNb.getKi = Ki;
    sNb.promptButtons = Prompt;
    sNb.chargeRate = Charge;
    sNb.memberCount = Members;
    sNb.memberHpPercent = MemberPct;
    sNb.memberKiPercent = MemberPct;
    sNb.isMoveSlotActive = Slot;
    sNb.isMoveFlag100 = Slot;
    sNb.paramByte8F = Param;
    sNb.getPos = Pos;
    sNb.getRot = Rot;
    sNb.setInjectedInput = Inject;
    sNb.unkE40 = Zero;
    sNb.stunTimer = Zero;
    sNb.testFlag05 = Zero;
    sNb.testFlag98 = Zero;
    sNb.seqState = [] { return 3; };
    BtlAi_SetNeighboursForTest(&sNb);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHead || size - kHead > sizeof sPack - ai_world::kPackHeader - 64) return 0;
    const u8 *world = data;
    const u8 *stack = data + kWorldBytes;
    const u8 *p = stack + kStackBytes;
    ai_world::ReadFighterTables(p);
    p += ai_world::kFighterTableBytes;

    const u32 packBytes = ai_world::LayPack(sPack, sizeof sPack, p, static_cast<u32>(size - kHead));
    ai_world::SetPack(FuzzWindow_Place(kWindow, kWindowSize, sPack, packBytes), packBytes);
    ai_world::Bind(&sAi);
    sWorld.bits = world[4] | world[5] << 8;
    sWorld.ki = world[6] * 1000;
    sWorld.prompt = world[7];
    sWorld.charge = f32::fromInt(world[8]) / f32::fromInt(200);
    sAi.distance = f32::fromInt(world[9]);
    Rand_Seed(world[10]);

    BtlAiWork *w = ai_world::ReadyActor(&sAi.work[0], 0, static_cast<s8>(world[0]));
    w->type = world[1] & 0x3F;
    w->plan.slot = static_cast<s8>(world[11]) % 4;
    w->move.dist[1] = f32::fromInt(world[12]);
    w->seq.prevId = world[13] % 64;
    BtlAiSeq_Reset(&w->seq);
    w->seq.depth = stack[0] % (kBtlAiSeqDepth + 1);
    for (int k = 0; k < kBtlAiSeqDepth; ++k) {
        w->seq.stack[k].id = stack[1 + 2 * k];
        w->seq.stack[k].arg = static_cast<s8>(stack[2 + 2 * k]);
    }
    for (int f = 0; f < kFrames; ++f) {
        // The fighter's and its target's states step through the input's numbers, past 511 too.
        sWorld.state[0] = ((world[2] | world[3] << 8) + f * world[14]) & 0x3FF;
        sWorld.state[1] = (world[15] + f) & 0x1FF;
        if (f % 16 == 15) AiThink_Think(w);
        BtlAi_RunSeq(w);
        BtlAi_SendInput(w);
        FUZZ_CHECK(w->seq.depth >= 0 && w->seq.depth <= kBtlAiSeqDepth, "depth %d", w->seq.depth);
        FUZZ_CHECK(w->seq.phase >= 0 && w->seq.phase <= 3, "phase %d", w->seq.phase);
        FUZZ_CHECK(w->seq.group >= 0, "group %d", w->seq.group);
    }
    FuzzWindow_CheckGuard(ai_world::Pack(), "AI data");
    return 0;
}
