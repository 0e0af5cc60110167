// Fighter flags. Each write stamps the flag with the stage in progress; entering that stage again
// next frame moves the flag into its previous-frame copy and ends its pulse, so every stage sees a
// pulse exactly once. A write meeting a stamp above the current stage finds last frame's value not
// yet promoted and saves it first.
#include <cstring>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/tag/tag_battle.h"

namespace {
constexpr int kLockOnFlag = BtlFlag_Num(BtlFlag::LockOn);

constexpr bool ListInOrder() {
    int next = 0;
#define BTL_FLAG_IN_ORDER(n, name) \
    if (n != next++) return false;
    BTL_FLAG_LIST(BTL_FLAG_IN_ORDER)
#undef BTL_FLAG_IN_ORDER
    return next == kBtlFlagCount;
}
static_assert(ListInOrder(), "the flag list must run 0..316 without gaps");

BtlCharStageHook sStageHook;

bool Valid(int n) { return n >= 0 && n < kBtlFlagCount; }
bool Bit(const u8 *set, int n) { return (set[n >> 3] >> (n & 7)) & 1; }
void Put(u8 *set, int n, bool v) {
    u8 m = static_cast<u8>(1u << (n & 7));
    set[n >> 3] = static_cast<u8>(v ? set[n >> 3] | m : set[n >> 3] & ~m);
}

void Promote(BtlChar *c, int n) {
    Put(c->prevHeld, n, Bit(c->held, n));
    Put(c->prevPulse, n, Bit(c->pulse, n));
    Put(c->pulse, n, false);
}

bool StaleHeld(BtlChar *c, int n) {
    if (c->stamp[n] > c->stage) {
        Put(c->prevHeld, n, Bit(c->held, n));
        return true;
    }
    return false;
}

bool AllyFocus(const BtlChar *c, int n) { return n == kLockOnFlag && TagBattle_Focus(c->player) != -1; }

void Clear(BtlChar *c, int n) {
    StaleHeld(c, n);
    Put(c->held, n, false);
    Put(c->pulse, n, false);
    c->stamp[n] = c->stage;
}
}  // namespace

void BtlChar_PromoteFlags(BtlChar *chr, int s) {
    // Eight stamps at a time: a word with no byte equal to the stage is skipped whole (most are;
    // each stage stamps few flags). A word that may hold one is checked byte by byte, so the flags
    // are promoted in the same ascending order.
    const u64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const u64 pattern = ones * static_cast<u8>(s);
    int n = 0;
    if (s >= 0 && s <= 0xFF) {
        for (; n + 8 <= kBtlFlagCount; n += 8) {
            u64 w;
            std::memcpy(&w, &chr->stamp[n], 8);
            const u64 x = w ^ pattern;
            if (!((x - ones) & ~x & highs)) continue;  // no zero byte: no stamp equal to s
            for (int k = n; k < n + 8; ++k)
                if (chr->stamp[k] == s) Promote(chr, k);
        }
    }
    for (; n < kBtlFlagCount; ++n)
        if (chr->stamp[n] == s) Promote(chr, n);
}

void BtlChar_SetStage(BtlChar *chr, int s) {
    if (s < chr->stage) BtlChar_PromoteFlags(chr, 1);
    BtlChar_PromoteFlags(chr, s);
    chr->stage = static_cast<u8>(s);
    if (sStageHook) sStageHook(chr->player, s);
}

void BtlChar_SetStageHookForTest(BtlCharStageHook hook) { sStageHook = hook; }

int BtlChar_GetStage(const BtlChar *chr) { return chr->stage; }

void BtlChar_SetHeldFlag(BtlChar *chr, BtlFlag flag) {
    const int n = BtlFlag_Num(flag);
    if (!Valid(n) || AllyFocus(chr, n)) return;
    StaleHeld(chr, n);
    Put(chr->held, n, true);
    chr->stamp[n] = chr->stage;
}

void BtlChar_SetFlag(BtlChar *chr, BtlFlag flag) {
    const int n = BtlFlag_Num(flag);
    if (!Valid(n) || AllyFocus(chr, n)) return;
    if (chr->stamp[n] > chr->stage) Put(chr->prevPulse, n, Bit(chr->pulse, n));
    Put(chr->pulse, n, true);
    chr->stamp[n] = chr->stage;
}

