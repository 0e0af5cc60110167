// The balance rule tables, standard and online, by character. Every row not filled below is
// zero and reads as "no change".
#include "battle/object/krv_balance.h"

namespace {
KrvBalanceRule Row16() {
    KrvBalanceRule r{};
    r.damage[0] = 7000, r.damage[1] = 7500;
    r.blastSeconds = 5;
    return r;
}
KrvBalanceRule Row37() {
    KrvBalanceRule r{};
    r.damage[0] = 6500, r.damage[1] = 6640;
    r.ki[0] = 2;
    r.blast[0] = 2;
    r.shots = 8, r.start = 5;
    return r;
}
KrvBalanceRule Row54() {
    KrvBalanceRule r{};
    r.superScale[0] = r.superScale[1] = r.superScale[2] = 10;
    r.melee = 10;
    return r;
}
// Fills row 70 of both the standard and the online table, so a change here alters the two
// together; no other row is shared.
KrvBalanceRule Row70() {
    KrvBalanceRule r{};
    r.damage[0] = 6225, r.damage[1] = 6640;
    r.ki[0] = 3;
    r.blast[0] = 1;
    r.shots = 8;
    return r;
}
KrvBalanceRule OnlineRow12() {
    KrvBalanceRule r{};
    r.speed = 1, r.melee = 40, r.passive = 3, r.health = 1, r.blastSeconds = 19;
    r.damagePercent[0] = r.damagePercent[1] = r.damagePercent[2] = 20;
    r.classFlags = 4;
    return r;
}
KrvBalanceRule OnlineRow124() {
    KrvBalanceRule r{};
    r.ki[0] = 2;
    r.speed = 1, r.melee = 40, r.passive = 3, r.blastSeconds = 23;
    r.classFlags = 4;
    return r;
}
KrvBalanceRule OnlineRow133() {
    KrvBalanceRule r{};
    r.guardShots = 3, r.speed = 2, r.passive = 4, r.blastSeconds = 23, r.risingShotLimit = 3;
    r.blastDamagePercent = 10;
    r.classFlags = 2;
    return r;
}
KrvBalanceRule OnlineRow224() {
    KrvBalanceRule r{};
    r.passive = 3, r.stocks = 6, r.blastSeconds = 23;
    r.damagePercent[0] = -10;
    r.risingShotDamagePercent = -75;
    r.blastDamagePercent = 200, r.chargedBlastDamagePercent = 400;
    return r;
}

// Both tables span indices 0 to 255, and KrvBalance_Rule brings a character number into that range
// before it indexes them.
struct Tables {
    KrvBalanceRule standard[256];
    KrvBalanceRule online[256];
    Tables() : standard{}, online{} {
        standard[16] = Row16();
        standard[37] = Row37();
        standard[54] = Row54();
        standard[70] = online[70] = Row70();
        online[12] = OnlineRow12();
        online[124] = OnlineRow124();
        online[133] = OnlineRow133();
        online[224] = OnlineRow224();
    }
};
// The tables are built once, on the first lookup that gets this far, and keep their address until
// the program ends, so row pointers handed out earlier stay good.
const Tables &Get() {
    static const Tables t;
    return t;
}

// Process lifetime: the tables tests put in place of the built-in ones (null: built-in).
const KrvBalanceRule *sTestStandard = nullptr;
const KrvBalanceRule *sTestOnline = nullptr;
}  // namespace

// The result is a row pointer and never null. A negative number gets an all-zero rule even while
// test tables are set. Numbers above 255 share the last row: 300 reads row 255, which the built-in
// tables leave at zero.
const KrvBalanceRule *KrvBalance_Rule(int chara, int online) {
    static const KrvBalanceRule kNone{};
    if (chara < 0) return &kNone;
    if (chara > 255) chara = 255;
    if (online) return sTestOnline ? &sTestOnline[chara] : &Get().online[chara];
    return sTestStandard ? &sTestStandard[chara] : &Get().standard[chara];
}

// Keeps the pointers without copying, so a caller's arrays need 256 rows and must outlive their
// use. The sides fall back separately: a null standard with a non-null online replaces the online
// table alone.
void KrvBalance_SetTablesForTest(const KrvBalanceRule *standard, const KrvBalanceRule *online) {
    sTestStandard = standard;
    sTestOnline = online;
}
