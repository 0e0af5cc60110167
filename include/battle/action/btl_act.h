// The fighters' action state machine: the action ids and their classes, the attack move records,
// the per-frame update with its forced rules, the decisions from input and the queueing gates.
// Everything runs on the game thread; functions report through the fighter record and flags.
#pragma once

#include "battle/action/btl_act_ids.h"
#include "battle/action/btl_hit.h"
#include "battle/fighter/btl_mgr_chr.h"
#include "battle/fighter/btl_pred_ids.h"
// Attack, parameter, ki blast, super, skill and movement getters.
#include "battle/action/btl_tech.h"

// The fighter's facing relative to the camera (radians).
f32 BtlAct_GetFacingRelCam(BtlChar *chr);
// The clash exchange of the fighter: 1 with its path number and index; and whether it is on the
// exchange's second side.
int TagClash_GetExchange(BtlChar *chr, int *path, int *index);
int TagClash_ExchangeSide(BtlChar *chr);
// Hits and clashes of the frame.
void BtlColl_ClearActionBits(BtlChar *chr);
void BtlColl_UpdateGround(BtlChar *chr);
void BtlColl_Update();
void BtlColl_UpdateFrozen(BtlChar *chr);
void BtlClash_Update();
void TagClash_Reset();

// ---- rules and technique data the character API reads ----
// Frames of blinding left (the action code keeps the counter).
int BtlAct_GetBlindFrames(BtlChar *chr);
// The technique progress the action code stored (negative: none).
int BtlAct_GetProgressWord(BtlChar *chr);

// ---- handlers, queues and parameter fields the built-in self-tests drive ----
// The raw bytes of transformation slot 0..3 in the parameter record: the ki cost in units of
// 20,000, the signed form word, the target character (0xFF none), the kind (3: needs a moon) and
// the costume the form maps to.
struct BtlFormSlotParam {
    s32 costUnits, formWord, target, kind, costume;
};
void BtlParam_GetFormSlot(BtlChar *chr, int slot, BtlFormSlotParam *out);
// The hit stop of an attack start.
void BtlSuper_RequestHitStop(BtlChar *chr, int light);
// Balance values of the parameter record and the technique table.
int BtlParam_GetNormalCount(BtlChar *chr);
int BtlParam_GetRise(BtlChar *chr);
int BtlParam_GetStep(BtlChar *chr);
// How many swift counters the active member has landed.
int BtlAct_GetCounterTally(BtlChar *chr);
// The attack id of attack action 112..173 (its row of the attack action table), -1 none.
int BtlAct_GetAttackActionId(int action);
// The pose's dash speed factor (1.0 plain; re-dashing raises it).
f32 BtlAct_GetDashFactor(BtlChar *chr);
// ---- character and technique parameters the decisions, gates and gauges read ----

// ---- action ids: classes and technique slots ----
// Attack ids 0x070..0x0AD; technique ids 0x105..0x132.
int BtlAct_IsAttackId(int id);
int BtlAct_IsTechniqueId(int id);
// Technique slot class of an id: 0, 1 the skills, 2, 3 the supers, 4 the ultimate; -1 none.
int BtlAct_GetIdClass(int id);
int BtlAct_GetCurrentClass(BtlChar *chr);
int BtlAct_GetPrevClass(BtlChar *chr);
// The action id of super slot 2..4 (by its type) and of skill slot 0..1 (by its sequence).
int BtlAct_GetTechniqueAction(BtlChar *chr, int slot);
int BtlAct_GetSkillAction(BtlChar *chr, int slot);

