// The tournament family loop: the menu (mode 33), the entry select (34) and the bracket (35) one
// after another until the bracket hands a battle over or the player leaves to the main menu.
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/story/tour.h"
#include "menu/story/tour_screen.h"
#include "port/core/log.h"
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
bool sFault;

}  // namespace

void Tour_SetScreensForTest(const TourScreens *s) { sS = s ? *s : kReal; }

void Tour_DataFault(const char *screen, int section) {
    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
             "qor: the tournament %s's data (section %d) is missing or damaged; back to the main menu\n", screen,
             section);
    sFault = true;
}

int Tour_TakeDataFault() {
    const bool f = sFault;
    sFault = false;
    return f ? 1 : 0;
}

int Tour_Main() {
    int result = 0;
    Tour_TakeDataFault();
    for (;;) {
        s32 &mode = Tour_Mode();
        // Damaged data: straight to the main menu; nothing was saved on the way.
        auto damaged = [&] {
            if (!Tour_TakeDataFault()) return false;
            mode = kTourModeMainMenu;
            result = 0;
            return true;
        };
        if (mode == kTourModeMenu) {
            if (!sS.loadArchive()) {
                Tour_DataFault("family", 0);
                damaged();
                break;
            }
            sS.bgmPlay(kMenuMusic);
            const int r = sS.menu(kMenuSection);
            sS.stopStreams();
            if (damaged()) break;
            if (r == 0) {
                mode = kTourModeMainMenu;
                result = 0;
                break;
            }
            mode = kTourModeEntry;
        } else if (mode == kTourModeEntry) {
            if (!sS.loadArchive()) {
                Tour_DataFault("family", 0);
                damaged();
                break;
            }
            sS.bgmPlay(kEntryMusic);
            const int r = sS.entry(kEntrySection);
            sS.stopStreams();
            if (damaged()) break;
            if (r == 0) {
                mode = kTourModeMenu;
            } else {
                mode = kTourModeBracket;
                sS.freeArchive();
            }
        } else if (mode == kTourModeBracket) {
            const int r = sS.bracket();
            sS.stopStreams();
            if (damaged()) break;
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