void BtlChar_ClearFlag(BtlChar *chr, BtlFlag flag) {
    const int n = BtlFlag_Num(flag);
    if (Valid(n)) Clear(chr, n);
}

void BtlChar_ClearFlagRange(BtlChar *chr, BtlFlag first, BtlFlag last) {
    const int a = BtlFlag_Num(first), b = BtlFlag_Num(last);
    int lo = a < b ? a : b, hi = a < b ? b : a;
    if (lo < 0) lo = 0;
    if (hi >= kBtlFlagCount) hi = kBtlFlagCount - 1;
    for (int n = lo; n <= hi; ++n) Clear(chr, n);
}

void BtlChar_ToggleHeldFlag(BtlChar *chr, BtlFlag flag) {
    const int n = BtlFlag_Num(flag);
    if (!Valid(n)) return;
    if (AllyFocus(chr, n)) {
        Clear(chr, n);
        return;
    }
    StaleHeld(chr, n);
    Put(chr->held, n, !Bit(chr->held, n));
    chr->stamp[n] = chr->stage;
}

int BtlChar_TestFlag(const BtlChar *chr, BtlFlag flag) {
    const int n = BtlFlag_Num(flag);
    return Valid(n) && (Bit(chr->held, n) || Bit(chr->pulse, n)) ? 1 : 0;
}

int BtlChar_TestPrevFlag(const BtlChar *chr, BtlFlag flag) {
    const int n = BtlFlag_Num(flag);
    return Valid(n) && (Bit(chr->prevHeld, n) || Bit(chr->prevPulse, n)) ? 1 : 0;
}

int BtlChar_IsFlagRaised(const BtlChar *chr, BtlFlag n) {
    return BtlChar_TestFlag(chr, n) && !BtlChar_TestPrevFlag(chr, n) ? 1 : 0;
}

int BtlChar_IsFlagDropped(const BtlChar *chr, BtlFlag n) {
    return !BtlChar_TestFlag(chr, n) && BtlChar_TestPrevFlag(chr, n) ? 1 : 0;
}

void BtlChar_SetOnceBit(BtlChar *chr, int n) {
    if (n >= 0 && n < 64) Put(chr->bits.once, n, true);
}

int BtlChar_TestOnceBit(const BtlChar *chr, int n) { return n >= 0 && n < 64 && Bit(chr->bits.once, n) ? 1 : 0; }

void BtlChar_SetFrameBits(BtlChar *chr, u64 bits) { chr->bits.frame |= bits; }

void BtlChar_RaiseFirstClash(BtlChar *chr) {
    BtlChar *a = BtlChar_Get(0), *b = BtlChar_Get(1);
    if ((a && BtlChar_TestOnceBit(a, 0)) || (b && BtlChar_TestOnceBit(b, 0))) return;
    BtlChar_SetOnceBit(chr, 0);
    BtlChar_SetFlag(chr, BtlFlag::FirstClash);
    BtlEvent_Raise(chr->player, 60);
}

void BtlChar_UpdateLockOn(BtlChar *chr) {
    if (TagBattle_Focus(chr->player) != -1) {
        BtlChar_ClearFlag(chr, BtlFlag::LockOn);
        BtlChar_ClearFlag(chr, BtlFlag::Close);
        return;
    }
    if (BtlChar_TestFlag(chr, BtlFlag::LockOnBlockB)) BtlChar_ClearFlag(chr, BtlFlag::LockOn);
    if (BtlChar_TestFlag(chr, BtlFlag::LockOnBlockC)) BtlChar_ClearFlag(chr, BtlFlag::LockOn);
    BtlChar_ClearFlag(chr, BtlFlag::Close);
    if (BtlChar_TestFlag(chr, BtlFlag::LockOnBlockA) || BtlChar_TestFlag(chr, BtlFlag::LockOnBlockB)) return;
    if (BtlChar_TestFlag(chr, BtlFlag::LockOnBlockC) || chr->react.reaction >= 3) return;
    if (!(BtlOpp_GetDistance(chr) < BtlChar_GetSpacing(chr, 0))) return;
    BtlChar_SetHeldFlag(chr, BtlFlag::Close);
    BtlChar_SetHeldFlag(chr, BtlFlag::LockOn);
}