// ---- attack move records ----
// One record per attack id (record index = id - 0x070), 62 in id order, in the battle's common
// resource file; little-endian, read in place.
struct BtlActAttackRec {
    u8 unk0;       // time value: the descriptor's speed = unk0 x 10.0 x 0.009259258
    s8 leadIn;     // actions queued ahead of the attack
    s8 inputKind;  // 0 none; 1..9 need input predicate 78 + inputKind
    u8 unk3;
    s8 parts;  // motion parts; 0 counts as 1
    s8 kind;   // opponent-state condition 0..8
    u16 motion;
    f32 unk8;
    s8 unkC;  // rate in tenths when positive
    s8 follow[2];
    s8 followAlt[2];  // used in max power mode
    s8 cut;
    s8 cutAlt;     // negative: none
    s8 needSkill;  // negative none; 0..31 bit of parameter flags 2, 32..63 of flags 3
    u16 flags;     // bit 0x20: camera cut by camera side
    u8 unk16[2];
};
static_assert(sizeof(BtlActAttackRec) == 24);
static_assert(offsetof(BtlActAttackRec, leadIn) == 1 && offsetof(BtlActAttackRec, inputKind) == 2);
static_assert(offsetof(BtlActAttackRec, parts) == 4 && offsetof(BtlActAttackRec, kind) == 5);
static_assert(offsetof(BtlActAttackRec, motion) == 6 && offsetof(BtlActAttackRec, unk8) == 8);
static_assert(offsetof(BtlActAttackRec, unkC) == 12 && offsetof(BtlActAttackRec, follow) == 13);
static_assert(offsetof(BtlActAttackRec, followAlt) == 15 && offsetof(BtlActAttackRec, cut) == 17);
static_assert(offsetof(BtlActAttackRec, cutAlt) == 18 && offsetof(BtlActAttackRec, needSkill) == 19);
static_assert(offsetof(BtlActAttackRec, flags) == 20 && offsetof(BtlActAttackRec, unk16) == 22);
constexpr int kBtlActAttackRecs = 62;

// The game address of the first record (0: none; every attack then prepares as the empty record).
void BtlAct_SetAttackTable(GAddr first);
GAddr BtlAct_GetAttackTable();
// Record `index` (0..61), or null for any other index or without a table.
const BtlActAttackRec *BtlAct_GetAttackRec(int index);
int BtlAct_TestAttackSkill(BtlChar *chr, int index);
void BtlAct_PrepareAttack(BtlChar *chr, int id);
void BtlAct_ResetAttack(BtlChar *chr);
void BtlAct_LatchAttack(BtlChar *chr);

// ---- action state and queue ----
void BtlAct_Request(BtlChar *chr, int id);
void BtlAct_SetQueue(BtlChar *chr, int slot, int id);
void BtlAct_ClearQueue(BtlChar *chr);
int BtlAct_HasQueued(BtlChar *chr);
int BtlAct_PopQueue(BtlChar *chr);
int BtlAct_GetCurrent(BtlChar *chr);
int BtlAct_GetRequested(BtlChar *chr);
int BtlAct_GetPrev(BtlChar *chr);
int BtlAct_GetQueued(BtlChar *chr);
int BtlAct_GetSwitchMember(BtlChar *chr);
// Once per fighter per battle frame, inside the motion stage.
void BtlAct_Update(BtlChar *chr);
// The forced-clash check and one hit test of the fighter.
void BtlAct_CheckForced(BtlChar *chr);
int BtlAct_QueueReaction(BtlChar *chr, int reaction);
int BtlAct_CheckStoryForced(BtlChar *chr);
int BtlAct_GetEvasionAttack(BtlChar *chr);
// Per-frame gauges and timers of one fighter.
void BtlAct_UpdateGauges(BtlChar *chr);
void BtlAct_UpdateTimers(BtlChar *chr);
// The member's use word of slot 0..4 (skills: use counters; supers: use marks); null outside.
s32 *BtlAct_UseWord(BtlChar *chr, int member, int slot);
// Freeze-like timers of the action code.
s32 &BtlAct_TimerFE4(BtlChar *chr);

// ---- helpers the handlers share ----
f32 BtlAct_GetGroundY(BtlChar *chr);
f32 BtlAct_GetHeight(BtlChar *chr);
f32 BtlAct_GetHeightRatio(BtlChar *chr);
f32 BtlAct_GetFramesToGround(BtlChar *chr);
f32 BtlAct_GetRotYRelCam(BtlChar *chr);
f32 BtlAct_GetVelDirRelCam(BtlChar *chr);
f32 BtlAct_ScaleSpeedByApproach(BtlChar *chr, f32 speed, f32 range);
f32 BtlAct_ScaleSpeedByDist(BtlChar *chr, f32 speed, f32 factor, f32 frames);
void BtlAct_SetPitchMotion(BtlChar *chr, int upMotion, int downMotion, int recalculate);
// Plays a sub-motion; the body node of its first fire event (the node shots leave from).
int BtlAct_PlaySubAnim(BtlChar *chr, int motion);
int BtlAct_IsAirMotion(BtlChar *chr, int useReaction);
void BtlAct_PushAngle(BtlChar *chr, f32 yaw, f32 speed, f32 arg);
void BtlAct_PushDir(BtlChar *chr, const Vec4 *dir, f32 speed, f32 arg);
void BtlAct_SetObjUnk(BtlChar *chr, f32 a, f32 b);
// The rush step (0..4) of a rush motion; 0 for any other motion.
int BtlAct_GetMotionLevel(BtlChar *chr, int motion);
int BtlAct_TestPoweredSkill(BtlChar *chr, int mask);
void BtlAct_PrepareSwitch(BtlChar *chr);
// Takes the fighter's active member's form (after a body exchange) as its current form.
void BtlAct_SetFormCurrent(BtlChar *chr);
void BtlAct_SetFormRandom(BtlChar *chr);
void BtlAct_CountAndMarkOpponent(BtlChar *chr);
void BtlAct_EndFlag98(BtlChar *chr);
void BtlAct_ApplyFlag94(BtlChar *chr);

