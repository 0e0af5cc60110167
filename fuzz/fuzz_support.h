// Helpers shared by the fuzz targets (fuzz/<name>_fuzz.cpp) and the seed generator: the fixed
// regions of the memory image, scratch folders and files, and the failure of a property.
#pragma once
#include <cstddef>
#include <string>

#include "port/core/types.h"

// A target's entry: `extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size)`, and
// `extern "C" int FUZZ_INITIALIZE(int *, char ***)` when it sets up once per process. In a libFuzzer
// program they are libFuzzer's own names. The replay program (replay_main.cpp) holds every target,
// so there the build names each file's pair after its target (FUZZ_NAME, from <name>_fuzz.cpp).
#ifdef ZARNOTH_FUZZ_REPLAY
#define FUZZ_JOIN_(a, b) a##b
#define FUZZ_JOIN(a, b) FUZZ_JOIN_(a, b)
#define FUZZ_TEST_ONE_INPUT FUZZ_JOIN(FuzzTestOneInput_, FUZZ_NAME)
#define FUZZ_INITIALIZE FUZZ_JOIN(FuzzInitialize_, FUZZ_NAME)
#else
#define FUZZ_TEST_ONE_INPUT LLVMFuzzerTestOneInput
#define FUZZ_INITIALIZE LLVMFuzzerInitialize
#endif

// Maps [addr, addr + size) at its fixed address, once per process; stops the process when the
// address is taken.
void FuzzMem_Map(u32 addr, u32 size);
// The game heap and stack range, the scratchpad and the hardware and GS register pages.
void FuzzMem_MapGameRegions();
// The set-up most targets start with: the regions above, then the input window
// [window, window + windowSize) when one is given, then an empty game heap.
void FuzzGame_Start(u32 window = 0, u32 windowSize = 0);

// Input placed at the very end of a mapped window: a read past it faults on the unmapped page
// after the window, and a guard area in front of it catches writes before it.
constexpr u32 kFuzzWindowGuard = 0x1000;
// Copies n bytes to the end of [window, window + windowSize), mapped with FuzzMem_Map, and fills the
// guard in front; n is at most windowSize - kFuzzWindowGuard. Returns the copy's address.
GAddr FuzzWindow_Place(u32 window, u32 windowSize, const void *data, u32 n);
// Stops with "a write before the <what> at -N" when a guard byte in front of `at` changed.
void FuzzWindow_CheckGuard(GAddr at, const char *what);

// A stage file from the input, bound as the battle binds it: the input cut to whole 64-byte lines
// (stage files load at 64-byte boundaries; the end of the window is one) and placed with
// FuzzWindow_Place, the stage and its collision state reset, then `reset` (more state of the
// caller, may be null), then BtlStage_InitSized on the record that word 1 names. A refused file
// must leave no stage and nothing written before it; with `termRefused` the stage is then ended
// as the battle would. Returns the file's address when the stage is bound, 0 when the input is
// too short or long or the file is refused; *fileSize (when given) receives the file's bytes.
GAddr FuzzStage_Bind(u32 window, u32 windowSize, const u8 *data, size_t size, void (*reset)(), bool termRefused,
                     u32 *fileSize = nullptr);

// A new, empty folder for this process: under /dev/shm when it can be written (files are
// written on every input), else under TMPDIR or /tmp.
std::string Fuzz_TempDir(const char *name);
void Fuzz_WriteFile(const std::string &path, const void *data, size_t size);
std::string Fuzz_ReadFile(const std::string &path);

// A buffer of exactly `n` bytes (at most `max`), reused across inputs: the bytes past `n` are
// poisoned for the sanitizer, so a write past the end is caught at the write without a fresh,
// page-faulting allocation per input. Its contents are whatever earlier inputs left.
u8 *Fuzz_ExactBuffer(size_t n, size_t max);

// A property of the reader does not hold: prints the message and aborts, which libFuzzer and
// the replay test both report with the input.
[[noreturn]] void Fuzz_Fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
#define FUZZ_CHECK(cond, ...) \
    do {                      \
        if (!(cond)) Fuzz_Fail(__VA_ARGS__); \
    } while (0)
