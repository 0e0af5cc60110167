// Emulated GS speed: the software path filling a 512 x 448 frame with textured sprites
// (megapixels per second, and against the per-pixel reference in the same run), and the VIF1
// chain walk (bytes of packets per second).
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "gs/chip/gs_mem.h"
#include "gs/chip/gs_private.h"
#include "gs/soft/gs_soft.h"
#include "port/core/memory.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/gs/gs_regs.h"

namespace {
// CPU time of this thread in nanoseconds: on a loaded machine, wall time would charge one side
// for the other processes.
double ThreadNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Packets in game-addressed memory.
struct Packets {
    std::vector<u64> q;  // built here, then copied into the low arena
    void qw(u64 lo, u64 hi) {
        q.push_back(lo);
        q.push_back(hi);
    }
    void gifTag(u32 nloop, u32 flg, u32 nreg, u64 regs) {
        GsGifTag t;
        t.set_nloop(nloop).set_eop(1).set_flg(flg).set_nreg(nreg);
        qw(t.raw, regs);
    }
    u32 place() {
        void *mem = Port_LowAlloc(q.size() * 8);
        memcpy(mem, q.data(), q.size() * 8);
        return Port_Addr(mem);
    }
    u32 qwc() const { return static_cast<u32>(q.size() / 2); }
};

void StartSoft() {
    static bool started;
    if (started) return;
    started = true;
    setenv("QOR_GS", "soft", 1);
    Gs_ResetForTest();
}

// Sets up the frame and a 64 x 64 texture; returns the packet drawing a screen of `size`-pixel
// sprites and its pixel count.
u32 SpriteScreen(u32 size, u32 *qwc, double *pixels) {
    StartSoft();
    const u32 tbp = 0x3000;
    for (u32 y = 0; y < 64; y++)
        for (u32 x = 0; x < 64; x++) Gs_VramWrite(tbp, 1, kPsmCt32, x, y, 0x80000000u | (x * 4) << 8 | y * 4);
    Packets set;
    set.gifTag(9, 0, 1, 0xE);
    set.qw(GsFrame{}.set_fbw(8).raw, kGsFrame_1);
    set.qw(GsZbuf{}.set_zbp(0x100).set_zmsk(1).raw, kGsZbuf_1);
    set.qw(0, kGsXyoffset_1);
    set.qw(GsScissor{}.set_scax1(511).set_scay1(447).raw, kGsScissor_1);
    set.qw(0, kGsTest_1);
    set.qw(GsTex0{}.set_tbp0(tbp).set_tbw(1).set_psm(kPsmCt32).set_tw(6).set_th(6).set_tcc(1).raw, kGsTex0_1);
    set.qw(0, kGsClamp_1);
    set.qw(GsRgbaq{}.set_r(0x80).set_g(0x80).set_b(0x80).set_a(0x80).raw, kGsRgbaq);
    set.qw(GsPrim{}.set_prim(6).set_tme(1).set_fst(1).raw, kGsPrim);
    u32 setAddr = set.place();
    Port_GsGifChannel(setAddr, set.qwc(), 0);

    const u32 nx = 512 / size, ny = 448 / size;
    Packets draw;
    draw.gifTag(nx * ny, 0, 4, 0x5353);  // UV, XYZ2, UV, XYZ2
    for (u32 j = 0; j < ny; j++)
        for (u32 i = 0; i < nx; i++) {
            u32 x = i * size * 16, y = j * size * 16;
            draw.qw(0, 0);
            draw.qw(x | static_cast<u64>(y) << 32, 0);
            draw.qw((size * 16) | static_cast<u64>(size * 16) << 32, 0);
            draw.qw((x + size * 16) | static_cast<u64>(y + size * 16) << 32, 0);
        }
    *qwc = draw.qwc();
    *pixels = static_cast<double>(nx * ny * size * size);
    return draw.place();
}

// The same screen as textured triangles: each cell two triangles over one 64 x 64 texture, by
// whole texel coordinates or (perspective) by s, t and q, q differing between the vertices.
u32 TriangleScreen(u32 size, bool perspective, u32 *qwc, double *pixels) {
    SpriteScreen(size, qwc, pixels);  // frame, texture and registers
    Packets set;
    set.gifTag(1, 0, 1, 0xE);
    set.qw(GsPrim{}.set_prim(3).set_tme(1).set_fst(perspective ? 0 : 1).raw, kGsPrim);
    u32 setAddr = set.place();
    Port_GsGifChannel(setAddr, set.qwc(), 0);
    const u32 nx = 512 / size, ny = 448 / size, s = size * 16, t = 64 * 16;
    Packets draw;
    if (perspective) draw.gifTag(nx * ny * 2, 0, 9, 0x512512512);  // (ST, RGBAQ, XYZ2) x 3
    else draw.gifTag(nx * ny * 2, 0, 6, 0x535353);                 // (UV, XYZ2) x 3
    auto bits = [](float f) {
        u32 b;
        memcpy(&b, &f, sizeof b);
        return static_cast<u64>(b);
    };
    auto vertex = [&](u32 x, u32 y, u32 u, u32 v) {
        if (perspective) {
            const float q = (x / s + y / s) % 2 ? 0.75f : 1.25f, fu = u ? q : 0, fv = v ? q : 0;
            draw.qw(bits(fu) | bits(fv) << 32, 0);
            draw.qw(0x80808080u | bits(q) << 32, 0);
        } else {
            draw.qw(u | static_cast<u64>(v) << 32, 0);
        }
        draw.qw(x | static_cast<u64>(y) << 32, 0);
    };
    for (u32 j = 0; j < ny; j++)
        for (u32 i = 0; i < nx; i++) {
            u32 x = i * s, y = j * s;
            vertex(x, y, 0, 0), vertex(x + s, y, t, 0), vertex(x, y + s, 0, t);
            vertex(x + s, y, t, 0), vertex(x + s, y + s, t, t), vertex(x, y + s, 0, t);
        }
    *qwc = draw.qwc();
    return draw.place();
}

void SoftTexturedSprites(benchmark::State &state) {
    u32 qwc;
    double pixels;
    u32 drawAddr = SpriteScreen(static_cast<u32>(state.range(0)), &qwc, &pixels);
    for (auto _ : state) Port_GsGifChannel(drawAddr, qwc, 0);
    state.counters["Mpixel/s"] = benchmark::Counter(pixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SoftTexturedSprites)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// One textured sprite over the whole 512 x 448 screen (the texture repeating), drawn with 1 and
// with 4 threads: the large primitive the bands split. Wall time, since the bands run on other
// threads than the one timed.
void SoftScreenSprite(benchmark::State &state) {
    u32 qwc;
    double pixels;
    SpriteScreen(64, &qwc, &pixels);  // frame, texture and registers
    Packets draw;
    draw.gifTag(1, 0, 4, 0x5353);  // UV, XYZ2, UV, XYZ2
    draw.qw(0, 0);
    draw.qw(0, 0);
    draw.qw((512 * 16) | static_cast<u64>(448 * 16) << 32, 0);
    draw.qw((512 * 16) | static_cast<u64>(448 * 16) << 32, 0);
    u32 drawAddr = draw.place();
    const int before = GsSoft_Threads();
    GsSoft_SetThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) Port_GsGifChannel(drawAddr, draw.qwc(), 0);
    GsSoft_SetThreads(before);
    state.counters["Mpixel/s"] =
        benchmark::Counter(512.0 * 448 * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SoftScreenSprite)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same screens through the per-pixel reference and the software path, alternating within
// each iteration so both see the same machine load; reports both rates and their ratio.
void VsReference(benchmark::State &state, u32 drawAddr, u32 qwc, double pixels) {
    static const GsDrawOps kRefOps = {
        sizeof(GsDrawOps), kGsDrawOpsVersion, "reference", nullptr, nullptr, nullptr, GsSoftRef_Draw, nullptr, nullptr,
        nullptr,           nullptr,           nullptr,     nullptr, nullptr, nullptr, nullptr,        nullptr,
    };
    const GsDrawOps *fast = gGsDraw;
    double refNs = 0, fastNs = 0;
    for (auto _ : state) {
        double t0 = ThreadNs();
        gGsDraw = &kRefOps;
        Port_GsGifChannel(drawAddr, qwc, 0);
        double t1 = ThreadNs();
        gGsDraw = fast;
        Port_GsGifChannel(drawAddr, qwc, 0);
        double t2 = ThreadNs();
        refNs += t1 - t0;
        fastNs += t2 - t1;
    }
    gGsDraw = fast;
    double n = static_cast<double>(state.iterations());
    state.counters["ref_Mpixel/s"] = pixels * n / refNs * 1e3;
    state.counters["new_Mpixel/s"] = pixels * n / fastNs * 1e3;
    state.counters["speedup"] = refNs / fastNs;
}

void SoftSpritesVsReference(benchmark::State &state) {
    u32 qwc;
    double pixels;
    u32 drawAddr = SpriteScreen(static_cast<u32>(state.range(0)), &qwc, &pixels);
    VsReference(state, drawAddr, qwc, pixels);
}
BENCHMARK(SoftSpritesVsReference)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The general span: the screen of 64 x 64 textured sprites under states the plain rows do not
// take. Argument: 0 a depth test that always passes, writing 24-bit depth; 1 depth GEQUAL with
// blending; 2 a coloured (not grey) modulate with an alpha test. Budget: 300 Mpixel/s.
void SoftGeneralSpritesVsReference(benchmark::State &state) {
    u32 qwc;
    double pixels;
    u32 drawAddr = SpriteScreen(64, &qwc, &pixels);
    const int kind = static_cast<int>(state.range(0));
    Packets set;
    set.gifTag(5, 0, 1, 0xE);
    set.qw(GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).set_zmsk(0).raw, kGsZbuf_1);
    set.qw(GsTest{}.set_zte(1).set_ztst(kind == 0 ? 1 : 2).set_ate(kind == 2).set_atst(5).set_aref(0x40).raw,
           kGsTest_1);
    set.qw(GsAlpha{}.set_a(0).set_b(1).set_c(0).set_d(1).raw, kGsAlpha_1);
    set.qw(GsPrim{}.set_prim(6).set_tme(1).set_fst(1).set_abe(kind == 1).raw, kGsPrim);
    set.qw(GsRgbaq{}.set_r(kind == 2 ? 0x60 : 0x80).set_g(kind == 2 ? 0x90 : 0x80).set_b(0x80).set_a(0x80).raw,
           kGsRgbaq);
    u32 setAddr = set.place();
    Port_GsGifChannel(setAddr, set.qwc(), 0);
    VsReference(state, drawAddr, qwc, pixels);
    Packets reset;  // the other benchmarks draw without depth, tests or blending
    reset.gifTag(2, 0, 1, 0xE);
    reset.qw(GsZbuf{}.set_zbp(0x100).set_zmsk(1).raw, kGsZbuf_1);
    reset.qw(0, kGsTest_1);
    Port_GsGifChannel(reset.place(), reset.qwc(), 0);
}
BENCHMARK(SoftGeneralSpritesVsReference)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A 512 x 448 texture copied one texel per pixel onto the screen by one sprite, the texture
// offset by the argument in texels: 0 copies whole blocks, 4 goes row by row.
void SoftScreenCopyVsReference(benchmark::State &state) {
    const u64 off = static_cast<u64>(state.range(0)) * 16;
    u32 qwc;
    double pixels;
    SpriteScreen(64, &qwc, &pixels);  // frame and registers
    Packets set;
    set.gifTag(1, 0, 1, 0xE);
    set.qw(GsTex0{}.set_tbp0(0x3000).set_tbw(8).set_psm(kPsmCt32).set_tw(9).set_th(9).set_tcc(1).raw, kGsTex0_1);
    u32 setAddr = set.place();
    Port_GsGifChannel(setAddr, set.qwc(), 0);
    Packets draw;
    draw.gifTag(1, 0, 4, 0x5353);  // UV, XYZ2, UV, XYZ2
    draw.qw(off | off << 32, 0);
    draw.qw(0, 0);
    draw.qw((512 * 16 + off) | (448 * 16 + off) << 32, 0);
    draw.qw((512 * 16) | static_cast<u64>(448 * 16) << 32, 0);
    VsReference(state, draw.place(), draw.qwc(), 512.0 * 448);
}
BENCHMARK(SoftScreenCopyVsReference)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

void SoftTrianglesVsReference(benchmark::State &state) {
    u32 qwc;
    double pixels;
    u32 drawAddr = TriangleScreen(static_cast<u32>(state.range(0)), state.range(1) != 0, &qwc, &pixels);
    VsReference(state, drawAddr, qwc, pixels);
}
// Arguments: cell size, perspective.
BENCHMARK(SoftTrianglesVsReference)
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({16, 1})
    ->Args({64, 1})
    ->Unit(benchmark::kMillisecond);

// A chain of 256 cnt blocks of 16 KiB, each a DIRECT packet of A+D register writes: 4 MiB
// of packets per frame walked, read by the VIF and the GIF reader.
void ChainWalk(benchmark::State &state) {
    StartSoft();
    const u32 blockQw = 1024, blocks = 256;
    Packets chain;
    for (u32 b = 0; b < blocks; b++) {
        GsDmaTag tag;
        tag.set_id(b + 1 == blocks ? 7 : 1).set_qwc(blockQw);
        chain.qw(tag.raw, 0);
        chain.qw(0, static_cast<u64>(0x50000000u | (blockQw - 1)) << 32);  // NOP NOP NOP DIRECT
        chain.gifTag(blockQw - 2, 0, 1, 0xE);
        for (u32 i = 0; i < blockQw - 2; i++) chain.qw(i, kGsFog);
    }
    u32 first = chain.place();
    double mib = chain.qwc() * 16.0 / (1 << 20);
    for (auto _ : state) Port_GsVif1Chain(first, 0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * chain.qwc() * 16);
    state.counters["us/MiB"] = benchmark::Counter(mib * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(ChainWalk)->Unit(benchmark::kMillisecond);
}  // namespace
