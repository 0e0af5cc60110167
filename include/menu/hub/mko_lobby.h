// The online hub's room pages (rooms, public rooms, create room, room access, join by code and by
// address), the lobby page and the tournament page: their actions, per-frame input, drawing and
// the lobby's texts. Everything reads the lobby snapshot the page loop takes each frame, after
// Mk_LobbyClean has bounded it (it comes from the network); commands only queue (Port_LobbyDo).
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct PortLobbyView;
struct KrvPublicDirectory;

// ---- the snapshot ----
// Bounds every count, index and text of a snapshot in place so that nothing reads past its arrays:
// the bracket size a power of two 2..32 (else no bracket), entrant, leaf and match indices within
// 0..31 (else "nobody"), the log and chat counts, the places, and every text terminated.
void Mk_LobbyClean(PortLobbyView *v);
// Takes the lobby snapshot now (the page loop takes it at the start of every frame), bounded.
void Mk_LobbyTakeView();

// ---- lobby and tournament actions ----
// Lobby page actions (button ids).
enum : s32 {
    MK_ACT_NONE = 0,
    MK_ACT_START = 1,
    MK_ACT_READY = 2,
    MK_ACT_CHAT = 3,
    MK_ACT_LEAVE = 4,
    MK_ACT_BRACKET = 5
};
// Tournament page actions.
enum : s32 { MK_BR_START = 1, MK_BR_BACK = 2, MK_BR_CHOOSE_A = 3, MK_BR_CHOOSE_B = 4, MK_BR_READY = 5 };
// Lobby pop-ups (`lbPop`).
enum : s32 { MK_POP_NONE = 0, MK_POP_PLACE = 1, MK_POP_LEAVE = 2, MK_POP_CALLOFF = 3 };

// Per-frame check of the lobby and tournament pages: 1 when it changed the page.
s32 Mk_LobbyNews();
// The action of lobby button k (0..3), 0 for none; its label.
s32 Mk_LobbyAct(s32 k);
const char *Mk_LobbyActName(s32 act);
// This player's side of the current match: 0 none, kLobbyReadySideA or kLobbyReadySideB.
s32 Mk_BrReadyBit();
// The action of tournament page button k and its label.
s32 Mk_BracketAct(s32 k);
const char *Mk_BracketActName(s32 act);
// The next focus row of the lobby's right column from row r, down (dir > 0) or up.
s32 Mk_LobbyNext(s32 r, s32 dir);
void Mk_LobbyAction(s32 act);
// 1 when the owner may start now (from the lobby page); the tournament page's own test.
s32 Mk_LobbyCanStart();
s32 Mk_BracketCanStart();
void Mk_LobbyStart();
void Mk_BracketStart();
// Per-frame input of an open pop-up.
void Mk_LobbyPopUpdate();
// This machine's LAN address and the port ("" without a LAN address).
const char *Mk_HostAddr(s32 port);

// ---- room pages ----
void Mk_OpenPrivacy(s32 back, s32 tournament);
void Mk_LobbyCreate(s32 byCode, s32 listed);
void Mk_JoinTry();
void Mk_AddrJoin();
// The public directory page's state (tests).
KrvPublicDirectory &Mk_RoomsNow();
s32 &Mk_DirectoryRow();
s32 &Mk_DirectoryTop();
s32 &Mk_RoomMenuRow();
s32 &Mk_PrivacyRow();

// The tag pages' room creation from the room access page (`listed`: the "Open Room" row).
void Mk_TagRoomCreate(s32 listed);

// ---- texts ----
// Fills the translated `fmt` into out without printf: "%%" is '%', "%d" is num, the first "%s" is a
// and every later "%s" b (null or empty: nothing); at most size - 1 bytes, always terminated.
void Mk_Subst(char *out, s32 size, const char *fmt, const char *a, const char *b, s32 num);
// The value text of rule row i (out holds at least 32 bytes).
void Mk_RuleValue(char *out, s32 i);
// The rectangle of lobby action slot k (0..3).
void Mk_LobbyBtnBox(s32 k, f32 *x0, f32 *y0, f32 *x1, f32 *y1);
// The places shown: the first one and one past the last.
void Mk_LobbyPlaceRange(s32 *first, s32 *end);
// The top of the pop-up panel and its rows' count (state 2 pop-ups).
f32 Mk_LobbyPopTop(s32 *rows);

// ---- the bracket ----
// The bracket page to draw as a bracket of its own.
void Mk_BrPageView(PortLobbyView *page);
// The page shown and the number of pages.
s32 Mk_BrPageNow();
s32 Mk_BrPages();
// The node of match m of view v.
void Mk_BrNode(const PortLobbyView *v, s32 m, f32 *x, f32 *y);
// The x extent of tournament button k, and the buttons' count.
void Mk_BrBtnBox(s32 k, f32 *x0, f32 *x1);
s32 Mk_BrButtons();

// ---- tests ----
// What these pages call outside the hub (the real table unless a test set its own).
struct MkLobbyNeighbours {
    void (*lobbyDo)(int what, int a, int b);
    void (*lobbySay)(const char *text);
    int (*sessionsEnded)();
    int (*takeTournamentExit)();
    const char *(*lanAddress)();
    int (*createAccess)(int byCode, int port, int battle, int time, int speed, int rollback, int delay, int listed,
                        int tournament);
    int (*join)(const char *address, int port);
    int (*startCode)(int host, const char *code);
    void (*netOptions)(int rollback, int delay);
    void (*netNameSet)(const char *name);
    void (*directory)(KrvPublicDirectory *out);
    void (*copy)(const char *text);
    void (*paste)();
    void (*pasteText)();
    int (*tagJoinCode)(const char *code);
    const char *(*tagError)();
    void (*settingSave)(const char *name, int value);
    void (*settingTextSave)(const char *name, const char *text);
    void (*settingsWrite)();
    s32 (*vanilla)(s32 quick);  // the online data check (1 allows play)
    int (*textRead)();          // the next typed key, 0 when none
};
void Mk_SetLobbyNeighboursForTest(const MkLobbyNeighbours *n);
// Forgets the room pages' file-level state.
void Mk_LobbyResetForTest();
