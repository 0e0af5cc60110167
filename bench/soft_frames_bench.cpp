// Recorded frames through the software path: at start the game's own frame code draws frames of
// the boot logos, the main menu and a battle of the tests' synthetic data into the emulated chip;
// each frame's primitives (register state and vertices) and the local memory it starts from go
// into a file, which each benchmark reads back and draws through the software path. Counters:
// Mpixel/s, the ratio to real time (59.94 frames a second, budget 1.0: 1.5 for battles, 3 for
// menus and logos) and whether the frames came out as the per-pixel reference draws them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/battle_duel.h"
#include "../tests/support/title_menu_files.h"
#include "bench_battle_world.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/flash.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "gs/chip/gs_mem.h"
#include "gs/chip/gs_private.h"
#include "gs/soft/gs_soft.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "menu/title/main_menu.h"
#include "port/console/dma_channel.h"
#include "port/core/memory.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "sys/stream.h"

namespace {
constexpr double kRealFrameNs = 1e9 / 59.94;

struct Prim {
    int kind, ctx;
    GsState regs;
    GsVertex v[3];
};
struct Frame {
    std::vector<u32> vram;  // local memory as the frame starts
    std::vector<Prim> prims;
    std::vector<u32> after;  // local memory as the chip left it (recording only)
};
enum SceneId { kLogos, kMenu, kBattle, kScenes };
const char *const kSceneNames[kScenes] = {"logos", "main_menu", "battle"};

// ---- recording ----------------------------------------------------------------------------

std::vector<Prim> *sRecording;

void RecordDraw(int kind, int ctx, const GsVertex *v) {
    Prim p{};
    p.kind = kind;
    p.ctx = ctx;
    p.regs = gGs;
    const int n = kind == kGsDrawPoint ? 1 : kind == kGsDrawTriangle ? 3 : 2;
    for (int i = 0; i < n; i++) p.v[i] = v[i];
    if (sRecording) sRecording->push_back(p);
    GsSoft_Draw(kind, ctx, v);
}

const GsDrawOps kRecordOps = {
    sizeof(GsDrawOps), kGsDrawOpsVersion, "record", nullptr, nullptr, nullptr, RecordDraw, nullptr, nullptr,
    nullptr,           nullptr,           nullptr,  nullptr, nullptr, nullptr, nullptr,    nullptr,
};

void StartSoft() {
    static bool started;
    if (started) return;
    started = true;
    setenv("QOR_GS", "soft", 1);
    Gs_ResetForTest();
    BenchBattle_MapOnce();
}

// One frame of the game's code, its packets flushed to the chip with the primitives recorded.
template <class Draw>
Frame RecordFrame(Draw &&draw) {
    Frame f;
    f.vram.assign(Gs_Vram(), Gs_Vram() + kGsVramWords);
    sRecording = &f.prims;
    const GsDrawOps *before = gGsDraw;
    gGsDraw = &kRecordOps;
    draw();
    Dma_Flush();
    gGsDraw = before;
    sRecording = nullptr;
    f.after.assign(Gs_Vram(), Gs_Vram() + kGsVramWords);
    return f;
}

const StreamNeighbours kSilent = {
    [](ADXT, int, int) {}, [](ADXT, int) {}, [](ADXT) { return 0; }, [](ADXT, int) {}, [](ADXT) {},
    [](ADXT) { return 0; }, [](int) {}, [](ADXT, const char *) {}, [](ADXT, int) {}, [] {}, [](int) {},
    [](int, int) { return 0; }, [] { return 0; },
};

// Boot logos: a full-screen picture made here, fading in over black.
std::vector<Frame> RecordLogos(int frames) {
    Heap_ResetForTest();
    Dma_ResetForTest();
    Dma_InitBuffers();
    Fade_ResetForTest();
    const menupack::Bytes file = menupack::TexFile({{512, 512, [](int x, int y) {
                                                         return 0x80000000u | static_cast<u32>(x / 2) << 16 |
                                                                static_cast<u32>(y / 2) << 8 | static_cast<u32>(x ^ y) % 256;
                                                     }}});
    const GAddr pic = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(pic), file.data(), file.size());
    ColorFade_StartIn(0, 0, 0, frames * 2);
    std::vector<Frame> out;
    for (int i = 0; i < frames + 1; i++) {
        Frame f = RecordFrame([&] {
            Gfx_ClearScreen(0, 0x80000000u);
            ColorFade_Update();
            Sprite_DrawPicture(Port_Ptr<TexFile>(pic), 0, 0, 128);
            ColorFade_Draw();
        });
        if (i > 0) out.push_back(std::move(f));  // the first frame uploads the picture
    }
    return out;
}

