// Progress mode 80: the port screen entry. It reads the screen choice (`gPortScreen`), runs the
// online hub or the tag-team menu, and tells the progress state machine whether a battle is to be
// run and which mode follows.
#include "menu/hub/port_screen.h"

#include "battle/tag/tag_battle.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/hub/port_mko.h"
#include "menu/select/tag_draft.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/stream.h"

namespace {

constexpr int kHubMusic = 2072;
constexpr int kMenuArcHub = 5;
constexpr s32 kModeMainMenu = 4, kModeTraining = 44, kModeSparring = 45, kModePortScreen = 80;
constexpr s32 kOriginHub = -1;  // the hub started the tag menu: back to the hub
constexpr int kBattle = 3;
constexpr int kDraftFromHub = 2;
constexpr int kTagSpectatorMode = 3, kTagCoopMode = 4;

// Process lifetime: the screen mode 80 shows next and where the tag-team menu goes back to.
s32 gPortScreen;
s32 sTagMenuOrigin;

int RealLoadArchive() { return MenuArc_Load(kMenuArcHub) != 0; }
constexpr PortScreenNeighbours kReal = {
    RealLoadArchive, PortMko_Run,         TeamSel_TagRun,  TagBattle_TakeReturn, TagBattle_ConfigureLocal,
    Port_TagClose,   Port_TagOfflineMode, Port_TagNetwork, Port_TagPhase,        Port_TagResultChoice,
    Bgm_Play,        Adx_StopAll,
};
PortScreenNeighbours sN = kReal;

void SetMode(s32 mode) {
    if (gProgress) gProgress->mode = mode;
}

// A battle follows and mode 80 comes back afterwards with `screen`.
int BattleThenBack(s32 screen) {
    SetMode(kModePortScreen);
    gPortScreen = screen;
    return kBattle;
}

}  // namespace

void PortScreen_SetNeighboursForTest(const PortScreenNeighbours *n) { sN = n ? *n : kReal; }
void PortScreen_ResetForTest() {
    gPortScreen = 0;
    sTagMenuOrigin = 0;
}

void PortScreen_Set(s32 screen) { gPortScreen = screen; }
s32 PortScreen_Get() { return gPortScreen; }
s32 PortTag_DedicatedMenu() { return gPortScreen == PORT_SCREEN_TAG_OFFLINE || gPortScreen == PORT_SCREEN_TAG_ONLINE; }

int PortTag_Run(int section, int origin, int reselect) {
    sTagMenuOrigin = origin;
    bool battle = reselect && sN.tagPhase() == 2 && sN.draft(kDraftFromHub);
    while (!battle) {
        if (sN.tagOfflineMode()) sN.tagClose();
        PortMko_TagEntry(section);
        sN.bgmPlay(kHubMusic);
        const s32 r = sN.hub();
        if (r != MKO_RESULT_TAG) {
            PortMko_TagEntry(0);
            sN.stopAll();
            return 0;
        }
        // The room's kind before the draft: a draft that gives up may close the room, and the menu
        // comes back in the section the room was made in.
        const int offline = sN.tagOfflineMode();
        if (sN.draft(kDraftFromHub)) break;
        section = offline == kTagSpectatorMode ? TAG_SPECTATOR : offline ? TAG_LOCAL : TAG_ONLINE;
    }
    PortMko_TagEntry(0);
    sN.stopAll();
    SetMode(kModePortScreen);
    gPortScreen = sN.tagOfflineMode() ? PORT_SCREEN_TAG_OFFLINE : PORT_SCREEN_TAG_ONLINE;
    return kBattle;
}

int PortTagOffline_Run(int mode, int origin, int reselect) {
    if (Port_EnvOn(Sw::RenderTest)) {
        const char *test = Port_GetEnv(Sw::TagOfflineTest);
        if (test && test[0] == '4' && !test[1]) mode = kTagCoopMode;
    }
    PortMko_TagOfflineMode(mode);
    return PortTag_Run(mode == kTagSpectatorMode ? TAG_SPECTATOR : TAG_LOCAL, origin, reselect);
}

int PortScreen_Main() {
    const s32 screen = gPortScreen;
    gPortScreen = PORT_SCREEN_NONE;
    sN.loadArchive();
    if (screen == PORT_SCREEN_TAG_OFFLINE || screen == PORT_SCREEN_TAG_ONLINE) {
        const int back = sN.takeReturn();
        const int section = screen == PORT_SCREEN_TAG_ONLINE           ? TAG_ONLINE
                            : sN.tagOfflineMode() == kTagSpectatorMode ? TAG_SPECTATOR
                                                                       : TAG_LOCAL;
        if (screen == PORT_SCREEN_TAG_ONLINE && back == 2) sN.tagClose();
        if (PortTag_Run(section, sTagMenuOrigin, back == 1)) return kBattle;
        if (sTagMenuOrigin == kOriginHub) {
            SetMode(kModePortScreen);
            gPortScreen = PORT_SCREEN_MKO;
        } else {
            SetMode(sTagMenuOrigin == kModePortScreen ? kModeMainMenu : sTagMenuOrigin);
        }
        return 0;
    }
    if (screen == PORT_SCREEN_TAG) {
        if (PortTag_Run(TAG_LOCAL, kModePortScreen, 0)) return kBattle;
        SetMode(kModeMainMenu);
        return 0;
    }
    if (screen != PORT_SCREEN_MKO) {
        SetMode(kModeMainMenu);
        return 0;
    }
    PortMko_TagEntry(0);
    // The next battle of an online tag room is already agreed: it is set up at once.
    if (sN.tagNetwork() && sN.tagPhase() == 3 && !sN.tagResultChoice() && sN.configureLocal())
        return BattleThenBack(PORT_SCREEN_MKO);
    const int back = sN.takeReturn();
    if (back == 2) sN.tagClose();
    if ((back == 1 || (sN.tagPhase() == 2 && sN.tagResultChoice() == 1)) && sN.draft(kDraftFromHub))
        return BattleThenBack(PORT_SCREEN_MKO);
    s32 r;
    for (;;) {
        sN.bgmPlay(kHubMusic);
        r = sN.hub();
        while (r == MKO_RESULT_TAG) {
            if (sN.draft(kDraftFromHub)) {
                sN.stopAll();
                return BattleThenBack(PORT_SCREEN_MKO);
            }
            r = sN.hub();
        }
        sN.stopAll();
        if (r != MKO_RESULT_TAG_MENU) break;
        if (PortTag_Run(TAG_ONLINE, kOriginHub, 0)) return kBattle;
    }
    if (r == MKO_RESULT_REPLAY) return BattleThenBack(PORT_SCREEN_MKO);
    if (r == MKO_RESULT_TRAINING) {
        SetMode(kModeTraining);
        return 0;
    }
    if (r == MKO_RESULT_SPARRING) {
        SetMode(kModeSparring);
        return 1;
    }
    SetMode(kModeMainMenu);
    return 0;
}
