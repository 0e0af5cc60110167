// Vector unit 1 as the VIF1 stream sees it: its registers, program uploads, unpacks and calls,
// the interpreter of its microprograms, and the host versions of the common programs.
// Runs on the thread of the current GS job. Microcode and data come from game data: every
// address wraps inside the 16 KiB memories.
#pragma once
#include "port/core/types.h"

// One 16-byte register or data quadword: x, y, z, w as float bit patterns or integers.
union GsVu1Reg {
    u32 u[4];
    s32 s[4];
};

// The whole unit; rollback keeps and restores it as one block.
struct GsVu1State {
    GsVu1Reg vf[32];  // vf[0] always reads (0, 0, 0, 1)
    GsVu1Reg acc;
    u16 vi[16];       // vi[0] always reads 0
    u32 q, i, p;      // float bits
    u32 qPending;     // divide result in flight
    u32 qReady;       // cycle it lands (0: none)
    u32 cycle;        // instruction pairs executed
    u32 clip;         // clipping flag as the FC instructions see it (24 bits)
    u32 clipLatest;   // newest flag, which CLIP shifts
    struct {
        u32 cycle, value;
    } clipQueue[8];   // CLIP results in flight
    s32 clipHead, clipCount;
    u32 pc;           // next pair; a continued call starts here
    u8 mem[16384];    // data memory, 1,024 quadwords
    u8 micro[16384];  // 2,048 pairs, lower word first
    // VIF1 side
    u32 top, tops, base, ofst, dbf, itop, itops, mode, mask, cl, wl;
    u32 row[4], col[4];
};
static_assert(sizeof(GsVu1State) == 33512);

constexpr u32 kVu1MemQw = 1024, kVu1MicroPairs = 2048;
constexpr u32 kVu1PairLimit = 4000000;  // an endless program is cut here
// One frame's interpreted pairs across all its calls (two endless calls): past it the rest of the
// frame's VIF1 chain is dropped, so a chain of endless programs costs one bounded frame.
constexpr u32 kVu1FramePairBudget = 2 * kVu1PairLimit;

// The unit itself (tests read and set it).
GsVu1State &GsVu1_State();

void GsVu1_SetCycle(u32 cl, u32 wl);
void GsVu1_SetOffset(u32 v);
void GsVu1_SetBase(u32 v);
void GsVu1_SetItop(u32 v);
void GsVu1_SetMode(u32 v);
void GsVu1_SetMask(u32 v);
void GsVu1_SetRow(const u32 *words);
void GsVu1_SetCol(const u32 *words);
void GsVu1_Program(u32 addr, const u32 *words, u32 count);
// Data words an UNPACK with this code and vector count takes from the stream.
u32 GsVu1_UnpackWords(u32 cmd, u32 num);
// Reads at most GsVu1_UnpackWords(cmd, num) words of `data`.
void GsVu1_Unpack(u32 cmd, u32 num, u32 imm, const u32 *data);
// MSCAL/MSCALF with the instruction address; MSCNT with -1.
void GsVu1_Call(int addr);
void GsVu1_FrameEnd();
// restore 0: copies the unit into the rollback copy; 1: copies it back (when one was kept).
void GsVu1_StateKeep(int restore);
// Allocates the rollback copy; 0 when memory is short (keep then does nothing).
int GsVu1_KeepAlloc(void *(*alloc)(unsigned long));
void GsVu1_KeepRelease();

// Interpreter (gs_vu1_interp.cpp): runs the loaded program from pair `start` (mod 2,048)
// until it ends or the pair limit or the frame's budget cuts it; returns the pairs executed.
u32 GsVu1_Run(u32 start);
// Pairs the frame's budget still allows; 0 once it is spent. GsVu1_FrameEnd refills it (so do
// benchmarks that run programs without frames).
u32 GsVu1_FrameBudgetLeft();
void GsVu1_RefillFrameBudget();
// Per-frame counters of the interpreter, which the frame end reports and clears.
struct GsVu1Stats {
    u32 runs, instr, kicks;
    struct {
        u32 size, runs, instr, kicks;
    } prog[16];
    u32 unknown[2][128];  // upper, lower: opcode index 0-63 plain, 64-127 special groups
};
GsVu1Stats &GsVu1_Stats();
// The program size the run statistics are kept under (instructions loaded since an MPG at 0).
u32 GsVu1_ProgSize();

// Tests: unit, counters and switches back to start; `interp` forces every call through the
// interpreter (as QOR_VU_INTERP does).
void GsVu1_ResetForTest();
void GsVu1_ForceInterpForTest(int interp);
// Fuzzing: a lower pair limit, so that each endless program costs little (0: the normal one).
void GsVu1_SetPairLimitForTest(u32 pairs);
// Tests: a lower frame budget, from now and at every frame end (0: the normal one).
void GsVu1_SetFrameBudgetForTest(u32 pairs);
