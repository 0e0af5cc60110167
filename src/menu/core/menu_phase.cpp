// The port's wrapper around the menu phase: once-only set-ups, stage replacements, unattended demo
// and replay runs, the online session's rules and the start overrides, then the dispatcher. Test
// runs set up their battles and menus at the hook table's menu points (sys/dev_hooks.h).
#include "port/core/menu_phase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "maths/rand.h"
#include "menu/core/menu_families.h"
#include "menu/collection/save_on_leave.h"
#include "menu/core/progress.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/core/quit.h"
#include "port/netplay/net_session.h"
#include "sys/dev_hooks.h"
#include "sys/save.h"
#include "sys/startup.h"

std::atomic<int> gPortMenuMode;
int gPortStageReplaceCount;
int gPortReplaceOld[kPortStageReplaceMax];
int gPortReplaceNew[kPortStageReplaceMax];

namespace {
// A replay file: the blob lies at byte 56; the first 56 and the last 32 bytes are not read.
constexpr int kReplayFileSize = 0x1AC00;
constexpr int kReplayBlobAt = 56;
// Game code reads the blob in place: it must lie in the program's memory image.
alignas(64) u8 sReplayFile[kReplayFileSize];

// Process lifetime, never reset in the game: once-only marks and the unattended run's count.
int sMenuScene3D;
int sFromMenu;
int sBattles;
int sNetEntered;
int sModeEntered, sMkoEntered, sReplaceEntered;

constexpr MenuPhaseNeighbours kReal = {Port_NetSession, Port_NetRules, Port_NetSeed, Progress_Main};
MenuPhaseNeighbours sN = kReal;

struct Matchup {
    s32 side0, side1, stage;
};
constexpr Matchup kDemoMatchups[9] = {{10, 147, 29}, {42, 108, 6}, {25, 92, 2},  {39, 96, 1}, {23, 111, 1},
                                      {73, 91, 16},  {0, 30, 25},  {50, 114, 5}, {5, 37, 1}};

bool Set(Sw sw) { return Port_GetEnv(sw) != nullptr; }
// A switch's number in any base (0 when unset or unreadable).
long Num(Sw sw, int base = 0) {
    const char *v = Port_GetEnv(sw);
    return v ? std::strtol(v, nullptr, base) : 0;
}

void ApplyStageReplacements() {
    if (sReplaceEntered) return;
    sReplaceEntered = 1;
    const char *text = Port_GetEnv(Sw::StageReplace);
    if (!text || !*text || gPortStageReplaceCount >= kPortStageReplaceMax) return;
    Port_ParseStageReplace(text, PortStages_Count(), gPortReplaceOld, gPortReplaceNew, &gPortStageReplaceCount,
                           kPortStageReplaceMax);
}

// The demo run's own choices, between the test runs' set-ups.
void DemoChoices() {
    Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Out, "qor: attract-demo battle\n");
    DevHook_MenuPhase(DevMenuPoint::DemoRules, 0);
    if (Set(Sw::DemoChara)) {
        const int chara = static_cast<int>(Num(Sw::DemoChara, 10));
        const int costume = static_cast<int>(Num(Sw::DemoCostume, 10));
        BattleSetup_SetMember(0, 0, chara, costume, Set(Sw::DemoVariant) ? 1 : 0, 13, F32(0x42C80000), nullptr);
        BattleSetup_Finish();
        Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Out, "qor: side 0 is character %d, costume %d\n", chara,
                 costume);
    }
    DevHook_MenuPhase(DevMenuPoint::DemoSides, 0);
}

void ReplayFile(const char *path) {
    FILE *f = std::fopen(path, "rb");
    // The kernel writes the buffer: under rollback a protected page would fail the read.
    Port_StateTouch(sReplayFile, sizeof sReplayFile);
    const size_t got = f ? std::fread(sReplayFile, 1, sizeof sReplayFile, f) : 0;
    if (f) std::fclose(f);
    if (got < sizeof sReplayFile)
        Port_Fatal(ExitStatus::ReplayRefused, LogArea::Menu, LogStream::Err,
                   "qor: cannot read replay %s (0x%X bytes expected)\n", path, kReplayFileSize);
    Battle_ClearWork();
    if (!BattleReplay_Load(Port_Addr(sReplayFile + kReplayBlobAt), kReplayBlobSize))
        Port_Fatal(ExitStatus::ReplayRefused, LogArea::Menu, LogStream::Err,
                   "qor: %s is not a replay this version accepts\n", path);
    Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Out, "qor: replay %s\n", path);
}

// One battle per call, then the end of the process on the next entry (or after the extra
// battles a memory test asks for).
void UnattendedRun() {
    const int n = sBattles++;
    if (n > 0) {
        const bool more = DevHook_MenuPhase(DevMenuPoint::MoreBattles, n) != 0;
        if (!more) {
            Port_Log(LogArea::Menu, LogLevel::Report, LogStream::Out, "qor: battle finished\n");
            Port_ExitFlushed(ExitStatus::Ok);
        }
    }
    if (DevHook_MenuPhase(DevMenuPoint::Unattended, n)) return;
    if (const char *replay = Port_GetEnv(Sw::Replay)) {
        ReplayFile(replay);
    } else {
        Demo_SetupBattle();
        DemoChoices();
    }
    std::fflush(stdout);
}

