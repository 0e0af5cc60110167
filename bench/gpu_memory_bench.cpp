// The SDL GPU back end's memory over a long run of busy frames: the sprites of a battle
// (textured and not, blended and alpha-tested, so the pipeline and the per-draw block change
// from one draw to the next) through the whole GS path, frame after frame. Prints the process's
// resident memory after the warm-up and at the end and their ratio (the target: at most 1.10).
// Needs a Vulkan device; without a display it starts a private Xvfb. Without a device it prints
// no_device=1 and no ratio. ZARNOTH_GPU_MEMORY_WARM, _FRAMES and _SPRITES change the run (a
// long run: more frames).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "gs/backend/gs_backend.h"
#include "gs/draw/gs_draw.h"
#include "gs/window/gs_start.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "port/gs/gs_regs.h"
#include "support/test_display.h"

namespace {
// Resident memory of this process in KiB, -1 when unreadable.
long ResidentKiB() {
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, pages = 0;
    int got = fscanf(f, "%ld %ld", &size, &pages);
    fclose(f);
    return got == 2 ? pages * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// A private X server when there is no display (it ends with this process).
bool EnsureDisplay() {
    if (getenv("DISPLAY") || getenv("WAYLAND_DISPLAY")) return true;
    pid_t pid;
    return !Test_LaunchPrivateDisplay(&pid).empty();
}

// The GS path on the SDL GPU back end over Vulkan, at 1x; false when there is no device.
bool StartGpu() {
    static int started = -1;
    if (started >= 0) return started != 0;
    started = 0;
    if (!EnsureDisplay()) return false;
    std::string pipes = "/tmp/gpu_memory_bench_pipes_" + std::to_string(getpid()) + ".txt";
    setenv("QOR_PIPELINES", pipes.c_str(), 1);
    setenv("QOR_SETTINGS", "", 1);
    setenv("QOR_SCALE", "1", 1);
    setenv("QOR_GS", "gpu", 1);
    setenv("QOR_GS_THREAD", "0", 1);
    setenv("QOR_GPU_API", "vulkan", 1);
    // A window on a real display would check for updates over the network; a benchmark never does.
    setenv("QOR_UPDATE_CHECK", "0", 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    Gs_ResetForTest();
    GsDraw_ResetForTest();
    GsGpu_StartResetForTest();
    GsGpu_FrameEndResetForTest();
    Gs_SetDrawOps(GsGpu_Ops());
    // A first packet turns the GS on (and the back end with it).
    void *mem = Port_LowAlloc(16);
    memset(mem, 0, 16);
    Port_GsGifChannel(Port_Addr(mem), 0, 0);
    unlink(pipes.c_str());
    started = GsGpu_Enabled() == 1 && GsDraw_Backend() && strcmp(GsDraw_Backend()->name, "vulkan") == 0;
    gGsMainFbp = 0;
    return started != 0;
}

// GIF packets (A+D) in game-addressed memory, reused from frame to frame.
struct Packets {
    std::vector<u64> q;
    void *mem = nullptr;
    size_t cap = 0;
    void ad(u32 reg, u64 value) {
        q.push_back(value);
        q.push_back(reg);
    }
    // Hands the packet to the GS path.
    void send() {
        std::vector<u64> all;
        all.reserve(q.size() + 2);
        GsGifTag t;
        t.set_nloop(static_cast<u32>(q.size() / 2)).set_eop(1).set_flg(0).set_nreg(1);
        all.push_back(t.raw);
        all.push_back(0xE);
        all.insert(all.end(), q.begin(), q.end());
        if (all.size() * 8 > cap) {
            cap = all.size() * 8 * 2;
            mem = Port_LowAlloc(cap);
        }
        memcpy(mem, all.data(), all.size() * 8);
        Port_GsGifChannel(Port_Addr(mem), static_cast<u32>(all.size() / 2), 0);
        q.clear();
    }
};

// One busy frame: a cleared page, then `sprites` 32 x 32 sprites, textured (from one of 16
// textures) and blended or untextured with an alpha test whose reference moves every frame.
void BusyFrame(Packets &p, u32 frame, u32 sprites) {
    auto xyz = [](u32 x, u32 y) { return GsXyz{}.set_x(x * 16).set_y(y * 16).set_z(1).raw; };
    auto rgba = [](u32 r, u32 g, u32 b, u32 a) { return GsRgbaq{}.set_r(r).set_g(g).set_b(b).set_a(a).raw; };
    p.ad(kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_psm(kPsmCt32).raw);
    p.ad(kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).set_zmsk(1).raw);
    p.ad(kGsXyoffset_1, 0);
    p.ad(kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw);
    p.ad(kGsTest_1, 0);
    p.ad(kGsAlpha_1, GsAlpha{}.set_a(0).set_b(1).set_c(0).set_d(1).raw);
    p.ad(kGsPrim, 6);
    p.ad(kGsRgbaq, rgba(0, 0, 0, 0x80));
    p.ad(kGsXyz2, xyz(0, 0));
    p.ad(kGsXyz2, xyz(512, 448));
    for (u32 i = 0; i < sprites; i++) {
        const u32 x = (i * 37) % 480, y = (i * 53 + frame) % 416;
        const bool textured = i % 2 == 0;
        if (textured) {
            const u32 tbp = 0x2000 + 0x20 * ((i / 2) % 16);
            p.ad(kGsTest_1, 0);
            p.ad(kGsTex0_1, GsTex0{}.set_tbp0(tbp).set_tbw(1).set_psm(kPsmCt32).set_tw(5).set_th(5).set_tcc(1).raw);
            p.ad(kGsPrim, GsPrim{}.set_prim(6).set_tme(1).set_fst(1).set_abe(1).raw);
            p.ad(kGsUv, 0);
        } else {
            p.ad(kGsTest_1, GsTest{}.set_ate(1).set_atst(5).set_aref((frame + i) & 0x7F).raw);
            p.ad(kGsPrim, GsPrim{}.set_prim(6).raw);
        }
        p.ad(kGsRgbaq, rgba((i * 29 + frame) & 0xFF, (i * 7) & 0xFF, (i * 13) & 0xFF, 0x40 + i % 64));
        p.ad(kGsXyz2, xyz(x, y));
        if (textured) p.ad(kGsUv, GsUv{}.set_u(32 * 16).set_v(32 * 16).raw);
        p.ad(kGsXyz2, xyz(x + 32, y + 32));
    }
    p.send();
    GsDraw_Backend()->frameEnd(gsList);
}

// Args: warm-up frames, frames in all, sprites a frame.
void BM_GpuBusyFramesMemory(benchmark::State &state) {
    if (!StartGpu()) {
        for (auto _ : state) {
        }
        state.counters["no_device"] = 1;
        return;
    }
    u32 warm = static_cast<u32>(state.range(0)), frames = static_cast<u32>(state.range(1)),
        sprites = static_cast<u32>(state.range(2));
    if (const char *v = getenv("ZARNOTH_GPU_MEMORY_WARM")) warm = static_cast<u32>(atoi(v));
    if (const char *v = getenv("ZARNOTH_GPU_MEMORY_FRAMES")) frames = static_cast<u32>(atoi(v));
    if (const char *v = getenv("ZARNOTH_GPU_MEMORY_SPRITES")) sprites = static_cast<u32>(atoi(v));
    if (frames <= warm) frames = warm + 1;
    Packets p;
    long warmKiB = 0, endKiB = 0;
    for (auto _ : state) {
        for (u32 f = 0; f < frames; f++) {
            if (f == warm) warmKiB = ResidentKiB();
            BusyFrame(p, f, sprites);
        }
        endKiB = ResidentKiB();
    }
    state.counters["frames"] = frames;
    state.counters["sprites"] = sprites;
    state.counters["warm_MiB"] = static_cast<double>(warmKiB) / 1024;
    state.counters["end_MiB"] = static_cast<double>(endKiB) / 1024;
    state.counters["end_over_warm"] = warmKiB > 0 ? static_cast<double>(endKiB) / static_cast<double>(warmKiB) : 0;
    state.counters["KiB_per_frame"] =
        static_cast<double>(endKiB - warmKiB) / static_cast<double>(frames - warm);
}
BENCHMARK(BM_GpuBusyFramesMemory)->Args({20, 120, 200})->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace
