// Game random generators.
#include "maths/rand.h"

#include "port/core/platform_random.h"

namespace {
// Twist does not use this value directly: it goes through gRandMag01[1], so that table has to hold
// it before words are regenerated.
constexpr u32 kMtMatrixA = 0x9908B0DF;
constexpr u32 kUpperMask = 0x80000000;
constexpr u32 kLowerMask = 0x7FFFFFFF;
constexpr int kMtShift = 397;
// 226 + 397 = 623, the last word, so the loop in Regenerate reads its third operand without
// wrapping the index.
constexpr int kMtRegenLast = 226;  // the game regenerates words 0..226 and 623 only
constexpr u32 kRegOne = 0x3F800000;
// The 23 fraction bits of a float. Joined with kRegOne they make a number from 1 up to, but not
// including, 2.
constexpr u32 kRegMask = 0x7FFFFF;
constexpr int kRegStepsPerDraw = 14;
constexpr f32 kSeedScale = F32(0x4B189680);  // 10000000: spreads a float seed's fraction over the integers
constexpr f32 kTwoPow32 = F32(0x4F800000);

// Joins the top bit of u to the low 31 bits of v, halves that and mixes in w. An odd v also mixes
// in the matrix word, an even v mixes in 0.
u32 Twist(u32 u, u32 v, u32 w) {
    return w ^ (((u & kUpperMask) | (v & kLowerMask)) >> 1) ^ gRandMag01[v & 1];
}

void Regenerate() {
    for (int k = 0; k <= kMtRegenLast; k++)
        gRandState[k] = Twist(gRandState[k], gRandState[k + 1], gRandState[k + kMtShift]);
    // Must come after the loop: it takes the new word 0, while the loop's last pass needed word
    // 623 as it was before.
    gRandState[623] = Twist(gRandState[623], gRandState[0], gRandState[kMtShift - 1]);
}

// One step of a 23-bit shift register whose new low bit is bit 22 xor bit 4: 0x10 becomes 0x21.
// Zero stays zero for good.
u32 RegisterStep(u32 r) {
    u32 bit = ((r >> 22) ^ (r >> 4)) & 1;
    return ((r << 1) | bit) & kRegMask;
}
}  // namespace

// Process lifetime: seeded at start-up and by online sessions, never reset otherwise. The
// start values are what the start-up data gives: unseeded, MT19937's table.
u32 gRandState[kRandStateWords];
s32 gRandIndex = kRandIndexUnseeded;
u32 gRandMag01[2] = {0, kMtMatrixA};
// With no fraction bits set, Rand_Float01 returns 0 on every draw until a seed or a swap brings in
// a nonzero fraction.
u32 gPortVu0R = kRegOne;

namespace {
constexpr u64 kDrawingSeed = 0x0D4A3B1E5EEDull;
// The drawing's words while the simulation runs, and the simulation's while the drawing runs.
struct DrawingWords {
    u64 platform;
    u32 vu0R;
    s32 drawing;
};
// The low 23 bits of the seed are 0x1E5EED, so the drawing's register starts at 0x3F9E5EED and,
// not being zero, keeps moving.
DrawingWords sDrawing = {kDrawingSeed, kRegOne | (static_cast<u32>(kDrawingSeed) & kRegMask), 0};

// Its own inverse: a second call puts both sides back. The MT19937 words and index are not
// exchanged, so Rand_Next advances the same sequence during drawing.
void SwapDrawing() {
    const u64 platform = gPortRandNext;
    gPortRandNext = sDrawing.platform;
    sDrawing.platform = platform;
    const u32 r = gPortVu0R;
    gPortVu0R = sDrawing.vu0R;
    sDrawing.vu0R = r;
}
}  // namespace

void Rand_DrawingBegin() {
    // A repeated begin must not swap again, or the simulation's words would come back in the
    // middle of drawing. Begins are not counted, so the first end closes them all.
    if (sDrawing.drawing) return;
    SwapDrawing();
    sDrawing.drawing = 1;
}

void Rand_DrawingEnd() {
    if (!sDrawing.drawing) return;
    SwapDrawing();
    sDrawing.drawing = 0;
}

void Rand_MtInit(u32 *state, u32 seed) {
    state[0] = seed;
    for (u32 i = 1; i < kRandStateWords; i++)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
}

void Rand_MtInitByArray(u32 *state, const s32 *key, int len) {
    // Differs from the console: an empty key reads as the one word 0 instead of past the array.
    static const s32 kEmptyKey[1] = {0};
    if (!key || len <= 0) {
        key = kEmptyKey;
        len = 1;
    }
    Rand_MtInit(state, 19650218u);
    u32 i = 1, j = 0;
    // Runs once per state word or once per key word, whichever is more, so a long key is used
    // whole and a short one repeats. Index i cycles through 1..623, with the last word copied to
    // word 0 at the wrap.
    for (int k = len > kRandStateWords ? len : kRandStateWords; k > 0; k--) {
        state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1664525u)) +
                   static_cast<u32>(key[j]) + j;
        if (++i >= kRandStateWords) {
            state[0] = state[kRandStateWords - 1];
            i = 1;
        }
        if (++j >= static_cast<u32>(len)) j = 0;
    }
    for (int k = kRandStateWords - 1; k > 0; k--) {
        state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1566083941u)) - i;
        if (++i >= kRandStateWords) {
            state[0] = state[kRandStateWords - 1];
            i = 1;
        }
    }
    // Guarantees a nonzero state whatever the key was.
    state[0] = 0x80000000u;
}

