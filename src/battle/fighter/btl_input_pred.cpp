// Input predicates: fixed tests on the fighter's delivered input that the action decisions, the
// fighter camera and the tag layer ask by number instead of reading pad bits.
#include <cstdio>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"

namespace {

// Both thresholds are raw float bits, about 0.785 and 1.471. They are compared with absolute
// turns, so a turn to either side counts alike.
constexpr f32 kQuarterTurn = F32(0x3F490FDA);
constexpr f32 kWideTurn = F32(0x3FBC430D);

// Bits count from 0 at the low end: B(0x20, 5) is true. b must stay within 0 to 31.
bool B(u32 w, int b) { return (w >> b) & 1; }
f32 Abs(f32 v) { return v < kZero ? -v : v; }

// A one-shot flag that stands in for a command: consumed with flag 286 when it is seen.
bool TakeFlag(BtlChar *chr, BtlFlag flag) {
    // A clear flag leaves before anything changes, so InputMuted is cleared here only together
    // with a flag that was really taken.
    if (!BtlChar_TestFlag(chr, flag)) return false;
    BtlChar_ClearFlag(chr, flag);
    BtlChar_ClearFlag(chr, BtlFlag::InputMuted);
    return true;
}

// Most ids only read the input, but 108 to 110, 113 and 114 clear flags through TakeFlag, so
// asking one of them twice in a frame can give two answers. Unknown ids give false.
bool Eval(BtlChar *chr, int id) {
    const BtlCharInput &in = chr->input;
    const u32 H = in.held, P = in.pressed, R = in.released, C = in.cmdHeld, CP = in.cmdPressed;
    const BtlInputCounters &N = in.count;
    // Bits 4 to 7 of the held word are the four directions; dir is true when at least one is down.
    const bool dir = (H & 0xF0) != 0;
    // Bits 26 to 29 qualify another command bit. Cases such as 57 and 62 need all four clear.
    const bool anyQual = (C & (0xFu << 26)) != 0;
    // Kept as a lambda so the stick is only queried in the cases that need it, after dir has
    // passed.
    auto facingWide = [chr] { return Abs(BtlInput_GetStickTurnFromFacing(chr)) > kQuarterTurn; };
    switch (id) {
    case 1: return !B(H, 13) && dir;
    case 2: return N.notHeld[4] >= 3 && N.notHeld[5] >= 3 && N.notHeld[6] >= 3 && N.notHeld[7] >= 3;
    case 3: return !B(H, 13) && B(C, 0);
    // Either a direction starts from none in the previous input and points well away from the
    // facing, or the stick itself turned by more than the wide limit, whatever was held before.
    case 4: return dir && ((facingWide() && !(in.prev & 0xF0)) || Abs(in.stickTurn) > kWideTurn);
    case 5: return dir && facingWide() && B(C, 0);
    case 6: return B(H, 13) || (!dir && in.cmdCount.notHeld[0] >= 6);
    case 7: return !B(H, 9) && B(P, 1);
    case 8: case 9: return B(P, 11);
    case 10: return !B(H, 12) && B(H, 11);
    // Exact opposite of case 10: false only while bit 11 is held without bit 12. Case 13 mirrors
    // case 12 in the same way.
    case 11: return B(H, 11) ? B(H, 12) : true;
    case 12: return !B(H, 11) && B(H, 12);
    case 13: return B(H, 12) ? B(H, 11) : true;
    case 14: return !B(H, 11) && B(P, 12);
    case 15: return B(P, 21);
    case 16: return !B(H, 11);
    case 17: return B(P, 22);
    case 18: return !B(H, 12);
    case 19: return B(H, 9);
    case 20: return !dir && B(CP, 1);
    case 21: return dir && B(CP, 1);
    case 22: return B(CP, 2);
    case 23: return !dir && B(C, 3);
    case 24: return dir && B(C, 3);
    case 25: return B(CP, 16) && B(CP, 29);
    case 26: return B(CP, 16) && B(CP, 26);
    case 27: return B(CP, 16) && B(CP, 27);
    case 28: return B(CP, 16) && B(CP, 28);
    case 29: return B(CP, 4) && B(H, 5);
    case 30: return B(CP, 4) && B(H, 6);
    case 31: return B(CP, 4) && B(H, 7);
    case 32: return B(CP, 4) && B(H, 4);
    case 33: case 39: case 81: return B(CP, 4);
    case 34: return B(C, 4);
    case 35: return B(C, 4) && !B(H, 4) && !B(H, 5);
    case 36: return B(C, 4) && B(H, 4);
    case 37: return B(C, 4) && B(H, 5);
    case 38: return B(P, 4) && B(P, 3);
    case 40: return B(H, 5);
    case 41: return B(H, 4);
    case 42: return B(CP, 18);
    case 43: return B(CP, 19);
    case 44: return B(CP, 20);
    case 45: return B(H, 5) && N.held[11] >= 6 && N.held[12] >= 6;
    case 46: return B(CP, 22) && in.cmdCount.prevSincePress[22] < 7;
    case 47: return B(H, 5) && B(P, 20);
    case 48: return B(H, 4) && B(P, 20);
    case 49: return !B(H, 9) && dir && B(CP, 4);
    case 50: return !B(C, 4);
    case 51: return B(C, 25);
    case 52: return B(C, 5);
    case 53: return B(CP, 6) && B(C, 28);
    case 54: return B(CP, 6) && B(C, 29);
    case 55: return B(CP, 6) && B(C, 26);
    case 56: return B(CP, 6) && B(C, 27);
    case 57: return B(CP, 6) && !anyQual;
    case 58: return B(C, 7) && B(C, 28);
    case 59: return B(C, 7) && B(C, 29);
    case 60: return B(C, 7) && B(C, 26);
    case 61: return B(C, 7) && B(C, 27);
    case 62: return B(C, 7) && !anyQual;
    case 63: return B(C, 8);
    case 64: return !B(H, 2) && B(P, 3);
    case 65: return !B(H, 3);
    case 66: return !(H & 0xF8) && B(P, 2);
    case 67: case 91: return !B(H, 2);
    case 68: return B(C, 21) && B(C, 28);
    case 69: return B(C, 21) && B(C, 29);
    case 70: return B(C, 21) && B(C, 26);
    case 71: return B(C, 21) && B(C, 27);
    case 72: return B(C, 24) && B(C, 26);
    case 73: return B(C, 24) && B(C, 27);
    case 74: return B(C, 24) && B(C, 28);
    case 75: return B(C, 24) && B(C, 29);
    case 76: return B(C, 24) && !anyQual;
    case 77: return B(H, 4) && !B(H, 3) && B(P, 2);
    case 78: return B(H, 5) && !B(H, 3) && B(P, 2);
    case 79: return B(P, 3);
    case 80: return B(P, 2);
    case 82: return B(H, 4) && B(P, 3);
    case 83: return B(H, 4) && B(P, 2);
    case 84: return B(H, 4) && B(CP, 4);
    case 85: return B(H, 5) && B(P, 3);
    case 86: return B(H, 5) && B(P, 2);
    case 87: return B(H, 5) && B(CP, 4);
    case 88:
        // Joins cases 89 and 90: a release before count 7, or a hold that reaches exactly 6.
        // Releasing at 4 passes, holding passes on the single count 6, and a release at 7 fails.
        if (B(H, 3) || B(H, 9)) return false;
        return B(H, 2) ? N.sincePress[2] == 6 : (B(R, 2) && N.sincePress[2] < 7);
    case 89: return !B(H, 3) && !B(H, 9) && B(R, 2) && N.sincePress[2] < 7;
    case 90: return B(H, 2) && !B(H, 3) && !B(H, 9) && N.sincePress[2] == 6;
    case 92: return !B(H, 9) && B(CP, 17);
    case 93: return B(CP, 23);
    case 94: return B(H, 4) && !B(H, 9) && B(P, 2);
    case 95: return B(C, 4) && B(P, 24);
    case 96: return !dir && B(CP, 4);
    case 97: return B(H, 8);
    case 98: return B(H, 10);
    case 99: case 100: case 101: case 102: case 103: {
        // Indexed by id - 99, so 100 asks for bit 6 and 102 for bit 7; -1 means no direction may
        // be held.
        static const int kDir[5] = {-1, 6, 4, 7, 5};
        int d = kDir[id - 99];
        bool side = d < 0 ? !dir : B(H, d);
        return N.notHeld[15] >= 30 && side && B(R, 13) && N.sincePress[13] < 13;
    }
    case 104: case 105: case 106: {
        static const int kDir[3] = {6, 4, 7};
        // The held counterpart of cases 100 to 102: it passes only at count 12, so a long hold
        // does not repeat it.
        return N.notHeld[15] >= 30 && B(H, 13) && B(H, kDir[id - 104]) && N.sincePress[13] == 12;
    }
    case 107: return B(P, 15);
    case 108:
    case 109:
    // TakeFlag stands first so the flag is consumed even when the command bit is also held. Id 109
    // uses offset 1 and command bit 10.
    case 110: return TakeFlag(chr, BtlFlag_Nth(BtlFlag::F290, id - 108)) || B(C, 9 + (id - 108));
    case 111:
    // Unlike the neighbouring cases, this flag is only tested and stays set.
    case 112: return BtlChar_TestFlag(chr, BtlFlag::StoryTechAllowed) || B(C, 12 + (id - 111));
    case 113:
    case 114: return TakeFlag(chr, BtlFlag_Nth(BtlFlag::F288, id - 113)) || B(C, 14 + (id - 113));
    case 115: return B(P, 0);
    default: return false;
    }
}

}  // namespace

int BtlInput_TestAction(BtlChar *chr, BtlPred id, int want) {
    // Recorded before the test and whatever its result, with the wanted value as given.
    BtlInput_SetFrameBit(chr, BtlPred_Num(id), want);
    bool v = Eval(chr, BtlPred_Num(id));
    if (id == BtlPred::Taunt && v && Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TauntAudit))
        TEST_LINE(TauntInputAudit, chr->player, chr->input.held, BtlAct_GetCurrent(chr));
    // With want at 0 the answer is inverted, so an unknown id then gives true.
    return want ? v : !v;
}
