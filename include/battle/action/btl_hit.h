// Hit detection and resolution, hit reactions to blasts, techniques and throws, clash resolution,
// guard, dodge and throw-break tests and contact checks. A hit record is the effect hit record.
// (BtlColl_Update, BtlColl_UpdateFrozen, BtlColl_UpdateGround, BtlClash_Update, TagClash_Reset,
// TagClash_GetExchange and TagClash_ExchangeSide are declared in btl_act.h.)
#pragma once

#include <optional>

#include "battle/fighter/btl_mgr_chr.h"
#include "common/exit_status.h"

struct EftHitRec;

// ---- the frame's hit pass ----
int BtlHit_BeginFrame(BtlChar *chr);
void BtlHit_TestHit(BtlChar *attacker);
int BtlHit_IsVoid(BtlChar *attacker, BtlChar *defender);
int BtlHit_CheckArmor(BtlChar *attacker, BtlChar *defender);
int BtlHit_CheckRepel(BtlChar *attacker, BtlChar *defender);
void BtlHit_ResolveTrades();
void BtlHit_ApplyHit(BtlChar *attacker);
int BtlHit_IsFromBehind(BtlChar *attacker, BtlChar *defender);
int BtlHit_GetHitNo(BtlChar *chr);
int BtlHit_GetVoiceKind(int reaction);
int BtlHit_Stub();

// ---- reactions to blasts, techniques and throws (1 when the outcome happened) ----
int BtlColl_TryDodge(int objId, EftHitRec *hit);
int BtlColl_TryDeflect(int objId, EftHitRec *hit);
int BtlColl_TryReflect(int objId, EftHitRec *hit);
int BtlColl_TryAbsorb(int objId, EftHitRec *hit);
int BtlColl_TryGuard(int objId, EftHitRec *hit);
int BtlColl_Hit(int objId, EftHitRec *hit);
void BtlColl_PlayContactSound(EftHitRec *hit, int contact);
int BtlColl_StartThrow(BtlChar *attacker, BtlChar *defender, int slot, u32 techFlags);
// The rush strike asks its blow to reach the target within `seconds`.
void BtlColl_SetFramesToReach(BtlChar *chr, f32 seconds);
int BtlColl_GuardBlast(BtlChar *chr, EftHitRec *hit);
int BtlColl_GuardStrike(BtlChar *chr, EftHitRec *hit);
int BtlColl_GuardRush(BtlChar *chr, EftHitRec *hit);
int BtlColl_HitByBlast(BtlChar *chr, EftHitRec *hit);
int BtlColl_HitByStrike(BtlChar *chr, EftHitRec *hit);
int BtlColl_HitByRush(BtlChar *chr, EftHitRec *hit);
// Sound kind 0..4; the fighter and the hit may be null.
void BtlColl_PlayHitSound(BtlChar *chr, EftHitRec *hit, int kind);
// The three outcomes of a super hit: flinching, without flinching, caught (reaction 29 or 30; 0
// when refused).
void BtlColl_ApplyRushHit(BtlChar *chr, EftHitRec *hit, int reaction);
void BtlColl_ApplyRushNoFlinch(BtlChar *chr, EftHitRec *hit);
int BtlColl_StartRushCatch(BtlChar *chr, EftHitRec *hit, int reaction);
// The yaw a hit comes from; its unit direction through outDir (may be null).
f32 BtlColl_GetHitDir(BtlChar *chr, const EftHitRec *hit, Vec4 *outDir);
// 1 when a hit from `yaw` comes from behind the fighter (its rotation within a quarter turn of it).
int BtlColl_IsFacing(BtlChar *chr, f32 yaw);
// The frame target: stored as given, or the frames until the animation reaches `share` of its
// length at its step (unchanged when that frame has passed or the animation does not advance).
void BtlColl_SetUnk1294(BtlChar *chr, int frames);
void BtlColl_SetFramesToReach(BtlChar *chr, f32 share);

// ---- clashes ----
// The per-kind steps take a state and return the next (0 ended).
int BtlClash_UpdateA(int state);
int BtlClash_UpdateB(int state);
int BtlClash_UpdateC(int state);
f32 BtlClash_CalcBias(f32 lead);
int BtlClash_BothInClashA();
void BtlClash_HoldClashA(BtlChar *chr);
int BtlClash_BothInActionFA();
int BtlClash_BothInActionFB();
int BtlClash_BothInActionFC();
void BtlClash_EndActionFA(BtlChar *chr);
void BtlClash_EndActionFC(BtlChar *chr);
// The clash exchange of fighters a and b on record c; the camera cuts of the clashes.
struct BtlClashC;
int BtlClash_UpdatePairC(int state, BtlClashC *c, int a, int b);
void BtlClash_SetOrbitCut(int side, int type);
void BtlClash_SetMidCut(const Vec4 *mid, f32 bias);
void BtlClash_SetPathCut(int path);
void BtlClash_SetPairPathCut(int path, int actor);
// What the clash code asks the tag layer, the stage, the struggle effect and the lobby; tests
// install fakes (null puts the game's back).
struct StgPath;
struct BtlClashNeighbours {
    int (*tagActive)();
    int (*target)(int actor);
    int (*allied)(int a, int b);
    int (*canInteract)(int a, int b);
    int (*reservePair)(int a, int b);
    void (*releasePair)(int actor);
    int (*pair)(int actor);
    int (*pathCount)();
    const StgPath *(*path)(int n);
    int (*struggleActive)();
    void (*struggleEnd)(int objId);
    int (*longBeam)();
    void (*setTarget)(int actor, int target);
    void (*resetPairs)();
};
void BtlClash_SetNeighboursForTest(const BtlClashNeighbours *n);
const BtlClashNeighbours &BtlClash_N();
// Tag-team clashes between actors (fighter indices) and battle objects.
// The exchange record an actor (0..9) belongs to, else the header's (null outside a battle); its
// side: 0 for the owner, 1 for the peer (outside tag battles 0 for actor 0, else 1).
BtlClashC *TagClash_GetRecord(int actor);
int TagClash_Side(int actor);
// The admitted beam struggle's actors (-1 none).
int TagClash_BeamActor(int side);
int TagClash_BeginBeam(int objA, int objB);
int TagClash_BeginVanish(int a, int b);
void TagClash_UpdateExchanges();
void TagClash_ReleaseExchange(int owner, int abort);
// Self-tests: 0 pass, 1 fail; the scene step nothing while it runs, then the run's status.
int TagClash_RunRegression();
int ClashAnswers_RunRegression();
std::optional<ExitStatus> TagClash_SceneStep(int interrupt);

// ---- guard, dodge and throw-break tests ----
int BtlHit_CheckDodge(BtlChar *attacker, BtlChar *defender);
// `full` (may be null) is 0 when the guard takes no guard damage.
int BtlHit_CheckGuard(BtlChar *attacker, BtlChar *defender, int *full);
void BtlHit_ApplyGuard(BtlChar *attacker, BtlChar *defender, int result);
int BtlHit_CheckThrowBreak(BtlChar *attacker, BtlChar *defender);
int BtlColl_GetGuardKind(BtlChar *chr);
int BtlColl_IsGuarding(BtlChar *chr);

// ---- contact checks ----
int BtlHit_CheckClash();
int BtlHit_CheckRush();
void BtlHit_CheckProximityAll();
int BtlHit_CheckNear(BtlChar *attacker, BtlChar *defender);
int BtlHit_CheckGrab(BtlChar *attacker, BtlChar *defender);
int BtlHit_CheckTouch(BtlChar *attacker, BtlChar *defender);
