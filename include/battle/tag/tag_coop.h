// The cooperative tag features (joint assists, revival, relay pursuit) and the added match rules:
// the queries the HUD, the cameras, the fixtures and the tests use beyond tag_battle.h.
#pragma once
#include "battle/tag/tag_battle.h"
#include "vu0/types.h"

// ---- joint assists ----
// 1 when t is a valid assist target of a (an unpaired, living, loaded enemy).
int TagAssist_TargetValid(int a, int t);
// The technique slot (2 or 3) a can fire for an assist, -1 none.
int TagAssist_Technique(int a);
// Formation point of partner p beside and behind requester a on `side` (+1/-1); 1 when usable.
int TagAssist_Formation(int a, int p, int side, Vec4 *goal);
// Best partner for a (computer partners only with cpuOnly), -1 none.
int TagAssist_CandidateFor(int a, int cpuOnly);
// Ends a's request and its partner's.
void TagAssist_Cancel(int a);
// HUD kind of a (0 none, 1 may ask, 2 asking, 3 being asked, 4 firing) with partner and ticks.
int TagAssist_Hud(int a, int *partner, int *ticks);
// Fixture placement: on the line from side 0's fighter to side 1's at `fraction`, moved
// `lateral` units sideways.
void TagJoint_PlaceInBeam(int actor, f32 fraction, f32 lateral);
// 1 while the assist steering drives the actor (a computer partner walking into formation).
int TagAssist_Steered(int a);
// The assist module's frame counter and switch (read by tests and the fixtures).
int TagAssist_Tick();

// ---- revival ----
struct TagReviveSlot {
    s32 progress;   // revival progress of this downed actor
    s32 helpers;    // allies helping this frame
    s32 completed;  // revivals so far
    s32 ready;      // frames (up to 3) lain downed and still
    s32 settled;    // neither moved nor hurt since last frame
    s32 hp;         // health seen last frame
    s32 seen;       // last and hp hold a previous frame
    s32 target;     // downed ally this computer actor walks to, -1 none
    s32 busy;       // a computer rescue walk is under way
    s32 retry;      // frames before looking for a rescue again
    Vec4 last;      // base position last frame
};
struct TagReviveOptions {
    s32 team[2];
    s32 ticks;    // seconds x 120
    s32 charge;
    s32 percent;
    f32 range;
    s32 alpha;
    s32 cpu;
};
// The actor's revival slot, null outside 0..9; the options read at the last reset.
TagReviveSlot *TagRevive_Slot(int actor);
const TagReviveOptions &TagRevive_Options();
int TagRevive_Downed(int a);
int TagRevive_Idle(int h);
int TagRevive_InRange(int h, int v);
int TagRevive_Hud(int a, int *progress, int *total, int *helpers);
int TagRevive_Opacity();
f32 TagRevive_Radius();
// Health given back: percent of max, integer maths, never below 1.
int TagRevive_RestoredHealth(int max, int percent);
// One frame's progress for a number of helpers.
int TagRevive_Step(int helpers);

// ---- relay pursuit ----
int TagRelay_Engaged(int a);
void TagRelay_Clear(TagRelayChain *c);
int TagRelay_Hud(int a, int *partner, int *links, int *ticks);
int TagRelay_Airborne(int action);

// ---- added match rules ----
constexpr int kQorGameplayCasual = 1;
constexpr int kQorGameplayRanked = 2;
constexpr u32 kQorRuleCounter = 1, kQorRuleBombardment = 2;
int QorGameplay_MatchActive();
// The stored rules word (revision low, flags high).
u64 QorGameplay_CurrentRules();
int QorGameplay_Mode();
int DevRules_Flags();
struct BtlMgrChr;
struct BtlObj;
// The counter rule's tests, public for hit resolution's neighbours and the tests.
struct QorGhost;
int can_counter(BtlMgrChr *attacker, BtlMgrChr *defender, const QorGhost *ghost);
int dodge_wins(BtlMgrChr *attacker, BtlMgrChr *defender, u32 attackFlags);
// Counter rule counters: captures, queries, accepted, rejected; and whether actor k's ghost is
// valid (its part count in *boxes).
struct QorCounterStats {
    u32 captures, queries, accepted, rejected, busy;
};
QorCounterStats QorSwiftCounter2_Stats();
int QorSwiftCounter2_GhostValid(int actor, u32 *boxes);
// The ghost's copy step alone on a given object: the parts copied (-1 refused) and the joint
// nodes copied.
int QorSwiftCounter2_CopyGhostForTest(int actor, BtlMgrChr *chr, BtlObj *obj, int *joints);
// Actor k's ghost model as the last capture left it (null without a valid ghost).
const BtlObj *QorSwiftCounter2_GhostModelForTest(int actor);

// ---- seams for tests: null entries answer for real ----
struct TagCoopTestHooks {
    int (*jointEnabled)();
    int (*eligible)(int a, int v);
    f32 (*distance)(int a, int b);
    int (*cameraPartner)(int a);
    // The fighter-side answers the features stand on: free to assist, can queue a technique
    // slot, and a stage segment test (1: blocked).
    int (*idle)(int a);
    int (*canQueue)(int a, int slot);
    int (*blocked)(const Vec4 *from, const Vec4 *to);
};
void TagCoop_SetHooksForTest(const TagCoopTestHooks *hooks);
