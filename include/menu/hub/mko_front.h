// The online hub's front pages: the hub page with its community footer, quick match and its search,
// the searching and sparring pages, the blocked page, the ranked page, and the nickname gate with
// the nickname and profile pages; with the drawing helpers other pages share (the plain list and
// the on-screen keypad). The pages' entry points for the dispatcher are in mko_pages.h.
#pragma once
#include "menu/hub/mko_keypad.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct KrvRankedEntry;

// Matchmaking regions: the name shown and the code the matchmaking service takes.
enum : s32 { kMkRegions = 9, kMkRegionAuto = 0, kMkRegionAnywhere = 8 };
const char *Mk_RegionName(s32 region);
const char *Mk_RegionCode(s32 region);
// The hub rows' labels and help lines (English; the help is translated where it is drawn).
enum : s32 { kMkHubRows = 9 };
const char *Mk_HubRowName(s32 row);
const char *Mk_HubRowHelp(s32 row);

// Starts the quick-match search for the record's queue and region (a tag queue from the tag page).
void Mk_QuickStart();
// The online data check: 1 allows online play; 0 refused (the update's text as a notice, or the
// blocked page). `quick` asks for the original data (quick and ranked matches).
s32 Mk_Vanilla(s32 quick);
// The searching page's poll: nonzero when it took over the frame.
s32 Mk_SearchNews();
// Starts a ranked search.
void Mk_RankedStart();
// 1 when online play may start under the nickname state (else a notice says why).
s32 Mk_NicknameCanPlay();
// Opens the nickname page (`required`: the services ask for a nickname before play).
void Mk_OpenName(s32 required);

// A panel of `count` bars from y0, `step` apart, row `cur` selected.
void Mk_DrawRowsAt(s32 count, s32 cur, f32 y0, f32 step);
// A keypad's keys and buttons at (x, y), rows `step` apart, the record's cursor cell selected.
void Mk_Keypad(f32 x, f32 y, const MkKeypad &pad, f32 step);

// ---- tests ----
// The online services the front pages call (the real ones unless a test set its own).
struct MkFrontNeighbours {
    int (*lobbyRelease)(int *needed, int *latest);
    const char *(*onlineBlocked)();  // an update's block text, or null
    int (*dataNeed)();               // 1: the data's identity is compatible
    int (*dataOriginal)();           // 1: the original disc data
    int (*communityTake)();
    void (*communityOpen)();
    void (*communityBounds)(int active, f32 left, f32 top, f32 right, f32 bottom);
    int (*otherGlyphs)();
    void (*settingSave)(const char *name, int value);
    void (*settingsWrite)();
    void (*queuesAsk)();
    int (*queueWaiting)(int queue);
    int (*tagQueueWaiting)(int queue);
    void (*speedSet)(int percent);
    void (*rulesSet)(int type, int dp, int time);
    void (*automaticOptions)();
    void (*nameSet)(const char *name);
    void (*nameSave)(const char *name);
    void (*quickArea)(const char *area);
    int (*startQuick)(int queue);
    int (*poll)();
    void (*launch)();
    const char *(*lobbyError)();
    int (*sessionsEnded)();
    int (*takeRankedRequeue)();
    int (*widen)();
    const char *(*rivalRegion)();
    const char *(*lobbyCode)();
    int (*lobbyOther)();
    void (*rankedSearch)(int on);
    void (*rankedPage)(int direction);
    int (*rankedTopTen)(KrvRankedEntry *out);
    int (*nicknameView)(char *name);
    int (*nicknameSubmit)(const char *name);
    void (*profileCard)();
    int (*tagFingerprint)(u64 *content);
    void (*tagCpuOptions)(int fill, int difficulty);
    int (*tagConnect)(const char *server);
    const char *(*tagEndpoint)();
    const char *(*tagError)();
    void (*tagModeOptions)(int freeForAll, int quick);
    void (*tagOpen)(int size, int limit, int delay, const char *name, u64 content);
    int (*fighterName)(int chara, char *out, int cap);
    int (*textRead)();  // the next typed or pasted key, 0 when none
};
void Mk_SetFrontNeighboursForTest(const MkFrontNeighbours *n);
MkFrontNeighbours Mk_FrontNeighbours();
// Forgets the front pages' file-level state (the fighter name cache).
void Mk_FrontResetForTest();
