// Placeholder of the action state machine until it is built: no action runs.
#include "battle/btl_act.h"
#include "battle/btl_act_ids.h"
#include "battle/btl_hit.h"
#include "battle/tag_battle.h"
#include "port/pending.h"

PENDING const u8 *BtlSuper_GetPromptRow(BtlChar *, int) { return nullptr; }

// Plain parameters for the fighter's damage, status, movement and placement: every blow taken
// whole, no skills, no technique placements, no clash exchange, no shot limits, no action update.
PENDING void BtlSuper_GetStagePlacement(BtlChar *, int, int, Vec4 *pos, Vec4 *rot) { *pos = *rot = Vec4{}; }

// No parameter flags, technique or skill shots, attack or ki-blast kind yet: zeros, one shot.
// No technique data yet: nothing may be used, no slot has a character or a cost, no parameters.
PENDING int BtlAct_GetBlindFrames(BtlChar *) { return 0; }
PENDING int BtlAct_GetProgressWord(BtlChar *) { return -1; }

// The self-tests' handlers and fields: no slot is defined, nothing queues, handlers note their call.
PENDING void BtlParam_GetFormSlot(BtlChar *, int, BtlFormSlotParam *out) { *out = {0, 0, 0xFF, 0, 0}; }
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
PENDING void BtlAct_SmashChargeHandler(BtlChar *, int) {}
PENDING void BtlAct_SmashFullHandler(BtlChar *, int) {}
PENDING void BtlAct_DashSmashHandler(BtlChar *, int) {}
PENDING void BtlAct_FlyingKickHandler(BtlChar *, int) {}
PENDING void BtlAct_LiftStrikeHandler(BtlChar *, int) {}
PENDING void BtlAct_SmashVanishHandler(BtlChar *, int) {}
PENDING void BtlAct_Action67to69(BtlChar *, int) {}
PENDING void BtlAct_Action6A(BtlChar *, int) {}
PENDING void BtlAct_Action6Bto6F(BtlChar *, int) {}
PENDING void BtlAct_AttackHandler(BtlChar *, int) {}
PENDING void BtlAct_AttackDashHandler(BtlChar *, int) {}
PENDING void BtlAct_AttackVolleyDashHandler(BtlChar *, int) {}
PENDING void BtlAct_StunHandler(BtlChar *, int) {}
PENDING void BtlAct_LieDownHandler(BtlChar *, int) {}
PENDING void BtlAct_FallHandler(BtlChar *, int) {}
PENDING void BtlAct_DownHandler(BtlChar *, int) {}
PENDING void BtlAct_AirStunHandler(BtlChar *, int) {}
PENDING void BtlAct_GetUpHandler(BtlChar *, int) {}
PENDING void BtlAct_ActionE6(BtlChar *, int) {}
PENDING void BtlAct_ActionE7(BtlChar *, int) {}
PENDING void BtlAct_ActionE8E9(BtlChar *, int) {}
PENDING void BtlAct_ActionEA(BtlChar *, int) {}
PENDING void BtlAct_ActionEB(BtlChar *, int) {}

// Parameters the action core reads: plain values until the character data is read.
// No throw, change, skill or handler helpers yet: nothing happens, nothing is found.


// Parameters the action core reads: plain values until the character data is read.
// No throw, change, skill or handler helpers yet: nothing happens, nothing is found.

// No reactions to blasts, clashes or guard tests yet: nothing is guarded, dodged or clashed.

// The tag layer's counter target and relay pass-through: no counter target, body stops hold.
PENDING void TagBattle_CounterTarget(int, int) {}
PENDING int TagRelay_IgnoreBodyStop(int) { return 0; }
// The per-character work does not name the property byte yet: no character bounces off walls.
PENDING int BtlActB_GetCharaProperty(BtlChar *) { return 0; }
