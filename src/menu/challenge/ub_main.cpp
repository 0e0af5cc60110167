// The challenge family loop: one screen per progress mode 13..30 until a battle is set up or the
// player leaves to the main menu; the team set-ups and the automatic save.
#include "menu/challenge/ub_main.h"

#include <cstring>

#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "menu/challenge/sim_rules.h"
#include "menu/core/progress.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/netplay/net_session.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/mcflow.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

constexpr int kArcChallenge = 3;  // menu archive 3: the challenge archive (base file + 3)
constexpr s32 kModeMainMenu = 4;
constexpr int kNoMusic = -1;
constexpr int kOldEditionMusic = 68379;  // every mode's music without the installed edition
constexpr f32 kFullHealth = F32(0x42C80000);  // 100.0

enum Next : s32 { kStay = 0, kBattle = 1, kLeave = 2 };

struct ModeRow {
    s32 music;
    UbScreenId screen;
    s32 section;
};
// Modes 13..30: music, screen, archive section. Mode 15 runs the team pick instead of the single
// pick for a team of two or more.
constexpr ModeRow kModes[kUbModeLast - kUbModeFirst + 1] = {
    {2112, kUbScrMenu, 1},       // 13 top menu
    {2122, kUbScrMisSel, 2},     // 14 missions
    {2111, kUbScrSolo, 4},       // 15 mission pick
    {2113, kUbScrMisResult, 3},  // 16 mission result
    {2112, kUbScrSurvSel, 2},    // 17 survival
    {2111, kUbScrSolo, 4},       // 18 survival pick
    {2113, kUbScrSurvResult, 3}, // 19 survival result
    {2114, kUbScrSimTop, 5},     // 20 board game
    {2111, kUbScrSolo, 4},       // 21 board-game pick
    {kNoMusic, kUbScrSimDay, 0}, // 22 board-game day
    {kNoMusic, kUbScrSimResult, 3},  // 23 board-game result
    {2123, kUbScrDiscLink, 6},   // 24 bonus battles
    {2111, kUbScrSolo, 4},       // 25 ranking pick
    {2122, kUbScrRank, 0},       // 26 ranking ladder
    {2113, kUbScrResult, 3},     // 27 ranking result
    {2122, kUbScrCourse, 0},     // 28 courses
    {2111, kUbScrSolo, 4},       // 29 course pick
    {2113, kUbScrResult, 3},     // 30 course result
};

GAddr RealLoadArchive() { return MenuArc_Load(kArcChallenge); }
void RealFreeArchive() { MenuArc_Free(kArcChallenge); }
void RealSync() { sceGsSyncPath(0, 0); }
void RealBgm(int id) { Bgm_Play(id); }

const UbNeighbours kReal = {
    {UbMenu_Run, MisSel_Run, MisResult_Run, SurvSel_Run, SurvResult_Run, SimTop_Run, SimDay_Run, SimResult_Run,
     DiscLink_Run, SoloSel_Run, UbTeamSel_Run, UbRank_Run, UbzSel_Run, UbResult_Run},
    RealLoadArchive,
    RealFreeArchive,
    RealBgm,
    Adx_StopAll,
    RealSync,
    Ub_SetupTeam,
    Ub_SetupSolo,
    Ub_AutoSave,
};
UbNeighbours sN = kReal;

void RealFrame() {
    Gfx_BeginFrame();
    Snd_Update();
}
void RealFrameEnd() {
    Gfx_EndFrame(1);
    Dma_Flush();
    File_Stub264D90();
}
s32 RealFlowUpdate() {
    RealFrame();
    const s32 r = McFlow_Update();
    RealFrameEnd();
    return r;
}
void NoFrame() {}

const UbSaveNeighbours kRealSave = {Port_NetActive, McFlow_Init, McFlow_StartAutoSave, RealFlowUpdate, McFlow_Term,
                                    NoFrame};
UbSaveNeighbours sSave = kRealSave;

// Set when a test fixture wrote into the save image: the card keeps the player's own save.
bool sSaveTouchedByFixture;
// Set by a screen whose archive section or table is damaged: the loop leaves to the main menu.
bool sDataFault;

bool MissionFixture() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::MissionTest); }
bool TeamTestFixture() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::ChallengeTeamTest); }

