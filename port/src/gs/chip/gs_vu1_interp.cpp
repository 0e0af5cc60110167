// The vector unit 1 interpreter: instruction pairs over the unit's registers and memories with
// the timing the game's programs rely on (Q and clipping-flag latencies, branch delay slots,
// the end bit), and XGKICK into the GIF reader. Float arithmetic follows the vector-unit rule
// set of port/fpu/fpu.h; results never reach infinity or NaN.
#include <cstdio>
#include <cstring>

#include "gs_private.h"
#include "gs_state.h"
#include "gs_vu1.h"
#include "port/fpu/fpu.h"

namespace {
// kMax is the largest finite float; Clamp puts it, with the value's sign, in place of infinity and
// NaN.
constexpr u32 kSign = 0x80000000u, kMax = 0x7F7FFFFFu, kOne = 0x3F800000u;
// Both words would also do nothing if decoded: the upper one reaches the empty case 0x2F of
// UpperSpecial, the lower one is a move to VF0 with no fields selected. Comparing against them
// just saves the decoding.
constexpr u32 kUpperNop = 0x000002FFu, kLowerNop = 0x8000033Cu;
// As large as data memory, so a packet that fills the whole memory still fits.
constexpr u32 kKickBufQw = 1024;  // 16,384 bytes

GsVu1Stats sStats;
bool sReported;  // the endless-program report was printed
u32 sPairLimit = kVu1PairLimit;
u32 sFrameBudget = kVu1FramePairBudget;
// GsVu1_Run caps each run at this value before subtracting from it, so it stops at 0 instead of
// wrapping.
u32 sFrameLeft = kVu1FramePairBudget;  // refilled by GsVu1_FrameEnd
u32 sKickBuf[kKickBufQw * 4];

// Exponent 255 marks infinity or NaN: 0x7F800000 becomes 0x7F7FFFFF and 0xFF800000 becomes
// 0xFF7FFFFF.
inline u32 Clamp(u32 v) { return ((v >> 23) & 0xFF) == 0xFF ? (v & kSign) | kMax : v; }
inline u32 Add(u32 a, u32 b) { return Clamp(RefVu0_AddBits(a, b)); }
inline u32 Sub(u32 a, u32 b) { return Clamp(RefVu0_SubBits(a, b)); }
inline u32 Mul(u32 a, u32 b) { return Clamp(RefVu0_MulBits(a, b)); }
// Sign-magnitude order as an unsigned key.
inline u32 Key(u32 a) { return (a & kSign) ? ~a : a | kSign; }
// The keys let floats be compared as plain integers: -2.0 gives 0x3FFFFFFF, -1.0 gives 0x407FFFFF
// and 1.0 gives 0xBF800000, in rising order. -0 sorts just below +0.
inline u32 Max(u32 a, u32 b) { return Key(a) >= Key(b) ? a : b; }
inline u32 Min(u32 a, u32 b) { return Key(a) <= Key(b) ? a : b; }
inline float AsFloat(u32 v) {
    float f;
    memcpy(&f, &v, 4);
    return f;
}

// Float to integer with the unit's saturation; `scale` is 1, 16, 4096 or 32768.
u32 Ftoi(u32 v, double scale) {
    if (((v >> 23) & 0xFF) == 0xFF && (v & 0x7FFFFF)) return 0x7FFFFFFFu;  // NaN
    double d = static_cast<double>(AsFloat(v)) * scale;
    // The range is checked before the cast, because converting an out-of-range double to s32 is
    // undefined in C++. Values inside the range are cut towards zero.
    if (d >= 2147483648.0) return 0x7FFFFFFFu;
    if (d <= -2147483648.0) return 0x80000000u;
    return static_cast<u32>(static_cast<s32>(d));
}

u32 Divide(u32 a, u32 b) {
    if (((b >> 23) & 0xFF) == 0) return (a & kSign) | kMax;
    return Clamp(RefVu0_DivBits(a, b));
}

inline GsVu1Reg &Qw(GsVu1State &vu, u32 addr) {
    return *reinterpret_cast<GsVu1Reg *>(vu.mem + (addr % kVu1MemQw) * 16);
}
// Writes to VI0 are dropped and results keep their low 16 bits, so callers can add negative
// immediates as large unsigned numbers.
inline void SetVi(GsVu1State &vu, u32 r, u32 v) {
    if (r & 15) vu.vi[r & 15] = static_cast<u16>(v);
}
// In `dest`, bit 3 selects x and bit 0 selects w. Fields not selected keep their old value.
inline void WriteVf(GsVu1State &vu, u32 r, u32 dest, const GsVu1Reg &v) {
    if (r == 0) return;
    for (int f = 0; f < 4; f++)
        if (dest & (8u >> f)) vu.vf[r].u[f] = v.u[f];
}

// The upper result waiting for its write at the end of the pair.
struct Upper {
    GsVu1Reg v;
    u32 dest;
    int target;  // 0 none, 1 VF[reg], 2 ACC
    u32 reg;
};

enum ArOp { kOpAdd, kOpSub, kOpMadd, kOpMsub, kOpMul, kOpMax, kOpMin };
enum Operand { kFull, kBc, kQ, kI };

// The result goes to `out` and not to the register, because the lower instruction of the same pair
// must still read the old value. GsVu1_Run writes it afterwards.
void Arith(const GsVu1State &vu, ArOp op, Operand how, u32 upper, bool toAcc, Upper &out) {
    u32 fs = (upper >> 11) & 31, ft = (upper >> 16) & 31, bc = upper & 3;
    out.dest = (upper >> 21) & 15;
    out.target = toAcc ? 2 : 1;
    out.reg = (upper >> 6) & 31;
    const GsVu1Reg &a = vu.vf[fs], &t = vu.vf[ft];
    for (int f = 0; f < 4; f++) {
        // Fields left out here stay unset in `out.v`; whoever writes the result must use the same
        // `dest`.
        if (!(out.dest & (8u >> f))) continue;
        // The second operand is the matching field of ft, one field of ft for all four (bits 0-1
        // choose it), Q, or I.
        u32 b = how == kFull ? t.u[f] : how == kBc ? t.u[bc] : how == kQ ? vu.q : vu.i;
        u32 x = a.u[f], r;
        switch (op) {
        case kOpAdd: r = Add(x, b); break;
        case kOpSub: r = Sub(x, b); break;
        case kOpMadd: r = Add(vu.acc.u[f], Mul(x, b)); break;
        case kOpMsub: r = Sub(vu.acc.u[f], Mul(x, b)); break;
        case kOpMul: r = Mul(x, b); break;
        case kOpMax: r = Max(x, b); break;
        default: r = Min(x, b); break;
        }
        out.v.u[f] = r;
    }
}

// Outer product: ACC or VF[fd] (x, y, z) = [ACC -] fs.yzx * ft.zxy.
void Outer(const GsVu1State &vu, u32 upper, bool toAcc, Upper &out) {
    const GsVu1Reg &a = vu.vf[(upper >> 11) & 31], &b = vu.vf[(upper >> 16) & 31];
    static const int kA[3] = {1, 2, 0}, kB[3] = {2, 0, 1};
    // The mask 14 drops w, which an outer product does not produce.
    out.dest = (upper >> 21) & 14;
    out.target = toAcc ? 2 : 1;
    out.reg = (upper >> 6) & 31;
    for (int f = 0; f < 3; f++) {
        u32 p = Mul(a.u[kA[f]], b.u[kB[f]]);
        out.v.u[f] = toAcc ? p : Sub(vu.acc.u[f], p);
    }
}

void Clip(GsVu1State &vu, u32 upper) {
    const GsVu1Reg &a = vu.vf[(upper >> 11) & 31];
    // The comparison is against plus and minus the magnitude of w, so its sign is cleared first.
    u32 w = vu.vf[(upper >> 16) & 31].u[3] & ~kSign;
    u32 j = 0;
    for (int f = 0; f < 3; f++) {
        u32 x = a.u[f];
        // Each axis has two bits, above +w and below -w. For (5, -7, 2) with w 4, x sets bit 0 and
        // y sets bit 3, giving 9.
        if (Key(x) > Key(w)) j |= 1u << (2 * f);
        if (Key(x) < Key(w | kSign)) j |= 2u << (2 * f);
    }
    // Six bits per CLIP, so 24 bits hold the last four results, the newest lowest. Shifting
    // clipLatest and not `clip` lets back-to-back CLIPs include results that programs cannot see
    // yet.
    vu.clipLatest = (vu.clipLatest << 6 | j) & 0xFFFFFF;
    if (vu.clipCount == 8) {  // the oldest waiting result gives way
        vu.clipHead = (vu.clipHead + 1) & 7;
        vu.clipCount--;
    }
    auto &e = vu.clipQueue[(vu.clipHead + vu.clipCount) & 7];
    // The flag reaches `clip` at the start of the fourth pair after this one; until then the FC
    // instructions see the older value.
    e.cycle = vu.cycle + 4;
    e.value = vu.clipLatest;
    vu.clipCount++;
}

void Unknown(int side, u32 index) { sStats.unknown[side][index & 127]++; }

void UpperSpecial(GsVu1State &vu, u32 upper, Upper &out) {
    // The group number is split over the word: bits 6-10 are its high part and bits 0-1 its low
    // part. In 0x2FF they are 11 and 3, giving 11 * 4 + 3 = 0x2F.
    u32 idx = ((upper >> 6) & 31) * 4 + (upper & 3);
    static const double kToInt[4] = {1.0, 16.0, 4096.0, 32768.0};
    static const int kFrac[4] = {0, 4, 12, 15};
    u32 fs = (upper >> 11) & 31, ft = (upper >> 16) & 31;
    if (idx < 0x10) {
        static const ArOp kOps[4] = {kOpAdd, kOpSub, kOpMadd, kOpMsub};
        Arith(vu, kOps[idx >> 2], kBc, upper, true, out);
        return;
    }
    if (idx >= 0x10 && idx < 0x18) {
        out.dest = (upper >> 21) & 15;
        out.target = 1;
        out.reg = ft;
        for (int f = 0; f < 4; f++) {
            u32 x = vu.vf[fs].u[f];
            // Groups 0x10-0x13 turn integers with 0, 4, 12 or 15 fraction bits into floats, and
            // 0x14-0x17 go the other way. With 4 fraction bits, 1.5 becomes 24.
            out.v.u[f] = idx < 0x14 ? RefVu0_ItofBits(static_cast<s32>(x), kFrac[idx & 3]) : Ftoi(x, kToInt[idx & 3]);
        }
        return;
    }
    switch (idx) {
    case 0x18: case 0x19: case 0x1A: case 0x1B: Arith(vu, kOpMul, kBc, upper, true, out); return;
    case 0x1C: Arith(vu, kOpMul, kQ, upper, true, out); return;
    case 0x1D:
        out.dest = (upper >> 21) & 15;
        out.target = 1;
        out.reg = ft;
        for (int f = 0; f < 4; f++) out.v.u[f] = vu.vf[fs].u[f] & ~kSign;
        return;
    case 0x1E: Arith(vu, kOpMul, kI, upper, true, out); return;
    case 0x1F: Clip(vu, upper); return;
    case 0x20: Arith(vu, kOpAdd, kQ, upper, true, out); return;
    case 0x21: Arith(vu, kOpMadd, kQ, upper, true, out); return;
    case 0x22: Arith(vu, kOpAdd, kI, upper, true, out); return;
    case 0x23: Arith(vu, kOpMadd, kI, upper, true, out); return;
    case 0x24: Arith(vu, kOpSub, kQ, upper, true, out); return;
    case 0x26: Arith(vu, kOpSub, kI, upper, true, out); return;
    case 0x28: Arith(vu, kOpAdd, kFull, upper, true, out); return;
    case 0x29: Arith(vu, kOpMadd, kFull, upper, true, out); return;
    case 0x2A: Arith(vu, kOpMul, kFull, upper, true, out); return;
    case 0x2C: Arith(vu, kOpSub, kFull, upper, true, out); return;
    case 0x2D: Arith(vu, kOpMsub, kFull, upper, true, out); return;
    case 0x2E: Outer(vu, upper, true, out); return;
    case 0x2F: return;
    default: Unknown(0, 64 + idx); return;
    }
}

void UpperOp(GsVu1State &vu, u32 upper, Upper &out) {
    u32 op = upper & 0x3F;
    // The first 28 opcodes are seven operations of four each; the low two bits name the ft field
    // that is used for every component.
    if (op < 0x1C) {
        static const ArOp kOps[7] = {kOpAdd, kOpSub, kOpMadd, kOpMsub, kOpMax, kOpMin, kOpMul};
        Arith(vu, kOps[op >> 2], kBc, upper, false, out);
        return;
    }
    switch (op) {
    case 0x1C: Arith(vu, kOpMul, kQ, upper, false, out); return;
    case 0x1D: Arith(vu, kOpMax, kI, upper, false, out); return;
    case 0x1E: Arith(vu, kOpMul, kI, upper, false, out); return;
    case 0x1F: Arith(vu, kOpMin, kI, upper, false, out); return;
    case 0x20: Arith(vu, kOpAdd, kQ, upper, false, out); return;
    case 0x21: Arith(vu, kOpMadd, kQ, upper, false, out); return;
    case 0x22: Arith(vu, kOpAdd, kI, upper, false, out); return;
    case 0x23: Arith(vu, kOpMadd, kI, upper, false, out); return;
    case 0x24: Arith(vu, kOpSub, kQ, upper, false, out); return;
    case 0x25: Arith(vu, kOpMsub, kQ, upper, false, out); return;
    case 0x26: Arith(vu, kOpSub, kI, upper, false, out); return;
    case 0x27: Arith(vu, kOpMsub, kI, upper, false, out); return;
    case 0x28: Arith(vu, kOpAdd, kFull, upper, false, out); return;
    case 0x29: Arith(vu, kOpMadd, kFull, upper, false, out); return;
    case 0x2A: Arith(vu, kOpMul, kFull, upper, false, out); return;
    case 0x2B: Arith(vu, kOpMax, kFull, upper, false, out); return;
    case 0x2C: Arith(vu, kOpSub, kFull, upper, false, out); return;
    case 0x2D: Arith(vu, kOpMsub, kFull, upper, false, out); return;
    case 0x2E: Outer(vu, upper, false, out); return;
    case 0x2F: Arith(vu, kOpMin, kFull, upper, false, out); return;
    case 0x3C: case 0x3D: case 0x3E: case 0x3F: UpperSpecial(vu, upper, out); return;
    default: Unknown(0, op); return;
    }
}

// GIF packet length in quadwords, tag included.
u32 PacketQw(const u32 *tag) {
    // A register count of 0 in the tag means 16.
    u32 nloop = tag[0] & 0x7FFF, flg = (tag[1] >> 26) & 3, nreg = tag[1] >> 28;
    if (nreg == 0) nreg = 16;
    if (flg == 0) return nloop * nreg + 1;
    // Register lists hold two 64-bit values per quadword, rounded up: 3 loops of 3 registers are 9
    // values, so 5 quadwords plus the tag.
    if (flg == 1) return (nloop * nreg + 1) / 2 + 1;
    return nloop + 1;
}

// Gathers GIF packets from data memory up to the one marked as last and sends them in one call.
// They are copied because a packet may wrap at the end of data memory, while the GIF reader gets
// one flat buffer.
void Kick(GsVu1State &vu, u32 addr) {
    u32 at = addr % kVu1MemQw, used = 0;
    for (;;) {
        const u32 *tag = Qw(vu, at).u;
        u32 len = PacketQw(tag);
        // This also ends a chain that has no end mark, since each tag adds at least one quadword.
        // A packet that does not fit is left out whole, and the ones before it are still sent.
        if (used + len > kKickBufQw) break;
        for (u32 k = 0; k < len; k++) memcpy(sKickBuf + (used + k) * 4, Qw(vu, at + k).u, 16);
        used += len;
        at = (at + len) % kVu1MemQw;
        if (tag[0] & 0x8000) break;  // EOP
    }
    sStats.kicks++;
    if (used) Gs_Gif(sKickBuf, used);
}

void Load(GsVu1State &vu, u32 ft, u32 dest, u32 addr) { WriteVf(vu, ft, dest, Qw(vu, addr)); }
void Store(GsVu1State &vu, u32 fs, u32 dest, u32 addr) {
    GsVu1Reg &m = Qw(vu, addr);
    for (int f = 0; f < 4; f++)
        if (dest & (8u >> f)) m.u[f] = vu.vf[fs].u[f];
}
u32 IntLoad(GsVu1State &vu, u32 dest, u32 addr) {
    const GsVu1Reg &m = Qw(vu, addr);
    u32 v = 0;
    for (int f = 0; f < 4; f++)
        if (dest & (8u >> f)) v = m.u[f] & 0xFFFF;
    // With several fields selected, the last one in x, y, z, w order wins.
    return v;
}
void IntStore(GsVu1State &vu, u32 dest, u32 addr, u32 v) {
    GsVu1Reg &m = Qw(vu, addr);
    for (int f = 0; f < 4; f++)
        if (dest & (8u >> f)) m.u[f] = v & 0xFFFF;
}

// Lower special group (the 0x40 opcode's codes from 0x3C up, index bits 6-10 x 4 + bits 0-1).
void LowerSpecial(GsVu1State &vu, u32 lower) {
    u32 idx = ((lower >> 6) & 31) * 4 + (lower & 3);
    u32 dest = (lower >> 21) & 15, ft = (lower >> 16) & 31, fs = (lower >> 11) & 31;
    u32 it = ft & 15, is = fs & 15;
    u32 fsf = (lower >> 21) & 3, ftf = (lower >> 23) & 3;
    switch (idx) {
    case 0x30: WriteVf(vu, ft, dest, vu.vf[fs]); return;
    case 0x31: {
        GsVu1Reg r;
        // A separate register takes the rotated fields, since ft may be the same register as fs
        // and would be overwritten while being read.
        for (int f = 0; f < 4; f++) r.u[f] = vu.vf[fs].u[(f + 1) & 3];
        WriteVf(vu, ft, dest, r);
        return;
    }
    // The access uses the old address and the register is raised afterwards; cases 0x36 and 0x37
    // lower it first and use the new address.
    case 0x34: Load(vu, ft, dest, vu.vi[is]); SetVi(vu, is, vu.vi[is] + 1u); return;
    case 0x35: Store(vu, fs, dest, vu.vi[it]); SetVi(vu, it, vu.vi[it] + 1u); return;
    case 0x36: SetVi(vu, is, vu.vi[is] - 1u); Load(vu, ft, dest, vu.vi[is]); return;
    case 0x37: SetVi(vu, it, vu.vi[it] - 1u); Store(vu, fs, dest, vu.vi[it]); return;
    case 0x38:
        vu.qPending = Divide(vu.vf[fs].u[fsf], vu.vf[ft].u[ftf]);
        // Q keeps its old value for the next six pairs: a divide in cycle 10 shows its result to
        // the pair of cycle 17. Programs may rely on reading the old Q in between.
        vu.qReady = vu.cycle + 7;
        return;
    case 0x39:
        vu.qPending = RefVu0_SqrtBits(vu.vf[ft].u[ftf] & ~kSign);
        vu.qReady = vu.cycle + 7;
        return;
    case 0x3A: {
        u32 root = RefVu0_SqrtBits(vu.vf[ft].u[ftf] & ~kSign);
        vu.qPending = ((root >> 23) & 0xFF) == 0 ? kMax : Clamp(RefVu0_DivBits(vu.vf[fs].u[fsf], root));
        vu.qReady = vu.cycle + 13;
        return;
    }
    case 0x3B:
        // The wait is not modelled as extra cycles; the pending result is simply delivered early,
        // and a wait with nothing pending does nothing.
        if (vu.qReady) {
            vu.q = vu.qPending;
            vu.qReady = 0;
        }
        return;
    case 0x3C: SetVi(vu, it, vu.vf[fs].u[fsf] & 0xFFFF); return;
    case 0x3D: {
        GsVu1Reg r;
        // The 16-bit integer is sign-extended, so 0xFFFF puts 0xFFFFFFFF in the selected fields.
        u32 v = static_cast<u32>(static_cast<s32>(static_cast<s16>(vu.vi[is])));
        r.u[0] = r.u[1] = r.u[2] = r.u[3] = v;
        WriteVf(vu, ft, dest, r);
        return;
    }
    case 0x3E: SetVi(vu, it, IntLoad(vu, dest, vu.vi[is])); return;
    case 0x3F: IntStore(vu, dest, vu.vi[is], vu.vi[it]); return;
    case 0x64: {
        GsVu1Reg r;
        r.u[0] = r.u[1] = r.u[2] = r.u[3] = vu.p;
        WriteVf(vu, ft, dest, r);
        return;
    }
    case 0x68: SetVi(vu, it, vu.top); return;
    case 0x69: SetVi(vu, it, vu.itop); return;
    case 0x6C: Kick(vu, vu.vi[is]); return;
    case 0x7B: return;
    default: Unknown(1, 64 + idx); return;
    }
}

// Runs the lower word; returns 1 with `target` set when it branches.
int LowerOp(GsVu1State &vu, u32 lower, u32 pc, u32 &target) {
    u32 op = lower >> 25;
    u32 dest = (lower >> 21) & 15, it = (lower >> 16) & 15, is = (lower >> 11) & 15;
    u32 ft = (lower >> 16) & 31, fs = (lower >> 11) & 31;
    // Bit 10 is the sign of the 11-bit immediate: 0x7FF becomes 0xFFFFFFFF, or -1 in the modular
    // sums below.
    u32 imm11 = (lower & 0x400) ? (lower & 0x7FF) | 0xFFFFF800u : lower & 0x7FF;
    // The 15-bit immediate is unsigned and split: bits 21-24 of the word supply its bits 11-14,
    // where other instructions keep the field mask.
    u32 imm15 = (lower & 0x7FF) | ((lower >> 21) & 15) << 11;
    u32 imm24 = lower & 0xFFFFFF;
    auto s16v = [&](u32 r) { return static_cast<s16>(vu.vi[r]); };
    switch (op) {
    // Negative offsets wrap like other addresses: register 0 with offset -1 reaches quadword 1023.
    case 0x00: Load(vu, ft, dest, vu.vi[is] + imm11); return 0;
    case 0x01: Store(vu, fs, dest, vu.vi[it] + imm11); return 0;
    case 0x04: SetVi(vu, it, IntLoad(vu, dest, vu.vi[is] + imm11)); return 0;
    case 0x05: IntStore(vu, dest, vu.vi[is] + imm11, vu.vi[it]); return 0;
    case 0x08: SetVi(vu, it, vu.vi[is] + imm15); return 0;
    case 0x09: SetVi(vu, it, vu.vi[is] - imm15); return 0;
    case 0x10: vu.vi[1] = vu.clip == imm24; return 0;
    case 0x11:
        // Setting the flag also drops the waiting CLIP results, which would otherwise overwrite
        // the new value a few pairs later.
        vu.clip = vu.clipLatest = imm24;
        vu.clipHead = vu.clipCount = 0;
        return 0;
    case 0x12: vu.vi[1] = (vu.clip & imm24) != 0; return 0;
    // True when the flag and the immediate together cover all 24 bits.
    case 0x13: vu.vi[1] = (vu.clip | imm24) == 0xFFFFFF; return 0;
    // The low 12 bits are the two newest CLIP results that have landed.
    case 0x1C: SetVi(vu, it, vu.clip & 0xFFF); return 0;
    case 0x20: case 0x21:
        // The return address skips the delay slot. A call at pair 40 with offset -3 goes to 38 and
        // links 42.
        if (op == 0x21) SetVi(vu, it, pc + 2);
        target = pc + 1 + imm11;
        return 1;
    case 0x24: case 0x25:
        // The target is read before the link is written, because both may name the same register.
        target = vu.vi[is];
        if (op == 0x25) SetVi(vu, it, pc + 2);
        return 1;
    // The target is set whether or not the branch is taken; GsVu1_Run uses it only when the result
    // is nonzero.
    case 0x28: target = pc + 1 + imm11; return vu.vi[it] == vu.vi[is];
    case 0x29: target = pc + 1 + imm11; return vu.vi[it] != vu.vi[is];
    case 0x2C: target = pc + 1 + imm11; return s16v(is) < 0;
    case 0x2D: target = pc + 1 + imm11; return s16v(is) > 0;
    case 0x2E: target = pc + 1 + imm11; return s16v(is) <= 0;
    case 0x2F: target = pc + 1 + imm11; return s16v(is) >= 0;
    case 0x40: {
        u32 funct = lower & 0x3F;
        if (funct >= 0x3C) {
            LowerSpecial(vu, lower);
            return 0;
        }
        u32 id = (lower >> 6) & 15;
        switch (funct) {
        case 0x30: SetVi(vu, id, vu.vi[is] + vu.vi[it]); return 0;
        case 0x31: SetVi(vu, id, vu.vi[is] - vu.vi[it]); return 0;
        case 0x32: {
            u32 imm5 = (lower >> 6) & 31;
            // Bit 4 is the sign of the 5-bit immediate, so 31 adds -1.
            if (imm5 & 16) imm5 |= 0xFFFFFFE0u;
            SetVi(vu, it, vu.vi[is] + imm5);
            return 0;
        }
        case 0x34: SetVi(vu, id, vu.vi[is] & vu.vi[it]); return 0;
        case 0x35: SetVi(vu, id, vu.vi[is] | vu.vi[it]); return 0;
        default: Unknown(1, 64 + funct); return 0;
        }
    }
    default: Unknown(1, op & 63); return 0;
    }
}

// Writes both memories to files and prints the registers and the code around the pc. It does so
// once per process, so that a program failing on every call does not flood the output; a file that
// cannot be opened is skipped.
void EndlessReport(const GsVu1State &vu, u32 start) {
    if (sReported) return;
    sReported = true;
    if (FILE *f = fopen("port/build/vu1_micro.bin", "wb")) {
        fwrite(vu.micro, 1, sizeof vu.micro, f);
        fclose(f);
    }
    if (FILE *f = fopen("port/build/vu1_mem.bin", "wb")) {
        fwrite(vu.mem, 1, sizeof vu.mem, f);
        fclose(f);
    }
    fprintf(stderr, "vu1: program at %u did not end; pc %u, vi:", start, vu.pc);
    for (u16 v : vu.vi) fprintf(stderr, " %04x", v);
    fprintf(stderr, "\n  top %u tops %u base %u ofst %u itop %u; code around pc:\n", vu.top, vu.tops, vu.base, vu.ofst,
            vu.itop);
    // The subtraction is unsigned, so a pc below 24 starts the listing at 0.
    u32 from = vu.pc >= 24 ? vu.pc - 24 : 0;
    for (u32 p = from; p <= vu.pc + 11; p++) {
        u32 w[2];
        memcpy(w, vu.micro + (p % kVu1MicroPairs) * 8, 8);
        fprintf(stderr, "  %4u: %08x %08x\n", p, w[0], w[1]);
    }
}
}  // namespace