// ---- decisions from input ----
// Each writes the queue from slot 0 and returns the entries written (0: nothing decided).
int BtlDecide_Main(BtlChar *chr, u32 mask);
int BtlDecide_Attack(BtlChar *chr, u32 mask);
int BtlDecide_Common(BtlChar *chr, u32 mask);
int BtlDecide_QueueAttack(BtlChar *chr, int id);
// The frame's action bits: each action of 25..215 that has one sets its bit of actBits (several
// actions share a bit); the test answers whether the action's bit is set (0 for actions without).
void BtlColl_AddActionBit(BtlChar *chr, int id);
int BtlColl_TestActionBit(BtlChar *chr, int id);

// ---- queueing gates and selectors ----
int BtlAct_CanTransform(BtlChar *chr, int slot, int fullCheck, int needAllowed);
int BtlAct_CheckTransformInput(BtlChar *chr);
int BtlAct_QueueTransform(BtlChar *chr, int slot);
int BtlAct_CanFuse(BtlChar *chr, int slot, int fullCheck, int needAllowed, s32 *partner);
int BtlAct_CheckFusionInput(BtlChar *chr);
int BtlAct_QueueFusion(BtlChar *chr, int slot, int partner);
int BtlAct_CanSwitch(BtlChar *chr, int needGauge, int needAllowed);
int BtlAct_CheckSwitchInput(BtlChar *chr);
int BtlAct_QueueSwitch(BtlChar *chr);
int BtlAct_CanUseTechnique(BtlChar *chr, int slot);
int BtlAct_CanQueueTechnique(BtlChar *chr, int slot);
int BtlAct_QueueTechnique(BtlChar *chr, int slot);
int BtlAct_CheckTechniqueInput(BtlChar *chr);
int BtlAct_QueueComboFinish(BtlChar *chr);
int BtlAct_CanUseSkill(BtlChar *chr, int slot);
int BtlAct_CheckSkillInput(BtlChar *chr);
int BtlAct_GetLandingAction(BtlChar *chr, int kind);
int BtlAct_GetDownAction(BtlChar *chr);
int BtlAct_GetChainAction(BtlChar *chr, int kind);
int BtlAct_GetIdleFollowUp(BtlChar *chr);
int BtlAct_GetAction14or16(BtlChar *chr);
int BtlAct_GetAction11or15(BtlChar *chr);
int BtlAct_QueueFlag21Action(BtlChar *chr);
int BtlAct_QueueFlag21ActionB(BtlChar *chr);
int BtlAct_CheckRecoveryInput(BtlChar *chr, int held);

// ---- what the action code asks its neighbours ----
// Parameters by kind; `index` is the slot, column or kind the getter takes.
enum class ActParam : int {
    Flags, Flags2, Flags3, Unk0, CanFly, Unk84, Unk88, Unk8A, Unk8F, Count80, AmountA, AmountB, GaugeB,
    KiRegenLimit, KiRegenRate, KiRecoverRate, BlastGainRate, MaxPowerDrain, UnkAC, CountSlots, SlotId,
    SlotCost, SlotA0, SlotA4, SlotA8, UnkADBit, UnkB1, UnkB4, UnkB7, CostAE, UnkBA /* index n * 4 + m */,
    SuperType, SuperKiCost, SuperFlags, SkillSequence, SkillFlags, SkillBlastCost, SkillId, KiBlastCost,
    ExtraTarget,
    SearchRateA, SearchRateB,  // the search window's growth a frame, as f32 bits
    Count
};
struct BtlActNeighbours {
    int (*predicate)(BtlChar *chr, BtlPred id);  // input predicate 1..115
    int (*param)(BtlChar *chr, ActParam which, int index);
    f32 (*switchTime)(BtlChar *chr);   // member switch time in seconds
    f32 (*moveSpeed)(BtlChar *chr, int n);
    int (*assistTake)(int actor);      // pending assist technique slot, -1 none
    int (*relayTake)(int actor);       // pending relay action, -1 none
    int (*beginVanish)(int a, int b);  // 1 when a vanish clash of actors a and b begins
    int (*fusionLocal)();
    int (*fusionRequest)(int actor, int slot);
    int (*allowsTransform)(int actor);
    int (*stageHasMoon)();
    f32 (*stageTop)();
    f32 (*stageBottom)();
    f32 (*charaHeight)(int objId);
    int (*counterRuleOn)();
    void (*counterCapture)(BtlChar *chr);
};
// Null puts the game's neighbours back.
void BtlAct_SetNeighboursForTest(const BtlActNeighbours *n);
// The neighbours in use (the real ones unless a test handed in its own).
const BtlActNeighbours &BtlAct_N();
void BtlAct_ResetForTest();