u32 Rand_MtTemper(u32 y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

void Rand_Seed(u32 seed) {
    Rand_MtInit(gRandState, seed);
    // Makes the next Rand_Next regenerate first, so the freshly seeded words are not handed out
    // directly.
    gRandIndex = kRandIndexRegen;
}

void Rand_SeedByArray(const s32 *key, int len) {
    Rand_MtInitByArray(gRandState, key, len);
    gRandIndex = kRandIndexRegen;
}

// Draws the four key words from the platform generator, which it seeds first, so the platform
// sequence restarts as well.
void Rand_Init() {
    Port_Srand(func_002BB390());
    s32 key[4];
    for (s32 &k : key) k = static_cast<s32>(Port_Rand());
    Rand_SeedByArray(key, 4);
}

// After a seed the first call regenerates and uses word 0, the next 623 use words 1..623, and the
// call after that regenerates again.
u32 Rand_Next() {
    u32 y;
    if (gRandIndex >= 0 && gRandIndex < kRandStateWords) {
        y = gRandState[gRandIndex++];
    } else {
        // Differs from the console: any index outside 0..623 (a damaged restored state)
        // regenerates instead of reading outside the state.
        if (gRandIndex == kRandIndexUnseeded) Rand_Seed(5489);
        Regenerate();
        y = gRandState[0];
        gRandIndex = 1;
    }
    return Rand_MtTemper(y);
}

u32 Rand_Range(u32 n) { return n == 0 ? 0 : Rand_Next() % n; }

int Rand_Libc() { return static_cast<int>(Port_Rand()); }

// Both ends are included, in either order. For 5 and -2, lo is -2 and span is 8, so a draw of 13
// leaves 5 and gives 3. Equal ends return without a draw and leave the sequence where it was.
int Rand_IntRange(int a, int b) {
    if (a == b) return b;
    int lo = a < b ? a : b;
    int hi = a < b ? b : a;
    // Unsigned, so the widest range (INT_MIN..INT_MAX) neither overflows nor divides by 0.
    u32 span = static_cast<u32>(hi) - static_cast<u32>(lo) + 1u;
    u32 r = Port_Rand();
    if (span != 0) r %= span;
    return static_cast<int>(static_cast<u32>(lo) + r);
}

// Seeds two generators. The register takes just the fraction bits, so 1.0 and 2.0 give it the same
// start, while the platform seeds differ: 10000000 and 20000000.
void Rand_SeedFloat(f32 seed) {
    f32 scaled = f32(vf32(seed) * vf32(kSeedScale));
    gPortVu0R = (seed.bits & kRegMask) | kRegOne;
    u32 platformSeed;
    // Clamped before the conversion, since the product may not fit 32 bits: 2^32 or more gives all
    // ones, zero or less gives 0.
    if (__gesf2(scaled.bits, kTwoPow32.bits) >= 0)
        platformSeed = 0xFFFFFFFFu;
    else
        platformSeed = __fixunssfsi(__lesf2(scaled.bits, 0) > 0 ? scaled.bits : 0);
    Port_Srand(platformSeed);
}

// Moves the register 14 steps, stores it for the next draw and subtracts 1.0, so the result is at
// least 0 and below 1. A fraction of 0x400000 gives 0.5.
f32 Rand_Float01() {
    u32 r = gPortVu0R & kRegMask;
    for (int i = 0; i < kRegStepsPerDraw; i++) r = RegisterStep(r);
    gPortVu0R = kRegOne | r;
    return f32(vf32::fromBits(gPortVu0R) - vf32::fromBits(kRegOne));
}

// Equal ends return without moving the register. Otherwise the ends are ordered first: 10 and 2
// with a draw of 0.25 give 2 + 8 * 0.25 = 4.
f32 Rand_FloatRange(f32 a, f32 b) {
    if (__eqsf2(b.bits, a.bits) == 0) return b;
    bool swap = __ltsf2(b.bits, a.bits) < 0;
    f32 lo = swap ? b : a;
    f32 hi = swap ? a : b;
    f32 r = Rand_Float01();
    return lo + ((hi - lo) * r);
}

// Restores the start values of this unit's words. The platform generator's gPortRandNext is left
// as it is.
void Rand_ResetForTest() {
    for (u32 &w : gRandState) w = 0;
    gRandIndex = kRandIndexUnseeded;
    gRandMag01[0] = 0;
    gRandMag01[1] = kMtMatrixA;
    gPortVu0R = kRegOne;
    sDrawing = {kDrawingSeed, kRegOne | (static_cast<u32>(kDrawingSeed) & kRegMask), 0};
}
