// The tag battle's one record, shared by the layer's modules (roster, configuration). It lives in
// the program's image so rollback snapshots carry all of it.
#pragma once
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "battle/tag/tag_hud.h"
#include "tag_coop_state.h"

constexpr int kMaxActors = 10;
constexpr int kTeamSeats = 5;  // a tag room seats at most five per team
// A combat word: bits 0..8 the outgoing damage percent, bits 9..17 the incoming, bit 18 boss.
constexpr u32 TagOutgoingPercent(u32 word) { return word & 0x1FF; }
constexpr u32 TagIncomingPercent(u32 word) { return (word >> 9) & 0x1FF; }
// Outgoing 100 %, incoming 100 %, no boss.
constexpr u32 kTagCombatDefault = 51300;
constexpr u32 kTagCombatBoss = 1u << 18;

struct TagBattleState {
    s32 teams[kMaxActors];
    s32 targets[kMaxActors];
    s32 counter[kMaxActors];
    s32 pairs[kMaxActors];
    s32 grace[kMaxActors];
    s32 attackers[kMaxActors];
    s32 damageTargets[kMaxActors];
    s32 focus[kMaxActors];
    s32 local;
    s32 freeForAll;
    s32 winningActor;
    s32 localActor;
    s32 viewActor;
    s32 testView;
    s32 stage;
    s32 bgm;
    s32 returnChoice;
    s32 cpuFormsDisabled;  // bit t: team t's computer actors may not transform
    u32 combat[kMaxActors];
    TagHealthRule healthByTeam[2][kTeamSeats];
    TagHealthRule healthByActor[kMaxActors];
    BattleItemSet draftItems[kMaxActors];
    s32 draftChara[kMaxActors];
    TagCoopState coop;  // assists, relay chains, revival
    TagSplitView split[2];  // the split screen's halves (tag_view.cpp)
};

TagBattleState &TagState();
// The first enemy of an actor (its start target and the fallback of a stale one).
int TagBattle_FirstEnemy(int actor);
// The answers tests installed (null entries: the real ones).
const TagBattleTestHooks &TagBattle_HooksInUse();
