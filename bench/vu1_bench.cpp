// Vector unit 1 speed: the interpreter on a vertex transform loop (instruction pairs per
// second), and a model drawn through the host-served program 0 (the VIF stream's uploads and
// calls into VU draw records, batches and vertices per second).
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "gs/chip/gs_private.h"
#include "gs/chip/gs_state.h"
#include "gs/chip/gs_vu1.h"
#include "gs/draw/gs_draw.h"
#include "port/core/memory.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"

namespace {
constexpr u32 kE = 1u << 30, kUNop = 0x2FF, kLNop = 0x8000033C;
u32 Up(u32 op, u32 dest, u32 fd, u32 fs, u32 ft) { return op | fd << 6 | fs << 11 | ft << 16 | dest << 21; }
u32 UpSpecial(u32 idx, u32 dest, u32 fs, u32 ft) {
    return 0x3C | (idx & 3) | (idx >> 2) << 6 | fs << 11 | ft << 16 | dest << 21;
}
u32 Lo(u32 op, u32 dest, u32 t, u32 s, u32 imm11) { return op << 25 | dest << 21 | t << 16 | s << 11 | (imm11 & 0x7FF); }
u32 LoSpecial(u32 idx, u32 dest, u32 t, u32 s) {
    return 0x40u << 25 | dest << 21 | t << 16 | s << 11 | (idx >> 2) << 6 | 0x3C | (idx & 3);
}
u32 FBits(float f) {
    u32 b;
    memcpy(&b, &f, 4);
    return b;
}

// The transform loop of a typical microprogram: per vertex load, matrix product, divide by w,
// scale to fixed point, store; vi1 counts vertices down.
void LoadTransformLoop() {
    const u32 x = 8, y = 4, z = 2, all = 15;
    const u32 prog[][2] = {
        {Lo(0x08, 0, 1, 0, 200), kUNop},                              // vi1 = 200
        {Lo(0x08, 0, 2, 0, 16), kUNop},                               // vi2 = 16: vertex data
        {LoSpecial(0x34, all, 5, 2), kUNop},                          // loop: LQI vf5, (vi2++)
        {kLNop, UpSpecial(0x18, all, 1, 5)},                          // MULAx acc, vf1, vf5x
        {kLNop, UpSpecial(0x09, all, 2, 5)},                          // MADDAy acc, vf2, vf5y
        {kLNop, UpSpecial(0x0A, all, 3, 5)},                          // MADDAz acc, vf3, vf5z
        {kLNop, Up(0x0B, all, 6, 4, 5)},                              // MADDw vf6, vf4, vf5w
        {LoSpecial(0x38, 0, 6, 0) | 3u << 21 | 3u << 23, kUNop},       // DIV q, vf0w, vf6w
        {LoSpecial(0x3B, 0, 0, 0), kUNop},                            // WAITQ
        {kLNop, Up(0x1C, x | y | z, 6, 6, 0)},                        // MULq vf6, vf6, q
        {kLNop, UpSpecial(0x15, all, 6, 7)},                          // FTOI4 vf7, vf6
        {Lo(0x01, all, 2, 7, 0x7FF), kUNop},                          // SQ vf7, -1(vi2)
        {Lo(0x09, 0, 1, 1, 1), kUNop},                                // vi1 -= 1
        {Lo(0x29, 0, 1, 0, static_cast<u32>(-12)), kUNop},             // IBNE vi1, vi0, loop
        {kLNop, kUNop},                                               // delay slot
        {kLNop, kUNop | kE},
        {kLNop, kUNop},
    };
    GsVu1State &vu = GsVu1_State();
    memcpy(vu.micro, prog, sizeof prog);
    for (u32 r = 1; r <= 4; r++)
        for (u32 f = 0; f < 4; f++) vu.vf[r].u[f] = FBits(r == f + 1 ? 1.5f : 0.25f);
    for (u32 q = 16; q < 216; q++)
        for (u32 f = 0; f < 4; f++) {
            u32 b = FBits(static_cast<float>(q) * 0.5f + static_cast<float>(f) + 1.0f);
            memcpy(vu.mem + q * 16 + f * 4, &b, 4);
        }
}

void InterpreterTransformLoop(benchmark::State &state) {
    GsVu1_ResetForTest();
    LoadTransformLoop();
    u64 pairs = 0;
    for (auto _ : state) {
        pairs += GsVu1_Run(0);
        GsVu1_Stats() = GsVu1Stats{};
        GsVu1_RefillFrameBudget();  // each run stands for a frame
    }
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
    Bench_Budget(state, 1000);
}
BENCHMARK(InterpreterTransformLoop);

// A back end that makes everything and draws nothing.
GsBackend MakeBackend() {
    GsBackend b{};
    b.name = "bench";
    b.init = [] { return 1; };
    b.frameEnd = [](GsDrawList &) {};
    b.scaleChanged = [] {};
    b.whiteTex = [] { return GsTex{1}; };
    b.texCreate = [](u32, u32, int, int) { return GsTex{2}; };
    b.texUpload = [](GsTex, int, u32, u32, int, void *p, u32) {
        free(p);
        return 1;
    };
    b.texDestroy = [](GsTex) {};
    b.texSlotsLeft = [] { return 1000; };
    b.targetEnsure = [](int) {};
    b.targetDrop = [](int) {};
    b.targetColor = [](int) { return GsTex{3}; };
    b.targetAux = [](int) { return GsTex{4}; };
    b.targetDepth = [](int) { return GsTex{5}; };
    b.pipeGet = [](u32) { return 0; };
    return b;
}
const GsBackend kBackend = MakeBackend();
GsDrawOps sOps;

void StartGpu() {
    static bool started;
    if (started) return;
    started = true;
    setenv("QOR_GS", "gpu", 1);
    setenv("QOR_GS_THREAD", "0", 1);
    Gs_ResetForTest();
    sOps = *GsGpu_Ops();
    sOps.init = [] {
        GsDraw_SetBackend(&kBackend);
        return GsDraw_Alloc();
    };
    sOps.frameEnd = [] {};
    Gs_SetDrawOps(&sOps);
    void *mem = Port_LowAlloc(64);
    memset(mem, 0, 64);
    Port_GsGifChannel(Port_Addr(mem), 0, 0);
    GsGif_RegWrite(kGsFrame_1, GsFrame{}.set_fbw(8).raw);
    GsGif_RegWrite(kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(1).raw);
    GsGif_RegWrite(kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw);
    GsGif_RegWrite(kGsTest_1, GsTest{}.set_zte(1).set_ztst(2).raw);
}

// A model of 40 strips of 24 vertices through program 0's host version: each strip one UNPACK
// and one MSCNT (two passes, layers 0 and 1).
void ModelThroughProgram0(benchmark::State &state) {
    StartGpu();
    const u32 strips = 40, n = 24;
    std::vector<u32> w;
    auto vif = [&](u32 cmd, u32 num, u32 imm) { w.push_back(cmd << 24 | (num & 0xFF) << 16 | (imm & 0xFFFF)); };
    vif(0x4A, 127 & 0xFF, 0);  // MPG: a 127-instruction program
    for (u32 k = 0; k < 127; k++) w.insert(w.end(), {kLNop, k == 0 ? kUNop | kE : kUNop});
    vif(0x01, 0, 0x0101);
    vif(0x6C, 24, 0);  // constants: bone matrices, pivots, lights, screen, colours
    for (u32 q = 0; q < 24; q++)
        for (u32 f = 0; f < 4; f++) w.push_back(FBits(q % 5 == f ? 1.0f : 0.0f));
    vif(0x03, 0, 40);
    vif(0x02, 0, 480);
    GsGifTag setup, vt;
    setup.set_nloop(1).set_eop(1).set_nreg(1);
    vt.set_nloop(n).set_eop(1).set_pre(1).set_prim(4).set_nreg(3);
    for (u32 s = 0; s < strips; s++) {
        vif(0x6C, 5 + 3 * n, 0x8000);
        w.insert(w.end(), {static_cast<u32>(setup.raw), static_cast<u32>(setup.raw >> 32), 0xE, 0});
        w.insert(w.end(), {0, 0, 0x47, 0});
        w.insert(w.end(), {0, 0, 0x47, 0});
        for (int t = 0; t < 2; t++) w.insert(w.end(), {static_cast<u32>(vt.raw), static_cast<u32>(vt.raw >> 32), 0x512, 0});
        for (u32 v = 0; v < n; v++)
            for (u32 q = 0; q < 3; q++)
                w.insert(w.end(), {FBits(static_cast<float>(v) * 0.1f), FBits(static_cast<float>(q)),
                                   FBits(static_cast<float>(s)), FBits(1.0f)});
        vif(0x17, 0, 0);
    }
    u64 batches = 0;
    for (auto _ : state) {
        GsVif_Run(w.data(), static_cast<u32>(w.size()));
        batches += strips;
        if (gsList.vuIdxCount != strips * 2 * (3 * n - 6)) state.SkipWithError("the strips were not all recorded");
        GsDraw_FrameDone();
    }
    state.counters["batches/s"] = benchmark::Counter(static_cast<double>(batches), benchmark::Counter::kIsRate);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(batches * n), benchmark::Counter::kIsRate);
    Bench_Budget(state, 500);
}
BENCHMARK(ModelThroughProgram0);
}  // namespace
