// The port's wrapper around the menu phase: once-only set-ups, the data check line, unattended
// runs, then the progress-mode state machine.
#include <cstdio>
#include <cstdlib>

#include "battle/battle.h"
#include "port/data_check.h"
#include "port/env.h"
#include "port/extras.h"
#include "port/memory.h"
#include "port/menu_phase.h"
#include "sys/frame_test.h"
#include "sys/startup.h"

int gPortMenuMode;

namespace {
// A replay file: the blob lies at byte 56; the first 56 and the last 32 bytes are not read.
constexpr int kReplayFileSize = 0x1AC00;
constexpr int kReplayBlobAt = 56;
// Game code reads the blob in place: it must lie in the program's memory image.
alignas(64) u8 sReplayFile[kReplayFileSize];
int sBattles;

[[noreturn]] void Fail(const char *fmt, const char *path) {
    std::fprintf(stderr, fmt, path, kReplayFileSize);
    std::fflush(stderr);
    std::exit(2);
}

// One unattended battle, then the end of the process on the next entry.
void UnattendedRun(const char *replay) {
    if (sBattles++ > 0) {
        std::printf("qor: battle finished\n");
        std::fflush(stdout);
        std::exit(0);
    }
    if (!replay) return;
    FILE *f = std::fopen(replay, "rb");
    const size_t got = f ? std::fread(sReplayFile, 1, sizeof sReplayFile, f) : 0;
    if (f) std::fclose(f);
    if (got < sizeof sReplayFile) Fail("qor: cannot read replay %s (0x%X bytes expected)\n", replay);
    Battle_ClearWork();
    if (!BattleReplay_Load(Port_Addr(sReplayFile + kReplayBlobAt), kReplayBlobSize))
        Fail("qor: %s is not a replay this version accepts\n", replay);
    std::printf("qor: replay %s\n", replay);
    std::fflush(stdout);
}
}  // namespace

int __wrap_Progress_Main(int arg) {
    PortStages_Init();
    PortSongs_Init();
    Port_VerifyStart();
    if (const char *replay = Port_GetEnv(Sw::Replay)) {
        UnattendedRun(replay);
        return 0;
    }
    gPortMenuMode = 1;
    FrameTest_RunIfAsked();
    int result = Progress_Main(arg);
    gPortMenuMode = 0;
    return result;
}
