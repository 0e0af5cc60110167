// The seam routine's developer check: a small interpreter for the console routine's words,
// confined to the routine's four argument arrays, run beside the transliteration and compared
// register for register.
#include "vu0_seam_check.h"

#include <cstdio>
#include <cstring>

#include "port/core/env.h"
#include "port/core/log.h"
#include "vu0/insn.h"
#include "vu0/seam.h"

namespace {

enum { kVtxQwords = 7, kWorkQwords = 13, kMtxQwords = 8, kOfsQwords = 2 };
enum { kSeamWords = 128, kSeamStepBudget = 1000 };
// Where the routine lies in the console program.
constexpr u64 kSeamAddr = 0x10FFD0;
constexpr u64 kSeamEnd = kSeamAddr + kSeamWords * 4;


// Process lifetime: decided on the first call, counters grow for the life of the process.
SeamCheckMode sMode = kSeamCheckUnread;
u32 sChecked = 0;
u32 sDiffered = 0;
u32 sSeamCode[kSeamWords];

const char kReasonOutputs[] = "outputs";
const char kReasonUnknown[] = "the interpreter met an instruction it does not know";

u32 le32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | (u32)p[3] << 24; }

bool readAt(FILE *f, u64 offset, void *buf, size_t n) {
    if (offset > 0x7FFFFFFF) return false;
    if (fseek(f, (long)offset, SEEK_SET) != 0) return false;
    return fread(buf, 1, n, f) == n;
}

// The routine's words from the console program: the first program header whose segment covers
// the routine's addresses and from which all 128 words can be read.
bool seam_code_load(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    bool ok = false;
    u8 hdr[64];
    if (readAt(f, 0, hdr, sizeof hdr) && hdr[0] == 0x7F && hdr[1] == 'E') {
        u32 phoff = le32(hdr + 28);
        u32 phnum = hdr[44] | hdr[45] << 8;
        for (u32 i = 0; i < phnum && !ok; i++) {
            u8 ph[32];
            if (!readAt(f, (u64)phoff + 32ull * i, ph, sizeof ph)) break;
            u64 offset = le32(ph + 4), vaddr = le32(ph + 8), filesz = le32(ph + 16);
            if (vaddr > kSeamAddr || vaddr + filesz < kSeamEnd) continue;
            if (offset + kSeamAddr < vaddr) continue;  // would lie before the file's start
            u8 words[kSeamWords * 4];
            if (!readAt(f, offset - vaddr + kSeamAddr, words, sizeof words)) continue;
            for (int w = 0; w < kSeamWords; w++) sSeamCode[w] = le32(words + 4 * w);
            ok = true;
        }
    }
    fclose(f);
    return ok;
}

// One of the four quadword arrays the routine addresses.
struct SeamBase {
    RefVec4 *qw;
    int count;
    bool writable;
};

struct SeamInterp {
    SeamBase base[32];
    u64 r[32];
};

inline u64 sext32(u64 v) { return (u64)(s64)(s32)(u32)v; }

// The quadword at base rs + imm; null when the base is empty, the offset is not a whole
// quadword inside that array, or a store targets a read-only array (the bone matrices and
// offsets belong to the caller). The words come from a user's file, so unlike the console no
// access may leave the four arrays.
RefVec4 *quadword(SeamInterp &st, int rs, s32 imm, bool store) {
    const SeamBase &b = st.base[rs];
    if (!b.qw || imm < 0 || (imm & 15) || imm / 16 >= b.count) return nullptr;
    if (store && !b.writable) return nullptr;
    return &b.qw[imm / 16];
}

enum StepResult { kStepNext, kStepFail };

// Instructions allowed in a branch delay slot: a no-op or a quadword store.
bool delaySlotOk(u32 w) { return w == 0 || (w >> 26) == 0x3E; }

