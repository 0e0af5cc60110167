// The action handler and name tables, both expanded from the one id list.
#include "battle/action/btl_act_ids.h"

namespace {
// Expands one id list three times, into ids, printable names and handlers, so that an action
// number indexes the name and handler tables directly. The two lookups answer null for a number
// outside the table.
constexpr BtlActHandler none = nullptr;

constexpr int kIds[] = {
#define BTL_ACT_ID(id, name, fn) id,
    BTL_ACT_LIST(BTL_ACT_ID)
#undef BTL_ACT_ID
};
static_assert(sizeof kIds / sizeof kIds[0] == kBtlActCount);
constexpr bool InOrder() {
    // Runs at compile time: an entry whose id differs from its position would pair later numbers
    // with the wrong name and handler.
    for (int i = 0; i < kBtlActCount; ++i)
        if (kIds[i] != i) return false;
    return true;
}
static_assert(InOrder(), "the id list must run 0x000..0x13B without gaps");

constexpr const char *kNames[kBtlActCount] = {
#define BTL_ACT_NAME(id, name, fn) #name,
    BTL_ACT_LIST(BTL_ACT_NAME)
#undef BTL_ACT_NAME
};
}  // namespace

const BtlActHandler gBtlActHandlers[kBtlActCount] = {
#define BTL_ACT_FN(id, name, fn) fn,
    BTL_ACT_LIST(BTL_ACT_FN)
#undef BTL_ACT_FN
};

const char *BtlAct_GetName(int id) { return id >= 0 && id < kBtlActCount ? kNames[id] : nullptr; }

BtlActHandler BtlAct_GetHandler(int id) { return id >= 0 && id < kBtlActCount ? gBtlActHandlers[id] : nullptr; }