GsVu1Stats &GsVu1_Stats() { return sStats; }
void GsVu1_SetPairLimitForTest(u32 pairs) { sPairLimit = pairs ? pairs : kVu1PairLimit; }
void GsVu1_SetFrameBudgetForTest(u32 pairs) { sFrameLeft = sFrameBudget = pairs ? pairs : kVu1FramePairBudget; }
u32 GsVu1_FrameBudgetLeft() { return sFrameLeft; }
void GsVu1_RefillFrameBudget() { sFrameLeft = sFrameBudget; }

u32 GsVu1_Run(u32 start) {
    GsVu1State &vu = GsVu1_State();
    u32 size = GsVu1_ProgSize();
    // Statistics are kept by program size. The first free or matching slot is used; when there is
    // none, the last slot collects the run and takes over the newest size.
    auto *rec = &sStats.prog[15];
    for (auto &r : sStats.prog)
        if (r.size == 0 || r.size == size) {
            rec = &r;
            break;
        }
    rec->runs++;
    rec->size = size;
    sStats.runs++;
    u32 kicks0 = sStats.kicks;

    vu.pc = start % kVu1MicroPairs;
    vu.vf[0].u[0] = vu.vf[0].u[1] = vu.vf[0].u[2] = 0;
    vu.vf[0].u[3] = kOne;
    bool delay = false, ending = false;
    u32 delayTarget = 0, n = 0;
    // The run stops at the smaller of the two limits. With the frame's budget spent this is 0, so
    // the loop ends before its first pair and the function returns 0.
    const u32 limit = sPairLimit < sFrameLeft ? sPairLimit : sFrameLeft;
    for (;;) {
        if (n == limit) {
            // Only a run that used its full pair limit is reported as endless; one cut short by
            // the frame's budget ends silently.
            if (n == sPairLimit) EndlessReport(vu, start % kVu1MicroPairs);
            break;
        }
        n++;
        vu.cycle++;
        // Finished results land before the pair executes, so a pair sees values due in its own
        // cycle.
        if (vu.qReady && vu.cycle >= vu.qReady) {
            vu.q = vu.qPending;
            vu.qReady = 0;
        }
        // Results retire in the order they were queued, leaving `clip` at the newest one that is
        // due.
        while (vu.clipCount && vu.clipQueue[vu.clipHead].cycle <= vu.cycle) {
            vu.clip = vu.clipQueue[vu.clipHead].value;
            vu.clipHead = (vu.clipHead + 1) & 7;
            vu.clipCount--;
        }
        u32 cur = vu.pc, w[2];
        memcpy(w, vu.micro + cur * 8, 8);
        u32 lower = w[0], upper = w[1];

        if (upper & 0x80000000u) vu.i = lower;
        Upper up;
        // Instructions without a register result, such as CLIP or an unknown opcode, leave this 0,
        // and the write below is then skipped.
        up.target = 0;
        if ((upper & 0x7FFFFFFFu) != kUpperNop) UpperOp(vu, upper, up);
        u32 target = 0;
        int branched = 0;
        if (!(upper & 0x80000000u) && lower != kLowerNop) branched = LowerOp(vu, lower, cur, target);
        // The upper result is written after the lower instruction has run, so that one still read
        // the old register. If both write the same field, the upper result stays.
        if (up.target == 2) {
            for (int f = 0; f < 4; f++)
                if (up.dest & (8u >> f)) vu.acc.u[f] = up.v.u[f];
        } else if (up.target == 1) {
            WriteVf(vu, up.reg, up.dest, up.v);
        }
        vu.vf[0].u[0] = vu.vf[0].u[1] = vu.vf[0].u[2] = 0;
        vu.vf[0].u[3] = kOne;
        vu.vi[0] = 0;

        u32 next = cur + 1;
        // A branch taken in the previous pair takes effect now, after its delay slot. With a
        // branch at pair 10 to 30, the pairs run 10, 11, 30.
        if (delay) {
            next = delayTarget;
            delay = false;
        }
        // Recorded after the earlier branch has been used up, so a branch inside a delay slot gets
        // a delay slot of its own.
        if (branched) {
            delay = true;
            delayTarget = target;
        }
        // The end bit lets one more pair run. Set at pair 20, it stops the program after pair 21
        // with the pc at 22, where a continued call starts.
        if (ending) {  // this was the end bit's delay slot
            vu.pc = (cur + 1) % kVu1MicroPairs;
            break;
        }
        vu.pc = next % kVu1MicroPairs;
        // Set after the check above, so the pair that carries the bit does not end the run itself.
        if (upper & 0x40000000u) ending = true;
    }
    rec->instr += n;
    // The difference from the count at entry gives this program its own kicks.
    rec->kicks += sStats.kicks - kicks0;
    sStats.instr += n;
    sFrameLeft -= n;
    return n;
}
