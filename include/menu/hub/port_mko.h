// The online hub: the added menu pages behind the main menu's online entry and the tag-team entry.
// One state record (MkoScreen, on the game heap while the page loop runs), the page ids and their
// titles, the page loop with its per-frame order, page changes, notices and help lines, and the
// two drawing passes every page shares (the page frame). The pages' own input and drawing are
// in mko_pages.h.
#pragma once
#include <cstddef>

#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "port/online/nickname.h"  // the nickname states

// The spectator menu or status panel, at the end of every frame (`vsyncs`: blanks this frame lasts).
void PortMko_SpecDraw(s32 vsyncs);
// While sparring with the online lobby in the background, the waiting panel over the battle HUD.
void PortMko_SparSign();

// Page ids (`MkoScreen::mode`).
enum : s32 {
    MKO_PAGE_HUB = 0,
    MKO_PAGE_CREATE = 1,
    MKO_PAGE_JOIN_CODE = 2,
    MKO_PAGE_SEARCHING = 3,
    MKO_PAGE_PROFILE = 4,
    MKO_PAGE_NICKNAME = 5,
    MKO_PAGE_QUICK = 6,
    MKO_PAGE_SPARRING = 7,
    MKO_PAGE_BLOCKED = 8,
    MKO_PAGE_TAG = 9,
    MKO_PAGE_TAG_ROOM = 10,
    MKO_PAGE_LOBBY = 11,
    MKO_PAGE_JOIN_ADDRESS = 12,
    MKO_PAGE_TOURNAMENT = 13,
    MKO_PAGE_RANKED = 14,
    MKO_PAGE_TAG_SETTINGS = 15,
    MKO_PAGE_TAG_FIGHTERS = 16,
    MKO_PAGE_TAG_RECOVERY = 17,
    MKO_PAGE_TAG_FUSION = 18,
    MKO_PAGE_TAG_RULES = 19,
    MKO_PAGE_TAG_ROOM_SETTINGS = 20,
    MKO_PAGE_TRAINING = 21,
    MKO_PAGE_TAG_TUTORIAL = 22,
    MKO_PAGE_PUBLIC_ROOMS = 23,
    MKO_PAGE_ROOM_ACCESS = 24,
    MKO_PAGE_ROOMS = 25,
    MKO_PAGE_REPLAYS = 26,
    MKO_PAGES = 27,
};

// Results of the page loop (`MkoScreen::train` when it ends).
enum : s32 {
    MKO_RESULT_MAIN_MENU = 0,
    MKO_RESULT_SPARRING = 1,  // a sparring battle is set up; the search goes on in the background
    MKO_RESULT_TAG = 2,       // a tag battle or the tag draft follows
    MKO_RESULT_TAG_MENU = 4,  // the tag-team menu in its online section
    MKO_RESULT_TRAINING = 5,  // the 1 vs 1 training mode
    MKO_RESULT_REPLAY = 6,    // a shared replay is to be watched
};

// Tag sections (`MkoScreen::tagSection`, `PortMko_TagEntry`).
enum : s32 { TAG_LOCAL = 1, TAG_ONLINE = 2, TAG_SPECTATOR = 3, TAG_CAMERA = 4 };

enum : int {
    kMkoNoteFrames = 150,  // a notice stays this long
    kMkoSayFrames = 600,   // a help line stays this long
    kMkoNoteBytes = 96,
    kMkoSayBytes = 256,
};

