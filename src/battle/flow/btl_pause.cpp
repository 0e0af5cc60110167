// The pause layer's polls that the battle sequence asks each frame.
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_seq.h"
#include "battle/tag/tag_battle.h"
#include "sys/pad.h"

int BtlPause_CheckStart() {
    // Over the network the skip comes with the partner's packet; the tag layer does not hand that bit
    // out yet, so a networked intro is never skipped from here.
    if (TagBattle_Network()) return 0;
    // A replay being watched is steered from the first pad only: the recorded sides own the others.
    if (BattleReplay_IsActive() && BattleReplay_IsLoaded()) return Pad_IsPressed(&gPad[0], kPadStart);
    const int count = BtlPause_GetPadCount();
    for (int pad = 0; pad < count && pad < 2; pad++)
        if (Pad_IsPressed(&gPad[pad], kPadStart)) return 1;
    return 0;
}
