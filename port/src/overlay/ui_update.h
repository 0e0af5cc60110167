// The overlay's side of the self-update: the per-frame scheduler (when to check, download and
// install), the restart prompt, the update line and the Updates tab. Private to the overlay
// (ui_update.cpp) and its tests; the updater itself is reached only through its neighbours.
#pragma once
#include <cstddef>

#include "port/core/types.h"
#include "port/update/update.h"

// ---- neighbours (tests replace them) ----
struct UiUpdateNeighbours {
    void (*status)(UpdateStatus *out);
    void (*check)();
    void (*recheck)();
    void (*download)();
    void (*install)();
    int (*relaunch)();
    int (*lastResult)(const char **version);
    int (*maintenance)(int language);
    int (*onlineRequired)();
    void (*notesFor)(const char *locale, char *out, size_t size);
    const char *(*version)();
    const char *(*videoDriver)();  // null without a video subsystem
    int (*gameMode)();             // the progress mode, -1 none
    int (*menuScreen)();           // the top-level menu screen
    int (*lobbyActive)();
    int (*tagNetwork)();
    const char *(*onlineBlocked)();
    int (*progressUnsaved)();
    bool (*openUrl)(const char *url);
    int (*setting)(const char *name, int def);
    void (*writeSettings)();
    void (*quit)();  // asks the game to end at its next blank, after the settings write
};
const UiUpdateNeighbours &Ui_UpdN();
// Null restores the real neighbours.
void Ui_SetUpdateNeighboursForTest(const UiUpdateNeighbours *n);
const UiUpdateNeighbours &Ui_UpdRealNeighbours();

enum { kUpdFillSize = 256 };
constexpr u64 kUpdDecideMs = 4000, kUpdRecheckMs = 300000, kUpdFirstRetryMs = 5000, kUpdRetryMs = 15000;
constexpr u64 kUpdNoticeMs = 10000;
constexpr int kUpdMaxAttempts = 3;
constexpr int kUpdCharacterReferenceMode = 60;

// The scheduler, once per frame (nothing before the overlay is ready).
void Ui_UpdateTick(u64 now);
// The restart prompt, once per built frame.
void Ui_UpdatePromptDraw();
// The update line's text for this frame into out (kUpdFillSize); false when none shows.
bool Ui_UpdateLine(char *out);
void Ui_UpdateLineDraw(const char *text);
// An offline menu: where an update may be offered and applied.
bool Ui_UpdMenu();
// No online session, lobby, spectating or tag-team room.
bool Ui_UpdOffline();
// Starts the install after "Restart now", or says why not.
void Ui_UpdApply();
// Translates `english` and fills "{version}" (kept when version is null) and "{percent}"; at most
// 255 bytes, always terminated.
void Ui_UpdFill(char *out, const char *english, const char *version, int percent);
// True when `url` is an https address on the release host (no user part, no port, nothing odd).
bool Ui_UpdPageAllowed(const char *url);
// The overlay's own message about the update ("" when none).
const char *Ui_UpdWhy();
bool Ui_UpdDismissed();
int Ui_UpdAttempts();
bool Ui_UpdAutomatic();
void Ui_UpdateResetForTest();