// The hub's state: one zero-filled record from the game heap while PortMko_Run runs.
struct MkoScreen {
    s32 createAddress;  // create room: 0 by room code, 1 by address
    s32 tagFreeForAll;
    s32 tagQuick;           // humans a running tag quick match needs (0 none)
    s32 tagQuickStarted;    // its start command was sent
    s32 quickFromTag;       // the quick-match page came from the tag page
    s32 tagSetup;           // the online tag page shows the room setup rows
    s32 tagPreset;          // 0 "2 vs 2", 1 "5 vs 5", 2 "Free for All", 3 "Custom Teams"
    s32 tagLeft, tagRight;  // fighters on team 1 and team 2 (1..5)
    s32 tagRoomCur, tagRoomAction, tagCur;
    s32 tagSize;  // default team size (2..5)
    s32 tagJoin;  // the join-by-code page joins a tag room
    s32 tagTestSent;
    s32 tagCPU, tagDifficulty, tagAttacks, tagDelay;
    s32 tagChatTyping, tagChatLen;
    s32 tagMoving;  // seat being moved in the tag room; -1 none
    char tagChat[160];
    s32 tagSection;    // TAG_LOCAL, TAG_ONLINE or TAG_CAMERA
    s32 tagRules[12];  // two sections of {left, right, time, cpu, difficulty, preset}
    s32 frames;        // since the hub opened
    s32 mode;          // the page
    s32 modeT;         // frames since the page was entered
    s32 leaving;       // fading out; the loop ends when the fade is done
    s32 train;         // the result when it ends
    s32 note;          // frames the notice stays
    char noteLine[kMkoNoteBytes];
    s32 say;  // frames the help line stays
    s32 oldTold;
    char sayLine[kMkoSayBytes];
    s32 hubCur, rankedCur, rankedPage;
    s32 nicknameState, nicknameRequired, nicknameSaving;
    f32 hubY;                                    // page y of the hub's highlight
    s32 battle, speed, port, time, delay, roll;  // room rules
    s32 crCur, prCur;
    char code[8];
    s32 codeLen, keyCol, keyRow;
    char addr[48];
    s32 addrLen;
    s32 host;  // the running search: 0 joining a room by code, 2 matchmaking
    s32 waitFrom, found, launchIn, ended, waitBack;
    s32 queue, region, qkCur, asked;
    s32 spMe, spFoe, spCur;  // sparring fighters (character ids 0..160)
    s32 blockBack;           // the page the blocked page returns to
    s32 typing, lower;
    char typed[20];
    s32 typedLen;
    s32 lbCol, lbPlace, lbRight, lbPicked, lbPop, lbPopCur, lbPopPlace, lbChat, lbPopT, lbPopClose;
    s32 lbHostPose;
    f32 lbHostX, lbHostH;
    s32 lbHostT, lbSeenState;
    u32 lbTourSeen, lbReadyGen;
    s32 lbReadyRound, lbTournamentRequest;
    s32 brCur, brPage;
    char chat[64];
    s32 chatLen;
};
static_assert(sizeof(MkoScreen) == 1056);
static_assert(offsetof(MkoScreen, tagChat) == 88 && offsetof(MkoScreen, tagSection) == 248);
static_assert(offsetof(MkoScreen, frames) == 300 && offsetof(MkoScreen, mode) == 304);
static_assert(offsetof(MkoScreen, noteLine) == 324 && offsetof(MkoScreen, say) == 420);
static_assert(offsetof(MkoScreen, sayLine) == 428 && offsetof(MkoScreen, hubCur) == 684);
static_assert(offsetof(MkoScreen, hubY) == 708 && offsetof(MkoScreen, code) == 744);
static_assert(offsetof(MkoScreen, addr) == 764 && offsetof(MkoScreen, host) == 816);
static_assert(offsetof(MkoScreen, spMe) == 856 && offsetof(MkoScreen, typed) == 880);
static_assert(offsetof(MkoScreen, lbHostX) == 948 && offsetof(MkoScreen, chat) == 988);

// The record while the loop runs, else null.
MkoScreen *Mk();

// The page loop: returns its result (MKO_RESULT_*).
s32 PortMko_Run();
// The tag section the hub is entered for (0: the online hub).
void PortMko_TagEntry(s32 entry);
s32 PortMko_TagEntryNow();
// Sets the local tag mode (1 single player, 2 two players, 3 spectator, 4 two-player co-op; any
// other value 1); returns the value set.
s32 PortMko_TagOfflineMode(s32 mode);
s32 PortMko_TagOfflineModeNow();

// The page change every page uses.
void Mk_SetMode(s32 mode);
// The help line for 600 frames (0 for an empty line).
void Mk_Say(const char *line);
// A short notice for 150 frames (errors and confirmations).
void Mk_Note(const char *line);
// Leaves the hub with `result`: a 20-frame fade to black, then the loop ends.
void Mk_Leave(s32 result);
// The format's online-text translation, then its menu translation when one exists and takes the
// same conversions as the English; in one of four 160-byte buffers used in turn. Formats only:
// names, chat lines and error texts are data and never go through here.
const char *Mk_Fmt(const char *format);
// The title of page `mode` as stored (English).
const char *Mk_Title(s32 mode);

