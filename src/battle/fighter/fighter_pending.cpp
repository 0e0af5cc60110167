// Placeholders of the fighter's parts still being built.
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "port/core/pending.h"

// The tag layer's offline items heal by actor number.
PENDING void BtlCharApi_AddHealth(int actor, int amount) {
    if (BtlChar *c = BtlChar_Get(actor)) BtlMember_AddHealth(c, amount);
}

// No cut table shared by every character yet.
PENDING GAddr BtlChar_GetSharedCutTable(u32 *count) {
    *count = 0;
    return 0;
}
