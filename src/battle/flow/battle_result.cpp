// The battle result the menus read back, and the per-side event bits that fighters, actions and
// scripts raise while the battle runs. Event numbers outside 0..127 are ignored and read clear.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/hud/hud.h"
#include "port/mods/mods_game.h"

namespace {
// Gathers battle events into per-side bit sets and combines them with the winner and reason words
// into the final result, all kept in gBattleWork. A raised event lands in now; BtlEvent_Update
// handles requests, rotates now into prev and held, then raises the time marks. A new event is one
// in now but not in prev, so raises must be checked before the rotation empties now.
// BattleResult_Finish packs side 0's held bits into the summary.
constexpr s32 kTimeMarks[19] = {10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 70, 80, 90, 100, 120, 140, 160, 180};

BattleResult &Result() { return gBattleWork.result; }
BattleEvents &Events() { return gBattleWork.events; }
// The low bit picks the set, so higher actor numbers share the two sets: actor 5 raises into side
// 1.
BattleEventSet &Set(int side) { return gBattleWork.events.set[side & 1]; }

bool EventOk(int n) { return n >= 0 && n < 128; }
bool Bit(const u64 *bits, int n) { return EventOk(n) && ((bits[n / 64] >> (n % 64)) & 1); }
bool Held0(int ev) { return Bit(Set(0).held, ev); }
}  // namespace

// ---- result ----

void BattleResult_Clear() { std::memset(&Result(), 0, sizeof(BattleResult)); }

void BattleResult_Set(int winner, int reason) {
    Result().winner = winner;
    Result().reason = reason;
    // Bit 15 or bit 16 sets the replay state to the value of bit 16: 0x8000 passes 0, 0x10000
    // passes 1. With neither bit set the replay state is left alone.
    if (reason & 0x18000) BattleReplay_SetActive((reason >> 16) & 1);
}

int BattleResult_GetFlags() { return Result().winner; }
int BattleResult_GetReason() { return Result().reason; }
u64 BattleResult_GetEventSummary() { return Result().eventSummary; }
BattleResult *BattleResult_GetPtr() { return &Result(); }
int BattleResult_HasWinner() { return Result().winner & 3; }
// Winner 0 and winner 3 (both bits) also give side 0. Ask BattleResult_HasWinner first to rule out
// the case with no winner bit.
int BattleResult_GetWinnerSide() { return (Result().winner & 2) && !(Result().winner & 1) ? 1 : 0; }
int BattleResult_IsAborted() { return Result().winner & 8; }
int BattleResult_IsKo() { return Result().reason & 1; }
int BattleResult_IsTimeUp() { return (Result().reason >> 1) & 1; }
int BattleResult_IsReasonBit2() { return (Result().reason >> 2) & 1; }
int BattleResult_IsReasonBit5or6() { return (Result().reason & 0x60) != 0; }
int BattleResult_IsReasonBit18() { return (Result().reason >> 18) & 1; }
int BattleResult_IsReasonBit20() { return (Result().reason >> 20) & 1; }
int Battle_IsRematchRequested() { return (Result().reason & 0x18000) != 0; }

int BattleResult_IsPlayerWin() {
    if (Battle_IsSplitScreen()) return 1;
    const int mode = Battle_GetMode();
    if (mode == 8 || mode == 1) return 1;
    return Result().winner & 1;
}

int BattleResult_IsWinnerEvent59Clear() { return !BtlEvent_WasRaised(BattleResult_GetWinnerSide(), 89); }
int BattleResult_IsEvent3CSet(int side) { return BtlEvent_WasRaised(side, 60); }

void BattleResult_CountFrame() {
    // Consecutive updates that raise event 72 count once, at the first. This has to run before the
    // rotation, which empties now.
    if (BtlEvent_IsNew(0, 72)) Result().frames += 1;
}

// Summary bits that copy one event of side 0 held this battle.
constexpr struct {
    // Bits 3, 8, 25, 26, 37, 40 and 45 are not in the table because BattleResult_CollectEvents
    // derives them by other rules.
    u8 bit, event;
} kHeldEventBits[] = {{0, 81},  {1, 82},  {2, 83},  {4, 84},  {9, 85},  {10, 87}, {13, 52}, {15, 62}, {16, 50},
                      {17, 63}, {18, 64}, {19, 86}, {24, 54}, {27, 40}, {28, 31}, {31, 51}, {32, 65}, {33, 69},
                      {34, 66}, {35, 67}, {36, 68}, {39, 88}, {41, 33}, {42, 60}, {44, 30}, {46, 70}, {47, 71}};

