// The challenge modes' disc tables (ranking rules, courses, foes, missions, survival courses) and
// the reading and item packing they share. Every row index taken from data is checked before use.
#pragma once
#include <cstddef>

#include "battle/flow/battle_work.h"
#include "port/core/types.h"

enum : s32 {
    kUbRandomWord = 998,  // a rule word drawn at random
    kUbNoneWord = 999,    // no foe, no item, end of a list
    kUbFoeItems = 7,
    kUbAnnouncers = 8,
    kUbStages = 35,
    kUbRandomMusic = 24,  // the set-up's own random music
    kUbBattleModeMax = 7, // battle modes 0..7
    kUbModePool = 3,      // side 1 from the member pool
    kUbModeSingle = 2,
};

// A rule row as the ladder, intruders and courses share it (the course adds eight foe rows).
struct NRankRule {
    s32 announcer, unk4, timeLimit, stage, bgm, unk14, foe;
};
static_assert(sizeof(NRankRule) == 28);
struct NCourse {
    s32 announcer, unk4, timeLimit, stage, bgm, unk14;
    s32 foe[8];
};
static_assert(sizeof(NCourse) == 56);
// A foe (ladder, intruder, course) or a mission or survival opponent: the same 44 bytes.
struct NFoe {
    s32 chara, color, cpuLevel, lastItem;
    s32 item[kUbFoeItems];
};
static_assert(sizeof(NFoe) == 44);

// A table as read from one resource entry: whole rows only.
template <typename T>
struct UbRows {
    const T *row = nullptr;
    s32 count = 0;
    const T *At(s64 i) const { return i >= 0 && i < count ? &row[i] : nullptr; }
};
template <typename T>
UbRows<T> UbRows_Of(const void *data, size_t size, s32 cap = 0x7FFFFFFF) {
    UbRows<T> r;
    if (!data) return r;
    const size_t n = size / sizeof(T);
    r.row = static_cast<const T *>(data);
    r.count = static_cast<s32>(n < static_cast<size_t>(cap) ? n : static_cast<size_t>(cap));
    return r;
}

// Items of a foe: each of its seven entries that is not 999 as id + 1 packed from slot 0, slot 7
// its last item + 1 (0 for 999). Ids outside what a slot holds are left out.
void UbFoe_PackItems(const NFoe &foe, BattleItemSet *out);

// A rule word that is not 0 becomes 1.
inline int UbFlag(s32 word) { return word != 0 ? 1 : 0; }

// Rule draws shared by the set-ups (998 draws, anything else is kept).
s32 UbRule_Announcer(s32 word);
s32 UbRule_Stage(s32 word);
s32 UbRule_Music(s32 word);
