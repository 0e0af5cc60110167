// The overlay's drawings for play: the microphone indicator, the emote wheels, the tag-team pause
// menu and the tag-team lobby cards. Private to the overlay (ui_voice.cpp, ui_emote.cpp,
// tag_pause_menu.cpp) and its tests.
#pragma once
#include <imgui.h>

#include "port/core/types.h"
#include "port/online/profile_card.h"
#include "port/voice/voice_chat.h"

// ---- neighbours (tests replace them) ----
struct UiPlayNeighbours {
    void (*voiceOptions)(PortVoiceOptions *out);
    void (*voiceState)(PortVoiceState *out);
    int (*emoteWheel)(int pad, int slots[4], int *selected, int *split);
    int (*xboxGlyphs)(int player);
    int (*tagPhase)();
    int (*tagCount)();
    int (*tagTeam)(int seat);
    int (*tagCpu)(int seat);
    const char *(*tagName)(int seat);
    void (*tagCard)(const char *name, KrvProfileCard *out);
    // A PNG of the pause menu's art folder as bytes; false when it cannot be read (or is larger
    // than `limit`, then *tooLarge is set).
    bool (*readArt)(const char *path, u64 limit, void **bytes, u64 *size, bool *tooLarge);
};
const UiPlayNeighbours &Ui_PlayN();
// Null restores the real neighbours.
void Ui_SetPlayNeighboursForTest(const UiPlayNeighbours *n);
const UiPlayNeighbours &Ui_PlayRealNeighbours();

// ---- what shows this frame ----
struct UiEmoteWheel {
    int slots[4];  // emote per slot, 0 empty; slot 0 up, 1 right, 2 down, 3 left
    int selected;  // the slot under the stick, -1 none
    int split;     // both players' wheels are open: each takes half the picture
    bool visible;
};
struct UiPlayShow {
    bool voice, tagMenu, tagLobby;
    UiEmoteWheel wheel[2];
};
struct UiPlayGates {
    bool ready, presentOk, hidden;  // HUD hidden outside the menu phase
    bool windowOpen, quit, chat;
};
void Ui_PlayPlan(const UiPlayGates &g, UiPlayShow *out);
bool Ui_PlayAny(const UiPlayShow &show);
// The tag-team pause menu is up (the banner and the ranked toast give way to it).
bool Ui_TagMenuShown();
void Ui_PlayResetForTest();

// ---- voice indicator (ui_voice.cpp) ----
enum { kMicIdle = 0, kMicSpeaking = 1, kMicOff = 2 };
// The indicator's state for these options and state.
int Ui_MicState(const PortVoiceOptions &o, const PortVoiceState &s);
// Whether the indicator shows (options, session or the render-test fixture).
bool Ui_VoiceShows();
void Ui_VoiceIndicatorDraw(ImVec4 present);
void Ui_VoiceResetForTest();

// ---- emote wheels (ui_emote.cpp) ----
enum { kEmoteCount = 29 };
// The emote's display name (with its four-character prefix), null out of range.
const char *Ui_EmoteName(int emote);
// The name the wheel shows: without the prefix.
const char *Ui_EmoteLabel(int emote);
void Ui_EmoteWheelDraw(const UiEmoteWheel &wheel, int pad, ImVec4 present);

// ---- tag-team pause menu and lobby cards (tag_pause_menu.cpp) ----
enum { kPauseArtCount = 6 };
void Ui_TagMenuDraw(ImVec4 present);
// The pause menu's images as loaded: texture per slot, 0 when missing (the drawn shape shows).
u64 Ui_TagMenuArt(int slot);
// The decoded RGBA picture of a pause-menu PNG, malloc'd, or null (then *why says why). Refuses
// files over 16 MiB and sides over 4096 before decoding.
u8 *Ui_MenuPngDecode(const u8 *bytes, u64 size, int *w, int *h, const char **why);
struct UiLobbyCard {
    char name[32];
    KrvProfileCard card;
};
struct UiLobbyTeams {
    UiLobbyCard team[2][10];
    int count[2];
};
void Ui_LobbyTeams(UiLobbyTeams *out);
// Draws the lobby cards; false (nothing drawn) with fewer than two cards.
bool Ui_LobbyCardsDraw();
