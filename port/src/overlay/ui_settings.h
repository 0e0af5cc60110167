// The settings window's private interface, shared by ui_settings*.cpp, ui_f1_text.cpp and their
// tests: the overlay's text table, the window state, the tabs and the services they edit through
// (replaceable by tests).
#pragma once
#include <cstddef>

#include "port/core/types.h"
#include "port/gs/video.h"
#include "port/voice/voice_chat.h"

struct PortLobbyView;

// ---- overlay texts (ui_f1_text.cpp) ----
enum { kF1Spanish = 0, kF1English = 1, kF1Portuguese = 2, kF1FollowProfile = -2, kF1Unread = -1 };
// The translation of an English overlay text in the overlay language; null stays null.
const char *Ui_F1Text(const char *english);
// Reads "f1_language" into the overlay language; returns the language in use (0-2).
int Ui_F1Language();
// Sets the overlay language (0-2; kF1FollowProfile follows the game-data profile).
void Ui_F1SetLanguage(int language);
// Parses a table (rows "English\tSpanish\tPortuguese", escapes \n \t \\, '#' comments) in place
// of the built-in one; returns the rows kept. Bad rows are skipped with one line each.
int Ui_F1LoadTable(const char *tsv, size_t size);
// The built-in table again and the language unread.
void Ui_F1ResetForTest();

// ---- window (ui_settings.cpp) ----
enum {
    kTabVideo,
    kTabEffects,
    kTabAudio,
    kTabUi,
    kTabControls,
    kTabCheats,
    kTabMisc,
    kTabOnline,
    kTabSpectator,
    kTabMods,
    kTabTech,
    kTabUpdates,
    kTabCount
};
enum {
    kCapActionCount = 24,  // input actions 0-23
    kCapOverlayKey = 24,
    kCapChatKey = 25,
};
enum { kKeyOverlayDefault = 58, kKeyChatDefault = 43 };  // F1, Tab
constexpr u64 kPadCaptureMs = 5000;

struct UiSettingsState {
    int tab;
    bool padTab;
    int capAction, capPlayer;
    u64 capUntil;
    int capKind;  // the kind of the capture in progress or last ended
    bool closeAtEnd;
    float widenTo;  // width the window grows to on the next frame, 0 none
};
UiSettingsState &Ui_SettingsS();

// Services the window edits through.
struct UiSettingsServices {
    void (*getVideo)(PortVideo *v);
    void (*setVideo)(const PortVideo *v);
    int (*setting)(const char *name, int def);
    void (*save)(const char *name, int value);
    void (*text)(const char *name, const char *def, char *out, int size);
    void (*textSave)(const char *name, const char *text);
    void (*write)();
    int (*padConnected)();
    int (*profileAvailable)(int profile);  // a game-data profile is installed (0-2)
    // bindings
    int *(*keys)(int player);  // 24 scan codes, 0 unbound
    int *(*pads)(int player);  // 16 gamepad buttons, 100/101 triggers, -1 unbound
    int *(*overlayKey)();
    int *(*overlayPad)();
    int *(*chatKey)();
    void (*saveBindings)();
    // the online lobby (its match's strip at the top of the window)
    int (*lobbyView)(PortLobbyView *out);
    void (*lobbyDo)(int what, int a, int b);
};
const UiSettingsServices &Ui_SettingsServices();
// Null restores the real services.
void Ui_SetSettingsServicesForTest(const UiSettingsServices *s);
void Ui_SettingsResetForTest();

// What the Audio tab's voice section reads and changes; tests put in their own.
struct UiAudioDevice {
    u32 id;
    char name[128];
};
struct UiVoiceServices {
    void (*options)(PortVoiceOptions *out);
    void (*state)(PortVoiceState *out);
    void (*optionsSet)(const PortVoiceOptions *in);
    void (*deviceName)(int recording, char *out, int size);
    void (*mute)(unsigned id, int muted);
    void (*startAudio)();  // SDL's audio subsystem, when it is not started yet
    // SDL's recording or playback devices, at most `cap`; returns how many
    int (*devices)(bool recording, UiAudioDevice *out, int cap);
    int (*keyDown)(int scancode);          // the key is held now
    int (*padDown)(int button);            // the button is held on a connected gamepad
    const char *(*keyName)(int scancode);  // SDL's name of a scan code
    // the audio module's "music follows game speed" flag
    int (*musicFollows)();
    void (*musicFollowsSet)(int on);
};
const UiVoiceServices &Ui_VoiceServices();
// Null restores the real services.
void Ui_SetVoiceServicesForTest(const UiVoiceServices *v);

// One frame of the settings window.
void Ui_SettingsBuild();
// Opens one tab item; true while it is the open one.
bool Ui_SettingsTab(const char *label, int index);
// Stores a captured binding (value: scan code or gamepad button; see the capture rules).
void Ui_SettingsBind(int value);
// Starts a binding capture for an action of a player (kind kCapKey or kCapPad).
void Ui_SettingsCaptureStart(int kind, int action, int player);

// ---- tabs (ui_settings_tabs.cpp) ----
void Ui_VideoTab(PortVideo &video);
void Ui_EffectsTab(PortVideo &video);
void Ui_AudioTab(PortVideo &video);
void Ui_UiTab(PortVideo &video);
void Ui_ControlsTab();
// The live sticks, triggers, dead zones and vibration of a player (inside the Controls tab).
void Ui_SticksPanel(int player);
void Ui_CheatsTab();
void Ui_MiscTab();
void Ui_SpectatorTab();
void Ui_ModsTab();
void Ui_TechTab();
void Ui_OnlineTab();
void Ui_UpdatesTab();
// A controller button's name with the player's icons (the last "Button %d" is overwritten by the next).
const char *Ui_PadSourceName(int src, int player);
// An emote choice's name (values outside 0-28: the original taunt).
const char *Ui_EmoteChoiceName(int choice);
// The Controller combo's text for a slot (-1 none) into `out`; returns how many slots it lists.
int Ui_ControllerChoices(int slot, char *out, int cap);
// The renderer the Video tab shows ("" before it is first drawn).
const char *Ui_RendererShown();
// Forgets the tabs' own state (renderer choice, menu size, player, language choice, skips).
void Ui_SettingsTabsResetForTest();
// The aspect table's entry nearest to a value (the first on a tie).
int Ui_AspectIndex(int aspectMilli);
// Saves an integer setting and writes the file at once.
void Ui_SaveNow(const char *name, int value);

// The font choices a font combo offers for a use (`MenuTextUse`): "Original" (0) and each listed
// font usable for it, at most `cap`; returns how many.
constexpr int kUiFontChoicesMax = 64;
int Ui_FontComboChoices(int use, int *out, int cap);
