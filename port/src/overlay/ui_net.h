// The network window (hosting a lobby, joining one by code or address, quick-match searches) and
// the settings window's Online tab. Private to the overlay (ui_net.cpp) and its tests; the lobby,
// matchmaking and session are reached only through the neighbours.
#pragma once
#include "port/core/types.h"

// ---- neighbours (tests replace them) ----
struct UiNetNeighbours {
    int (*release)(int *needed, int *latest);  // this build's release number (major x 100 + minor)
    int (*poll)();
    void (*cancel)();
    void (*launch)();
    int (*checkingData)();
    const char *(*error)();
    const char *(*quickRefusal)();
    void (*queuesAsk)();
    int (*queueWaiting)(int queue);
    int (*startQuick)(int queue);
    int (*startCode)(int host, const char *code);
    int (*create)(int byCode, int port, int battle, int time, int speed, int rollback, int delay);
    int (*join)(const char *address, int port);
    void (*helloAsk)();
    void (*options)(int rollback, int delay);
    void (*automaticOptions)();
    void (*rulesSet)(int type, int dp, int time);
    void (*speedSet)(int percent);
    int (*speedStandard)();
    void (*nameSet)(const char *name);
    int (*rollCan)();
    const char *(*onlineBlocked)();
    void (*chatEnabledSet)(int on);
    // The clipboard's text into out (cap bytes); false when there is none.
    bool (*clipboard)(char *out, int cap);
    const char *(*portText)(const char *id);  // a port message by id, null when none
};
const UiNetNeighbours &Ui_NetN();
// Null restores the real neighbours.
void Ui_SetNetNeighboursForTest(const UiNetNeighbours *n);
const UiNetNeighbours &Ui_NetRealNeighbours();

enum {
    kNetTabHost = 0,
    kNetTabJoin = 1,
    kNetTabQuick = 2,
    kNetRoomCode = 6,         // characters of a room code
    kNetRoomCodeField = 8,    // the field: 7 characters
    kNetStateIdle = 0,
    kNetStateConnecting = 1,
    kNetStateReady = 2,
    kNetStateSearching = 3,
    kNetStateInLobby = 5,
    kNetStateOtherVersion = -2,
    kNetStateError = -3,
    kNetStateNoConnection = -4,
    kNetStateNobody = -5,     // the window's own: a search that found nobody
};
constexpr u64 kNetSearchMs = 180000, kNetCountsEveryMs = 30000, kNetIdleMs = 120000;

// The network window for one frame (while the overlay is open on it).
void Ui_NetWindow();
// Called when the overlay opens the window: asks the lobby for a hello.
void Ui_NetOpened();
// Called when the user puts the window away by the overlay's own keys: any attempt is cancelled.
void Ui_NetLeft();
// The rollback choice (0-4) of a stored "net_rollback2" and the input delay choice (0-7) of a
// stored "net_delay2".
int Ui_NetRollbackChoice(int stored, bool rollbackPossible);
int Ui_NetDelayChoice(int stored);
// A room code from pasted text: its letters and digits, letters upper case, at most 7.
void Ui_NetPasteCode(const char *text, char out[kNetRoomCodeField]);
const char *Ui_NetRollbackName(int choice);
const char *Ui_NetDelayName(int choice);
// The window's last reacted-to lobby state, and when the queue counts were last asked (+1).
int Ui_NetLastState();
u64 Ui_NetAsked();
// Whether the window's last frame showed this text line.
bool Ui_NetShowed(const char *text);
void Ui_NetResetForTest();
