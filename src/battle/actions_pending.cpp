// Placeholder of the action state machine until it is built: no action runs.
#include "battle/btl_act.h"
#include "battle/btl_act_ids.h"
#include "battle/btl_hit.h"
#include "battle/tag_battle.h"
#include "port/pending.h"

PENDING const u8 *BtlSuper_GetPromptRow(BtlChar *, int) { return nullptr; }

// No attack, plain parameters, no hit or clash resolution.
PENDING void BtlColl_UpdateGround(BtlChar *) {}
PENDING void BtlClash_Update() {}
// Battle lifecycle and frame steps: each notes its call.
PENDING void TagClash_Reset() { PENDING_NOTE(); }
// Plain parameters for the fighter's damage, status, movement and placement: every blow taken
// whole, no skills, no technique placements, no clash exchange, no shot limits, no action update.
PENDING void BtlSuper_GetStagePlacement(BtlChar *, int, int, Vec4 *pos, Vec4 *rot) { *pos = *rot = Vec4{}; }
PENDING int TagClash_GetExchange(BtlChar *, int *, int *) { return 0; }
PENDING int TagClash_ExchangeSide(BtlChar *) { return 0; }

// No parameter flags, technique or skill shots, attack or ki-blast kind yet: zeros, one shot.
// No technique data yet: nothing may be used, no slot has a character or a cost, no parameters.
PENDING int BtlAct_GetBlindFrames(BtlChar *) { return 0; }
PENDING int BtlAct_GetProgressWord(BtlChar *) { return -1; }