void ApplyNetRules() {
    if (sNetEntered) return;
    sNetEntered = 1;
    int type = 0, level = 0, time = 0;
    sN.netRules(&type, &level, &time);
    ViewProgress *p = gProgress.get();
    p->mode = type == 0 ? 39 : 40;
    p->unk620 = 1;
    p->unk624 = type;
    p->unk628[2] = level;
    Save_UnlockAllForSession(gSaveData.get());
    gSaveData->rule[0] = time;
    if (const u32 seed = sN.netSeed()) {
        Port_Srand(seed);
        s32 key[4];
        for (s32 &k : key) k = static_cast<s32>(Port_Rand());
        Rand_SeedByArray(key, 4);
    }
    static const char *const kTypes[] = {"single battle", "team battle", "TP battle"};
    static const char *const kTimes[] = {"60", "90", "180", "240"};
    const char *tp = type != 2 ? "" : level == 0 ? " (10)" : level == 1 ? " (15)" : " (20)";
    Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Err, "qor: net: rules: %s%s, time limit %s\n",
             kTypes[type >= 0 && type <= 2 ? type : 0], tp, time >= 0 && time <= 3 ? kTimes[time] : "none");
}

void ApplyOverrides() {
    if (!gProgress || !gSaveData) return;
    ViewProgress *p = gProgress.get();
    const bool online = sN.netSession() != 0;
    // The session is over: its unlocks go back to what the save held.
    if (!online && sNetEntered) MenuPhase_RestoreUnlocks();
    DevHook_MenuPhase(DevMenuPoint::Overrides, online ? 1 : 0);
    if (online) ApplyNetRules();
    if (!online && !sModeEntered && Set(Sw::MenuMode)) {
        sModeEntered = 1;
        p->mode = static_cast<s32>(Num(Sw::MenuMode, 10));
    }
    if (!online && !sMkoEntered && Set(Sw::Mko)) {
        sMkoEntered = 1;
        PortScreen_Set(PORT_SCREEN_MKO);
        p->mode = 80;
    }
}
}  // namespace

int Port_IsStageId(long id, int extraStages) {
    if (id >= 0 && id <= 34) return 1;
    if (id >= 39 && id <= 98) return 1;
    return id >= 99 && id < 99L + (extraStages < 0 ? 0 : extraStages);
}

void Port_ParseStageReplace(const char *text, int extraStages, int *oldIds, int *newIds, int *count, int max) {
    const char *s = text;
    while (s && *s && *count < max) {
        while (*s == ',' || *s == ' ' || *s == '\t') s++;
        if (!*s) break;
        char *end;
        errno = 0;
        const long from = std::strtol(s, &end, 0);
        if (end == s || errno) break;
        s = end;
        while (*s == ' ' || *s == '\t') s++;
        if (*s == '=') s++;
        while (*s == ' ' || *s == '\t') s++;
        const long to = std::strtol(s, &end, 0);
        if (end == s || errno) break;
        s = end;
        // Differs from the console: a pair naming anything but a stage would send the select
        // screens to a stage that does not exist, so it is skipped.
        if (!Port_IsStageId(from, extraStages) || !Port_IsStageId(to, extraStages)) continue;
        oldIds[*count] = static_cast<int>(from);
        newIds[*count] = static_cast<int>(to);
        ++*count;
    }
}

void MenuPhase_RestoreUnlocks() {
    if (gSaveData) Save_EndSessionUnlocks(gSaveData.get());
}

void Demo_SetupBattle() {
    ViewProgress *p = gProgress ? gProgress.get() : nullptr;
    const s32 last = p ? p->unk24 : -1;
    s32 index;
    do {
        index = static_cast<s32>(Rand_Range(9));
    } while (index == last);
    if (p) p->unk24 = index;
    const Matchup &m = kDemoMatchups[index];
    const int music = 8 + static_cast<int>(Rand_Range(9));
    Battle_ClearWork();
    const int stage = DevHook_MenuPhase(DevMenuPoint::DemoStage, m.stage, m.stage);
    BattleSetup_SetRule(0, 7, music, 5, 4, stage, 0);
    for (int side = 0; side < 2; side++) BattleSetup_SetSide(side, 2, side, 1, 1, 1, 0, nullptr);
    BattleSetup_SetMember(0, 0, m.side0, 0, 0, 13, F32(0x42C80000), nullptr);
    BattleSetup_SetMember(1, 0, m.side1, 0, 0, 13, F32(0x42C80000), nullptr);
    BattleSetup_Finish();
}

void Port_MenuScene3D(int on) {
    const int flag = on != 0;
    if (flag == sMenuScene3D) return;
    sMenuScene3D = flag;
    gPortMenuMode = !flag;
}

int __wrap_Progress_Main(int arg) {
    DevHook_MenuPhase(DevMenuPoint::Start, arg);
    PortStages_Init();
    PortSongs_Init();
    Port_VerifyStart();
    ApplyStageReplacements();
    if (Set(Sw::Replay) || Set(Sw::Demo)) {
        UnattendedRun();
        return 0;
    }
    ApplyOverrides();
    gPortMenuMode = 1;
    DevHook_MenuPhase(DevMenuPoint::MenusBegin, arg);
    const int result = sN.progressMain(arg);
    gPortMenuMode = 0;
    sFromMenu = 1;
    DevHook_MenuPhase(DevMenuPoint::MenusEnd, result);
    return result;
}

void MenuPhase_ResetForTest() {
    sMenuScene3D = sFromMenu = sBattles = sNetEntered = 0;
    sModeEntered = sMkoEntered = sReplaceEntered = 0;
    DevHook_MenuPhase(DevMenuPoint::Reset, 0);
    Save_DropSessionUnlocks();
    gPortStageReplaceCount = 0;
    gPortMenuMode = 0;
}

int MenuPhase_BattleReported() { return sFromMenu || sBattles > 0; }
int MenuPhase_NetEntered() { return sNetEntered; }
void MenuPhase_SetNeighboursForTest(const MenuPhaseNeighbours *n) { sN = n ? *n : kReal; }

int Port_ProgressUnsaved() { return (Progress_Flags() & kProgressUnsaved) != 0; }
