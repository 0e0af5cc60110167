// The tag-team battle layer.
#pragma once
#include "port/types.h"

// 1 while a tag-team battle runs (more than two fighters, or the local tag mode), else 0.
int TagBattle_Active();

// Ally focus of the actor (-1 none), and whether the actor is preparing a cinematic.
int TagBattle_Focus(int actor);
int TagBattle_Preparing(int actor);
// 1 while a change request holds the actor's time (the change ring's time stop): every fighter of a
// duel, only the requester in a tag-team battle.
int TagBattle_IsActorLoading(int actor);
// The two cut owners of this frame (-1 when none).
int TagBattle_DefaultCutOwner();
int TagBattle_SharedCutOwner();
// The actor's target, its pair partner and the pair attacker index of an actor (-1 none).
int TagBattle_Target(int actor);
int TagBattle_Pair(int actor);
int TagBattle_PairAttacker(int actor);
// The actor the view shows, and the actor whose camera is on screen for a view actor.
int TagBattle_ViewActor();
int TagBattle_CameraActor(int viewActor);
// The pad to read for actor `side` whose own pad is `pad`; during a fusion the partner's.
int TagFusion_Pad(int side, int pad);

struct BtlMgrChr;
struct BtlObj;
// The actor's team, 0 or 1 (outside the actor range: actor & 1).
int TagBattle_Team(int actor);
// An actor's health rule while one is in force.
struct TagHealthRule {
    s32 multiplier, maximum, starting, percent, frozen;
};
// The actor's health rule, or null when none is in force.
const TagHealthRule *TagBattle_HealthRule(int actor);
// 1 while the actor is off the field, fused into a team mate.
int TagFusion_Absent(int actor);
// The fusion feature's model-reload hooks; the middle one returns non-zero when it handled the
// change itself.
void TagFusion_BeforeModelLoaded(BtlMgrChr *chr);
int TagFusion_OnModelLoaded(BtlMgrChr *chr);
void TagFusion_AfterModelLoaded(BtlMgrChr *chr);
// The added rules: a record {revision 2, flags: bit 0 counter, bit 1 bombardment} as one word,
// flag word in the upper half.
constexpr int kQorGameplayOffline = 0;
u64 QorGameplay_MakeRules(int counter, int bombardment, int mode);
int QorGameplay_BeginMatch(const u64 *rules, int mode);
void QorGameplay_EndMatch();
void QorSwiftCounter2_Reset();
// The model the added counter rule shows for the fighter during its move, or null.
BtlObj *QorSwiftCounter2_ModelOverride(BtlMgrChr *chr);