// ---- throws, member switch and changes, skills (handlers are in btl_act_ids.h) ----
void BtlActThrow_SetReleaseHeading(BtlChar *chr);
// Whether a slam in its dive (`frames` frames so far) ends by time or water: never within its first
// 10 frames, at 90, or when a diver (parameter flag 0x400) comes within 3 heights of the water
// surface at `waterY` (hasWater 0: the stage has none).
int BtlActThrow_SlamRunsOut(BtlChar *chr, int frames, int hasWater, f32 waterY);
void BtlActChange_SetFlags(BtlChar *chr);
void BtlActChange_PushBack(BtlChar *chr);
void BtlActChange_Finish(BtlChar *chr);
void BtlActSwitch_SaveEntryPlacement(BtlChar *chr);
// The knock-out switch's fly-in start: from the other start place over the own one, rising at 40
// degrees up to the stage top (at most 300 units), kept within `limit` of the stage centre.
void BtlActSwitch_EntryPlacement(const Vec4 *own, const Vec4 *other, f32 top, const Vec4 *centre, f32 limit,
                                 Vec4 *pos, Vec4 *rot);
int BtlActSwitch_SetLeaveCut(BtlChar *chr);
void BtlActSwitch_SetEnterCut(BtlChar *chr);
void BtlSkill_Apply(BtlChar *chr, int slot);
void BtlSkill_UpdateTimers(BtlChar *chr);
void BtlSkill_PlayAnim(BtlChar *chr, int slot);
void BtlSkill_SetFxBit(BtlChar *chr, int slot);
void BtlSkill_SetFlag(BtlChar *chr, int slot);
// ---- super techniques (class c 2..4; B = 34 x c + 193 is the class's first animation) ----
void BtlSuper_RequestCut(BtlChar *chr, int cls);
void BtlSuper_SetStartFx(BtlChar *chr, int cls);
void BtlSuper_SetClassFlag(BtlChar *chr, int cls, int force);
void BtlSuper_PlayStartSound(BtlChar *chr, int cls, int force);
void BtlSuper_SetClass(BtlChar *chr, int cls);
void BtlSuper_SetFiringFlags(BtlChar *chr);
void BtlSuper_SetRushFlags(BtlChar *chr);
void BtlSuper_SetObjUnk(BtlChar *chr);
void BtlSuper_VibrateCharge(BtlChar *chr);
// Pushes the fighter back by the slot's hit-direction kind; `loop` 1 in a fire loop.
void BtlSuper_Recoil(BtlChar *chr, int cls, int loop);
// Camera shake and rumble on the fire events: kind 0 in a fire animation, 1 in a fire loop.
void BtlSuper_ShakeOnEvent(BtlChar *chr, int cls, int kind);
// The animation step that brings the first fire event within `seconds`.
void BtlSuper_FitAnimToEvent(BtlChar *chr, f32 seconds);
// Start and end bookkeeping; class 4 starts only when forced (the ultimate start does it).
void BtlSuper_Begin(BtlChar *chr, int cls, int force);
void BtlSuper_Leave(BtlChar *chr, int cls);
// Requests the fall (slot flag 0x4000) or neutral.
void BtlSuper_Finish(BtlChar *chr, int cls);
// The member's count of completed sacrifice techniques of slot 2..4 (beside the use words); null outside.
s32 *BtlSuper_FiredWord(BtlChar *chr, int member, int slot);
// Adds step `step` of a rush sequence to the fighter's measurement (hits, frames, drain events).
void BtlSuper_MeasureRushStep(BtlChar *chr, int cls, int step);
// The queued damage of a rush; fromAnim 1 counts the current animation's hits, 0 the measured ones.
void BtlSuper_SetupRushDamage(BtlChar *chr, int cls, int fromAnim);
// The queued damage of a throw from the current attack record.
void BtlActThrow_SetupDamage(BtlChar *chr, int extraHit);
// Turns the fighter against the yaw of the current animation's root key.
void BtlActThrow_TurnByRootYaw(BtlChar *chr);
// The throw state's words: thr.words[i] is the word at byte 0x10 + 4 x i of the state. The release
// yaw and pitch are the record's `releaseYaw` and `releasePitch`.
enum BtlThrowWord : int {
    kThrSteps, kThrLanding, kThrPartnerStep, kThrLastStep, kThrPartnerChara, kThrPartnerCostume, kThrPartnerVariant,
    kThrPartnerExtra, kThrRelease, kThrPickedUp, kThrHoldBody, kThrTurnToAttacker, kThrDeadDown, kThrHoldPose,
    kThrAtkForm, kThrDefForm, kThrPlaceFirst, kThrWord54, kThrHalfDamage, kThrKeepHeight
};
// Frames a form change may wait for its model before the technique goes on without it.
constexpr int kBtlFormWaitFrames = 300;