// One word that is neither a branch nor a jump.
StepResult execWord(SeamInterp &st, u32 w) {
    if (w == 0) return kStepNext;
    u32 op = w >> 26;
    int rs = (w >> 21) & 31, rt = (w >> 16) & 31, rd = (w >> 11) & 31, sa = (w >> 6) & 31;
    u32 imm = w & 0xFFFF;
    s32 simm = (s16)imm;
    u64 result;
    int dest = -1;
    switch (op) {
    case 0x00:
        switch (w & 0x3F) {
        case 0x00: result = sext32((u32)st.r[rt] << sa); dest = rd; break;  // SLL
        case 0x38: result = st.r[rt] << sa; dest = rd; break;                // DSLL
        default: return kStepFail;
        }
        break;
    case 0x09: result = sext32((u32)st.r[rs] + (u32)simm); dest = rt; break;  // ADDIU
    case 0x0C: result = st.r[rs] & imm; dest = rt; break;                     // ANDI
    case 0x0D: result = st.r[rs] | imm; dest = rt; break;                     // ORI
    case 0x0F: result = sext32(imm << 16); dest = rt; break;                  // LUI
    case 0x36: {                                                              // LQC2
        RefVec4 *q = quadword(st, rs, simm, false);
        if (!q) return kStepFail;
        if (rt != 0) op_lqc2(rt, q);
        return kStepNext;
    }
    case 0x3E: {  // SQC2
        RefVec4 *q = quadword(st, rs, simm, true);
        if (!q) return kStepFail;
        op_sqc2(rt, q);
        return kStepNext;
    }
    case 0x12: {
        if (!(w & (1u << 25))) {
            switch (rs) {
            case 0x02:  // CFC2
                if (rd != 16) return kStepFail;
                result = gRefVu0.status;
                dest = rt;
                break;
            case 0x05:  // QMTC2
                if (rd != 0) {
                    RefVec4 &v = gRefVu0.vf[rd];
                    v.u[0] = (u32)st.r[rt];
                    v.u[1] = (u32)(st.r[rt] >> 32);
                    v.u[2] = v.u[3] = 0;
                }
                return kStepNext;
            case 0x06:  // CTC2
                if (rd == 16) op_ctc2_status((u32)st.r[rt]);
                else if (rd < 16) gRefVu0.vi[rd] = (u16)st.r[rt];
                else return kStepFail;
                return kStepNext;
            default: return kStepFail;
            }
            break;
        }
        // Macro-mode vector instruction: mask 24..21, ft 20..16, fs 15..11, fd 10..6.
        Vu0Mask mask = (Vu0Mask)((w >> 21) & 0xF);
        int ft = rt, fs = rd, fd = sa;
        Vu0Bc bc = (Vu0Bc)(w & 3);
        u32 funct = w & 0x3F;
        if ((funct & 0x3C) == 0x3C) {
            u32 op2 = ((w >> 6) & 0x1F) << 2 | (w & 3);
            switch (op2) {
            case 0x08: case 0x09: case 0x0A: case 0x0B: op_vmaddabc(bc, mask, fs, ft); break;
            case 0x18: case 0x19: case 0x1A: case 0x1B: op_vmulabc(bc, mask, fs, ft); break;
            case 0x15: op_vftoi(mask, ft, fs); break;
            case 0x38: op_vdiv(fs, (Vu0Bc)((w >> 21) & 3), ft, (Vu0Bc)((w >> 23) & 3)); break;
            case 0x3D: op_vmfir(mask, ft, fs & 15); break;
            case 0x2F: case 0x3B: break;  // VNOP, VWAITQ
            default: return kStepFail;
            }
            return kStepNext;
        }
        switch (funct) {
        case 0x00: case 0x01: case 0x02: case 0x03: op_vaddbc(bc, mask, fd, fs, ft); break;
        case 0x08: case 0x09: case 0x0A: case 0x0B: op_vmaddbc(bc, mask, fd, fs, ft); break;
        case 0x18: case 0x19: case 0x1A: case 0x1B: op_vmulbc(bc, mask, fd, fs, ft); break;
        case 0x1C: op_vmulq(mask, fd, fs); break;
        case 0x28: op_vadd(mask, fd, fs, ft); break;
        case 0x2C: op_vsub(mask, fd, fs, ft); break;
        default: return kStepFail;
        }
        return kStepNext;
    }
    default: return kStepFail;
    }
    if (dest > 0) st.r[dest] = result;  // r0 stays zero
    return kStepNext;
}

