// Member items: cleaning the item slots (online rules allow only a few items) and deriving the
// member's bonuses, computer behaviour type and ability bits.
#include <cstring>

#include "battle/flow/battle.h"
#include "menu/core/items.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"

namespace {
// Filters a member's items and derives bonuses, behaviour type and ability bits from those left.
// BtlMember_Init copies the item set and runs BtlMember_ApplyItems, which asks Restricted for the
// rules and masks the results. The two statics let tests replace the lookup and force the rules.
ItemStatsFn sStats = nullptr;
int sRestrictedForTest = -1;

bool AllowedWhenRestricted(u16 item) { return (item >= 114 && item <= 124) || item == 133 || item == 134; }

// A test value of 0 or more decides outright; -1 leaves it to the network state.
bool Restricted() {
    if (sRestrictedForTest >= 0) return sRestrictedForTest != 0;
    if (Port_NetItemsRestricted()) return true;
    if (Port_TagNetwork()) return !Port_TagOfflineCustom();
    return false;
}
}  // namespace

void BtlMember_SetStatsSourceForTest(ItemStatsFn fn) { sStats = fn; }
void BtlMember_SetRestrictedForTest(int restricted) { sRestrictedForTest = restricted; }

void BtlMember_ApplyItems(BattleMember *m) {
    const bool restricted = Restricted();
    for (u16 &item : m->items.id) {
        if (item > 350) item = 0;
        if (restricted && item != 0 && !AllowedWhenRestricted(item)) item = 0;
    }
    s32 stats[5] = {}, ability[4] = {};
    (sStats ? sStats : ItemSet_GetStats)(m->items.id, stats, ability, m->chara);
    // The fighter copies bonus[1..7]; the order is its own.
    m->bonus[0] = 0;
    m->bonus[1] = stats[2];
    m->bonus[2] = stats[0];
    m->bonus[3] = stats[1];
    m->bonus[4] = stats[2];
    m->bonus[5] = m->bonus[6] = m->bonus[7] = stats[3];
    m->aiType = stats[4];
    for (int i = 0; i < 4; i++) m->ability[i] = ability[i];
    // Runs after the lookup because allowed items can still yield bonuses and abilities.
    if (restricted) {
        for (s32 &b : m->bonus) b = 0;
        m->ability[0] = m->ability[1] = 0;
        m->ability[2] &= 0x7FE000;
        m->ability[3] &= 0xC100000;
    }
}

void BtlMember_ClampBonus(BattleMember *m, int wide) {
    // For example, 75 becomes 60 when wide and 20 otherwise.
    const s32 hi = wide ? 60 : 20;
    for (s32 &b : m->bonus) {
        if (b > hi) b = hi;
        if (b < -20) b = -20;
    }
}

void BtlMember_Init(BattleMember *m, int chara, int costume, int variant, int cpuLevel, f32 health,
                    const BattleItemSet *items) {
    std::memset(m, 0, sizeof *m);
    // Needed before BtlMember_ApplyItems, which passes chara to the lookup.
    m->chara = chara;
    if (items) m->items = *items;
    BtlMember_ApplyItems(m);
    m->chara = chara;
    m->costume = costume;
    // Bit 27 overrides the given variant; the restricted mask 0xC100000 keeps that bit.
    m->variant = (m->ability[3] & (1 << 27)) ? 1 : variant;
    m->cpuLevel = cpuLevel;
    m->health = health;
}