void BattleResult_CollectEvents(BattleResult *result) {
    u64 s = 0;
    auto put = [&s](int bit, bool on) {
        if (on) s |= u64{1} << bit;
    };
    for (const auto &b : kHeldEventBits) put(b.bit, Held0(b.event));
    // Inverted: set when event 89 is not in held, so a battle without events still ends with bits
    // 3 and 37 set.
    put(3, !Held0(89));
    put(8, Held0(55) && Held0(56) && Held0(57) && Held0(58) && Held0(59));
    put(25, Held0(36) || Held0(37));
    put(26, Held0(38) || Held0(39));
    put(37, !Held0(34));
    const BattleSide &side0 = gBattleWork.setup.sides[0];
    put(40, !Held0(78) && side0.memberCount >= 2);
    // Only the members in use count; a count outside the team is taken as the whole team.
    int members = side0.memberCount;
    if (members > 5) members = 5;
    u16 sum = 0;
    for (int i = 0; i < members; i++)
        for (u16 item : side0.members[i].items.id) sum = static_cast<u16>(sum + item);
    // An empty team sets the bit too. The sum keeps 16 bits; one slot holding 5 among zeros gives
    // 5 and leaves the bit clear.
    put(45, members <= 0 || sum == 0);
    result->eventSummary = s;
}

void BattleResult_Finish() {
    BattleResult &r = Result();
    BattleResult_CollectEvents(&r);
    r.clock = *BtlSeq_GetClock();
    if (r.winner & 8) r.quit = 1;
    // The reason can add a winner: winner 0 with reason 0x20 becomes 2, which reads as side 1. The
    // bits are ORed in, so an earlier winner bit stays.
    if (r.reason & 0x20) r.winner |= 2;
    if (r.reason & 0x40) r.winner |= 1;
}

void BattleResult_Stub1291B8() {}

int BtlClock_ToSeconds(const BtlClock *clock) { return clock->hours * 3600 + clock->minutes * 60 + clock->seconds; }

// ---- events ----

void BtlEvent_SetBit(u64 *bits, int n) {
    if (EventOk(n)) bits[n / 64] |= u64{1} << (n % 64);
}

void BtlEvent_Raise(int side, int ev) {
    if (!EventOk(ev)) return;
    BtlEvent_SetBit(Set(side).now, ev);
    if (ev == 90 || ev == 91) BtlScript_StartWaitEvents();
}

int BtlEventSet_IsNew(const BattleEventSet *set, int n) { return Bit(set->now, n) && !Bit(set->prev, n); }
int BtlEventSet_WasRaised(const BattleEventSet *set, int n) { return Bit(set->held, n); }
int BtlEvent_IsNew(int side, int ev) { return BtlEventSet_IsNew(&Set(side), ev); }
int BtlEvent_WasRaised(int side, int ev) { return BtlEventSet_WasRaised(&Set(side), ev); }

void BtlEventSet_Rotate(BattleEventSet *set) {
    for (int w = 0; w < 2; w++) {
        // Copy before clearing. An event raised once stays in prev until the next rotation, but in
        // held until the events are cleared.
        set->prev[w] = set->now[w];
        set->held[w] |= set->now[w];
        set->now[w] = 0;
    }
}

void BtlEvent_ClearAll() { std::memset(&Events(), 0, sizeof(BattleEvents)); }

void BtlEvent_Reset() {
    const s32 script = Events().script;
    BtlEvent_ClearAll();
    Events().script = script;
}

void BtlEvent_UpdateRequests() {
    BattleEvents &e = Events();
    // The request stays pending until both sides can be interrupted. Event 76 is raised ahead of
    // the rotation, so held has it when BtlEvent_Update returns.
    if (e.interrupt && BtlFacade_AreBothInterruptible()) {
        BtlEvent_Raise(0, 76);
        BtlEvent_Raise(1, 76);
        BtlFacade_ClearFlag200();
        e.interrupt = 0;
    }
    if (e.waitFlag == 1 &&
        (BtlEvent_IsNew(0, 77) || BtlEvent_IsNew(1, 77) || BtlEvent_IsNew(0, 78) || BtlEvent_IsNew(1, 78)))
        e.waitFlag = 0;
    if (BtlEvent_IsNew(0, 79)) BtlFacade_ClearFixedCamera();
    if (BtlEvent_IsNew(1, 79)) BtlFacade_ClearFixedCamera();
}

void BtlEvent_RaiseTimeEvents() {
    const int s = BtlClock_ToSeconds(BtlSeq_GetSubClock());
    for (int i = 0; i < 19; i++) {
        // At 27 seconds the marks 10, 15, 20 and 25 have passed, giving events 0 to 3. Passed
        // marks are raised again on each update, so they read as new only the first time.
        if (s < kTimeMarks[i]) continue;
        Set(0).now[0] |= u64{1} << i;
        Set(1).now[0] |= u64{1} << i;
    }
}

void BtlEvent_Update() {
    BtlEvent_UpdateRequests();
    BtlEventSet_Rotate(&Set(0));
    BtlEventSet_Rotate(&Set(1));
    BtlEvent_RaiseTimeEvents();
}

void BtlEvent_BeginInterrupt() {
    Events().interrupt = 1;
    BtlFacade_SetFlag200();
    Hud_SlideOut(F32(0x3F800000));
}
void BtlEvent_EndInterrupt() { Hud_SlideIn(F32(0x3F800000)); }

void BtlEvent_SetWaitOff(int off) { Events().waitFlag = off == 0 ? 1 : 0; }
int BtlEvent_IsWaitOff() { return Events().waitFlag == 0; }