// Runs the 128 words from word 0. False when it meets an instruction it does not know or the
// step budget runs out.
bool seam_interp(RefVec4 *vtx, RefVec4 *work, const RefVec4 *mtx, const RefVec4 *ofs) {
    SeamInterp st = {};
    st.base[4] = {vtx, kVtxQwords, true};
    st.base[5] = {work, kWorkQwords, true};
    st.base[6] = {const_cast<RefVec4 *>(mtx), kMtxQwords, false};
    st.base[7] = {const_cast<RefVec4 *>(ofs), kOfsQwords, false};
    int steps = 0;
    int pc = 0;
    while (pc < kSeamWords) {
        if (++steps > kSeamStepBudget) return false;
        u32 w = sSeamCode[pc];
        u32 op = w >> 26;
        bool jr = op == 0 && (w & 0x3F) == 0x08;
        bool beq = op == 0x04;
        if (!jr && !beq) {
            if (execWord(st, w) != kStepNext) return false;
            pc++;
            continue;
        }
        // The condition is read before the delay slot runs.
        bool taken = jr || st.r[(w >> 21) & 31] == st.r[(w >> 16) & 31];
        if (pc + 1 >= kSeamWords) return false;
        u32 slot = sSeamCode[pc + 1];
        if (!delaySlotOk(slot)) return false;
        if (++steps > kSeamStepBudget) return false;
        if (execWord(st, slot) != kStepNext) return false;
        if (jr) return true;
        int next = taken ? pc + 1 + (s16)(w & 0xFFFF) : pc + 2;
        if (next < 0) return false;
        pc = next;
    }
    return true;
}

bool sameRegisters(const RefVu0State &a, const RefVu0State &b) {
    return memcmp(a.vf, b.vf, sizeof a.vf) == 0 && memcmp(&a.acc, &b.acc, sizeof a.acc) == 0 && a.q == b.q &&
           a.status == b.status && memcmp(a.vi, b.vi, sizeof a.vi) == 0;
}

}  // namespace

void SeamCheck_Call(RefVec4 *vtx, RefVec4 *work, const RefVec4 *mtx, const RefVec4 *ofs) {
    static RefVu0State sSavedRegs, sRegsC;
    RefVec4 savedVtx[kVtxQwords], savedWork[kWorkQwords], vtxC[kVtxQwords], workC[kWorkQwords];
    sSavedRegs = gRefVu0;
    memcpy(savedVtx, vtx, sizeof savedVtx);
    memcpy(savedWork, work, sizeof savedWork);

    seam_c(vtx, work, mtx, ofs);
    sRegsC = gRefVu0;
    memcpy(vtxC, vtx, sizeof vtxC);
    memcpy(workC, work, sizeof workC);

    gRefVu0 = sSavedRegs;
    memcpy(vtx, savedVtx, sizeof savedVtx);
    memcpy(work, savedWork, sizeof savedWork);
    bool ran = seam_interp(vtx, work, mtx, ofs);

    const char *reason = nullptr;
    if (!ran) {
        reason = kReasonUnknown;
        // A failed run leaves half-written outputs: keep the transliterated results instead.
        gRefVu0 = sRegsC;
        memcpy(vtx, vtxC, sizeof vtxC);
        memcpy(work, workC, sizeof workC);
    } else if (!sameRegisters(gRefVu0, sRegsC) || memcmp(vtx, vtxC, sizeof vtxC) != 0 ||
               memcmp(work, workC, sizeof workC) != 0) {
        reason = kReasonOutputs;
    }
    sChecked++;
    if (reason) {
        sDiffered++;
        if (sDiffered <= 5)
            Port_Log(LogArea::Maths, LogLevel::Warn, LogStream::Err, "qor: seam check: call %u differs (%s)\n",
                     sChecked, reason);
    }
    if (sChecked == 1 || sChecked % 20000 == 0)
        Port_Log(LogArea::Maths, LogLevel::Info, LogStream::Err, "qor: seam check: %u vertices checked, %u differed\n",
                 sChecked, sDiffered);
}

bool SeamCheck_On() {
    if (sMode == kSeamCheckUnread) {
        const char *path = Port_GetEnv(Sw::SeamCheck);
        if (!path) {
            sMode = kSeamCheckOff;
        } else if (seam_code_load(path)) {
            sMode = kSeamCheckOn;
        } else {
            sMode = kSeamCheckFailed;
            Port_Log(LogArea::Maths, LogLevel::Warn, LogStream::Err,
                     "qor: seam check: cannot read the routine from %s\n", path);
        }
    }
    return sMode == kSeamCheckOn;
}

SeamCheckMode ObjSeam_CheckMode() { return sMode; }

void ObjSeam_CheckCounts(u32 *checked, u32 *differed) {
    *checked = sChecked;
    *differed = sDiffered;
}

void ObjSeam_ResetForTest() {
    sMode = kSeamCheckUnread;
    sChecked = 0;
    sDiffered = 0;
    memset(sSeamCode, 0, sizeof sSeamCode);
}
