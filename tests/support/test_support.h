// Helpers shared by the test binaries: fixed regions of the memory image, scratch folders,
// files and child processes.
#pragma once
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "port/core/types.h"

// Maps [addr, addr + size) at its fixed address for this test binary (once; later calls for
// the same region return the same mapping). Fails the test when the address is taken.
void *TestMem_Map(u32 addr, u32 size);
// The game heap range, hardware registers, GS registers and scratchpad (not the game stack).
void TestMem_MapGameRegions();

// A fresh, empty folder for one test (under ZARNOTH_TEST_TMP or /tmp), removed at the end of a
// program whose tests all passed.
std::string Test_TempDir(const std::string &name);
// Removes the folders Test_TempDir made in this process now: a forked child that ends with
// _exit sees no program end, so one that succeeded calls this first.
void Test_SweepTempDirs();
void Test_WriteFile(const std::string &path, const std::string &bytes);
std::string Test_ReadFile(const std::string &path);
bool Test_FileExists(const std::string &path);
// The address of a data symbol of the program `exe`, from its symbol table (0: none).
u32 Test_ProgramSymbol(const std::string &exe, const std::string &name);
// The files every start of the game loads under a data root: the boot file, the three common
// files and a small common sound bank.
void Test_WriteBootResources(const std::string &dataRoot);
// The files the battle's first load asks for in the test duel (stage 12, fighter 4 against fighter
// 9, no script): sound banks, stage, battle text, portraits and animation packages.
void Test_WriteBattleFiles(const std::string &dataRoot);
// Points the common resources at a fighter table (process-lifetime storage) in which each
// (fighter, count) pair has that many costume models; Test_DropFighterTable restores the record.
void Test_UseFighterTable(std::initializer_list<std::pair<int, int>> costumes);
void Test_DropFighterTable();
// A release folder's synthetic data set (support/synthetic_data.h): the start-up list filling the
// tables of the program at releaseDir/Zarnoth (an empty list when it is not there yet), the disc
// programs it reads and the game files of the test duel under "gamedata". The game program itself
// is copied in by the caller.
void Test_WriteSyntheticData(const std::string &releaseDir);

struct TestRunResult {
    int status = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;   // the signal that ended it, or 0
    bool guarded = false;  // stopped by the time guard (SIGKILL) rather than ending by itself
    std::string out, err;
};
// Whole-program runs end by themselves (a state reached, a frame count), never on the clock. Their
// time figure is about what a run takes on an idle machine; the guard against a hung program waits
// this many times as long, far beyond what a loaded machine needs.
inline constexpr int kTestRunGuardFactor = 10;
// Runs a program with extra environment entries ("NAME=value"; "NAME" alone unsets NAME)
// in `cwd` (empty: this folder) and collects its output. Stops it after kTestRunGuardFactor x
// `idleSec` seconds; a run so stopped says so on standard error and in `guarded`.
TestRunResult Test_Run(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                       const std::string &cwd = "", int idleSec = 60);
// This process's environment with those changes, one "NAME=value" each: made before a fork,
// because a child of a process with threads must not allocate before it execs.
std::vector<std::string> Test_ChildEnvironment(const std::vector<std::string> &env);

// Unsets every registered environment switch (port/core/switches.inc) and drops the lookup cache, as
// for a new process started without switches. The float library's rule switches stay: they are
// read once per process and choose the rules a whole test run uses.
void Test_ClearSwitches();
// Sets environment switches given as "NAME=value" and drops the lookup cache.
void Test_SetSwitches(std::initializer_list<const char *> vars);
// For tests that read back what the chip drew: only the software GS, on the calling thread, without a
// settings file; the chip starts at the first packet of the current DMA buffer and page 0 draws.
void Test_SoftGsPictures();
// The GPU back end under test: no settings file, the GS on the calling thread and the render-test
// window; `api` is the "QOR_GPU_API" value (null: left as it is). Extra switches the caller set
// before still count: the switch cache is dropped here.
void Test_StartGpuGs(const char *api = "gl");
// The DMA controller's and channels' registers, cleared.
void Test_ClearDmaRegs();
// The game's graphics state as at start, before Gfx_Init: memory regions, heap, DMA buffers,
// frame and fade state.
void Test_ResetGameGraphics();
// The texture upload packet template as start-up data fills it: cnt 2, DIRECT 2, a GIF tag of
// NLOOP 1 EOP A+D, then BITBLTBUF.
void Test_FillTexBltPacket();
// Test_ResetGameGraphics, then Gfx_Init and the texture upload template.
void Test_StartGameGraphics();

// True in the thread checker's build (ZARNOTH_TSAN). The checker holds a signal sent from another
// thread until the receiving thread next calls into the C library, so a loop that calls nothing
// there (an endless loop in a mod's Lua) is not stopped by such a signal in that build.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kTestThreadChecker = true;
#elif defined(__has_feature)
inline constexpr bool kTestThreadChecker = __has_feature(thread_sanitizer);
#else
inline constexpr bool kTestThreadChecker = false;
#endif