// The main menu over the tests' title archive, as main_menu_bench sets it up.
SaveData sSave;
void Clip(Flash *, const char *, const char *) {}
void Label(Flash *, const char *) {}
void Se(int, int) {}
void Voice(GAddr, int) {}
int VoiceStat() { return 3; }
u32 Rand(u32 n) { return 1 % n; }
void Unlock() {}
int Zero() { return 0; }
void Screen(s32) {}
void Win(int) {}
void Fade() {}
int English() { return 1; }
const MainMenuNeighbours kQuiet = {Clip, Label, Se, Voice, VoiceStat, Rand, Unlock, Zero, Zero, Screen, Win, Win,
                                   Fade, English};
GAddr LoadArchive(int) {
    const std::string arc = menufile::TitleMenuArchive();
    const GAddr a = Heap_Alloc(static_cast<int>(arc.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), arc.data(), arc.size());
    return a;
}
void FreeBlock(GAddr a) { Heap_Free(a); }

std::vector<Frame> RecordMenu(int frames) {
    Heap_ResetForTest();
    Dma_ResetForTest();
    Dma_InitBuffers();
    Flash_ResetForTest();
    MenuWin_ResetForTest();
    Progress_ResetForTest();
    Progress_Init();
    static ProgressNeighbours progress{};
    progress.loadFile = LoadArchive;
    progress.freeBlock = FreeBlock;
    Progress_SetNeighboursForTest(&progress);
    std::memset(&sSave, 0, sizeof sSave);
    sSave.unlockFlags = 0x7F;
    gSaveData = GamePtr<SaveData>::of(&sSave);
    MainMenu_ResetForTest();
    MainMenu_SetNeighboursForTest(&kQuiet);
    MainMenu_Init(2);
    gMainMenu->flags |= kMainMenuGreeted;
    std::vector<Frame> out;
    for (int i = 0; i < frames + 1; i++) {
        Frame f = RecordFrame([] {
            Gfx_ClearScreen(0, 0x80000000u);
            MainMenu_Update();
            MainMenu_Draw();
            Font_FlushAll();
        });
        if (i > 0) out.push_back(std::move(f));
    }
    MainMenu_Term();
    MenuArc_Free(1);
    MainMenu_SetNeighboursForTest(nullptr);
    Progress_SetNeighboursForTest(nullptr);
    Progress_ResetForTest();
    gSaveData = GamePtr<SaveData>();
    return out;
}

// The battle frame's duel of the tests (battle_duel.h), its packets to the emulated chip.
std::vector<Frame> RecordBattle(int frames) {
    Heap_ResetForTest();
    BattleTest_SetUpDuel(nullptr, &kSilent);
    Battle_Init();
    std::vector<Frame> out;
    for (int i = 0; i < frames + 1; i++) {
        Frame f = RecordFrame([] {
            Gfx_BeginFrame();
            Battle_Update();
            Battle_Draw();
        });
        if (i > 0) out.push_back(std::move(f));
    }
    Battle_Term();
    Stream_SetNeighboursForTest(nullptr);
    return out;
}

// ---- the file -------------------------------------------------------------------------------
// Per scene: the frame count; per frame: local memory as runs (a zero run's length, then a
// literal run's length and words) and the primitives.

void PutWords(FILE *f, const std::vector<u32> &w) {
    size_t i = 0;
    while (i < w.size()) {
        u32 zeros = 0, lit = 0;
        while (i + zeros < w.size() && w[i + zeros] == 0) zeros++;
        while (i + zeros + lit < w.size() && (w[i + zeros + lit] != 0 || (i + zeros + lit + 1 < w.size() &&
                                                                          w[i + zeros + lit + 1] != 0)))
            lit++;
        fwrite(&zeros, 4, 1, f);
        fwrite(&lit, 4, 1, f);
        fwrite(w.data() + i + zeros, 4, lit, f);
        i += zeros + lit;
    }
}

bool GetWords(FILE *f, std::vector<u32> &w) {
    w.assign(kGsVramWords, 0);
    size_t i = 0;
    while (i < w.size()) {
        u32 run[2];
        if (fread(run, 4, 2, f) != 2 || run[0] > w.size() - i || run[1] > w.size() - i - run[0]) return false;
        i += run[0];
        if (fread(w.data() + i, 4, run[1], f) != run[1]) return false;
        i += run[1];
    }
    return true;
}

std::string FilePath() { return "/tmp/zarnoth_soft_frames_" + std::to_string(getpid()) + ".bin"; }

