// The overlay's private interface, shared by its files (ui_*.cpp) and its tests: the overlay state,
// the neighbours it calls (replaceable by tests), the per-frame plan and the drawing helpers.
#pragma once
#include <imgui.h>

#include "port/core/types.h"
#include "port/netplay/net_chat.h"
#include "port/online/profile_card.h"

union SDL_Event;
struct SDL_Window;
struct SDL_GPUDevice;
struct SDL_GLContextState;
struct SDL_GPUCommandBuffer;
struct SDL_GPUTexture;

// ---- neighbours ----
struct UiNeighbours {
    u64 (*nowMs)();  // SDL milliseconds
    void (*say)(const char *text, int flags);
    const char *(*label)(const char *english);  // the speech phrase table
    // events the overlay hands on
    void (*toImGui)(const SDL_Event *event);
    int (*voiceEvent)(const SDL_Event *event);
    int (*mkoEvent)(const SDL_Event *event);
    int (*chatKey)();  // scan code, 0 unbound
    void (*swallowPads)();
    void (*swallowKeys)();
    // quit dialog
    void (*quitRequest)();
    void (*quitDismiss)();
    int (*quitActive)();
    int (*quitFailed)();
    int (*quitWaiting)();
    int (*quitKey)(int key);
    void (*quitProcess)();  // the game ends at its next blank
    // session and chat
    int (*netActive)();
    int (*netSpectating)();
    int (*netMe)();
    int (*netName)(int side, char *out, int cap);
    int (*netStats)(int out[10]);
    int (*lobbyRelayed)();
    int (*netWatchers)();
    int (*chatEnabled)();
    int (*chatCount)();
    int (*chatLine)(int i, PortChatLine *out);
    int (*chatSay)(const char *text);
    int (*chatMuted)();
    void (*chatSetMuted)(int on);
    // game state
    int (*hudHidden)();
    int (*menuMode)();
    int (*quelmViewer)();  // a shared replay is watched
    // profile cards
    int (*mediaRead)(const char *id, ProfileMedia *out);
    int (*cardFor)(const char *name, KrvProfileCard *out);
    int (*rankedRating)(const char *name);
    // overlay textures: take the pixels (freed on every path); 0 on failure
    u64 (*makeTexture)(u8 *rgba, int w, int h);
    void (*freeTexture)(u64 texture);
    int (*dataLanguage)();  // 0 Spanish, 1 English, 2 Brazilian Portuguese
    // the meter's network lines
    int (*netTimingStats)(int out[4]);
    int (*tagNetwork)();
    int (*tagLocalBattle)();
    int (*tagPing)();
    // the watched match's view (0 player 1, 1 player 2, 2 both) and leaving it
    int (*specView)();
    void (*specViewSet)(int view);
    void (*specLeave)();
};
const UiNeighbours &Ui_N();
// Null restores the real neighbours.
void Ui_SetNeighboursForTest(const UiNeighbours *n);
const UiNeighbours &Ui_RealNeighbours();

// ---- state (process lifetime; Ui_ResetForTest forgets it) ----
enum { kCapNone = 0, kCapKey = 1, kCapPad = 2 };
struct UiState {
    bool ready, open, net, profileEditor, quit, quitNo;
    bool updPromptOpen, updPromptQueued;
    bool chat, chatFocus, chatKeyHeld, chatSoon;
    int capKind;
    int capBound, capHasBound;  // the last finished capture's binding, for the settings window
    bool padHold;
    int forceTab;
    bool built;
    int gl;
    bool headless;  // a test context without back ends
    float headlessW, headlessH;
    char gpuName[256];
    float uiScale;
    // shared with the input module
    int overlayOpen, inputCapture, chatTyping;
    // requests
    int netMenuRequest, netWindowClose;
    int voiceBind;  // the Audio tab binds push to talk: 0 no, 1 a key, 2 a controller button
    u64 frame;  // overlay frames built (the picture cache's clock)
};
UiState &Ui_S();
void Ui_ResetForTest();
// A headless ImGui context of this display size (no back ends, no window), ready as after Ui_Init.
void Ui_StartHeadlessForTest(float w, float h);
void Ui_StopHeadlessForTest();
// After a real Ui_Init: shuts the back ends down and forgets everything (the process goes on).
void Ui_ShutdownForTest();

// ---- lifecycle and ownership (ui_core.cpp) ----
void Ui_SetOpen(bool on);
void Ui_InputOwner();
bool Ui_PadPressed(ImGuiKey key);
void Ui_ChatClose();
void Ui_CaptureStart(int kind);
ImFont *Ui_FontBold();
// The window the overlay was started on (null headless).
SDL_Window *Ui_Window();
// The style as set up at start: the base of UI scaling.
ImGuiStyle &Ui_BaseStyle();
float Ui_Scale();
// The back end's and the SDL platform's new frame (a headless context only sets its size).
void Ui_BackEndNewFrame();
ImTextureID Ui_TextureId(u64 texture);
// The tests' notice sink, when one is set (null otherwise).
void (*Ui_NoticeSink())(const char *);