// The test fixture's team: fighters 0..4, costume 0, no items.
void FillFixtureTeam() {
    UbMember *team = Ub_Team();
    if (!team) return;
    for (int i = 0; i < kUbTeamMax; i++) {
        team[i] = UbMember{};
        team[i].chara = i;
    }
}

// A result screen with damaged data leaves the save as it was.
void AutoSaveUnlessFaulted() {
    if (!sDataFault) sN.autoSave();
}

int Music(const ModeRow &row) { return gPortVariant ? row.music : kOldEditionMusic; }

// Runs mode `mode` once and sets the next mode; kBattle, kLeave or kStay.
Next RunMode(ViewProgress *p, UbProgress *u, s32 mode) {
    const ModeRow &row = kModes[mode - kUbModeFirst];
    if (row.music != kNoMusic) sN.bgmPlay(Music(row));
    auto run = [&](UbScreenId id) { return sN.screen[id](row.section); };
    switch (mode) {
    case 13: {
        const int r = run(kUbScrMenu);
        static constexpr s32 kMenuNext[] = {kModeMainMenu, 20, 14, 17, 24};
        if (r >= 0 && r <= 4) p->mode = kMenuNext[r];
        if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ChallengeMenuChoseMode, p->mode);
        return p->mode == kModeMainMenu ? kLeave : kStay;
    }
    case 14: {
        const int r = TeamTestFixture() ? UbTeamTest_Run(row.section) : run(kUbScrMisSel);
        p->mode = r >= 2 ? 16 : (r == 1 ? 15 : 13);
        return r >= 2 ? kBattle : kStay;
    }
    case 15: {
        int r = 1;
        if (MissionFixture()) {
            FillFixtureTeam();
        } else {
            r = run(Ub_TeamSize() < 2 ? kUbScrSolo : kUbScrTeam);
        }
        if (!r) {
            p->mode = 14;
            return kStay;
        }
        sN.setupTeam();
        p->mode = 16;
        return kBattle;
    }
    case 16:
        if (TeamTestFixture()) UbTeamTestResult_Run(row.section);
        else run(kUbScrMisResult);
        AutoSaveUnlessFaulted();
        p->mode = 14;
        return kStay;
    case 17:
        p->mode = run(kUbScrSurvSel) ? 18 : 13;
        return kStay;
    case 18:
    case 29: {
        if (!run(kUbScrSolo)) {
            p->mode = mode == 18 ? 17 : 28;
            return kStay;
        }
        sN.setupSolo();
        p->mode = mode + 1;
        return kBattle;
    }
    case 19:
        run(kUbScrSurvResult);
        AutoSaveUnlessFaulted();
        p->mode = 17;
        return kStay;
    case 20:
        p->mode = run(kUbScrSimTop) ? 21 : 13;
        return kStay;
    case 21:
        p->mode = run(kUbScrSolo) ? 22 : 20;
        return kStay;
    case 22: {
        const int r = run(kUbScrSimDay);
        p->mode = r ? 23 : 13;
        return r ? kBattle : kStay;
    }
    case 23: {
        const int r = run(kUbScrSimResult);
        if (r) {
            p->mode = 20;
        } else {
            p->mode = 22;
            u->turnCount++;
            if (SimState *run = Sim_State()) run->turn++;
        }
        AutoSaveUnlessFaulted();
        return kStay;
    }
    case 24: {
        if (!run(kUbScrDiscLink)) {
            p->mode = 13;
        } else if (u->misRow == 0) {
            u->teamSize = 1;
            u->dpRule = 0;
            p->mode = 25;
        } else if (u->misRow == 1) {
            p->mode = 28;
        }
        return kStay;
    }
    case 25:
        p->mode = run(kUbScrSolo) ? 26 : 24;
        return kStay;
    case 26: {
        const int r = run(kUbScrRank);
        p->mode = r ? 27 : 24;
        return r ? kBattle : kStay;
    }
    case 27:
    case 30:
        run(kUbScrResult);
        AutoSaveUnlessFaulted();
        // Back to the ladder or to the course list (not to the course's pick).
        p->mode = mode == 27 ? 26 : 28;
        return kStay;
    case 28:
        p->mode = run(kUbScrCourse) ? 29 : 24;
        return kStay;
    default:
        return kStay;
    }
}

}  // namespace

