/*
 * Answers the exchange's questions about the battle from one FakeWorld that the test edits through
 * World(). World_Reset restores that world, installs the neighbour table and resets the room
 * before the exchange. Each answer then reads the world through sAt, so it keeps working after
 * World_InGameHeap moves the world. The tag hooks are installed separately, during static
 * initialization.
 */
#include "fake_world.h"

#include <cstring>

#include "battle/flow/battle.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "fake_room.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "support/test_support.h"

namespace {
FakeWorld sHostWorld;
FakeWorld *sAt = &sHostWorld;  // where the world lives: here, or in the game heap
FakeWorld &W() { return *sAt; }
std::vector<std::string> sNotes;
u32 sMask[31];

// Actors past the current count get the fallback answers, such as target -1 or a null mask.
bool Actor(int a) { return a >= 0 && a < W().actors && a < 10; }
void PadUpdate() {
    W().padUpdates++;
    gPad[0] = W().next;
}
void SoundUpdate() {
    W().soundUpdates++;
    if (W().onSound) W().onSound();
}
int SeqState() { return W().seqState; }
int Count() { return W().actors; }
int Hp(int a) { return Actor(a) ? W().hp[a] : 0; }
int Act(int a) { return Actor(a) ? W().action[a] : 0; }
void Pos(int a, Vec4 *out) { *out = Actor(a) ? W().pos[a] : Vec4{}; }
int Ki(int a) { return Actor(a) ? W().ki[a] : 0; }
int Target(int a) { return Actor(a) ? W().target[a] : -1; }
int Team(int a) { return Actor(a) ? W().team[a] : 0; }
int Chara(int a) { return Actor(a) ? W().chara[a] : 0; }
int Costume(int a) { return Actor(a) ? W().costume[a] : 0; }
int StageReady() { return W().stageReady; }
int CutScene() { return W().cutScene; }
int TimeLeft() { return W().timeLeft; }
const u32 *Mask(int a) { return Actor(a) && W().hasFighter[a] ? sMask : nullptr; }
int Result() { return W().result; }
void CommandPads() { W().commandPads++; }

// Entries go by position, and neighbours like Hp and Act share a signature, so swapping them would
// still compile.
constexpr TagOnlineNeighbours kFake = {PadUpdate, SoundUpdate, SeqState, Count, Hp, Act, Pos, Ki, Target,
                                       Team,      Chara,       Costume,  StageReady, CutScene, TimeLeft, Mask,
                                       Result,    CommandPads};
}  // namespace

FakeWorld &World() { return W(); }

void World_InGameHeap() {
    // The last bytes of the heap region, which nothing else in these tests allocates.
    const u32 at = (kPortHeapBase + kPortHeapSize - sizeof(FakeWorld)) & ~u32{63};
    // Rounding the address down to 64 bytes aligns the copy and keeps its end inside the heap.
    FakeWorld *heap = Port_Ptr<FakeWorld>(at);
    *heap = W();
    // Switched after the copy, because W() reads through this pointer. References taken from
    // World() earlier still point at the old place.
    sAt = heap;
}
const std::vector<std::string> &World_Notes() { return sNotes; }
const u32 *World_Mask() { return sMask; }

void World_Reset() {
    TestMem_MapGameRegions();
    sAt = &sHostWorld;
    Test_ClearSwitches();
    W() = FakeWorld{};
    // All ten are filled although only two count at first, so a test can just raise `actors`.
    // Actor 2 targets 3, on the other team.
    for (int a = 0; a < 10; a++) {
        W().hp[a] = 30000;
        W().ki[a] = 100 + a;
        W().action[a] = 1;
        W().target[a] = a ^ 1;
        W().team[a] = a & 1;
        W().chara[a] = 10 + a;
        W().hasFighter[a] = 1;
        W().pos[a] = Vec4{f32::fromInt(a), kZero, kZero, kOne};
    }
    std::memset(&W().next, 0, sizeof W().next);
    W().next.left[0] = W().next.left[1] = kZero;
    for (int i = 0; i < 31; i++) sMask[i] = 1u << i;
    std::memset(gPad, 0, sizeof gPad);
    Battle_ClearWork();
    sNotes.clear();
    Pending_SetRecorderForTest([](const char *call) { sNotes.emplace_back(call); });
    TagOnline_SetNeighboursForTest(&kFake);
    Room_Reset();
    TagOnline_ExchangeReset();
}

void World_Release() {
    Pending_SetRecorderForTest(nullptr);
    TagOnline_SetNeighboursForTest(nullptr);
}

namespace {
int FakeTagActive() { return W().tagActive; }
const TagBattleTestHooks kTagHooks = [] {
    TagBattleTestHooks h{};
    h.active = FakeTagActive;
    return h;
}();
[[maybe_unused]] const int sTagHooksInstalled = (TagBattle_SetHooksForTest(&kTagHooks), 0);
}  // namespace
void World_InstallTagHooks() { TagBattle_SetHooksForTest(&kTagHooks); }
