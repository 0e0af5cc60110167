// Placeholder of the trails until they are built.
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_trail.h"
#include "port/core/pending.h"

// Families not built yet: no manager, so nothing is created and every handle is refused.
PENDING BtlTask *EftTrail_Start(const Vec4 *, const Vec4 *, f32, const Vec4 *, f32, f32, f32, f32) { return nullptr; }
PENDING int EftTrail_End(BtlTask *, int) { return 0; }
PENDING int EftTrail_SetPos(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftTrail_SetWidth(BtlTask *, f32) { return 0; }

