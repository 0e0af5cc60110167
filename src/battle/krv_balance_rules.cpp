// The balance rule tables, standard and online, by character. Only the rows the battle objects'
// overrides are known to depend on are filled; the other rows are balance data that the
// technique and hit code's owner supplies with its parameter readers.
#include "battle/krv_balance.h"

namespace {
KrvBalanceRule Row16() {
    KrvBalanceRule r{};
    r.damage[0] = 7000, r.damage[1] = 7500;
    r.blastSeconds = 5;
    return r;
}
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

struct Tables {
    KrvBalanceRule standard[256];
    KrvBalanceRule online[256];
    Tables() : standard{}, online{} {
        standard[16] = Row16();
        standard[70] = online[70] = Row70();
        online[12] = OnlineRow12();
    }
};
const Tables &Get() {
    static const Tables t;
    return t;
}
}  // namespace

const KrvBalanceRule *KrvBalance_Rule(int chara, int online) {
    static const KrvBalanceRule kNone{};
    if (chara < 0 || chara >= 256) return &kNone;
    return online ? &Get().online[chara] : &Get().standard[chara];
}
