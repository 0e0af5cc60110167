// Attack move records (62 of 24 bytes, the battle's common resource file): byte 0 is the fighter's
// state (bit 0 max power, bit 1 camera side left, bit 2 frame parity, bit 3 attack landed this
// frame), byte 1 the opponent-seen action low byte, bytes 2..5 the parameter flags 2 and 3 words
// (low half each); the rest is the table, cut or cycled to 62 records and placed at the end of a
// mapped window. Every attack id is prepared and queued.
// Properties: parts at least 1; the second motion is the first + 2 or none; a chosen follow-up is
// the record's plain entry or an alternative inside 0..61; the queue stays packed and names ids
// inside 0..0x13B; the entry count matches.
#include <cstring>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"
#include "fuzz_support.h"
#include "sys/heap.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
constexpr u32 kTableBytes = kBtlActAttackRecs * sizeof(BtlActAttackRec);
BtlChar *sChr;
u8 sPreds;
u32 sFlags2, sFlags3;

int Pred(BtlChar *, BtlPred id) { return (sPreds >> (BtlPred_Num(id) & 7)) & 1; }
int Param(BtlChar *, ActParam w, int) {
    if (w == ActParam::Flags2) return static_cast<int>(sFlags2);
    if (w == ActParam::Flags3) return static_cast<int>(sFlags3);
    return 0;
}
f32 Secs(BtlChar *) { return kOne; }
f32 Speed(BtlChar *, int) { return kOne; }
int None(int) { return -1; }
int No2(int, int) { return 0; }
int Zero() { return 0; }
int Zero2(int, int) { return 0; }
int One(int) { return 1; }
void Nop(BtlChar *) {}
f32 Level() { return kZero; }
f32 Height(int) { return kOne; }
constexpr BtlActNeighbours kN = {Pred,  Param, Secs, Speed, None,  None,   No2,  Zero,
                                 Zero2, One,   Zero, Level, Level, Height, Zero, Nop};
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    const GAddr a = Heap_Alloc(sizeof(BtlChar), 16, 0, kHeapAny);
    FUZZ_CHECK(a, "the heap ran out");
    sChr = Port_Ptr<BtlChar>(a);
    BtlAct_SetNeighboursForTest(&kN);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 7 || size > 100000) return 0;
    std::memset(sChr, 0, sizeof *sChr);
    sChr->members[0].gauge.health = 1000;
    sChr->cam.side = (data[0] & 2) ? kMinusOne : kOne;
    if (data[0] & 1) BtlChar_SetHeldFlag(sChr, BtlFlag::MaxPower);
    if (data[0] & 8) BtlChar_SetFlag(sChr, BtlFlag::AttackLanded);
    sPreds = data[1];
    sFlags2 = static_cast<u32>(data[2] | data[3] << 8);
    sFlags3 = static_cast<u32>(data[4] | data[5] << 8);
    // The table: the rest of the input, cycled to the full size when short, cut when long.
    static u8 table[kTableBytes];
    const u8 *rest = data + 6;
    const size_t n = size - 6;
    for (u32 i = 0; i < kTableBytes; ++i) table[i] = rest[i % n];
    const GAddr at = FuzzWindow_Place(kWindow, kWindowSize, table, kTableBytes);
    BtlAct_SetAttackTable(at);
    for (int id = 0x070; id <= 0x0AD; ++id) {
        const BtlActAttackRec *r = BtlAct_GetAttackRec(id - 0x070);
        FUZZ_CHECK(r, "record %d missing", id - 0x070);
        BtlActAttackRec rec;
        std::memcpy(&rec, r, sizeof rec);
        BtlAct_ResetAttack(sChr);
        BtlAct_ClearQueue(sChr);
        BtlAct_PrepareAttack(sChr, id);
        const BtlActAttack &a = sChr->nextAttack;
        FUZZ_CHECK(a.parts >= 1, "parts %d", a.parts);
        FUZZ_CHECK(a.motion2 == -1 || a.motion2 == static_cast<s16>(a.motion + 2), "second motion %d", a.motion2);
        for (int k = 0; k < 2; ++k)
            FUZZ_CHECK(a.follow[k] == rec.follow[k] || (a.follow[k] >= 0 && a.follow[k] < kBtlActAttackRecs),
                       "follow-up %d", a.follow[k]);
        BtlAct_ClearQueue(sChr);
        const int q = BtlDecide_QueueAttack(sChr, id);
        FUZZ_CHECK(q >= 0 && q <= 3, "queued %d", q);
        for (int i = 0; i < 4; ++i) {
            const int v = sChr->act.queue[i];
            FUZZ_CHECK((i < q) == (v != -1), "queue entry %d is %d after %d entries", i, v, q);
            FUZZ_CHECK(v == -1 || (v >= 0 && v <= kBtlActLast), "queued id %d", v);
        }
    }
    FuzzWindow_CheckGuard(at, "attack table");
    BtlAct_SetAttackTable(0);
    return 0;
}
