#include "fake_world.h"

#include <cstring>

#include "battle/flow/battle.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "fake_room.h"
#include "port/core/pending.h"
#include "support/test_support.h"

namespace {
FakeWorld sWorld;
std::vector<std::string> sNotes;
u32 sMask[31];

bool Actor(int a) { return a >= 0 && a < sWorld.actors && a < 10; }
void PadUpdate() {
    sWorld.padUpdates++;
    gPad[0] = sWorld.next;
}
void SoundUpdate() {
    sWorld.soundUpdates++;
    if (sWorld.onSound) sWorld.onSound();
}
int SeqState() { return sWorld.seqState; }
int Count() { return sWorld.actors; }
int Hp(int a) { return Actor(a) ? sWorld.hp[a] : 0; }
int Act(int a) { return Actor(a) ? sWorld.action[a] : 0; }
void Pos(int a, Vec4 *out) { *out = Actor(a) ? sWorld.pos[a] : Vec4{}; }
int Ki(int a) { return Actor(a) ? sWorld.ki[a] : 0; }
int Target(int a) { return Actor(a) ? sWorld.target[a] : -1; }
int Team(int a) { return Actor(a) ? sWorld.team[a] : 0; }
int Chara(int a) { return Actor(a) ? sWorld.chara[a] : 0; }
int Costume(int a) { return Actor(a) ? sWorld.costume[a] : 0; }
int StageReady() { return sWorld.stageReady; }
int CutScene() { return sWorld.cutScene; }
int TimeLeft() { return sWorld.timeLeft; }
const u32 *Mask(int a) { return Actor(a) && sWorld.hasFighter[a] ? sMask : nullptr; }
int Result() { return sWorld.result; }
void CommandPads() { sWorld.commandPads++; }

constexpr TagOnlineNeighbours kFake = {PadUpdate, SoundUpdate, SeqState, Count, Hp, Act, Pos, Ki, Target,
                                       Team,      Chara,       Costume,  StageReady, CutScene, TimeLeft, Mask,
                                       Result,    CommandPads};
}  // namespace

FakeWorld &World() { return sWorld; }
const std::vector<std::string> &World_Notes() { return sNotes; }
const u32 *World_Mask() { return sMask; }

void World_Reset() {
    TestMem_MapGameRegions();
    Test_ClearSwitches();
    sWorld = FakeWorld{};
    for (int a = 0; a < 10; a++) {
        sWorld.hp[a] = 30000;
        sWorld.ki[a] = 100 + a;
        sWorld.action[a] = 1;
        sWorld.target[a] = a ^ 1;
        sWorld.team[a] = a & 1;
        sWorld.chara[a] = 10 + a;
        sWorld.hasFighter[a] = 1;
        sWorld.pos[a] = Vec4{f32::fromInt(a), kZero, kZero, kOne};
    }
    std::memset(&sWorld.next, 0, sizeof sWorld.next);
    sWorld.next.left[0] = sWorld.next.left[1] = kZero;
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
int FakeTagActive() { return sWorld.tagActive; }
const TagBattleTestHooks kTagHooks = [] {
    TagBattleTestHooks h{};
    h.active = FakeTagActive;
    return h;
}();
[[maybe_unused]] const int sTagHooksInstalled = (TagBattle_SetHooksForTest(&kTagHooks), 0);
}  // namespace
void World_InstallTagHooks() { TagBattle_SetHooksForTest(&kTagHooks); }