// The page frame's two passes (shapes, then texts) and its pieces.
void Mk_Draw();
void Mk_DrawText();
// The slide-in shift: 1 page content, 2 a window sliding over its page, else shift 0.
void Mk_PageIn(s32 on);
// A host picture (pose MKO_HOSTS_MIC_WAVE .. MKO_HOSTS_THUMBS_UP) standing at cx.
void Mk_Hosts(s32 pose, f32 cx, f32 feet, f32 height);
// The bob of standing pictures: the feet's offset (-1..1) at this frame.
f32 Mk_Bob();
// The help caption at the page's bottom: wrapped anew only when its text, the text service's
// generation or the screen's width changes.
void Mk_DrawHelpCaption();

// The footer box's 16-bit text of a help or say line: code unit 0 0xFEFF, then the words with at
// most two line breaks where a line would pass `room` (widths by `width`, 0 for none); at most
// `cap` units with the terminator. Bad UTF-8 becomes '?'. Returns the units written before the 0.
s32 Mk_BoxText(u16 *out, s32 cap, const char *text, s32 room, s32 (*width)(const u16 *units));
// A lobby box line appended at out[*at] (brackets turned round, cut with "..." to room - 20).
void Mk_BoxLobbyLine(u16 *out, s32 cap, s32 *at, const char *text, s32 room, s32 (*width)(const u16 *units));
// The help caption's wrap: up to three lines of at most 127 bytes within `width` at `scale`
// (line widths by `measure`); the number of lines, or 0 when a fourth line would be needed.
s32 Mk_HelpWrap(char lines[3][128], const char *text, f32 scale, f32 width,
                f32 (*measure)(const char *line, f32 scale));

// ---- tests ----
// What the loop calls outside the hub (the real table unless a test set its own).
struct PortLobbyView;
struct KrvRankedView;
struct KrvQuelmCatalog;
struct MkoNeighbours {
    // The frame: Job_Run, Gfx_BeginFrame, Pad_Update, Snd_Update; File_Stub264D90, Gfx_EndFrame(1), Dma_Flush.
    void (*frameBegin)();
    void (*frameEnd)();
    void (*fadeIn)(int frames);
    void (*fadeOut)(int frames);
    void (*fadeUpdate)();
    void (*fadeDraw)();
    int (*fadeInDone)();
    int (*fadeOutDone)();
    // The icon and message windows over the hub's window resources; drawing the icon window.
    int (*windowsOpen)();
    void (*windowsClose)();
    void (*iconDraw)();
    // The footer box: its 16-bit text each frame, the room of a line, a text's width.
    void (*boxText)(const u16 *text);
    s32 (*boxRoom)(s32 right);
    s32 (*boxWidth)(const u16 *text);
    void (*fighterNames)();  // fills the fighter name cache from the versus select's tables
    int (*setting)(const char *name, int def);
    void (*settingText)(const char *name, const char *def, char *out, int size);
    int (*rollCan)();
    int (*speedStandard)();
    const char *(*netName)();
    int (*lobbyView)(PortLobbyView *out);
    int (*lobbyWantsScreen)();
    int (*lobbyInBackground)();
    void (*lobbyBackground)(int on);
    void (*lobbyCancel)();
    int (*tagCapacity)();
    int (*tagPhase)();
    void (*tagClose)();
    int (*presence)(int active);
    void (*nicknameBegin)();
    void (*rankedRefresh)(int status);
    void (*rankedView)(KrvRankedView *out);
    void (*quelmCatalog)(KrvQuelmCatalog *out, int refresh);
    int (*quelmViewerActive)();
    void (*quelmViewerEnd)();
    void (*tagMovieBegin)();
    void (*menuPage)(int screen);
    void (*profileHeader)(const char *name, int left, int top, int right, int bottom, int collection);
    void (*textMode)(int on);
    void (*communityClear)();
    void (*syncPath)();
    void (*resetBuffers)();
    const char *(*fingerprintText)();
    int (*fingerprint)();
    unsigned (*textGeneration)();
    const char *(*help)();  // the page's help caption (Mk_Help)
};
void PortMko_SetNeighboursForTest(const MkoNeighbours *n);
// The table in use (for tests and benchmarks that replace a few entries).
MkoNeighbours PortMko_Neighbours();
// Forgets the file-level state (caches, cursors, the background search, the tag entry).
void PortMko_ResetForTest();
// A zero-filled record as the pages see it, without the loop (PortMko_ResetForTest frees it).
MkoScreen *PortMko_OpenForTest();
