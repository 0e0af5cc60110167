// Fighter flags: a stage's promotion of the flags stamped with it.
#include <cstring>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "battle/fighter/btl_char.h"

// A stage's promotion against the flag-by-flag rule: every flag stamped with the stage (and only
// those) moves its held and pulse bits into the previous-frame copies and ends its pulse, whatever
// the other stamps hold.
TEST(BtlFlagPromote, MovesExactlyTheFlagsStampedWithTheStage) {
    std::mt19937 rng(317);
    auto got = std::make_unique<BtlChar>(), want = std::make_unique<BtlChar>();
    for (int n = 0; n < 20000; n++) {
        std::memset(static_cast<void *>(got.get()), 0, sizeof *got);
        for (u8 &st : got->stamp) st = static_cast<u8>(rng() % 4 ? rng() % 12 : rng());
        for (u8 *bits : {got->held, got->pulse, got->prevHeld, got->prevPulse})
            for (int k = 0; k < kBtlFlagBytes; k++) bits[k] = static_cast<u8>(rng());
        std::memcpy(static_cast<void *>(want.get()), got.get(), sizeof *got);
        const int s = n % 50 == 0 ? static_cast<int>(rng() % 300) - 20 : static_cast<int>(rng() % 13);
        BtlChar_PromoteFlags(got.get(), s);
        for (int f = 0; f < kBtlFlagCount; f++) {
            if (want->stamp[f] != s) continue;
            const u8 m = static_cast<u8>(1u << (f & 7));
            const int i = f >> 3;
            want->prevHeld[i] = static_cast<u8>((want->prevHeld[i] & ~m) | (want->held[i] & m));
            want->prevPulse[i] = static_cast<u8>((want->prevPulse[i] & ~m) | (want->pulse[i] & m));
            want->pulse[i] = static_cast<u8>(want->pulse[i] & ~m);
        }
        ASSERT_EQ(std::memcmp(got.get(), want.get(), sizeof *got), 0) << "case " << n << ", stage " << s;
    }
}
