// Everything the computer opponent asks of its neighbours (battle flow, fighters, tag layer,
// stage), in one table so that tests can answer for them. The game always runs the real table.
#pragma once
#include "battle/stage/stage.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlAiNeighbours {
    // battle flow and stage
    u64 (*battleFlags)();  // the battle work's flags
    int (*seqState)();
    int (*stageReady)();
    int (*stage4Or27)();
    int (*traceSegment)(const StgColSeg *seg);
    int (*hitObj)();        // stage object id of the last trace's hit, -1 static collision
    GAddr (*commonPack)();  // the common battle pack (0 none)
    u32 (*commonPackSize)();
    // fighters by actor
    int (*charCount)();
    int (*isFrozen)(int actor);
    int (*currentAction)(int actor);
    int (*cutActive)(int actor);
    GAddr (*objParam)(int actor);  // the AI parameter block of the actor's battle object
    // tag layer
    int (*tagActive)();
    int (*tagCount)();
    int (*target)(int actor);
    int (*pair)(int actor);
    int (*allied)(int a, int b);
    int (*canInteract)(int a, int b);
    int (*setTarget)(int actor, int target);  // 1 when the target was taken
    int (*fusionWaiting)(int actor);
    // fighter queries by object id
    int (*isInputInjected)(int obj);
    void (*setInjectedInput)(int obj, u32 buttons, f32 x, f32 y);
    void (*getPos)(int obj, Vec4 *out);
    void (*getRot)(int obj, Vec4 *out);
    f32 (*getHeight)(int obj);
    f32 (*getRadius)(int obj);
    f32 (*getCloseRange)(int obj);
    f32 (*getSpeed)(int obj);
    int (*getHp)(int obj);
    int (*getHpMax)(int obj);
    // sequence runner, picks and step tests
    f32 (*chargeRate)(int obj);
    f32 (*getAltitude)(int obj);
    f32 (*stageTop)();
    f32 (*stageInnerRadius)();
    int (*anyHasFlag128)();
    int (*blastShots)(int obj);
    int (*isBlastPassing)(int obj);
    void (*markIncomingBlast)(int obj);
    int (*paramByte8F)(int obj, int n);
    int (*pickFusionSlot)(int obj);
    int (*pickTransformSlot)(int obj);
    int (*memberCount)(int obj);
    int (*activeMember)(int obj);
    int (*switchTarget)(int obj);
    int (*memberHpPercent)(int obj, int member);
    int (*memberKiPercent)(int obj, int member);
    int (*isBlockedByOpponent)(int obj);
    int (*clashCountA)(int obj);
    int (*clashCountB)(int obj);
    f32 (*unkE44B)(int obj);
    int (*unkD74Diff)(int obj);
    int (*getKi)(int side);
    int (*getBlast)(int side);
    int (*getMaxPower)(int obj);
    int (*poweredUp)(int side);
    int (*cpuLevel)(int obj);
    int (*aiType)(int obj);
    GAddr (*moveTable)(int obj);
    GAddr (*skillTable)(int obj);
    int (*hasParamBit80)(int obj);
    u32 (*paramFlags)(int obj);
    u32 (*paramUnk14)(int obj);
    u32 (*paramUnk18)(int obj);
    int (*paramByte2)(int obj);
    int (*stateNo)(int obj);  // animation state number 0..511
    u64 (*stateWord)(int obj);
    int (*unk1290)(int obj);
    int (*unkE40)(int obj);
    int (*checkUnkCAC)(int obj);
    int (*isUnkCACPaired)(int obj);
    int (*testFlag05)(int obj);
    int (*testFlag66)(int obj);
    int (*testFlag98)(int obj);
    int (*testFlagBE)(int obj);
    int (*stunTimer)(int obj);
    int (*isInClashA)(int obj);
    int (*promptButtons)(int obj);
    int (*oppSkillKind)(int obj);
    int (*oppMoveKind)(int obj);
    int (*isOppSkillFlag4)(int obj);
    int (*testOppSkillFlags)(int obj);
    f32 (*techniqueProgress)(int obj);
    int (*attackAttr)(int obj);
    int (*isUnk106CLow)(int obj);
    int (*isUnk1070Set)(int obj);
    int (*findIncomingBlast)(int obj, int mode);
    int (*armorBreakLevel)(int obj);
    int (*canTransform)(int obj);
    int (*transformCost)(int obj);
    int (*isChangingForm)(int obj);
    int (*canFuse)(int obj);
    int (*canSwitch)(int obj);
    int (*isAnimFlag2800)(int obj);
    int (*hasBlastLimit)(int obj);
    int (*testPoseBit80)(int obj, int always);
    int (*isMoveSlotActive)(int obj, int slot);
    int (*isMoveFlag100)(int obj, int slot);
    int (*oppSkillClass)(int obj);  // the target's technique slot, -1 none
    // movement, attacks and tag steering
    f32 (*stageRadius)();
    int (*startPlace)(int team, Vec4 *pos);  // the team's start place
    void (*findPath)(const Vec4 *from, const Vec4 *to, StgNavPath *path);
    int (*sideObjId)(int side);
    void (*getBasePos)(int obj, Vec4 *out);
    f32 (*getYaw)(int obj);
    void (*getVelocity)(int obj, Vec4 *out);
    f32 (*getGroundY)(int obj);
    int (*isClose)(int obj);
    int (*testFlag0F)(int obj);
    int (*paramByte84)(int obj, int n);
    int (*paramByte8A)(int obj);
    int (*paramByte8D)(int obj);
    int (*blastRoom)(int obj);
    int (*blastRoomB)(int obj);
};

const BtlAiNeighbours &BtlAi_Nb();
const BtlAiNeighbours &BtlAi_RealNeighbours();
void BtlAi_SetNeighboursForTest(const BtlAiNeighbours *n);  // null: the real ones
