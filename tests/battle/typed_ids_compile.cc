// Compiled by ctest alone (typed_ids_*): the battle's id spaces take their names; a bare number in
// their place does not compile. Only CASE_named may compile.
#include "battle/action/btl_act_private.h"
#include "battle/fighter/btl_char.h"

int Use(BtlChar *c) {
#if defined(CASE_named)
    BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    BtlChar_ClearFlagRange(c, BtlFlag::SuperClass0, BtlFlag::SuperClass4);
    return act::Flag(c, BtlFlag::OnGround) + BtlChar_TestFlag(c, BtlFlag_Nth(BtlFlag::RefreshBonus0, 2));
#elif defined(CASE_flag_number)
    BtlChar_SetHeldFlag(c, 5);
    return 0;
#elif defined(CASE_flag_range_numbers)
    BtlChar_ClearFlagRange(c, 222, 226);
    return 0;
#elif defined(CASE_act_flag_number)
    return act::Flag(c, 15);
#else
    return 0;
#endif
}
