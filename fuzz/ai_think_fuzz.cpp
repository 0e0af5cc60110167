// The computer opponent's rule thinking over data from the input: bytes 0..127 map condition codes
// to ids (signed, so ids past the table and negative ones come up), 128..151 the act column codes,
// 152..263 the basic columns, 264..375 table A's, then 16 bytes of situation (level, situation
// bits, weight table, sub, cooldown, health, ki, blast, powered), 160 bytes of the fighter's move
// table and 424 of its skill table; the rest is the AI data block of the common battle pack,
// placed in whole 64-byte lines at the end of a mapped window. The block is bound as the manager
// binds it and both sides think one frame. Properties: the weight table selector stays 0..5, the
// list evaluated is one of 0..7, a chosen slot is -1..2 and the condition position 0..7; nothing
// is written in front of the pack.
#include <cstring>

#include "../tests/support/ai_think_world.h"
#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_rules.h"
#include "fuzz_support.h"
#include "maths/rand.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
constexpr size_t kMapBytes = 128, kActCodes = 24, kColumnBytes = 112, kWorldBytes = 16;
constexpr size_t kHead = kMapBytes + kActCodes + 2 * kColumnBytes + kWorldBytes + ai_world::kFighterTableBytes;

alignas(32) BtlAi sAi;
u8 sPack[kWindowSize - kFuzzWindowGuard];
BtlAiNeighbours sNb;
struct {
    int hp, ki, blast, powered, state;
} sWorld;

int StateNo(int) { return sWorld.state; }
u64 StateWord(int) { return ~u64{0}; }
int Hp(int) { return sWorld.hp; }
int Ki(int) { return sWorld.ki; }
int Blast(int) { return sWorld.blast; }
int Powered(int) { return sWorld.powered; }
int Zero(int) { return 0; }
int One(int) { return 1; }
int ZeroArgs() { return 0; }
int Fight() { return 3; }
int Slot(int, int) { return 0; }
int Blasts(int, int) { return 2; }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_Map(kWindow, kWindowSize);
    sNb = ai_world::DuelNeighbours();
    sNb.stateNo = StateNo;
    sNb.stateWord = StateWord;
    sNb.getHp = Hp;
    sNb.getKi = Ki;
    sNb.getBlast = Blast;
    sNb.poweredUp = Powered;
    sNb.unkE40 = Zero;
    sNb.promptButtons = One;
    sNb.testFlag05 = Zero;
    sNb.testFlag98 = Zero;
    sNb.stunTimer = Zero;
    sNb.stage4Or27 = ZeroArgs;
    sNb.seqState = Fight;
    sNb.isMoveFlag100 = Slot;
    sNb.isMoveSlotActive = Slot;
    sNb.findIncomingBlast = Blasts;
    BtlAi_SetNeighboursForTest(&sNb);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHead || size - kHead > sizeof sPack - ai_world::kPackHeader - 64) return 0;
    const u8 *p = data;
    for (size_t c = 0; c < kMapBytes; ++c) D_002EDA70[c] = static_cast<s8>(p[c]);
    p += kMapBytes;
    std::memcpy(D_002EDDC0, p, kActCodes);
    p += kActCodes;
    std::memcpy(D_002EDC70, p, kColumnBytes);
    p += kColumnBytes;
    std::memcpy(D_002EDCE0, p, kColumnBytes);
    p += kColumnBytes;
    const u8 *world = p;
    p += kWorldBytes;
    ai_world::ReadFighterTables(p);
    p += ai_world::kFighterTableBytes;

    // The padding to whole lines keeps the window's end right after the pack's last line.
    const u32 packBytes = ai_world::LayPack(sPack, sizeof sPack, p, static_cast<u32>(size - kHead));
    ai_world::SetPack(FuzzWindow_Place(kWindow, kWindowSize, sPack, packBytes), packBytes);
    ai_world::Bind(&sAi);
    sWorld.hp = world[10] * 100;
    sWorld.ki = world[11] * 1000;
    sWorld.blast = world[12] * 2000;
    sWorld.powered = world[13] & 1;
    sWorld.state = (world[14] | world[15] << 8) & 0x3FF;  // past 511 too
    Rand_Seed(world[13]);
    for (int side = 0; side < 2; ++side) {
        BtlAiWork *w = ai_world::ReadyActor(&sAi.work[side], side, static_cast<s8>(world[0]));
        w->type = world[1] & 0x3F;  // past the 32 profiles too
        u64 flags;
        std::memcpy(&flags, world + 2, 8);
        w->status.flags = side ? ~flags : flags;
        w->plan.next = static_cast<s8>(world[14]);
        w->plan.sub = static_cast<s8>(world[15]);
        w->plan.cls = world[1] >> 4;
        AiThink_Think(w);
        const BtlAiPlan &plan = w->plan;
        FUZZ_CHECK(plan.next >= 0 && plan.next <= 5, "weight table %d", plan.next);
        FUZZ_CHECK(w->seq.ruleSet >= 0 && w->seq.ruleSet <= 7, "list %d", w->seq.ruleSet);
        FUZZ_CHECK(plan.slot >= -1 && plan.slot <= 2, "slot %d", plan.slot);
        FUZZ_CHECK(plan.condNo >= 0 && plan.condNo <= 7, "position %d", plan.condNo);
    }
    FuzzWindow_CheckGuard(ai_world::Pack(), "AI data");
    return 0;
}
