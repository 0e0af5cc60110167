// The story family loop: runs the saga select, episode menu, result, outro, save and ending
// screens by progress mode, and the scenario fixture that jumps straight into an episode battle.
#include <cstdio>
#include <cstdlib>

#include "battle/flow/battle_work.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "sys/movie.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

constexpr int kStoryArchive = 2;  // menu archive index of the story archive
// Archive sections the screens read.
constexpr int kSectionSagaSel = 1;
constexpr int kSectionEpisodes = 2;
constexpr int kSectionResult = 3;
constexpr int kSectionSave = 4;

void RealEnding() { Movie_PlayEnding(); }
int RealPadWatch(int on) { return PadWatch_SetEnabled(on); }
void RealBgm(int id) { Bgm_Play(id); }
GAddr RealLoad() { return MenuArc_Load(kStoryArchive); }
void RealFree() { MenuArc_Free(kStoryArchive); }
void RealSync() { sceGsSyncPath(0, 0); }

const HistScreens kReal = {HistSel_Run,  ModeMenu_Run, HistResult_Run, HistOutro_Run, HistSave_Run, RealEnding,
                           RealPadWatch, Adx_StopAll,  RealBgm,        RealLoad,      RealFree,     RealSync};
HistScreens sS = kReal;
// Process lifetime: the scenario fixture runs once.
bool sScenarioDone;

// Scenario fixture: the battle of one script, as if its episode had been chosen.
int Scenario() {
    const char *v = Port_GetEnv(Sw::StoryScenarioTest);
    const int script = static_cast<int>(std::strtol(v, nullptr, 10));
    sScenarioDone = true;
    int saga, episode;
    HistResult_SplitEpisode(script, &saga, &episode);
    Hist_SubMenu() = saga;
    Hist_SubMenuItem() = episode;
    Hist_PrevMode() = kHistModeEpisodes;
    Hist_Mode() = kHistModeResult;
    BattleSetup_Clear();
    BattleSetup_SetScript(script);
    TEST_LINE(StoryScenario, script, saga, episode);
    sS.freeArchive();
    return 1;
}

void SetMode(s32 mode) {
    Hist_PrevMode() = Hist_Mode();
    Hist_Mode() = mode;
}

// The ending movie, then back to the save screen (after the last outro) or the saga select.
void Ending(SaveData *save) {
    sS.freeArchive();
    sS.padWatch(0);
    sS.ending();
    sS.padWatch(1);
    sS.stopStreams();
    if (save) {
        save->slot[kSaveSlotEnding].flags |= kEndingWatched;
        save->bgmBits |= kEndingBgmBit;
    }
    if (Hist_PrevMode() == kHistModeOutro) {
        if (save) save->slot[kSaveSlotEnding].flags |= kEndingNew;
        Hist_PrevMode() = kHistModeEnding;
        Hist_Mode() = kHistModeSave;
    } else if (Hist_PrevMode() == kHistModeSagaSel) {
        Hist_PrevMode() = kHistModeEnding;
        Hist_Mode() = kHistModeSagaSel;
    } else {
        // Reached from nowhere the loop knows: the saga select rather than replaying the movie.
        Hist_Mode() = kHistModeSagaSel;
    }
    sS.loadArchive();
}

// Damaged data seen by a screen: the main menu, and no save screen on the way.
int LeaveForDamage() {
    Hist_Mode() = kHistModeMainMenu;
    sS.freeArchive();
    return 0;
}

}  // namespace

void Hist_SetScreensForTest(const HistScreens *s) { sS = s ? *s : kReal; }
const HistScreens &Hist_Screens() { return sS; }
void Hist_ResetForTest() {
    sScenarioDone = false;
    HistScreen_ResetForTest();
}

int Hist_Main() {
    Hist_TakeDataFault();
    if (!sS.loadArchive()) {
        Hist_DataFault("family", 0);
        Hist_TakeDataFault();
        return LeaveForDamage();
    }
    if (Port_EnvOn(Sw::RenderTest) && Port_GetEnv(Sw::StoryScenarioTest) && !sScenarioDone) return Scenario();
    if (Port_EnvOn(Sw::StoryAudit)) Hist_StoryAudit();
    for (;;) {
        SaveData *save = gSaveData.get();
        const s32 mode = Hist_Mode();
        switch (mode) {
        case kHistModeSagaSel: {
            sS.bgmPlay(kHistSagaSelMusic);
            const int r = sS.sagaSel(kSectionSagaSel);
            sS.stopStreams();
            if (Hist_TakeDataFault()) return LeaveForDamage();
            if (r == 1) {
                SetMode(kHistModeEpisodes);
            } else if (r == 2) {
                SetMode(kHistModeEnding);
            } else {
                SetMode(kHistModeMainMenu);
                sS.freeArchive();
                return 0;
            }
            break;
        }
        case kHistModeEpisodes: {
            // Both ways keep the previous mode: the result and the saga select read it.
            const int r = sS.episodes(kSectionEpisodes);
            sS.stopStreams();
            if (Hist_TakeDataFault()) return LeaveForDamage();
            if (r) {
                Hist_Mode() = kHistModeResult;
                sS.freeArchive();
                return 1;
            }
            Hist_Mode() = kHistModeSagaSel;
            break;
        }
        case kHistModeResult: {
            const int r = sS.result(kSectionResult);
            sS.stopStreams();
            if (Hist_TakeDataFault()) return LeaveForDamage();
            SetMode(r == 0 ? kHistModeEpisodes : r == 2 ? kHistModeOutro : kHistModeSave);
            break;
        }
        case kHistModeOutro: {
            const int r = sS.outro(kSectionEpisodes);
            sS.stopStreams();
            if (Hist_TakeDataFault()) return LeaveForDamage();
            SetMode(r == 1 ? kHistModeEnding : kHistModeSave);
            break;
        }
        case kHistModeSave: {
            const int r = sS.save(kSectionSave);
            sS.stopStreams();
            if (Hist_TakeDataFault()) return LeaveForDamage();
            SetMode(r == 1 ? kHistModeEpisodes : kHistModeSagaSel);
            break;
        }
        case kHistModeEnding:
            Ending(save);
            break;
        default:
            // A mode outside the family: the main menu rather than a loop without frames.
            Hist_Mode() = kHistModeMainMenu;
            sS.freeArchive();
            return 0;
        }
        sS.syncPath();
    }
}
