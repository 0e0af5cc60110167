// Placeholder of the action state machine until it is built: no action runs.
#include "battle/action/btl_act.h"
#include "battle/action/btl_act_ids.h"
#include "battle/action/btl_hit.h"
#include "battle/tag/tag_battle.h"
#include "port/core/pending.h"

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

// The tag layer's relay pass-through: body stops hold.
PENDING int TagRelay_IgnoreBodyStop(int) { return 0; }
// The per-character work does not name the property byte yet: no character bounces off walls.
PENDING int BtlActB_GetCharaProperty(BtlChar *) { return 0; }