UbProgress *Ub_Progress() {
    return gProgress ? reinterpret_cast<UbProgress *>(gProgress->unk634) : nullptr;
}
static_assert(sizeof(UbProgress) == sizeof(ViewProgress::unk634));

UbMember *Ub_Team() { return gProgress ? reinterpret_cast<UbMember *>(gProgress->unk440) : nullptr; }
static_assert(sizeof(UbMember) == sizeof(ProgressEntry));

int Ub_TeamSize() {
    const UbProgress *u = Ub_Progress();
    if (!u || u->teamSize < 1) return 1;
    return u->teamSize > kUbTeamMax ? kUbTeamMax : u->teamSize;
}

void Ub_DataFault(const char *screen, int section) {
    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
             "qor: the %s's data (challenge archive, section %d) is missing or damaged; back to the main menu\n",
             screen, section);
    sDataFault = true;
}

void Ub_DataFaultSaid() { sDataFault = true; }

int Ub_Main() {
    ViewProgress *p = gProgress.get();
    UbProgress *u = Ub_Progress();
    if (!p || !u) return 0;
    sDataFault = false;
    for (;;) {
        const s32 mode = p->mode;
        if (mode < kUbModeFirst || mode > kUbModeLast) {
            // A mode outside the family hands back to the dispatcher.
            sN.freeArchive();
            return 0;
        }
        if (!sN.loadArchive()) {
            Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                     "qor: the challenge archive (menu file %d) cannot be read; back to the main menu\n",
                     static_cast<int>(Progress_BaseFile() + kArcChallenge));
            p->mode = kModeMainMenu;
            return 0;
        }
        const Next next = RunMode(p, u, mode);
        sN.adxStopAll();
        if (sDataFault) {
            sDataFault = false;
            p->mode = kModeMainMenu;
            sN.freeArchive();
            return 0;
        }
        sN.syncPath();
        if (next == kStay) continue;
        sN.freeArchive();
        return next == kBattle ? 1 : 0;
    }
}

void Ub_SetupTeam() {
    const UbMember *team = Ub_Team();
    if (!team) return;
    const int n = Ub_TeamSize();
    BattleSetup_SetSide(0, 0, 0, n, 1, 1, 0, nullptr);
    for (int i = 0; i < n; i++) {
        BattleItemSet items;
        std::memcpy(items.id, team[i].items, sizeof items.id);
        BattleSetup_SetMember(0, i, team[i].chara, team[i].color, 0, 0, kFullHealth, &items);
    }
    BattleSetup_Finish();
}

void Ub_SetupSolo() {
    const UbMember *team = Ub_Team();
    if (!team) return;
    BattleItemSet items;
    std::memcpy(items.id, team[0].items, sizeof items.id);
    BattleSetup_SetMember(0, 0, team[0].chara, team[0].color, 0, 0, kFullHealth, &items);
    BattleSetup_Finish();
}

void Ub_SetupSolo2() { Ub_SetupSolo(); }

void Ub_MarkSaveTouchedByFixture() { sSaveTouchedByFixture = true; }

void Ub_AutoSave() {
    if (sSave.netActive()) return;
    if (sSaveTouchedByFixture) {
        // The whole image would go to the card, with the fixture's changes in it.
        if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ChallengeAutoSaveSkipped);
        return;
    }
    sSave.flowInit();
    sSave.flowStart();
    while (sSave.flowUpdate() != 0) sSave.frame();
    sSave.flowTerm();
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ChallengeAutoSaved);
}

void Ub_SetNeighboursForTest(const UbNeighbours *n) { sN = n ? *n : kReal; }
const UbNeighbours *Ub_RealNeighbours() { return &kReal; }
void Ub_SetSaveNeighboursForTest(const UbSaveNeighbours *n) { sSave = n ? *n : kRealSave; }
void Ub_ResetForTest() {
    sN = kReal;
    sSave = kRealSave;
    sSaveTouchedByFixture = false;
    sDataFault = false;
}

void Ub_FileFault(const char *screen, int file) {
    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
             "qor: the %s's data (menu file %d) is missing or damaged; back to the main menu\n", screen, file);
    sDataFault = true;
}
