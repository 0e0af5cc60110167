// Effect hit passes: once per battle frame every damaging effect record of the hit list is tested
// against the other effects (clashes, beam struggles), the stage (stops, breakable objects) and
// the fighters (escapes, guards, hits). Outcomes go to each record's task as tag bits. Tag-team
// battles with several opponents order one record's contacts by distance and keep per-opponent
// multi-hit memory in a fixed table of 128 entries.
#pragma once
#include "battle/effect/eft_hit_types.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/col.h"

constexpr int kEftDetImpacts = 128;
constexpr int kEftDetActors = 10;  // tag actors the impact memory and the contact list hold

// EftHitRec::hitFlags bits, reset at the start of every frame.
enum : s32 { kEftDetHitStage = 1, kEftDetHitFighter = 2, kEftDetClashed = 4 };

// One multi-hit effect's memory per (task, owner): the task's counters as they stood after each
// actor's last hit, and the frame stamp of each actor's last contact that was not dodged. Task 0
// marks a free entry.
struct TagImpactState {
    GAddr task;
    s32 owner;
    u32 seen;
    u16 frames[kEftDetActors];
    u16 hits[kEftDetActors];
    u32 touched[kEftDetActors];
};
static_assert(sizeof(TagImpactState) == 92);

// The passes' state, in the memory image so snapshots and replays carry it. Hit targets are per
// frame; the impact memory lives for the battle.
struct EftDetState {
    u32 tagHitTargets[kEftHitMax];  // per record: bit n when tag actor n took a hit this frame
    TagImpactState impact[kEftDetImpacts];
    u32 impactFrame;  // frame stamp of the tag-team pass; starts at 1, restarts at 1 after wrapping
    u32 pad[3];
    CpTri tri[kEftHitMax];      // per record: the stage triangle it hit (EftHitRec::tri points here)
    ColBox bounds[kEftHitMax];  // per record: the box of the frame's sweep
};
EftDetState *EftDet_State();
// Everything back to the battle's start (tests).
void EftDet_ResetForTest();

// The whole frame: hit targets cleared, shapes prepared, then the clash, stage and fighter passes.
// Nothing runs while the battle work's flag 0x100 holds.
void EftDet_Update();
// The preparation loop of EftDet_Update alone.
void EftDet_PrepareAll();
// Each prepares one record's shape for the frame (bounds, delta, direction, zone); each answers 1.
int EftDet_PrepareSpheres(EftHitRec *rec);
int EftDet_PrepareCapsule(EftHitRec *rec);
int EftDet_PrepareNone(EftHitRec *rec);
void EftDet_ClashPass();
void EftDet_StagePass();
// The plain fighter pass, or the tag-team one in the tag-team combat mode.
void EftDet_FighterPass();
void EftDet_TagFighterPass();

// A record against one fighter's body parts: 1 on a hit, with hitPos, contact and dist written.
int EftDet_SpheresVsFighter(const BtlObj *obj, EftHitRec *rec);
int EftDet_CapsuleVsFighter(const BtlObj *obj, EftHitRec *rec);
int EftDet_NoneVsFighter(const BtlObj *obj, EftHitRec *rec);
// Two records against each other: 1 on contact, with both records' hitPos and contact written.
int EftDet_SpheresVsSpheres(EftHitRec *a, EftHitRec *b);
int EftDet_CapsuleVsCapsule(EftHitRec *a, EftHitRec *b);
int EftDet_CapsuleVsSpheres(EftHitRec *capsule, EftHitRec *spheres);
// A record of the list against the stage of its zone: 1 when it stops there. A breakable object
// it breaks lets it fly on (0). The second is the first with no owner.
int EftDet_TestStageAttack(EftHitRec *rec, int isBlast, int objectsOnly, int owner);
int EftDet_TestStage(EftHitRec *rec, int isBlast, int objectsOnly);

// A fighter hit of record idx on the defender's object: guard, else hit, then the outcome bit.
void EftDet_HitFighter(EftHitRec *rec, int target, int idx);
void EftDet_HitFighterMulti(EftHitRec *rec, int target, int idx);

// Impact memory: all of it (hit list set up, torn down or cleared), or one ending task's entry.
void EftDet_TagImpactReset();
void EftDet_TagImpactForget(GAddr task);
// The tag actor record `index` hit this frame: `preferred` when it was hit, else the lowest hit
// actor, else -1. The second form asks for a list record with its owner's target preferred.
int EftDet_TagHitTarget(int index, int preferred);
int EftDet_TagHitTarget(const EftHitRec *rec);

// Tests: answers that stand in for the neighbours the passes ask (null entries ask the real ones).
struct EftDetHooks {
    int (*tagActive)();
    int (*devCombat)();
    int (*target)(int actor);
    int (*allied)(int a, int b);
    int (*canInteract)(int a, int b);
    int (*hp)(int objId);
    BtlObj *(*obj)(int objId);
    int (*seqState)();
    int (*sightBlocked)(int objId);
    int (*beginBeam)(int objA, int objB);
    int (*struggleActive)();
    int (*dodge)(int objId, EftHitRec *rec);
    int (*deflect)(int objId, EftHitRec *rec);
    int (*reflect)(int objId, EftHitRec *rec);
    int (*absorb)(int objId, EftHitRec *rec);
    int (*guard)(int objId, EftHitRec *rec);
    int (*hit)(int objId, EftHitRec *rec);
};
void EftDet_SetHooksForTest(const EftDetHooks *hooks);
// The fighter pass's part filter: whether a part's sphere may reach the sweep's box (console 1:
// the console's steps alone, else the host reading that defers to them when too close to tell).
int EftDet_PartNearForTest(const ColBox *sweep, const Vec4 *center, f32 radius, int console);
