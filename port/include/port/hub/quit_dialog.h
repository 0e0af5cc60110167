// The quit confirmation dialog, drawn in the game's picture: the game's own message box asks
// whether to close the game. The overlay requests it, forwards the player's keys to it and reads
// its state from the presenting thread; the frame end draws and advances it on the game thread.
// A confirmed quit posts Port_QuitRequest, so the process ends between frames with its settings
// written. During online play, or without the menu data, the request fails and the overlay asks
// with its own prompt.
#pragma once
#include "port/core/types.h"

// Draws the dialog over the frame when it is open (`vsyncs`: blanks this frame lasts).
void PortQuit_Draw(s32 vsyncs);

// The overlay's quit prompt shows as this dialog. Request opens it (cursor on Cancel), Dismiss
// closes it without quitting.
void PortQuit_Request();
void PortQuit_Dismiss();
// 1 while the dialog is up and takes the keys the overlay routes to it.
int PortQuit_Active();
// 1 when the dialog could not be shown: the overlay draws its own prompt instead.
int PortQuit_Failed();
// 1 while the dialog waits for a choice (no answer animating).
int PortQuit_Waiting();
// A routed key: kQuitKeyConfirm, kQuitKeyCancel or a cursor move; returns the button the cursor
// is on after it (0 Exit, 1 Cancel).
enum { kQuitKeyConfirm = 0, kQuitKeyCancel = 1, kQuitKeyPrev = 2, kQuitKeyNext = 3 };
int PortQuit_Key(int key);
// 1 while the dialog is shown and its box takes input.
int PortQuit_Ready();
// The box's cursor: 0 on the first choice (yes), 1 on the second (no); 1 while there is no box.
int PortQuit_Cursor();
// Stores an action for the next draw while the dialog is asked for or shown (0 none, 1 the other
// choice, 2 confirm, 3 cancel); one taken before the box takes input waits until it does.
enum { kQuitActNone = 0, kQuitActMove = 1, kQuitActConfirm = 2, kQuitActCancel = 3 };
void PortQuit_Action(int action);

// The dialog's text: `utf8` as a message record for the box (two 32-bit words 0 and 8, then at
// most 255 UTF-16 units and a 0) in `out`; 0 (out untouched) when the text is not strict UTF-8
// (no overlong form, surrogate or value above U+10FFFF) or needs more units.
enum { kQuitMsgUnits = 256 };
struct PortQuitMsg {
    u32 head[2];
    u16 text[kQuitMsgUnits];
};
int PortQuit_MessageFrom(const char *utf8, PortQuitMsg *out);
// The English text used when the translation of "quit/confirm" is missing or cannot be taken.
extern const char kPortQuitFallback[];

// ---- tests ----
// What the dialog calls outside itself: online play, its translation, the quit request and the
// game's message box (quit_box.h).
struct PortQuitNeighbours {
    int (*netActive)();
    const char *(*translation)(const char *key);
    void (*quitRequest)();
    int (*menuData)();
    int (*open)(GAddr message);
    int (*ready)();
    int (*cursor)();
    void (*move)();
    void (*ok)();
    void (*close)(int sound);
    void (*draw)(int vsyncs);
    int (*closed)();
    void (*release)();
};
void PortQuit_SetNeighboursForTest(const PortQuitNeighbours *n);
PortQuitNeighbours PortQuit_Neighbours();
// Back to idle without touching the box.
void PortQuit_ResetForTest();
// The state (0 idle .. 8 closed after confirm) and the message last given to the box.
int PortQuit_StateForTest();
const PortQuitMsg *PortQuit_MessageForTest();
