// The family mains and screens the progress-mode dispatcher runs. Each family main runs while the
// mode stays in its range and returns non-zero only when it has filled the battle setup record.
#pragma once
#include "port/core/types.h"

// Menu framework screens.
int FirstRun_Main();        // first-run sequence, before the first title
int Title_Run(int section);     // 1 attract battle set up, 2 opening movie, else main menu
int MainMenu_Run(int section);  // 0 cancel (back to the title), else the next mode is set
int CharRef_Run(int section);   // 0 ends the family, else runs again
int Option_Run(int section);    // 0 ends the family, else runs again
int Orm_Main();             // wish scene (mode 70)
// Versus family (modes 38-41).
int Duel_Main();
// Story, tournament and training families (modes 6-10, 33-35, 44-45).
int Hist_Main();
int Tour_Main();
int TrainMode_Main();
// Challenge family (modes 13-30).
int Ub_Main();
// Customisation and data-center families (modes 48-50, 53-56).
int EvoMode_Main();
int Dc_Main();
// The added online and tag screens (mode 80), chosen by the port screen.
int PortScreen_Main();
// Sets the offline tag-team mode and runs the tag-team menu (origin: the progress mode it came
// from); non-zero when a tag-team battle was set up.
int PortTagOffline_Run(int mode, int origin, int reselect);
enum : s32 {
    PORT_SCREEN_NONE = 0,
    PORT_SCREEN_MKO = 1,
    PORT_SCREEN_TAG = 2,
    PORT_SCREEN_TAG_OFFLINE = 3,
    PORT_SCREEN_TAG_ONLINE = 4,
};
// The online hub's screen choice (`gPortScreen`) and its sparring mark (`gPortMkoSpar`: the hub set
// up a local sparring battle; the dispatcher reads it once after the battle and clears it).
void PortScreen_Set(s32 screen);
s32 PortScreen_Get();
s32 PortMko_Spar();
void PortMko_ClearSpar();
// 1 when a tag battle returns to its tag-team menu (the screen choice is 3 or 4).
s32 PortTag_DedicatedMenu();
// 16-bit online menu text k (96 units each; k >= 14 gives text 0): 8 "Back to the Lobby", 9 "Keep
// Searching", 10 "Congratulations!", 11 the winner's online name, 12 "Return to Tournament", 13 "Exit
// to Morvast Kelvoro Online"; 0..7 the spectator menu's.
const u16 *PortSpecMenu_Text(int k);