// The self-tests' handlers and fields: no slot is defined, nothing queues, handlers note their call.
PENDING void BtlParam_GetFormSlot(BtlChar *, int, BtlFormSlotParam *out) { *out = {0, 0, 0xFF, 0, 0}; }
PENDING void BtlAct_Action39(BtlChar *chr, int phase) { PENDING_NOTE(2, chr->player, phase); }
PENDING void BtlAct_Thrown(BtlChar *chr, int phase) { PENDING_NOTE(2, chr->player, phase); }
PENDING void BtlAct_Throw(BtlChar *chr, int phase) { PENDING_NOTE(2, chr->player, phase); }
PENDING void BtlAct_AscendHandler(BtlChar *chr, int phase) { PENDING_NOTE(2, chr->player, phase); }
PENDING void BtlAct_DescendHandler(BtlChar *chr, int phase) { PENDING_NOTE(2, chr->player, phase); }
PENDING void BtlSuper_RequestHitStop(BtlChar *chr, int light) { PENDING_NOTE(2, chr->player, light); }
PENDING int BtlParam_GetNormalCount(BtlChar *) { return 0; }
PENDING int BtlParam_GetRise(BtlChar *) { return 0; }
PENDING int BtlParam_GetStep(BtlChar *) { return 0; }
PENDING int BtlAct_GetCounterTally(BtlChar *) { return 0; }
// No attack action table yet: attack actions name no attack.
PENDING int BtlAct_GetAttackActionId(int) { return -1; }
PENDING f32 BtlAct_GetDashFactor(BtlChar *) { return kOne; }
// No form table yet: the form stays.
// Action handlers not built yet: every phase does nothing, so a fighter stays in the action until a
// forced rule moves it.
PENDING void BtlAct_JumpStartHandler(BtlChar *, int) {}
PENDING void BtlAct_JumpAirHandler(BtlChar *, int) {}
PENDING void BtlAct_HopHandler(BtlChar *, int) {}
PENDING void BtlAct_FastAscendHandler(BtlChar *, int) {}
PENDING void BtlAct_FastDescendHandler(BtlChar *, int) {}
PENDING void BtlAct_HomingDashHandler(BtlChar *, int) {}
PENDING void BtlAct_SorvelDashHandler(BtlChar *, int) {}
PENDING void BtlAct_StepHandler(BtlChar *, int) {}
PENDING void BtlAct_StepInHandler(BtlChar *, int) {}
PENDING void BtlAct_VanishStepHandler(BtlChar *, int) {}
PENDING void BtlAct_VanishBehindHandler(BtlChar *, int) {}
PENDING void BtlAct_RecoverHandler(BtlChar *, int) {}
PENDING void BtlAct_VanishAttackHandler(BtlChar *, int) {}
PENDING void BtlAct_VanishAttackQuickHandler(BtlChar *, int) {}
PENDING void BtlAct_WarpBehindAttackHandler(BtlChar *, int) {}
PENDING void BtlAct_WarpAheadAttackHandler(BtlChar *, int) {}
PENDING void BtlAct_SlideToAttackHandler(BtlChar *, int) {}
PENDING void BtlAct_RushToAttackHandler(BtlChar *, int) {}
PENDING void BtlAct_HopBackAttackHandler(BtlChar *, int) {}
PENDING void BtlAct_CircleDashHandler(BtlChar *, int) {}
PENDING void BtlAct_RushDashHandler(BtlChar *, int) {}
PENDING void BtlAct_VanishDashHandler(BtlChar *, int) {}
PENDING void BtlAct_SearchHandler(BtlChar *, int) {}
PENDING void BtlAct_ChargeHandler(BtlChar *, int) {}
PENDING void BtlAct_GuardHandler(BtlChar *, int) {}
PENDING void BtlAct_Action3A(BtlChar *, int) {}
PENDING void BtlAct_Action3B(BtlChar *, int) {}
PENDING void BtlAct_Action3C(BtlChar *, int) {}
PENDING void BtlAct_Action3D(BtlChar *, int) {}
PENDING void BtlAct_Action3E(BtlChar *, int) {}
PENDING void BtlAct_Action3F(BtlChar *, int) {}
PENDING void BtlAct_Action40(BtlChar *, int) {}
PENDING void BtlAct_Action41(BtlChar *, int) {}
PENDING void BtlAct_Action42(BtlChar *, int) {}
PENDING void BtlAct_Action43(BtlChar *, int) {}
PENDING void BtlAct_KiVolley95(BtlChar *, int) {}
PENDING void BtlAct_KiBlastHandler(BtlChar *, int) {}
PENDING void BtlAct_ChargedKiBlastHandler(BtlChar *, int) {}
PENDING void BtlAct_DashKiBlastHandler(BtlChar *, int) {}
PENDING void BtlAct_DashChargedKiBlastHandler(BtlChar *, int) {}
PENDING void BtlAct_KiBlastB2(BtlChar *, int) {}
PENDING void BtlAct_KiBlastChargeB3(BtlChar *, int) {}
PENDING void BtlAct_GrabDash(BtlChar *, int) {}
PENDING void BtlAct_SlamThrow(BtlChar *, int) {}
PENDING void BtlAct_SlamThrown(BtlChar *, int) {}
PENDING void BtlAct_DragDown(BtlChar *, int) {}
PENDING void BtlAct_DraggedDown(BtlChar *, int) {}
PENDING void BtlAct_TransformA(BtlChar *, int) {}
PENDING void BtlAct_TransformB(BtlChar *, int) {}
PENDING void BtlAct_TransformC(BtlChar *, int) {}
PENDING void BtlAct_TransformD(BtlChar *, int) {}
PENDING void BtlAct_TransformE(BtlChar *, int) {}
PENDING void BtlAct_Fusion(BtlChar *, int) {}
PENDING void BtlAct_SwitchLeave(BtlChar *, int) {}
PENDING void BtlAct_SwitchArriveWait(BtlChar *, int) {}
PENDING void BtlAct_SwitchArriveLand(BtlChar *, int) {}
PENDING void BtlAct_KoSwitchLoad(BtlChar *, int) {}
PENDING void BtlAct_KoSwitchEnterWait(BtlChar *, int) {}
PENDING void BtlAct_KoSwitchFlyIn(BtlChar *, int) {}
PENDING void BtlAct_RoundReset(BtlChar *, int) {}
PENDING void BtlAct_ClashBlowsHandler(BtlChar *, int) {}
PENDING void BtlAct_ClashVanishHandler(BtlChar *, int) {}
PENDING void BtlAct_ClashExchangeHandler(BtlChar *, int) {}
PENDING void BtlAct_SkillBasic(BtlChar *, int) {}
PENDING void BtlAct_SkillTeleport(BtlChar *, int) {}
PENDING void BtlAct_SkillInstant(BtlChar *, int) {}
PENDING void BtlAct_ChangeRandomCharaHandler(BtlChar *, int) {}
PENDING void BtlAct_ClashLostHandler(BtlChar *, int) {}
PENDING void BtlAct_UltimateStartHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperBeamHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperWarpBeamHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperLongBeamHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperChargeHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperRepeatHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperQuickBeamHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperQuickLongBeamHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperRushDashHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperRushStrikeHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperRushFlyHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperRushFollowHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperRushFinishHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperRushSequenceHandler(BtlChar *, int) {}
PENDING void BtlAct_ClashStruggleHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperRushCaughtHandler(BtlChar *, int) {}
PENDING void BtlAct_SuperLaunchedUpHandler(BtlChar *, int) {}