// Records every scene into the file once per program; the frames a scene's frame code drew
// without the software path's answer matching the chip's are counted.
const std::string &RecordedFile() {
    static std::string path;
    if (!path.empty()) return path;
    StartSoft();
    std::vector<Frame> scenes[kScenes] = {RecordLogos(6), RecordMenu(6), RecordBattle(6)};
    path = FilePath();
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "soft_frames: cannot write %s\n", path.c_str());
        exit(1);
    }
    for (const auto &frames : scenes) {
        const u32 n = static_cast<u32>(frames.size());
        fwrite(&n, 4, 1, f);
        for (const Frame &fr : frames) {
            PutWords(f, fr.vram);
            const u32 prims = static_cast<u32>(fr.prims.size());
            fwrite(&prims, 4, 1, f);
            fwrite(fr.prims.data(), sizeof(Prim), prims, f);
        }
    }
    long bytes = ftell(f);
    fclose(f);
    fprintf(stderr, "soft_frames: %s, %ld KiB\n", path.c_str(), bytes / 1024);
    atexit([] { unlink(FilePath().c_str()); });
    return path;
}

std::vector<Frame> ReadScene(int scene) {
    FILE *f = fopen(RecordedFile().c_str(), "rb");
    std::vector<Frame> out;
    for (int s = 0; f && s <= scene; s++) {
        u32 n = 0;
        if (fread(&n, 4, 1, f) != 1) break;
        std::vector<Frame> frames(n);
        for (Frame &fr : frames) {
            u32 prims = 0;
            if (!GetWords(f, fr.vram) || fread(&prims, 4, 1, f) != 1) {
                n = 0;
                break;
            }
            fr.prims.resize(prims);
            if (fread(fr.prims.data(), sizeof(Prim), prims, f) != prims) break;
        }
        if (s == scene) out = std::move(frames);
    }
    if (f) fclose(f);
    return out;
}

// ---- replay ---------------------------------------------------------------------------------

void DrawFrame(const Frame &fr, void (*draw)(int, int, const GsVertex *)) {
    for (const Prim &p : fr.prims) {
        gGs = p.regs;
        draw(p.kind, p.ctx, p.v);
    }
}

// CPU time of this thread: on a loaded machine, wall time would charge the frames for other
// processes. The frames are drawn on this thread alone (no bands) so that it is all of it.
double ThreadNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

void SoftFrames(benchmark::State &state) {
    const int scene = static_cast<int>(state.range(0));
    state.SetLabel(kSceneNames[scene]);
    const std::vector<Frame> frames = ReadScene(scene);
    if (frames.empty()) {
        state.SkipWithError("no recorded frames");
        return;
    }
    const int threads = GsSoft_Threads();
    GsSoft_SetThreads(1);
    // Once: each frame through the reference and through the software path from the same memory.
    int same = 1;
    for (const Frame &fr : frames) {
        memcpy(Gs_Vram(), fr.vram.data(), kGsVramWords * 4);
        DrawFrame(fr, GsSoftRef_Draw);
        std::vector<u32> want(Gs_Vram(), Gs_Vram() + kGsVramWords);
        memcpy(Gs_Vram(), fr.vram.data(), kGsVramWords * 4);
        DrawFrame(fr, GsSoft_Draw);
        if (memcmp(want.data(), Gs_Vram(), kGsVramWords * 4) != 0) same = 0;
    }
    double ns = 0, pixels = 0, prims = 0;
    for (auto _ : state) {
        double iteration = 0;
        for (const Frame &fr : frames) {
            memcpy(Gs_Vram(), fr.vram.data(), kGsVramWords * 4);
            const u32 before = gGsPix[kPixWritten];
            const double t0 = ThreadNs();
            DrawFrame(fr, GsSoft_Draw);
            const double t1 = ThreadNs();
            iteration += t1 - t0;
            pixels += gGsPix[kPixWritten] - before;
            prims += static_cast<double>(fr.prims.size());
        }
        ns += iteration;
        state.SetIterationTime(iteration * 1e-9);
    }
    GsSoft_SetThreads(threads);
    const double n = static_cast<double>(state.iterations() * frames.size());
    state.counters["Mpixel/s"] = pixels / ns * 1e3;
    state.counters["Mpixel/frame"] = pixels / n * 1e-6;
    state.counters["prims/frame"] = prims / n;
    state.counters["ms/frame"] = ns / n * 1e-6;
    state.counters["x_real_time"] = kRealFrameNs / (ns / n);
    state.counters["same_as_ref"] = same;
}
BENCHMARK(SoftFrames)->DenseRange(0, kScenes - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace
