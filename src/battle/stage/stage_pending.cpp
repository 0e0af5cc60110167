// Placeholders of the stage world parts not built yet.
#include "battle/effect/eft_hit_types.h"
#include "battle/flow/btl_seq.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/col.h"
#include "battle/stage/stage.h"
#include "maths/rigid.h"
#include "port/core/pending.h"

// Battle scene steps: each notes its call. The stage change request goes to the loader with
// BtlStage_GetChangeTarget() once the scene tests watch the loader instead of this note.
PENDING int BtlStage_SwapChangeByte(int) { return 0; }
PENDING void BtlStage_RequestChange() { PENDING_NOTE(); }
PENDING int BtlStage_GetBurstKind() { return 0; }

// No stage record yet: no moon.