// Parameters the action core reads: plain values until the character data is read.
// No throw, change, skill or handler helpers yet: nothing happens, nothing is found.
PENDING void BtlActThrow_SetReleaseHeading(BtlChar *) {}
PENDING void BtlActChange_SetFlags(BtlChar *) {}
PENDING void BtlActChange_PushBack(BtlChar *) {}
PENDING void BtlActChange_Finish(BtlChar *chr) { BtlAct_Request(chr, ACT_NEUTRAL); }
PENDING void BtlActSwitch_SaveEntryPlacement(BtlChar *) {}
PENDING int BtlActSwitch_SetLeaveCut(BtlChar *) { return 0; }
PENDING void BtlActSwitch_SetEnterCut(BtlChar *) {}
PENDING void BtlSkill_Apply(BtlChar *, int) {}
PENDING void BtlSkill_UpdateTimers(BtlChar *) {}
PENDING void BtlSkill_PlayAnim(BtlChar *, int) {}
PENDING void BtlSkill_SetFxBit(BtlChar *, int) {}
PENDING void BtlSkill_SetFlag(BtlChar *, int) {}
PENDING int BtlAct_GrowSearchWindow(BtlChar *, f32) { return 0; }
PENDING int BtlAct_IsOppInSearchWindow(BtlChar *) { return 0; }

// No reactions to blasts, clashes or guard tests yet: nothing is guarded, dodged or clashed.
PENDING int BtlColl_TryDodge(int, EftHitRec *) { return 0; }
PENDING int BtlColl_TryDeflect(int, EftHitRec *) { return 0; }
PENDING int BtlColl_TryReflect(int, EftHitRec *) { return 0; }
PENDING int BtlColl_TryAbsorb(int, EftHitRec *) { return 0; }
PENDING int BtlColl_TryGuard(int, EftHitRec *) { return 0; }
PENDING int BtlColl_Hit(int, EftHitRec *) { return 0; }
PENDING void BtlColl_PlayContactSound(EftHitRec *, int) {}
PENDING int BtlColl_StartThrow(BtlChar *, BtlChar *, int, u32) { return 0; }
PENDING int BtlColl_GuardBlast(BtlChar *, EftHitRec *) { return 0; }
PENDING int BtlColl_GuardStrike(BtlChar *, EftHitRec *) { return 0; }
PENDING int BtlColl_GuardRush(BtlChar *, EftHitRec *) { return 0; }
PENDING int BtlColl_HitByBlast(BtlChar *, EftHitRec *) { return 0; }
PENDING int BtlColl_HitByStrike(BtlChar *, EftHitRec *) { return 0; }
PENDING int BtlColl_HitByRush(BtlChar *, EftHitRec *) { return 0; }
PENDING void BtlColl_PlayHitSound(BtlChar *, EftHitRec *, int) {}
PENDING int BtlClash_UpdateA(int) { return 0; }
PENDING int BtlClash_UpdateB(int) { return 0; }
PENDING int BtlClash_UpdateC(int) { return 0; }
PENDING f32 BtlClash_CalcBias(f32) { return kZero; }
PENDING int BtlClash_BothInClashA() { return 0; }
PENDING void BtlClash_HoldClashA(BtlChar *) {}
PENDING int BtlClash_BothInActionFA() { return 0; }
PENDING int BtlClash_BothInActionFB() { return 0; }
PENDING int BtlClash_BothInActionFC() { return 0; }
PENDING void BtlClash_EndActionFA(BtlChar *) {}
PENDING void BtlClash_EndActionFC(BtlChar *) {}
PENDING int TagClash_BeginBeam(int, int) { return 0; }
PENDING int TagClash_BeginVanish(int, int) { return 0; }
PENDING void TagClash_UpdateExchanges() {}
PENDING void TagClash_ReleaseExchange(int, int) {}
PENDING int TagClash_RunRegression() { return 0; }
PENDING int ClashAnswers_RunRegression() { return 0; }
PENDING int TagClash_SceneStep(int) { return 0; }

// The tag layer's counter target and relay pass-through: no counter target, body stops hold.
PENDING void TagBattle_CounterTarget(int, int) {}
PENDING int TagRelay_IgnoreBodyStop(int) { return 0; }
// The per-character work does not name the property byte yet: no character bounces off walls.
PENDING int BtlActB_GetCharaProperty(BtlChar *) { return 0; }