// ---- helpers of the handler families ----
// A guarded blow against an opponent in 0x0C9 decides a new attack (mask 1) and takes it once the
// animation's progress passes `point`.
void BtlAct_CancelOnOppC9(BtlChar *chr, f32 point);
// The current attack record's voice kind, when it has one.
void BtlAct_PlayPickedVoice(BtlChar *chr);
// Plays sub-motion 411; the striking-limb code of its first hit event: 45 (a side-0 node), 31
// (side 1), 21 none.
int BtlAct_StartSub19B(BtlChar *chr);
// ---- the charge of the smashes ----
// max(rate A x (1 - m) + rate B x m, 0.1) with m the momentum unkD80 / 100000.
f32 BtlAct_GetChargeRate(BtlChar *chr);
// One held frame: the raw charge grows by rate x 0.0444; the level (0..1) by 0.0444 until the raw
// charge fills. 1 when the level is full.
int BtlAct_StepCharge(BtlChar *chr);
void BtlAct_SetChargeFromAnim(BtlChar *chr);
// The hold motion lasts max(1.5 / rate, 0.75) s; the wind-up steps at 2 x the unfloored rate.
void BtlAct_SetChargeAnimDuration(BtlChar *chr);
void BtlAct_SetChargeAnimStep(BtlChar *chr);
// ---- descriptor strikes ----
// The follow-ups of a landed descriptor strike, taken past its cancel point unless guarded.
void BtlAct_DecideAttackFollow(BtlChar *chr, BtlActAttack *attack);
// ACT_IDLE_ONCE after a miss when the descriptor asks for it (flags 0x400), else ACT_NEUTRAL.
void BtlAct_RequestAttackEnd(BtlChar *chr, const BtlActAttack *attack);
// Measures the queued attack's parts one a frame (frame 0 first) by playing each on the second
// layer; returns the running time.
f32 BtlAct_PlayAttackPart(BtlChar *chr, BtlActAttack *atk, int frame, f32 time);
// Widens the search window one frame; 1 when its half-angle crossed `limit` in this call.
int BtlAct_GrowSearchWindow(BtlChar *chr, f32 limit);
int BtlAct_IsOppInSearchWindow(BtlChar *chr);
// The rest motion: 0 or 1 (tired) on the ground, 38 or 39 hovering, 395 sinking (cannot fly).
int BtlAct_GetIdleMotion(BtlChar *chr);
// Landing sound and effect bits; heavy bodies also rumble and shake the cameras near them.
void BtlAct_PlayLandFx(BtlChar *chr, int hard);
// ---- stagger, launch and blow-away helpers ----
// The next of n rotating stagger variants (0 for n below 2).
int BtlActB_NextVariant(BtlChar *chr, int n);
// The common reaction frame: flags 213, 149, 150, and hover while submerged.
void BtlActB_SetReactionFlags(BtlChar *chr);
// The lying motion after a fall.
int BtlActB_PickDownAnim(BtlChar *chr);
// One frame of button mashing on an animation rate: sets the step, returns the decayed rate.
f32 BtlActB_UpdateMashRate(BtlChar *chr, f32 rate, int scaled);
// 1 when a knocked-out fighter is to bring in its next member; a counter (may be null) delays it.
int BtlActB_TickMemberChange(BtlChar *chr, s32 *counter);
// The character's property byte (bit 0x40: bounces off walls when blown away).
int BtlActB_GetCharaProperty(BtlChar *chr);
