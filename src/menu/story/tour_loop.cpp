// The tournament family loop: the menu (mode 33), the entry select (34) and the bracket (35) one
// after another until the bracket hands a battle over or the player leaves to the main menu.
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/story/tour.h"
#include "port/console/sce_gs.h"
#include "sys/save.h"
#include "sys/stream.h"

namespace {

constexpr int kTourArchive = 4;  // menu archive index of the tournament archive
constexpr int kMenuSection = 1;
constexpr int kEntrySection = 2;
constexpr int kMenuMusic = 2107;
constexpr int kEntryMusic = 2075;

void RealBgm(int id) { Bgm_Play(id); }
GAddr RealLoad() { return MenuArc_Load(kTourArchive); }
void RealFree() { MenuArc_Free(kTourArchive); }
void RealSync() { sceGsSyncPath(0, 0); }

const TourScreens kReal = {TourMenu_Run, EntrySel_Run, Bracket_Run, Adx_StopAll, RealBgm, RealLoad, RealFree, RealSync};
TourScreens sS = kReal;

}  // namespace

void Tour_SetScreensForTest(const TourScreens *s) { sS = s ? *s : kReal; }

int Tour_Main() {
    int result = 0;
    for (;;) {
        s32 &mode = Tour_Mode();
        if (mode == kTourModeMenu) {
            sS.loadArchive();
            sS.bgmPlay(kMenuMusic);
            const int r = sS.menu(kMenuSection);
            sS.stopStreams();
            if (r == 0) {
                mode = kTourModeMainMenu;
                result = 0;
                break;
            }
            mode = kTourModeEntry;
        } else if (mode == kTourModeEntry) {
            sS.loadArchive();
            sS.bgmPlay(kEntryMusic);
            const int r = sS.entry(kEntrySection);
            sS.stopStreams();
            if (r == 0) {
                mode = kTourModeMenu;
            } else {
                mode = kTourModeBracket;
                sS.freeArchive();
            }
        } else if (mode == kTourModeBracket) {
            const int r = sS.bracket();
            sS.stopStreams();
            if (r != 0) {
                result = 1;
                break;
            }
            mode = kTourModeMenu;
            if (SaveData *save = gSaveData.get()) save->unkA0C = Tour_NextHour(save->unkA0C);
        } else {
            // A mode outside the family: the main menu rather than a loop without frames.
            mode = kTourModeMainMenu;
            break;
        }
        sS.syncPath();
    }
    sS.syncPath();
    sS.freeArchive();
    return result;
}