// ---- the per-frame layer (ui_frame.cpp) ----
struct UiShow {
    bool window, quit, updPrompt, notice, meter, chat, banner, bannerBlocking, encounter, header, toast, zorvane,
        saving, watchers, hudEditor, bars, duel, tagCards, stageName, songName, updLine, rankedPreview;
};
// Steps 1 to 25 of the frame: feeds, timers and what shows; no ImGui call.
void Ui_FramePlan(u64 now, UiShow *show);
bool Ui_AnyShown(const UiShow &show);
// Builds the frame: false (no ImGui frame) when nothing shows.
bool Ui_FrameBuild();
// The UI scale for a display height and the "ui_scale" percentage.
float Ui_ScaleFor(float displayH, int percent);
// Opacity of the saving icon, 0 when idle.
float Ui_SavingOpacity(u64 now);
// The feed records as frame_build last copied them.
struct UiBannerView {
    char text[256], local[32], rival[32], region[64];
    int latency;
    u64 until, entrance;
};
struct UiHeaderView {
    char name[32];
    int left, top, right, bottom;
    bool collectible;
    u64 seen;
};
void Ui_BannerCopy(UiBannerView *out);
void Ui_HeaderCopy(UiHeaderView *out);
void Ui_FeedsResetForTest();
// A notice of the overlay's own that shows for `ms` from the next built frame.
void Ui_NoticeFor(const char *text, u64 ms);
// The saving state as the game last fed it (above 0 while saving).
int Ui_SavingState();
bool Ui_MeterOn();

// ---- settings window (ui_settings*.cpp) and HUD placement editor (hud_placement.cpp) ----
void Ui_SettingsBuild();
void Ui_HudEditor();

// The side-bar mode (setting "side_bars", 0..2), as the frame last read it.
int Ui_SideBarMode();

// ---- side bars (side_bars.cpp) ----
// Draws the side bars of `mode` (1 border, 2 with the fight panels) around the presented
// rectangle (x, y, width, height) into `dl` (the frame's background list).
void Ui_SideBars(ImDrawList *dl, ImVec4 present, int mode);
// A bar image's PNG bytes as RGBA (malloc'd, w x h), or null with `why`: pictures over 4096 pixels
// a side are refused before decoding.
u8 *Ui_BarPng(const u8 *bytes, size_t size, int *w, int *h, const char **why);
void Ui_SideBarsResetForTest();

// ---- passive elements (ui_notices.cpp) ----
void Ui_OnlineMessage(const char *text, float position, bool blocking);
// The toast's left edge at `elapsed` ms on a display of this width.
float Ui_ToastX(float displayW, float displayH, u64 elapsed);
void Ui_RankedToast(int rating, int delta, u64 elapsed);
struct UiStarPlace {
    float dx, dy, size;  // from the orb centre, in units of k (dx, dy) and k (size)
};
// Stars of an n-star notice (n 1..7) for orb radius r (in k); returns how many.
int Ui_ZorvaneStars(int n, float r, UiStarPlace out[7]);
void Ui_ZorvaneNotice(const char *finder, int stars, u64 elapsed, ImVec4 present);
void Ui_ZorvaneStar(ImDrawList *dl, ImVec2 centre, float radius, ImU32 color);
void Ui_SavingIcon(ImVec4 present, float opacity);

// ---- chat and meter (ui_chat.cpp) ----
struct UiChatPreset {
    int rows, rowsTyping;
    float factor, minW, maxW;
};
UiChatPreset Ui_ChatPreset(int size);
// The "chat_size" preset (read once, 0-2) and its change by the Online tab.
int Ui_ChatSize();
void Ui_ChatSizeSet(int size);
// The first line shown of n with the preset's rows.
int Ui_ChatFirst(int n, int rows);
void Ui_ChatDraw(float s, u64 now);
void Ui_MeterDraw(float s);
// The meter's lines this frame: text, colour (alpha 0: the style's) and whether it continues the
// line before; returns how many (at most `max`).
struct UiMeterLine {
    char text[96];
    ImVec4 colour;
    bool sameLine;
};
int Ui_MeterLines(UiMeterLine *out, int max);
void Ui_MeterSample(u64 now, u32 blanks);
const char *Ui_ChatBuffer();
void Ui_ChatResetForTest();

// ---- quit prompt (ui_quit.cpp) ----
void Ui_BuildQuit();
void Ui_SayQuitButton(int which, int flags);
void Ui_QuitResetForTest();

// ---- profile cards (ui_cards.cpp) ----
enum { kPictureSlots = 48 };
constexpr u64 kPictureBudget = 167772160;
struct ProfileTexture {
    char id[40];
    u64 texture;
    s64 used;  // frame of the last use, -1 free
    int width, height, count, columns;
    int delays[kProfileMaxFrames];
    u64 bytes;
};
// Checks a decoded picture before anything is made of it: null when sound, else why not.
const char *Ui_PictureProblem(const ProfileMedia &m);
const ProfileTexture *Ui_ProfileTexture(const char *id);
// Draws the picture's current frame over p..q.
void Ui_ProfileImage(ImDrawList *dl, const ProfileTexture &a, ImVec2 p, ImVec2 q, float rounding, ImU32 tint);
void Ui_PicturesResetForTest();
void Ui_ProfileFrame(ImDrawList *dl, ImVec2 p, ImVec2 q, float cut, ImU32 fill, ImU32 rim, float stroke);
void Ui_MkoPanel(ImDrawList *dl, ImVec2 p, ImVec2 q, float u);
void Ui_Heading(ImDrawList *dl, ImVec2 p, float w, float h, const char *title);
ImU32 Ui_PingColor(int ping);
// Draws the combat card; false when it is too narrow to draw.
bool Ui_CombatCard(ImDrawList *dl, float anchor, float y, float width, float h, const char *name,
                   const KrvProfileCard &card, bool mirror, int ping, bool showLatency);
void Ui_PlayerCard(ImDrawList *dl, ImVec2 p, float w, float h, const char *name, const KrvProfileCard &card);
void Ui_RankedEncounterCard(ImDrawList *dl, ImVec2 p, float u, const char *name, int rating,
                            const KrvProfileCard &card);
void Ui_Encounter(const UiBannerView &encounter, bool preview, u64 now);
void Ui_ProfileHeader(const UiHeaderView &header, ImVec4 present);
ImU32 Ui_NameInk(const KrvProfileCard &card);
ImU32 Ui_BannerInk(const KrvProfileCard &card);
