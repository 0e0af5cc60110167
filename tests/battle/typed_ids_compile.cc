// Compiled by ctest alone (typed_ids_*): the battle's id spaces take their names; a bare number in
// their place does not compile. Only CASE_named may compile.
#include "battle/action/btl_act_private.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"

// Each build picks one body through a CASE_ macro, so every wrong use stands alone and one compile
// error can't hide another use that slipped through. With no macro set, the fallback body
// compiles, so a misspelt case name would pass as valid code.
int Use(BtlChar *c) {
#if defined(CASE_named)
    BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    BtlChar_ClearFlagRange(c, BtlFlag::SuperClass0, BtlFlag::SuperClass4);
    int n = act::Flag(c, BtlFlag::OnGround) + BtlChar_TestFlag(c, BtlFlag_Nth(BtlFlag::RefreshBonus0, 2));
    n += act::Pred(c, BtlPred::Button2Pressed) + BtlInput_TestAction(c, BtlPred_Nth(BtlPred::P078, 3), 0);
    // A number computed at run time, such as n, goes in through BtlAct_Id, and the later ids
    // follow the first as extra arguments.
    n += act::Queue(c, ACT_NEUTRAL) + act::Queue(c, ACT_VANISH_ATTACK, BtlAct_Nth(ACT_SCRIPT_DASH_0, 1), BtlAct_Id(n));
    return n;
#elif defined(CASE_flag_number)
    BtlChar_SetHeldFlag(c, 5);
    return 0;
#elif defined(CASE_flag_range_numbers)
    BtlChar_ClearFlagRange(c, 222, 226);
    return 0;
#elif defined(CASE_act_flag_number)
    return act::Flag(c, 15);
#elif defined(CASE_pred_number)
    return act::Pred(c, 46);
#elif defined(CASE_test_action_number)
    return BtlInput_TestAction(c, 46, 1);
#elif defined(CASE_queue_number)
    return act::Queue(c, 0x042);
#elif defined(CASE_queue_second_number)
    // The first id is a proper name, so only the second argument can be refused.
    return act::Queue(c, ACT_NEUTRAL, 0x00B);
#elif defined(CASE_act_id_from_int)
    // Goes through an int variable, so the case covers conversion from a typed int as well as from
    // a literal.
    const int id = 0x042;
    return act::Queue(c, id);
#else
    return 0;
#endif
}
