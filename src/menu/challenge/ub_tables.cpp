// Item packing and the random rule words of the challenge modes' set-ups.
#include "menu/challenge/ub_tables.h"

#include "menu/challenge/ub_screen.h"

namespace {
constexpr s32 kItemIdMax = 0xFFFE;  // stored as id + 1 in a u16
bool Item(s32 id) { return id != kUbNoneWord && id >= 0 && id <= kItemIdMax; }
}  // namespace

void UbFoe_PackItems(const NFoe &foe, BattleItemSet *out) {
    *out = BattleItemSet{};
    int slot = 0;
    for (s32 id : foe.item)
        if (Item(id)) out->id[slot++] = static_cast<u16>(id + 1);
    out->id[7] = Item(foe.lastItem) ? static_cast<u16>(foe.lastItem + 1) : 0;
}

s32 UbRule_Announcer(s32 word) {
    return word == kUbRandomWord ? static_cast<s32>(Ub_Sn().rand(kUbAnnouncers)) : word;
}
s32 UbRule_Stage(s32 word) { return word == kUbRandomWord ? static_cast<s32>(Ub_Sn().rand(kUbStages)) : word; }
s32 UbRule_Music(s32 word) { return word == kUbRandomWord ? kUbRandomMusic : word; }
