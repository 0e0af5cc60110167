// The settings window's tabs. Fields of the renderer's block are only changed here (build()
// applies them once after the frame); other settings are saved and the file written at once, or
// handed to the module that owns them. Every label goes through the overlay's text table.
#include <SDL3/SDL.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <imgui.h>

#include "overlay/ui_core.h"
#include "overlay/ui_play.h"
#include "overlay/ui_settings.h"
#include "overlay/ui_update.h"
#include "port/a11y/ui_a11y.h"
#include "port/audio/audio.h"
#include "port/core/menu_phase.h"
#include "port/gs/input.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/mods/mods_ui.h"
#include "port/netplay/net_session.h"
#include "port/overlay/hud_placement.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/watch_camera.h"
#include "port/pacing/aspect.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_team_net.h"
#include "port/voice/voice_chat.h"

// The Spectator tab passes -1 to ask whether the cameras are on without choosing a state, and 1 or
// 0 to switch them on or off.
s32 Port_SpecialMoveCameras(s32 change);

namespace {
// The result often serves as an ImGui label, and ImGui derives a widget's identity from its label.
// A language change therefore gives such widgets new identities, unless the text carries a "###"
// part.
const char *T(const char *english) { return Ui_F1Text(english); }
// A tooltip; its texts are written as formats ("100%%"), shown as text, so never used as one.
void Tip(const char *english) {
    // A translation longer than 1023 bytes is cut here; the loop keeps one byte free for the
    // closing zero.
    char shown[1024];
    size_t n = 0;
    for (const char *c = T(english); *c && n + 1 < sizeof shown; c++) {
        shown[n++] = *c;
        // The first percent sign is already copied, so this steps over its twin: "100%% is"
        // becomes "100% is". A single percent sign passes through unchanged.
        if (c[0] == '%' && c[1] == '%') c++;
    }
    shown[n] = 0;
    // The tooltip belongs to the item drawn last, so Tip has to be called directly after its
    // widget.
    ImGui::SetItemTooltip("%s", shown);
}

// An integer setting as a checkbox, saved and written on change.
void CheckSetting(const char *label, const char *key, int def, const char *tip) {
    const UiSettingsServices &sv = Ui_SettingsServices();
    // The value is read again on each frame, so a change made elsewhere shows here without any
    // cached copy to refresh.
    bool on = sv.setting(key, def) != 0;
    if (ImGui::Checkbox(T(label), &on)) Ui_SaveNow(key, on);
    // A null tip leaves the item without a tooltip, so the caller can attach one of its own, as
    // the alternative soundtrack row does.
    if (tip) Tip(tip);
}
// Shows an int field as a checkbox. The field becomes 1 or 0 on a click and is otherwise left
// alone, so an unusual value such as 2 shows as ticked and stays 2. The result lets the voice
// section gather changes into one update.
bool CheckField(const char *label, int *field) {
    bool on = *field != 0;
    const bool changed = ImGui::Checkbox(T(label), &on);
    if (changed) *field = on;
    return changed;
}
// A combo over translated texts; true when one was chosen.
bool Choice(const char *label, const char *const *items, int count, int *value, bool translate = true) {
    bool chosen = false;
    // A value outside the list shows the first entry, but *value itself stays as it was until the
    // user picks something.
    const int shown = *value >= 0 && *value < count ? *value : 0;
    if (ImGui::BeginCombo(T(label), translate ? T(items[shown]) : items[shown])) {
        for (int i = 0; i < count; i++) {
            // The row number forms the identity, so two entries with the same translated text
            // remain separate rows.
            ImGui::PushID(i);
            // Picking the entry that is already current also counts as chosen. A caller that must
            // react to real changes compares the values itself, as VideoRenderer does.
            if (ImGui::Selectable(translate ? T(items[i]) : items[i], i == shown)) *value = i, chosen = true;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return chosen;
}
// A 0-200 percent slider on a field of the block.
void Percent(const char *label, int *field, int max, const char *tip) {
    // The slider writes straight into the field while it is dragged. The clamp flag also covers
    // numbers typed into the slider, which ImGui would otherwise accept outside the range.
    ImGui::SliderInt(T(label), field, 0, max, "%d%%", ImGuiSliderFlags_AlwaysClamp);
    if (tip) Tip(tip);
}

// ---- Video ----
const float kScales[] = {0.5f, 0.75f, 1, 2, 3, 4, 5, 6, 7, 8};
// Runs parallel to kWindowValues: the row picked here is the index of the percentage stored in the
// block, so both arrays must keep the same order and length.
const char *const kWindowNames[] = {"Keep current size", "50%", "75%", "100%"};
const int kWindowValues[] = {0, 50, 75, 100};
// The index is also the number saved under "gpu_api", so reordering the names would change what an
// existing settings file selects.
const char *const kApi[] = {"Vulkan", "OpenGL"};
// The index is the number saved under "interp". The last index has to equal kMotionMax, which both
// the clamp and the row count in Ui_VideoTab rely on.
const char *const kMotion[] = {"Off (30, as the console)", "60 pictures a second", "120 pictures a second",
                               "240 pictures a second", "Unlimited (no FPS cap)"};
struct Aspect {
    const char *name;
    // Width divided by height in thousandths, rounded: 16:9 is 1.7778 and is stored as 1778.
    int milli;
};
const Aspect kAspects[] = {{"4:3 (original)", 1333}, {"16:10", 1600}, {"16:9", 1778}, {"21:9", 2389}, {"32:9", 3556}};
constexpr int kAspectCount = sizeof kAspects / sizeof kAspects[0];
const char *const kFiltering[] = {"Sharp (console)", "Smooth"};
constexpr int kApiVulkan = 0, kApiOpenGl = 1, kMotionMax = 4;
// The menu size slider counts in steps of 5 percent, so its range of 10 to 40 means 50% to 200%,
// and the default of 20 means 100%.
constexpr int kMenuStepMin = 10, kMenuStepMax = 40, kMenuStepPercent = 5, kMenuStepDefault = 20;

// ---- static tab state (process lifetime, Ui_SettingsResetForTest does not touch it) ----
int sApi = -1, sApiAtStart = -1;
int sMenuSteps = kMenuStepDefault;
// True while the menu size slider is held. It stops Ui_VideoTab from overwriting the dragged value
// with the saved one.
bool sMenuDragging;
int sPlayer;
// Stays -1 until the UI tab is first drawn, which then fills it from the game-data profile in use.
int sLanguageChoice = -1;
// One entry for each skip option of the Misc tab: -1 not read yet, else 0 or 1.
int sSkips[3] = {-1, -1, -1};
// The voice section: sliders edited but not yet let go (-1 none), and the keys and buttons already
// held when a push-to-talk binding started (they bind only once let go and pressed again).
int sGainDraft = -1, sVolumeDraft = -1, sThresholdDraft = -1;
// The sizes match kScanCount and kPadButtons below. The binding loops run up to those constants,
// so they have to change together.
bool sHeldKeys[512], sHeldPads[26];

const char *RendererShown() { return sApi < 0 ? "" : kApi[sApi]; }

// Keeps three things apart: the renderer now chosen, the one that was saved when this tab was
// first drawn, and the one really running. The lines under the combo come from comparing them.
void VideoRenderer() {
    const UiSettingsServices &sv = Ui_SettingsServices();
    // The setting is read once and kept, because the messages below need to tell a choice made in
    // this session from the one the session began with.
    if (sApi < 0) {
        sApi = sv.setting("gpu_api", kApiVulkan);
        // A number that names neither renderer is treated as Vulkan. The stored setting is not
        // rewritten until the user chooses another entry.
        if (sApi != kApiVulkan && sApi != kApiOpenGl) sApi = kApiVulkan;
        sApiAtStart = sApi;
    }
    int api = sApi;
    // The comparison avoids writing the file when the current entry is merely picked again.
    if (Choice("Renderer", kApi, 2, &api, false) && api != sApi) {
        sApi = api;
        Ui_SaveNow("gpu_api", api);
    }
    Tip("Takes effect after restarting the game. Performance depends on your GPU and drivers.\nIf the saved "
        "renderer is unavailable, the game tries Vulkan and then OpenGL.");
    const int running = Ui_S().gl ? kApiOpenGl : kApiVulkan;
    // The translated text is the format here, so each translation has to keep exactly one %s.
    ImGui::TextDisabled(T("Running now: %s"), kApi[running]);
    if (sApi != running) {
        // Saved Vulkan with OpenGL running and nothing touched means the request failed at start.
        // Saved Vulkan, Vulkan running and OpenGL picked now means the choice is waiting for a
        // restart.
        if (sApi == sApiAtStart) ImGui::Text(T("The requested renderer could not start. Using %s."), kApi[running]);
        else ImGui::TextDisabled(T("After restart: %s"), kApi[sApi]);
    }
    ImGui::Text(T("Active GPU: %s"), Ui_S().gpuName);
}

// v.display is 0 for the desktop's choice, else a position counted from 1 in SDL's list, so
// display 2 is ids[1].
void VideoDisplay(PortVideo &v) {
    int count = 0;
    // Without a window system the list is null and the count stays 0. The range check below then
    // resets the choice to 0, so ids is not indexed.
    SDL_DisplayID *ids = Ui_S().headless ? nullptr : SDL_GetDisplays(&count);
    // A display that is gone is chosen by the desktop again.
    if (v.display < 0 || v.display > count) v.display = 0;
    char preview[160];
    if (v.display == 0) snprintf(preview, sizeof preview, "%s", T("Chosen by the desktop"));
    else snprintf(preview, sizeof preview, "%d: %s", v.display, SDL_GetDisplayName(ids[v.display - 1]));
    if (ImGui::BeginCombo(T("Display"), preview)) {
        if (ImGui::Selectable(T("Chosen by the desktop"), v.display == 0)) v.display = 0;
        for (int i = 0; i < count; i++) {
            char item[160];
            const char *name = SDL_GetDisplayName(ids[i]);
            // SDL returns null when it has no name for a display; the row then shows its number
            // alone.
            snprintf(item, sizeof item, "%d: %s", i + 1, name ? name : "");
            if (ImGui::Selectable(item, v.display == i + 1)) v.display = i + 1;
        }
        ImGui::EndCombo();
    }
    Tip("Takes effect the next time the game starts.");
    // SDL hands the list over to the caller. SDL_free accepts null, so the headless case needs no
    // branch.
    SDL_free(ids);
}
}  // namespace

const char *Ui_RendererShown() { return RendererShown(); }

void Ui_SettingsTabsResetForTest() {
    sApi = sApiAtStart = -1;
    sMenuSteps = kMenuStepDefault;
    sMenuDragging = false;
    sPlayer = 0;
    sLanguageChoice = -1;
    for (int &skip : sSkips) skip = -1;
    // The tables of held keys and buttons are left as they are, because VoiceBindStart fills both
    // again before a binding reads them.
    sGainDraft = sVolumeDraft = sThresholdDraft = -1;
}

int Ui_AspectIndex(int aspectMilli) {
    int best = 0;
    // 1700 lies 100 from 1600 and 78 from 1778, so it gives index 2. 1689 lies 89 from both; the
    // strict comparison keeps the earlier entry, index 1.
    for (int i = 1; i < kAspectCount; i++)
        if (std::abs(kAspects[i].milli - aspectMilli) < std::abs(kAspects[best].milli - aspectMilli)) best = i;
    return best;
}

// Draws three kinds of rows: fields of the block changed in place, settings read and saved by
// name, and states that other modules hold, such as the HUD and the input timing.
void Ui_VideoTab(PortVideo &v) {
    const UiSettingsServices &sv = Ui_SettingsServices();
    const float s = Ui_Scale();
    // The label follows the HUD module's own state, so hiding the HUD in the Spectator tab changes
    // this button too.
    if (ImGui::Button(T(PortHud_Hidden() ? "Show HUD" : "Hide HUD"))) PortHud_Toggle();
    ImGui::Separator();
    CheckField("Performance mode", &v.performance);
    Tip("Reduces resolution, post-processing and weather. Attack effects stay visible. Disable it to restore your "
        "previous quality settings.");
    char item[64];
    // The sizes are multiples of 512 x 448: a scale of 0.75 reads "0.75x  (384 x 336)". A
    // translation must keep the three placeholders in the same order.
    snprintf(item, sizeof item, T("%gx  (%d x %d)"), static_cast<double>(v.scale), static_cast<int>(512 * v.scale),
             static_cast<int>(448 * v.scale));
    if (ImGui::BeginCombo(T("Internal resolution"), item)) {
        for (float f : kScales) {
            // The buffer that held the preview is reused for the rows. BeginCombo has already
            // drawn the preview by then, so overwriting it does no harm.
            snprintf(item, sizeof item, T("%gx  (%d x %d)"), static_cast<double>(f), static_cast<int>(512 * f),
                     static_cast<int>(448 * f));
            // An exact float comparison works because each listed scale has an exact binary form.
            // A scale outside the list marks no row as selected.
            if (ImGui::Selectable(item, f == v.scale)) v.scale = f;
        }
        ImGui::EndCombo();
    }
    Tip("How finely the game is drawn. 1x is the PlayStation 2's own resolution.\nHigher is sharper and uses more "
        "video memory.");
    // A percentage that is not in the table leaves this at 0, so the combo shows "Keep current
    // size" while the block keeps its value.
    int window = 0;
    for (int i = 0; i < 4; i++)
        if (kWindowValues[i] == v.windowPercent) window = i;
    ImGui::BeginDisabled(v.fullscreen != 0);
    if (Choice("Window resolution", kWindowNames, 4, &window)) v.windowPercent = kWindowValues[window];
    ImGui::EndDisabled();
    // This refers to the combo even though EndDisabled came in between, and ImGui shows such
    // tooltips on greyed items as well. The reason for the greying can thus be read in full
    // screen.
    ImGui::SetItemTooltip("%s", T("Window size relative to the desktop height. Available in windowed mode; the "
                                  "desktop display mode is unchanged."));
    VideoRenderer();
    int motion = sv.setting("interp", kMotionMax);
    // A stored 9 is shown as 4 and a stored -3 as 0. The file keeps the old number until the user
    // chooses an entry.
    motion = motion < 0 ? 0 : motion > kMotionMax ? kMotionMax : motion;
    ImGui::SetNextItemWidth(416 * s);
    if (Choice("Smooth motion", kMotion, kMotionMax + 1, &motion)) Ui_SaveNow("interp", motion);
    Tip("Rendering has no fixed FPS ceiling. Extra pictures use the time before the next game tick.\nThe fight, "
        "controller sampling and online clock keep their original speed. V-sync can still limit presentation to "
        "your display.");
    // The nearest entry is shown for a ratio outside the table: 1700 appears as 16:9, yet the
    // block keeps 1700 until a row is clicked.
    int aspect = Ui_AspectIndex(v.aspectMilli);
    if (ImGui::BeginCombo(T("Aspect ratio"), T(kAspects[aspect].name))) {
        for (int i = 0; i < kAspectCount; i++)
            if (ImGui::Selectable(T(kAspects[i].name), i == aspect)) v.aspectMilli = kAspects[i].milli;
        ImGui::EndCombo();
    }
    Tip("Wider than 4:3 shows more of the fight to the sides. Menus are stretched.");
    int filter = v.smooth2d ? 1 : 0;
    if (Choice("2D filtering", kFiltering, 2, &filter)) v.smooth2d = filter;
    Tip("How the display of a fight, the menus and text are drawn above 1x internal resolution.\nSharp: each of the "
        "PlayStation 2's pixels is a block. Smooth: as an emulator shows them.\nNo difference at 1x.");
    CheckField("Full screen", &v.fullscreen);
    ImGui::SameLine();
    ImGui::TextDisabled("(F11)");
    CheckField("V-sync", &v.vsync);
    Tip("Each picture waits for the display's refresh. Turn it on if the picture tears.\nOff is the default: it adds "
        "a little delay.");
    CheckField("Skip pictures instead of slowing down", &v.frameSkip);
    Tip("When this machine cannot show a picture in time, the game normally runs slower.\nWith this on it stays at "
        "full speed and leaves pictures out instead (choppier,\nnot slower). It helps where the graphics chip is the "
        "slow part. On by default.");
    // The state lives in the pacing module: it is read there each frame and handed back on a
    // click, without a setting being saved from this tab.
    bool late = Port_LateInput() != 0;
    if (ImGui::Checkbox(T("Low input lag"), &late)) Port_LateInputSet(late);
    Tip("The game reads the controller, computes, and then waits before the picture is shown:\nabout 33 ms in a "
        "fight. With this on the wait comes first, so the picture follows\nyour press by the few milliseconds the "
        "machine needs. The game itself is unchanged.\nWith Smooth motion as well: its in-between picture then "
        "follows your press at once and\nthe full one a refresh later. Not used online. Off by default: on a machine "
        "that\ncannot keep up it may stutter where the original order would not.");
    CheckSetting("Render on a second processor core (restart required)", "render_thread", 1,
                 "The picture is prepared and shown on a core of its own while the game computes the next\nmoment: "
                 "faster where the processor is the slow part (older or low-power machines).\nThe same picture and "
                 "the same game. Takes effect when the game is started again.\nNot with the OpenGL renderer, and not "
                 "on machines with two cores or fewer.");
    VideoDisplay(v);
    // The size changes when the drag ends, not while it runs.
    if (!sMenuDragging) sMenuSteps = sv.setting("ui_scale", kMenuStepDefault * kMenuStepPercent) / kMenuStepPercent;
    char shown[16];
    // The text passes through two rounds of formatting. With 20 steps this produces "100%%", which
    // the slider then uses as its format and prints as "100%". The slider's own value is a step
    // count, so it cannot be printed directly.
    snprintf(shown, sizeof shown, "%d%%%%", sMenuSteps * kMenuStepPercent);
    ImGui::SetNextItemWidth(416 * s);
    ImGui::SliderInt(T("Menu size"), &sMenuSteps, kMenuStepMin, kMenuStepMax, shown, ImGuiSliderFlags_AlwaysClamp);
    // Has to be asked directly after the slider, since it refers to the last item. The next frame
    // uses it to decide whether to read the saved size again.
    sMenuDragging = ImGui::IsItemActive();
    // Saving happens in the same frame that ends the drag, so when the next frame reads the
    // setting again it finds the new size and the slider does not jump back.
    if (ImGui::IsItemDeactivatedAfterEdit()) Ui_SaveNow("ui_scale", sMenuSteps * kMenuStepPercent);
    Tip("The size of this window, the online windows, the chat and the notices. They already grow\nwith a picture "
        "taller than 1080 pixels; this makes them larger or smaller than that.");
    CheckSetting("Show frame rate, and the connection in an online match", "meter", 0, nullptr);
    // With no pack loaded the row stays visible but greyed, bound to a throwaway variable, so
    // v.texPack keeps the user's choice.
    if (v.texPackCount <= 0) {
        ImGui::BeginDisabled();
        bool off = false;
        ImGui::Checkbox(T("Texture pack (none found)"), &off);
        ImGui::EndDisabled();
        ImGui::SetItemTooltip("%s", T("Put a ZIP pack or PNG/DDS files (PCSX2 naming) into the \"textures\" folder "
                                      "next to the game."));
    } else {
        char label[96];
        // Both the outer format and the inner name are translated; a translation of the format
        // must keep %s before %d.
        snprintf(label, sizeof label, T("%s (%d textures)"), T("Texture pack"), v.texPackCount);
        bool on = v.texPack != 0;
        if (ImGui::Checkbox(label, &on)) v.texPack = on;
        Tip("Replacement textures from the folder \"textures\" next to the game.");
    }
}

// ---- Effects ----
namespace {
// The position in kFx is the bit number in v.fxOff, so entries cannot be reordered or inserted
// without changing what saved masks mean.
struct Fx {
    const char *label, *tip;
};
const Fx kFx[] = {
    {"Outline", "The black line around the fighters."},
    {"See-through tint", "The tint that shows a fighter behind scenery."},
    {"Depth tint", "The haze that colours distant things."},
    {"Glare and glow", "The bloom around bright things and the sky's glare."},
    {"Distance blur", "The soft focus on distant scenery."},
    {"Movement blur", "The blur of the scenery while the view turns or moves fast."},
    {"Weather",
     "The drifting dust and mist of the outdoor stages: a faint tint made of big soft sprites over the whole "
     "picture.\nWith it off those stages run as fast as the others (a fifth faster at 3x)."},
};
// Weather is bit 6, the last entry of kFx. Bit 7 has no checkbox of its own; it selects the light
// amount and is edited by the combo below the list.
constexpr int kFxWeather = 6, kFxLightBit = 7;
const char *const kWeatherAmounts[] = {"Full", "Light"};
}  // namespace

void Ui_EffectsTab(PortVideo &v) {
    for (int bit = 0; bit < 7; bit++) {
        // The mask records what is switched off, so the checkbox shows the inverse of the bit.
        // Unticking "Depth tint", bit 2, turns a mask of 0 into 4, and ticking it again clears
        // just that bit.
        bool on = !(v.fxOff & (1 << bit));
        if (ImGui::Checkbox(T(kFx[bit].label), &on)) v.fxOff = on ? v.fxOff & ~(1 << bit) : v.fxOff | (1 << bit);
        Tip(kFx[bit].tip);
    }
    // The amount is offered while weather is on, but its bit survives switching weather off: light
    // weather is 128, off makes it 192, and on again returns to 128 with the light amount kept.
    if (!(v.fxOff & (1 << kFxWeather))) {
        ImGui::Indent();
        ImGui::SetNextItemWidth(8 * ImGui::GetFontSize());
        int amount = (v.fxOff >> kFxLightBit) & 1;
        if (Choice("Weather amount", kWeatherAmounts, 2, &amount))
            v.fxOff = amount ? v.fxOff | (1 << kFxLightBit) : v.fxOff & ~(1 << kFxLightBit);
        Tip("Light: half of the haze's sprites, a thinner haze; about half of what switching it off gains.");
        ImGui::Unindent();
    }
    Percent("Glow strength", &v.glow, 200,
            "The glow around characters and things (a powered-up fighter's hair, auras).\n100%% is what the "
            "PlayStation 2 draws; the default here is 60%%.");
    Percent("Glare strength", &v.glare, 200,
            "The glare of the sky and the stage's light.\n100%% is what the PlayStation 2 draws; the default here is "
            "60%%.");
    CheckField("Sharp stage blur", &v.sharpBlur);
    Tip("On: the stage's blur keeps the detail of the internal resolution (crisper, as other\nemulators show it "
        "upscaled). Off: as soft as the PlayStation 2 draws it. No difference at 1x.");
}

// ---- Audio: voice chat and the game's levels ----
namespace {
// Both are negative so that they stay distinct from the SDL device ids that share the same option
// field.
constexpr int kDeviceDefault = -2, kDeviceNone = -1;
constexpr int kDevicesShown = 64;
// The scan codes a binding looks at run from 4 to 511. 41 is SDL's code for Escape, which ends a
// binding and so cannot be bound.
constexpr int kScanFirst = 4, kScanCount = 512, kScanEscape = 41, kPadButtons = 26;
constexpr float kLevelFull = 5;  // the level bar is full at a fifth of full scale
// The index is the mode in the voice options: 0 needs a held key or button, 1 opens on sound above
// the threshold.
const char *const kTransmitModes[] = {"Push to Talk", "Voice Activation"};

void RealStartAudio() {
    // SDL counts each start of a subsystem, and the voice section asks for audio on each frame
    // while voice is on. Without the check, the count would grow by one per frame.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) SDL_InitSubSystem(SDL_INIT_AUDIO);
}
// Copies the names into the caller's array, so nothing in the result points into SDL's list once
// that list is freed.
int RealDevices(bool recording, UiAudioDevice *out, int cap) {
    int count = 0;
    SDL_AudioDeviceID *ids = recording ? SDL_GetAudioRecordingDevices(&count) : SDL_GetAudioPlaybackDevices(&count);
    int n = 0;
    for (int i = 0; ids && i < count && n < cap; i++) {
        const char *name = SDL_GetAudioDeviceName(ids[i]);
        // A device without a name is left out. The output index then lags behind the list index,
        // so the result has no gaps.
        if (!name) continue;
        out[n].id = ids[i];
        snprintf(out[n].name, sizeof out[n].name, "%s", name);
        n++;
    }
    SDL_free(ids);
    return n;
}
int RealKeyDown(int sc) {
    int count = 0;
    // The array belongs to SDL and must not be freed. The count it reports bounds the lookup, so a
    // scan code outside it reads as not held.
    const bool *keys = SDL_GetKeyboardState(&count);
    return keys && sc >= 0 && sc < count && keys[sc];
}
// Looks at the connected gamepads in turn and stops at the first one that holds the button,
// whichever player it belongs to.
int RealPadDown(int button) {
    int count = 0;
    SDL_JoystickID *ids = SDL_GetGamepads(&count);
    bool down = false;
    for (int i = 0; ids && i < count && !down; i++)
        if (SDL_Gamepad *pad = SDL_GetGamepadFromID(ids[i]))
            down = SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(button));
    SDL_free(ids);
    return down;
}
const char *RealKeyName(int sc) { return SDL_GetScancodeName(static_cast<SDL_Scancode>(sc)); }

// The entries fill the struct by position, so they must follow its field order. Some neighbours
// have the same type, such as the key and button tests, and swapping those would still compile.
constexpr UiVoiceServices kRealVoice = {
    PortVoice_Options, PortVoice_State, PortVoice_OptionsSet, PortVoice_DeviceName,
    PortVoice_Mute,    RealStartAudio,  RealDevices,          RealKeyDown,
    RealPadDown,       RealKeyName,     Port_MusicFollows,    Port_MusicFollowsSet,
};
// The voice section makes its calls through this copy rather than the real functions directly,
// which is what lets a test replace them.
UiVoiceServices sVoice = kRealVoice;

// A slider over an option that keeps its value while dragged and gives it back once let go.
bool HeldSlider(const char *label, int *field, int lo, int hi, const char *format, int *draft) {
    // The caller fetches the options afresh each frame, so without the draft a dragged slider
    // would snap back. Dragging from 100 to 130 keeps 130 in the draft and 100 in the field;
    // letting go writes 130 and returns true. The draft uses -1 for none, so the range must not
    // include negative values.
    int v = *draft >= 0 ? *draft : *field;
    ImGui::SliderInt(T(label), &v, lo, hi, format, ImGuiSliderFlags_AlwaysClamp);
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        *draft = -1;
        *field = v;
        return true;
    }
    *draft = ImGui::IsItemActive() ? v : -1;
    return false;
}

// The voice module's device choice: the system default, no microphone (recording), or a device
// SDL lists, shown by name.
bool DeviceCombo(const char *label, bool recording, int *choice) {
    char current[128];
    // An empty name means the system default and "@none" means no microphone; other names are
    // compared with the device list.
    sVoice.deviceName(recording, current, sizeof current);
    current[sizeof current - 1] = 0;
    const char *preview = recording && !strcmp(current, "@none") ? T("No microphone (listen only)")
                          : current[0]                           ? current
                                                                 : T("System default");
    // Set when a row is clicked, even the current one, and returned so that the caller sends the
    // options back.
    bool chosen = false;
    if (ImGui::BeginCombo(T(label), preview)) {
        if (ImGui::Selectable(T("System default"), !current[0])) *choice = kDeviceDefault, chosen = true;
        if (recording && ImGui::Selectable(T("No microphone (listen only)"), !strcmp(current, "@none")))
            *choice = kDeviceNone, chosen = true;
        // Static because 64 entries of 132 bytes would take over 8 KB of stack. The array is
        // filled again on each frame the list is open, and the devices are not queried while it is
        // closed.
        static UiAudioDevice devices[kDevicesShown];
        const int n = sVoice.devices(recording, devices, kDevicesShown);
        for (int i = 0; i < n; i++) {
            devices[i].name[sizeof devices[i].name - 1] = 0;
            // Two devices can have the same name, so the row number keeps their rows apart for
            // ImGui.
            ImGui::PushID(i);
            // The current device is recognised by name, while the choice is handed back as the
            // device id.
            if (ImGui::Selectable(devices[i].name, !strcmp(devices[i].name, current)))
                *choice = static_cast<int>(devices[i].id), chosen = true;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return chosen;
}

// Starts a push-to-talk binding (1 a key, 2 a controller button); what is held now is left out.
void VoiceBindStart(int kind) {
    // The buttons pass 0 here to cancel a running binding, and VoiceBindStep then does nothing.
    Ui_S().voiceBind = kind;
    if (kind == 2) Ui_S().padHold = true;
    // The key or button that activated the widget may still be down. Recording it here keeps it
    // from becoming the binding at once.
    for (int sc = 0; sc < kScanCount; sc++) sHeldKeys[sc] = sVoice.keyDown(sc) != 0;
    for (int b = 0; b < kPadButtons; b++) sHeldPads[b] = sVoice.padDown(b) != 0;
}

// A running binding: Escape stops it; else the first key (4-511 but Escape) or controller button
// (0-25) pressed since it started is stored. True when the options changed.
bool VoiceBindStep(PortVoiceOptions &o) {
    // A reference, so setting it to 0 ends the binding for the whole window and returns the button
    // to its normal label.
    int &bind = Ui_S().voiceBind;
    if (!bind) return false;
    // Tested before either kind, so Escape on the keyboard also stops a controller button binding.
    if (sVoice.keyDown(kScanEscape)) {
        bind = 0;
        return false;
    }
    if (bind == 1) {
        for (int sc = kScanFirst; sc < kScanCount; sc++) {
            const bool down = sVoice.keyDown(sc) != 0;
            // Letting go clears the mark. A key held at the start is first ignored, loses its mark
            // on release, and binds when it is pressed again.
            if (!down) sHeldKeys[sc] = false;
            if (!down || sHeldKeys[sc] || sc == kScanEscape) continue;
            o.key = sc;
            bind = 0;
            // If two keys go down in the same frame, the one with the lower scan code wins,
            // because the loop returns at the first match.
            return true;
        }
        return false;
    }
    // Works like the key loop with the second table; 0 is a valid button here, so the scan starts
    // at 0.
    for (int b = 0; b < kPadButtons; b++) {
        const bool down = sVoice.padDown(b) != 0;
        if (!down) sHeldPads[b] = false;
        if (!down || sHeldPads[b]) continue;
        o.button = b;
        bind = 0;
        return true;
    }
    return false;
}

// Each frame fetches a fresh copy of the options, lets the widgets edit that copy and sends it
// back once if anything changed. Whatever must survive from one frame to the next, such as drafts
// and a running binding, is therefore kept outside it.
void VoiceSection() {
    PortVoiceOptions o{};
    static PortVoiceState st;  // presenting thread only; its peer list is large for the stack
    sVoice.options(&o);
    sVoice.state(&st);
    st.status[sizeof st.status - 1] = 0;
    ImGui::SeparatorText(T("Voice Chat"));
    bool on = o.enabled != 0;
    const bool switched = ImGui::Checkbox(T("Enable voice chat"), &on);
    Tip("Optional voice during online battles. The microphone is opened only while voice is enabled and "
        "connected to a room.");
    if (st.status[0]) ImGui::TextDisabled("%s", T(st.status));
    // The main switch is sent separately and at once, because the section returns early when voice
    // is off and would not reach the common update at the end.
    if (switched) {
        o.enabled = on;
        sVoice.optionsSet(&o);
        if (!on) Ui_S().voiceBind = 0;
    }
    if (!on) return;
    // Comes before the device combos, whose lists SDL can only provide once its audio subsystem is
    // running.
    sVoice.startAudio();
    // The results are joined with |= rather than ||, which would skip drawing the remaining
    // widgets as soon as one had changed.
    bool changed = CheckField("Mute microphone", &o.muted);
    changed |= DeviceCombo("Microphone", true, &o.input);
    changed |= DeviceCombo("Voice output", false, &o.output);
    changed |= Choice("Transmit mode", kTransmitModes, 2, &o.mode);
    UiState &ui = Ui_S();
    if (o.mode == 1) {
        // Voice activation draws no binding buttons, so a binding left running could neither
        // finish nor be cancelled from here.
        if (ui.voiceBind) ui.voiceBind = 0;
        changed |= HeldSlider("Activation threshold", &o.threshold, 1, 100, "%d", &sThresholdDraft);
        Tip("Higher values ignore quieter sounds. Use a headset to avoid sending game audio back to other players.");
    } else {
        // Runs before the labels are built, so a key caught in this frame already shows its name
        // below.
        changed |= VoiceBindStep(o);
        char label[160];
        const char *key = sVoice.keyName(o.key);
        // ImGui takes the identity from the part after "###", so the button stays the same widget
        // while its visible text switches between the key name and the prompt.
        snprintf(label, sizeof label, "%s###ptt-key",
                 ui.voiceBind == 1 ? T("Press a key...")
                 : key && *key     ? key
                                   : "F8");
        ImGui::TextUnformatted(T("Push-to-Talk key"));
        ImGui::SameLine();
        // A second click while this binding waits passes 0 and cancels it. A click while the other
        // kind is waiting switches over to this one.
        if (ImGui::Button(label)) VoiceBindStart(ui.voiceBind == 1 ? 0 : 1);
        Tip("Hold this key to transmit. Escape cancels binding.");
        // A negative button means none is assigned. Names come with the first player's icons,
        // since this binding is not tied to a player.
        snprintf(label, sizeof label, "%s###ptt-button",
                 ui.voiceBind == 2 ? T("Press a controller button...")
                 : o.button < 0    ? T("Not assigned")
                                   : Ui_PadSourceName(o.button, 0));
        ImGui::TextUnformatted(T("Push-to-Talk controller button"));
        ImGui::SameLine();
        if (ImGui::Button(label)) VoiceBindStart(ui.voiceBind == 2 ? 0 : 2);
        Tip("Choose a button that does not conflict with your combat controls.");
    }
    changed |= HeldSlider("Microphone level", &o.gain, 0, 200, "%d%%", &sGainDraft);
    // A level of 0.1 fills half the bar and 0.2 or more fills it. A level that is not a finite
    // number counts as 0, so the bar always receives a value from 0 to 1.
    const float level = std::isfinite(st.level) ? std::fmin(std::fmax(kLevelFull * st.level, 0.0f), 1.0f) : 0;
    ImGui::ProgressBar(level, ImVec2(-FLT_MIN, 0), T(st.transmitting ? "Transmitting" : "Microphone level"));
    changed |= HeldSlider("Voice volume", &o.volume, 0, 150, "%d%%", &sVolumeDraft);
    changed |= CheckField("Show microphone icon", &o.indicators);
    ImGui::TextWrapped("%s", T("Proximity voice reaches both teams. Volume fades smoothly with distance; players "
                               "outside its reach are silent."));
    // Comes before the connection check, so options changed outside a room are stored as well.
    if (changed) sVoice.optionsSet(&o);
    if (!st.connected) return;
    ImGui::TextUnformatted(T("Proximity voice: all players, both teams"));
    // The reported count is limited to the size of the peer array before it is used as a loop
    // bound; a negative count gives an empty list.
    const int peers = std::min(std::max(st.count, 0), kVoicePeers);
    for (int i = 0; i < peers; i++) {
        PortVoicePeer &p = st.peers[i];
        p.name[sizeof p.name - 1] = 0;
        // Each row has a checkbox labelled "Mute", so the peer's id is needed to tell them apart.
        // It also stays with the player when rows move up or down.
        ImGui::PushID(static_cast<int>(p.id));
        bool muted = p.muted != 0;
        // Muting goes straight to the voice module by peer id and is not part of the options sent
        // above.
        if (ImGui::Checkbox(T("Mute"), &muted)) sVoice.mute(p.id, muted);
        ImGui::SameLine();
        ImGui::TextUnformatted(p.name);  // a player's name is data, never a format
        ImGui::PopID();
    }
}
}  // namespace

const UiVoiceServices &Ui_VoiceServices() { return sVoice; }
// The struct is copied, so a test's own struct does not have to outlive this call.
void Ui_SetVoiceServicesForTest(const UiVoiceServices *v) { sVoice = v ? *v : kRealVoice; }

void Ui_AudioTab(PortVideo &v) {
    VoiceSection();
    ImGui::SeparatorText(T("Game Audio"));
    Percent("Music", &v.music, 200, nullptr);
    // The alternative soundtrack comes from the Spanish profile and is offered with English game
    // data alone. Without that profile the row is greyed and its tooltip says what to install.
    if (Ui_N().dataLanguage() == kF1English) {
        const bool available = Ui_SettingsServices().profileAvailable(kF1Spanish) != 0;
        ImGui::BeginDisabled(!available);
        CheckSetting("Alternative soundtrack", "alt_music", 0, nullptr);
        ImGui::EndDisabled();
        ImGui::SetItemTooltip("%s", T(available ? "Applies from the next music track."
                                                : "Install the Spanish game profile to use its soundtrack with "
                                                  "English text and voices."));
    }
    Percent("Sound effects", &v.effects, 200, "Hits, blasts, menu sounds. Takes effect with the next sound that starts.");
    Percent("Voices", &v.voices, 200, "The fighters' voices in a fight and the spoken lines outside one.");
    Percent("Stage sounds", &v.stage, 200, "A stage's background sound (wind, water) and its own effects.");
    bool follows = sVoice.musicFollows() != 0;
    if (ImGui::Checkbox(T("Music follows game speed"), &follows)) {
        // The first call changes the running game and the second keeps the choice in the settings
        // file; leaving out either would lose one of the two.
        sVoice.musicFollowsSet(follows);
        Ui_SaveNow("music_follows_speed", follows);
    }
    Tip("When the game runs at another speed than 100%% (an online match, the Cheats tab):\noff, the music plays as "
        "it is; on, it is sped up or slowed down with the game,\nat its own pitch, as an emulator does. Spoken lines "
        "always follow the game.");
}

// ---- UI ----
namespace {
// The order follows kF1Spanish, kF1English and kF1Portuguese, as does kLanguageCodes. Each name is
// shown in its own language, so users can find theirs whatever the menu currently speaks.
const char *const kLanguages[] = {"Español", "English", "Português"};
const char *const kLanguageCodes[] = {"es", "en", "pt"};
const char *const kGameLanguages[] = {"Spanish (text and voices)", "English (text and voices)", "Português (Brasil)"};
// Saved under "game_language", separately from the menu's "f1_language"; the Portuguese code
// differs between the two lists.
const char *const kGameLanguageCodes[] = {"es", "en", "pt-BR"};
const char *const kHudStyles[] = {"KRV original, at the edges", "Extended health bars", "KRV original, centered"};
const char *const kMenus[] = {"Stretched", "4:3", "Widescreen (beta)"};
const char *const kSideBars[] = {"Black", "Border", "Fighter panels"};
// Picks by the language of the game data rather than the overlay's own. A language other than
// Spanish or Portuguese gets the English text.
const char *ByProfile(int language, const char *es, const char *en, const char *pt) {
    return language == kF1Spanish ? es : language == kF1Portuguese ? pt : en;
}

// The three font choices of the settings block, each offering only the fonts usable for its kind.
struct FontCombo {
    const char *label;
    // A pointer to a member of PortVideo, which lets one loop in FontChoices read and write three
    // different fields.
    int PortVideo::*field;  // a saved font id (0 the game's own lettering)
    MenuTextUse use;
    const char *tip;
};
const FontCombo kFontCombos[] = {
    {"Menu font", &PortVideo::menuFont, MENU_TEXT_MENU,
     "Original uses the game's sprites. Other fonts replace matching menu labels immediately.\nBattle announcements "
     "have their own setting below."},
    {"Battle font", &PortVideo::battleFont, MENU_TEXT_BATTLE,
     "Choose original battle announcements and HUD text, or any battle font listed in fonts.tsv."},
    {"Dialogue / UI font", &PortVideo::textFont, MENU_TEXT_DIALOGUE,
     "Replace the shared font used by dialogue, subtitles and ordinary UI text.\nOriginal keeps the game's glyphs. "
     "Text placement, colors, shadows and icons are preserved."},
};

void FontChoices(PortVideo &v) {
    int offered[kUiFontChoicesMax];
    for (const FontCombo &f : kFontCombos) {
        // The block stores a font id while the combo works with positions in the font list. This
        // turns the id into a position, and MenuText_FontId turns a picked position back into an
        // id.
        const int chosen = MenuText_FontChoice(v.*f.field);
        if (ImGui::BeginCombo(T(f.label), T(MenuText_FontName(chosen)))) {
            const int n = Ui_FontComboChoices(f.use, offered, kUiFontChoicesMax);
            for (int i = 0; i < n; i++) {
                // Uses the font's position in the full list, so rows stay distinct even where two
                // translated names are the same.
                ImGui::PushID(offered[i]);
                if (ImGui::Selectable(T(MenuText_FontName(offered[i])), offered[i] == chosen))
                    v.*f.field = MenuText_FontId(offered[i]);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        Tip(f.tip);
    }
}
}  // namespace

int Ui_FontComboChoices(int use, int *out, int cap) {
    const int count = MenuText_FontCount();
    // Choice 0, the game's own lettering, is listed without asking whether it is usable. With four
    // fonts of which only number 2 is unusable, out receives 0, 1, 3 and the result is 3.
    int n = 0;
    for (int c = 0; c < count && n < cap; c++)
        if (c == 0 || MenuText_FontAvailable(c, use)) out[n++] = c;
    return n;
}

void Ui_UiTab(PortVideo &v) {
    const UiSettingsServices &sv = Ui_SettingsServices();
    const int profile = Ui_N().dataLanguage();
    // The Spanish wording is also correct Portuguese, so two texts cover the three profiles.
    if (ImGui::Button(profile == kF1English ? "Customize HUD" : "Personalizar HUD")) HudPlacement_SetEditorOpen(true);
    CheckSetting(ByProfile(profile, "Tarjetas de jugadores online", "Online player cards", "Cartões de jogadores online"),
                 "hud_online_cards", 1, nullptr);
    CheckSetting(ByProfile(profile, "Ping en las tarjetas", "Ping on player cards", "Ping nos cartões"),
                 "hud_online_ping", 1, nullptr);
    int language = Ui_F1Language();
    if (Choice("Menu language", kLanguages, 3, &language, false)) {
        // Comes before the save so that the texts drawn later in this same frame already use the
        // new language.
        Ui_F1SetLanguage(language);
        sv.textSave("f1_language", kLanguageCodes[language]);
        sv.write();
    }
    Tip("Changes the language of this settings menu immediately. It does not change KRV text or voices.");
    ImGui::Separator();
    // Filled once from the running profile, so a choice made later is not overwritten on the next
    // frame. A profile outside 0-2 starts at English.
    if (sLanguageChoice < 0) sLanguageChoice = profile >= 0 && profile <= 2 ? profile : kF1English;
    // The game language cannot be changed while a network session or a tag battle is active.
    ImGui::BeginDisabled(Port_NetActive() || Port_TagBattleRenderActive());
    if (ImGui::BeginCombo(T("Game language"), sLanguageChoice == 2 ? kGameLanguages[2] : T(kGameLanguages[sLanguageChoice]))) {
        for (int i = 0; i < 3; i++) {
            // A profile that is not installed stays visible but greyed, which shows that it exists
            // without letting it be saved.
            ImGui::BeginDisabled(!sv.profileAvailable(i));
            if (ImGui::Selectable(i == 2 ? kGameLanguages[2] : T(kGameLanguages[i]), i == sLanguageChoice)) {
                sLanguageChoice = i;
                // Only stores the choice; the running game keeps its loaded profile.
                sv.textSave("game_language", kGameLanguageCodes[i]);
                sv.write();
            }
            ImGui::EndDisabled();
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    ImGui::SetItemTooltip("%s", T("Full disc profile: text and voices. Install each ISO once using the launcher. The "
                                  "startup selector confirms your choice before the game begins."));
    // Shown for as long as the choice differs from the running profile, so picking the running
    // language again removes it.
    if (sLanguageChoice != profile) ImGui::TextUnformatted(T("Language saved for the next launch."));
    ImGui::Separator();
    FontChoices(v);
    int style = v.hudLayout;
    if (Choice("HUD Style", kHudStyles, 3, &style)) v.hudLayout = style;
    Tip("Where a fight's health bars and gauges sit in a picture wider than 4:3.\nLong health bars: the bars reach "
        "from the edges to the timer.\nIn the middle: the original 4:3 arrangement, next to the timer.");
    // Two flags of the display module become one choice of three. If both were set, 4:3 would win
    // because it is asked first.
    int menus = Port_Menus43() ? 1 : Port_MenusWide() ? 2 : 0;
    if (ImGui::BeginCombo(T("Menus"), menus == 1 ? kMenus[1] : T(kMenus[menus]))) {
        for (int i = 0; i < 3; i++) {
            if (!ImGui::Selectable(i == 1 ? kMenus[1] : T(kMenus[i]), i == menus)) continue;
            // Both flags are set on each pick, which keeps them exclusive: row 0 gives 0 and 0,
            // row 1 gives 1 and 0, row 2 gives 0 and 1.
            Port_Menus43Set(i == 1);
            Port_MenusWideSet(i == 2);
            // Two values change together, so each is saved first and the file is then written
            // once, which Ui_SaveNow would do twice.
            sv.save("menus_43", i == 1);
            sv.save("menus_wide", i == 2);
            sv.write();
        }
        ImGui::EndCombo();
    }
    Tip("Menu display on a picture wider than 4:3. Stretched fills the window. 4:3 keeps side bars. Widescreen (beta) "
        "anchors menus and HUD to the wider view while preserving artwork proportions.");
    int bars = sv.setting("side_bars", 0);
    if (Choice("Side bars", kSideBars, 3, &bars)) Ui_SaveNow("side_bars", bars);
    Tip("What fills the sides where the picture is narrower than the window:\na 4:3 picture, or the menus with "
        "\"Menus: 4:3\", in a wide window.\nFighter panels: the border, and in a fight each side's fighter "
        "artwork.\nYour own: a folder \"bars\" next to the game with trim.png (the strip along the\npicture, kept in "
        "proportion) and fill.png (stretched over the rest). Read at start.");
}

// ---- Controls ----
namespace {
const char *const kGlyphStyles[] = {"Automatic", "PlayStation", "Xbox"};
// Indexed by SDL's gamepad button number, 0 to 10, in step with kPadNamesXbox. These are the names
// that differ between the two styles.
const char *const kPadNamesPs[] = {"Cross", "Circle", "Square", "Triangle", "Select", "PS", "Start", "L3", "R3", "L1", "R1"};
const char *const kPadNamesXbox[] = {"A", "B", "X", "Y", "View", "Xbox", "Menu", "LS", "RS", "LB", "RB"};
// Continues at button 11, where names no longer depend on the icon style; the index here is the
// button number minus 11.
const char *const kPadNamesShared[] = {"D-pad up", "D-pad down", "D-pad left", "D-pad right", "Misc 1",
                                       "Right paddle 1", "Left paddle 1", "Right paddle 2", "Left paddle 2", "Touchpad"};
constexpr int kPadNamed = 11, kPadShared = 10, kPadTrigL = 100, kPadTrigR = 101;

constexpr int kControllerSlotsShown = 4;

// Returns "-" for an unbound key, stored as 0, and also for a code SDL has no name for, so a
// button's label is not empty.
const char *KeyName(int sc) {
    const char *name = sc > 0 ? SDL_GetScancodeName(static_cast<SDL_Scancode>(sc)) : "";
    return name && *name ? name : "-";
}

// A binding button; pressing it starts a capture.
void BindButton(const char *label, int kind, int action, int player, float width) {
    // Many rows show the same text, such as "-", so the identity is built from action and kind:
    // action 3 with kind 1 gives 13. Kinds have to stay below 4, or two buttons would share a
    // number.
    ImGui::PushID(action * 4 + kind);
    if (ImGui::Button(label, ImVec2(width, 0))) Ui_SettingsCaptureStart(kind, action, player);
    ImGui::PopID();
}
// True when this very cell waits for input. Actions from 24 up, the window key and the chat key,
// belong to no player, so for them the player is not compared.
bool Capturing(int kind, int action, int player) {
    const UiSettingsState &st = Ui_SettingsS();
    return Ui_S().capKind == kind && st.capAction == action && (action >= kCapActionCount || st.capPlayer == player);
}
}  // namespace

const char *Ui_PadSourceName(int src, int player) {
    static char other[24];
    if (src < 0) return "-";
    // The triggers are no SDL buttons and carry the numbers 100 and 101. They are tested first,
    // because otherwise they would end as "Button 100" and "Button 101".
    if (src == kPadTrigL) return PortInput_XboxGlyphs(player) ? "LT" : "L2";
    if (src == kPadTrigR) return PortInput_XboxGlyphs(player) ? "RT" : "R2";
    if (src < kPadNamed) return T(PortInput_XboxGlyphs(player) ? kPadNamesXbox[src] : kPadNamesPs[src]);
    // Button 13 gives index 2, "D-pad left". From 21 up no name is known and the number itself is
    // shown.
    if (src < kPadNamed + kPadShared) return T(kPadNamesShared[src - kPadNamed]);
    snprintf(other, sizeof other, T("Button %d"), src);
    return other;
}

int Ui_ControllerChoices(int slot, char *out, int cap) {
    int count = 0;
    SDL_JoystickID *ids = Ui_S().headless ? nullptr : SDL_GetGamepads(&count);
    // Slots follow the order of SDL's gamepad list. The name is looked up only for a slot the list
    // really has.
    const char *name = slot >= 0 && slot < count ? SDL_GetGamepadNameForID(ids[slot]) : nullptr;
    if (slot < 0) snprintf(out, static_cast<size_t>(cap), "%s", T("None"));
    else if (slot < count) snprintf(out, static_cast<size_t>(cap), "%d: %s", slot + 1, name ? name : "");
    else snprintf(out, static_cast<size_t>(cap), T("Controller %d (not connected)"), slot + 1);
    SDL_free(ids);
    // At least four slots are offered, so a player can be given a controller that will be plugged
    // in later; more are listed when more are connected.
    return count > kControllerSlotsShown ? count : kControllerSlotsShown;
}

namespace {
const char *const kDirections[] = {"", "up", "down", "left", "right"};
const char *const kTargetMethods[] = {"L3", "L3 / Right stick", "L3 / D-pad"};
// A dead zone of -1 means the game's own, which is why the slider starts one below 0. The trigger
// percentage only fills in the tooltip; whether a trigger counts as pressed is reported by the
// input module.
constexpr int kDeadzoneOriginal = -1, kDeadzoneMax = 90, kTriggerPressedPct = 37;
const ImVec4 kRingInk(1.0f, 0.75f, 0.2f, 1.0f);

// Draws a stick as a disc with its dead zone shaded. The dot is the position the controller
// reports and the ring is what the game receives, so the dead zone's effect shows as the gap
// between them.
void StickPicture(const PortStickView &view, int stick, int deadzone, float s) {
    const float side = 92 * s, r = 42 * s;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(side, side));
    ImDrawList *dl = ImGui::GetWindowDrawList();
    const ImVec2 c(p.x + side / 2, p.y + side / 2);
    dl->AddCircleFilled(c, r, ImGui::GetColorU32(ImGuiCol_FrameBg));
    const ImU32 shade = ImGui::GetColorU32(ImGuiCol_Text, 0.22f);
    if (deadzone == kDeadzoneOriginal) {
        // The original dead zone is a square reaching 50 out of 127.5 in each direction. With a
        // radius of 42 that is about 16.5 pixels from the centre.
        const float h = 50 * r / 127.5f;
        dl->AddRectFilled(ImVec2(c.x - h, c.y - h), ImVec2(c.x + h, c.y + h), shade);
    } else if (deadzone > 0) {
        // Other dead zones are round and a percentage of the radius: 25 gives 10.5 pixels at a
        // radius of 42. At 0 nothing is shaded.
        dl->AddCircleFilled(c, r * static_cast<float>(deadzone) / 100, shade);
    }
    const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
    dl->AddLine(ImVec2(c.x - r, c.y), ImVec2(c.x + r, c.y), border);
    dl->AddLine(ImVec2(c.x, c.y - r), ImVec2(c.x, c.y + r), border);
    dl->AddCircle(c, r, border);
    // Without a controller there is no position to mark, so the picture ends with the disc, dead
    // zone and cross.
    if (!view.connected) return;
    dl->AddCircle(ImVec2(c.x + view.game[stick][0] * r, c.y + view.game[stick][1] * r), 5.5f, ImGui::GetColorU32(kRingInk),
                  0, 1.5f);
    dl->AddCircleFilled(ImVec2(c.x + view.raw[stick][0] * r, c.y + view.raw[stick][1] * r), 3,
                        ImGui::GetColorU32(ImGuiCol_Text));
}
}  // namespace

void Ui_SticksPanel(int player) {
    const UiSettingsServices &sv = Ui_SettingsServices();
    const float s = Ui_Scale();
    PortStickView view{};
    PortInput_StickView(player, &view);
    // Points at the input module's own two values, one per stick, so a dragged slider acts at once
    // and only the saving waits.
    int *deadzones = PortInput_Deadzone(player);
    if (ImGui::BeginTable("##sticks", 2)) {
        for (int stick = 0; stick < 2; stick++) {
            ImGui::TableNextColumn();
            ImGui::PushID(stick);
            StickPicture(view, stick, deadzones[stick], s);
            ImGui::SameLine();
            ImGui::BeginGroup();
            const char *name = T(stick ? "Right stick" : "Left stick");
            if (!view.connected) {
                ImGui::TextUnformatted(name);
                ImGui::TextDisabled("%s", T("no controller"));
                // An empty third line gives this branch the height of the connected one, so the
                // sliders do not jump when a controller is plugged in or out.
                ImGui::TextDisabled(" ");
            } else {
                // A direction outside 1 to 4 becomes 0, which keeps the lookup inside kDirections
                // and shows the stick's name alone.
                const int dir = view.dir[stick] >= 1 && view.dir[stick] <= 4 ? view.dir[stick] : 0;
                if (dir) ImGui::Text("%s: %s", name, T(kDirections[dir]));
                else ImGui::TextUnformatted(name);
                ImGui::Text("%s  %+.2f %+.2f", T("stick"), static_cast<double>(view.raw[stick][0]),
                            static_cast<double>(view.raw[stick][1]));
                ImGui::TextColored(kRingInk, "%s   %+.2f %+.2f", T("game"), static_cast<double>(view.game[stick][0]),
                                   static_cast<double>(view.game[stick][1]));
            }
            ImGui::SetNextItemWidth(100 * s);
            // At -1 the translated word takes the place of the number, because the text is used as
            // the slider's format.
            ImGui::SliderInt(T("Deadzone"), &deadzones[stick], kDeadzoneOriginal, kDeadzoneMax,
                             deadzones[stick] == kDeadzoneOriginal ? T("Original") : "%d%%", ImGuiSliderFlags_AlwaysClamp);
            // The file is written once when the slider is let go, not for each step of the drag.
            if (ImGui::IsItemDeactivatedAfterEdit()) sv.saveBindings();
            ImGui::EndGroup();
            ImGui::PopID();
        }
        // The two sticks have filled the first row of the two-column table, so these cells start
        // the second row.
        for (int t = 0; t < 2; t++) {
            ImGui::TableNextColumn();
            char label[48];
            // Gives "50% pressed" for a half-pulled trigger that counts as held. The progress bar
            // takes its label as plain text, so a single percent sign is right here.
            snprintf(label, sizeof label, "%d%%%s", static_cast<int>(std::lround(view.trigger[t] * 100)),
                     view.triggerHeld[t] ? T(" pressed") : "");
            ImGui::ProgressBar(view.trigger[t], ImVec2(144 * s, 0), label);
            ImGui::SetItemTooltip(T("A trigger counts as pressed from %d%% on. The game is told pressed or not, nothing between."),
                                  kTriggerPressedPct);
            ImGui::SameLine();
            ImGui::TextUnformatted(T(t ? "Right trigger" : "Left trigger"));
        }
        ImGui::EndTable();
    }
    PortVibration *vibration = PortInput_Vibration(player);
    bool on = vibration->on != 0;
    if (ImGui::Checkbox(T("Vibration"), &on)) {
        vibration->on = on;
        sv.saveBindings();
    }
    Tip("The game's own vibration (hits, clashes, charging), on this player's controller.\nThe game's Options > "
        "Controller > Vibration has to be on as well: it is, unless you turned it off.\nThe game gives none in a "
        "replay or for a side the computer plays.");
    // Uses the value after the click, so the strength row appears or disappears in the same frame.
    if (on) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(160 * s);
        ImGui::SliderInt(T("Strength"), &vibration->strength, 0, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp);
        if (ImGui::IsItemDeactivatedAfterEdit()) sv.saveBindings();
        ImGui::SameLine();
        if (ImGui::Button(T("Test"))) PortInput_VibrationTest(player);
        Tip("Half a second of both motors at this strength.");
    }
    if (view.connected && !view.canVibrate) ImGui::TextDisabled("%s", T("(this controller has none)"));
}

void Ui_ControlsTab() {
    const UiSettingsServices &sv = Ui_SettingsServices();
    const float s = Ui_Scale();
    bool clash = Port_ClashStick() != 0;
    if (ImGui::Checkbox(T("Use stick rotation in clashes"), &clash)) Port_ClashStickSet(clash);
    ImGui::TextUnformatted(T("Rotate the left stick during beam or melee clashes. Button controls remain available."));
    ImGui::Separator();
    for (int p = 0; p < 2; p++) {
        if (p) ImGui::SameLine();
        if (ImGui::RadioButton(T(p ? "Player 2" : "Player 1"), sPlayer == p)) sPlayer = p;
        UiA11y_Radio(sPlayer == p);
    }
    // Points at the player's slot in the input module, with -1 for no controller; a pick below
    // writes through it and then saves.
    int *slot = PortInput_PadSlot(sPlayer);
    char preview[160];
    const int slots = Ui_ControllerChoices(*slot, preview, sizeof preview);
    ImGui::SetNextItemWidth(300 * s);
    if (ImGui::BeginCombo(T("Controller"), preview)) {
        // Starts at -1, the "None" row. Each row asks Ui_ControllerChoices for its text, so list
        // and preview cannot differ in wording.
        for (int i = -1; i < slots; i++) {
            char item[160];
            Ui_ControllerChoices(i, item, sizeof item);
            ImGui::PushID(i);
            if (ImGui::Selectable(item, i == *slot)) {
                *slot = i;
                sv.saveBindings();
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    int glyphs = sv.setting("pad_glyph_style", 0);
    ImGui::SetNextItemWidth(180 * s);
    if (Choice("Button icons", kGlyphStyles, 3, &glyphs)) Ui_SaveNow("pad_glyph_style", glyphs);
    Tip("Select the button labels shown in menus and prompts.");
    ImGui::SameLine();
    if (ImGui::Button(T("Reset to defaults"))) {
        PortInput_ResetDefaults(sPlayer);
        sv.saveBindings();
    }
    if (ImGui::CollapsingHeader(T("Sticks, triggers and vibration"), ImGuiTreeNodeFlags_DefaultOpen))
        Ui_SticksPanel(sPlayer);
    // A method of -1 only asks for the current one; the call below with 0 to 2 sets it.
    int method = PortInput_TagTargetMethod(sPlayer, -1);
    method = method >= 0 && method < 3 ? method : 0;
    // Remembers what was in use, so the method is set only when a different row was picked.
    const int chosen = method;
    if (ImGui::BeginCombo(PortOnline_Text("Target selection"), PortOnline_Text(kTargetMethods[method]))) {
        for (int i = 0; i < 3; i++)
            if (ImGui::Selectable(PortOnline_Text(kTargetMethods[i]), i == method)) method = i;
        ImGui::EndCombo();
    }
    if (method != chosen) PortInput_TagTargetMethod(sPlayer, method);
    ImGui::SetItemTooltip("%s", PortOnline_Text("L3 cycles through enemies and allies in Rar Aver. Use the configured "
                                                "directional input to select a target."));
    ImGui::TextDisabled("%s", T("Choose a binding, then press the new key or button. Esc keeps it, Delete clears it;"));
    ImGui::TextDisabled("%s", T("with a controller, press nothing for five seconds to keep it."));
    // The table takes the height that is left, but at least 140 scaled pixels. It scrolls by
    // itself, so some bindings stay reachable when the panel above is open.
    const float tableH = std::fmax(140 * s, ImGui::GetContentRegionAvail().y);
    // ImGui requires EndTable to be left out when BeginTable returns false, hence the early
    // return.
    if (!ImGui::BeginTable("##bindings", 3, ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg, ImVec2(0, tableH))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn(T("Action"));
    ImGui::TableSetupColumn(T("Keyboard"));
    ImGui::TableSetupColumn(T("Controller"));
    ImGui::TableHeadersRow();
    // Starts a row, writes the action's name and leaves the cursor in the keyboard column, ready
    // for the first binding button.
    auto row = [](const char *action) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(action);
        ImGui::TableNextColumn();
    };
    row(T("Open this window"));
    // ImGui reads this tiny negative width as "up to the right edge", so the buttons fill their
    // column.
    const float w = -FLT_MIN;
    BindButton(Capturing(kCapKey, kCapOverlayKey, sPlayer) ? T("press a key...") : KeyName(*sv.overlayKey()), kCapKey,
               kCapOverlayKey, sPlayer, w);
    ImGui::TableNextColumn();
    // A negative value means no single button is set, and the cell then names the combination
    // START + SELECT.
    const int pad = *sv.overlayPad();
    BindButton(Capturing(kCapPad, kCapOverlayKey, sPlayer) ? T("press a button...")
               : pad < 0                                     ? "START + SELECT"
                                                             : Ui_PadSourceName(pad, sPlayer),
               kCapPad, kCapOverlayKey, sPlayer, w);
    row(T("Open online chat"));
    // With no chat key stored the cell shows Tab, the default, instead of the dash other unbound
    // keys get.
    BindButton(Capturing(kCapKey, kCapChatKey, sPlayer) ? T("press a key...")
               : *sv.chatKey() > 0                       ? KeyName(*sv.chatKey())
                                                         : "Tab",
               kCapKey, kCapChatKey, sPlayer, w);
    ImGui::TableNextColumn();
    ImGui::TextDisabled("-");
    const int *keys = sv.keys(sPlayer), *pads = sv.pads(sPlayer);
    for (int a = 0; a < kCapActionCount; a++) {
        row(T(PortInput_ActionLabel(a)));
        BindButton(Capturing(kCapKey, a, sPlayer) ? T("press a key...") : KeyName(keys[a]), kCapKey, a, sPlayer, w);
        ImGui::TableNextColumn();
        // The button table has 16 entries, so later actions must not index it. Actions 16 to 19
        // show the left stick and 20 to 23 the right stick, and neither can be rebound here.
        if (a < 16)
            BindButton(Capturing(kCapPad, a, sPlayer) ? T("press a button...") : Ui_PadSourceName(pads[a], sPlayer),
                       kCapPad, a, sPlayer, w);
        else ImGui::TextDisabled("%s", T(a < 20 ? "Left stick" : "Right stick"));
    }
    ImGui::EndTable();
}

// ---- Cheats ----
namespace {
constexpr int kEmoteChoices = kEmoteCount;
struct EmoteSlot {
    const char *label, *key;
};
// Four directions, each saved under its own key. The first has no suffix and serves as the default
// as well.
const EmoteSlot kEmoteSlots[] = {{"Up / default", "battle_emote"},
                                 {"Right", "battle_emote_right"},
                                 {"Down", "battle_emote_down"},
                                 {"Left", "battle_emote_left"}};
constexpr int kSpeedMin = 50, kSpeedMax = 200, kSpeedNormal = 100;
}  // namespace

// A choice of 0 or less goes directly to the original taunt, and a null name from Ui_EmoteName
// does too. That fallback is translated, while other names are shown as they come.
const char *Ui_EmoteChoiceName(int choice) {
    // Values outside 0-28 read as the original taunt.
    const char *name = choice > 0 ? Ui_EmoteName(choice) : nullptr;
    return name ? name : T(Ui_EmoteName(0));
}

void Ui_CheatsTab() {
    const UiSettingsServices &sv = Ui_SettingsServices();
    const float s = Ui_Scale();
    ImGui::TextUnformatted(T("Emote"));
    for (const EmoteSlot &slot : kEmoteSlots) {
        int value = sv.setting(slot.key, 0);
        // A stored number outside the list selects the original taunt here, and the file keeps it
        // until a row is picked.
        if (value < 0 || value >= kEmoteChoices) value = 0;
        ImGui::SetNextItemWidth(250 * s);
        if (ImGui::BeginCombo(T(slot.label), Ui_EmoteChoiceName(value), ImGuiComboFlags_HeightRegular)) {
            for (int i = 0; i < kEmoteChoices; i++) {
                ImGui::PushID(i);
                if (ImGui::Selectable(Ui_EmoteChoiceName(i), i == value)) Ui_SaveNow(slot.key, i);
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    ImGui::TextUnformatted(T(PortInput_XboxGlyphs(0)
                                 ? "While idle, hold LB, choose with the left stick and release LB. Move to cancel."
                                 : "While idle, hold L1, choose with the left stick and release L1. Move to cancel."));
    ImGui::Separator();
    int speed = Port_GameSpeed();
    // The speed changes while the slider is dragged, and the audio module is refreshed along with
    // it. The file is written once, when the slider is let go.
    if (ImGui::SliderInt(T("Game speed"), &speed, kSpeedMin, kSpeedMax, "%d%%", ImGuiSliderFlags_AlwaysClamp)) {
        Port_GameSpeedSet(speed);
        Port_AudioRefresh();
    }
    if (ImGui::IsItemDeactivatedAfterEdit()) sv.write();
    Tip("How fast the game runs outside online play (the sound keeps its pitch). 100%% is the game's own;\n114%% is "
        "what competitive play uses. An online match never uses this value:\nits speed is the host's or the queue's.");
    ImGui::SameLine();
    if (ImGui::Button(T("Reset"))) {
        Port_GameSpeedSet(kSpeedNormal);
        Port_AudioRefresh();
        sv.write();
    }
    ImGui::Separator();
    ImGui::TextWrapped("%s", T("Unlock everything: all characters, stages, music and items, and the largest amount of "
                               "Murel. This is a debug function the game's developers left in."));
    ImGui::TextWrapped("%s", T("It also empties your records list, and it becomes permanent the next time the game "
                               "saves. Use it after your save has been loaded (from the main menu on)."));
    // The popup is found by its "###unlock" part alone, so the title further down may be
    // translated freely as long as it ends with the same part.
    if (ImGui::Button(T("Unlock everything..."))) ImGui::OpenPopup("###unlock");
    if (gPortUnlockDone.load()) {
        ImGui::SameLine();
        ImGui::TextUnformatted(T("Done."));
    }
    char title[96];
    snprintf(title, sizeof title, "%s###unlock", T("Unlock everything?"));
    if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted(T("Your records list will be emptied. This cannot be undone once the game saves."));
        if (ImGui::Button(T("Unlock"), ImVec2(140 * s, 0))) {
            // Only raises a request flag; nothing is unlocked in this call. The "Done." text above
            // depends on a separate flag, so it does not appear merely because this was clicked.
            gPortUnlockAll.store(1);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button(T("Cancel"), ImVec2(140 * s, 0))) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

// ---- Misc ----
void Ui_MiscTab() {
    const UiSettingsServices &sv = Ui_SettingsServices();
    ImGui::TextDisabled(T("Automatic updates: %s"), Ui_UpdN().version());
    Tip("The updater checks for signed releases and downloads them in the background. In an offline menu, it asks "
        "before restarting to apply an update.");
    struct Skip {
        const char *label, *key, *tip;
    };
    static const Skip kSkips[] = {
        {"Skip logos", "skip_logos", "Start without the publisher and developer logos. From the next start of the game."},
        {"Skip intro video", "skip_intro", "Start without the opening movie. From the next start of the game."},
        {"Skip copyright page", "skip_copyright",
         "The page of legal text shown for five seconds before the title screen, every time."},
    };
    for (int i = 0; i < 3; i++) {
        // Read once and then kept in sSkips, so later frames show the kept value and a click has
        // to update both it and the file.
        if (sSkips[i] < 0) sSkips[i] = sv.setting(kSkips[i].key, 0) != 0;
        bool on = sSkips[i] != 0;
        if (ImGui::Checkbox(T(kSkips[i].label), &on)) {
            sSkips[i] = on;
            Ui_SaveNow(kSkips[i].key, on);
        }
        Tip(kSkips[i].tip);
    }
    CheckSetting("Hide the mouse pointer during play", "hide_pointer", 1,
                 "The pointer is hidden over the game and shown in this window, the online windows, the\nquestion "
                 "before the game closes and while a chat line is typed.");
    CheckSetting("Quick saving", "save_quick", 1,
                 "Save and load without the memory card pages: no question, no waiting, a small card in the\ncorner "
                 "while it saves, and the save loaded at start without a page. Load in the options\nstill asks first, "
                 "then loads at once. A missing card, a full card or a failed save is\nstill shown. Online the game's "
                 "own pages always run. Off: the game's own pages.");
}

// ---- Spectator ----
void Ui_SpectatorTab() {
    // Asked again on each frame with -1, so the checkbox follows the state even if something else
    // changes it.
    bool cinematic = Port_SpecialMoveCameras(-1) != 0;
    if (ImGui::Checkbox(T("Special-move cinematic cameras"), &cinematic)) Port_SpecialMoveCameras(cinematic ? 1 : 0);
    Tip("Turn off to keep the regular fight framing during special and ultimate moves. Attack animations, damage and "
        "timing are unchanged.");
    ImGui::Separator();
    static const char *const kModes[] = {"Game camera", "Free camera", "Follow fighter", "Fight overview"};
    // Taken once per frame: after a click on another mode, the controls below still follow the old
    // one until the next frame.
    const int mode = PortSpectator_Mode();
    for (int m = 0; m < 4; m++) {
        if (ImGui::RadioButton(T(kModes[m]), mode == m)) PortSpectator_SetMode(m);
        UiA11y_Radio(mode == m);
    }
    // The game camera is mode 0 and has nothing to adjust, so the controls up to the reset button
    // are greyed.
    ImGui::BeginDisabled(mode == 0);
    if (mode == 2) {
        const int count = PortSpectator_Count();
        // When fewer fighters remain than the target's number, the last one is followed instead:
        // with a count of 3, target 5 becomes 2.
        if (count > 0 && PortSpectator_Target() >= count) PortSpectator_SetTarget(count - 1);
        // Fighters are numbered from 0 inside and from 1 on the slider. With no fighters there is
        // no slider, since its range of 1 to 0 would make no sense.
        int fighter = PortSpectator_Target() + 1;
        if (count > 0 && ImGui::SliderInt(T("Fighter"), &fighter, 1, count)) PortSpectator_SetTarget(fighter - 1);
    }
    int speed = PortSpectator_Speed();
    if (ImGui::SliderInt(T("Camera speed"), &speed, 25, 400, "%d%%")) PortSpectator_SetSpeed(speed);
    int zoom = PortSpectator_Zoom();
    if (ImGui::SliderInt(T("Camera zoom"), &zoom, 100, 300, "%d%%", ImGuiSliderFlags_AlwaysClamp))
        PortSpectator_SetZoom(zoom);
    if (ImGui::Button(T("Reset camera"))) PortSpectator_ResetCamera();
    ImGui::EndDisabled();
    ImGui::Separator();
    // Shares its state with the HUD button of the Video tab. This one sets the wanted state
    // explicitly, while that one toggles it.
    bool hidden = PortHud_Hidden() != 0;
    if (ImGui::Checkbox(T("Hide HUD"), &hidden)) PortHud_SetHidden(hidden);
    ImGui::TextWrapped("%s", T("Close F1 to control the camera. WASD: move; Q/E: descend/ascend; arrows: turn; Shift: "
                               "accelerate; +/-: zoom."));
    ImGui::TextWrapped("%s", T("Controller: left stick moves, right stick turns, L1/R1 descend/ascend, L2/R2 zoom, L3 "
                               "accelerates."));
    ImGui::TextWrapped("%s", T("Camera controls replace your local fighter controls during battle. Start still opens "
                               "the pause menu."));
}

// ---- Tech ----
void Ui_TechTab() {
    ImGui::TextWrapped("%s", T("Optional mechanics adjustments for offline duels. Disabled by default; not applied to "
                               "online play, Rar Aver or replays."));
    // Both switches are off unless saved otherwise, and this tab only stores them.
    CheckSetting("Swift Counter fix", "tech_swiftcounter2", 0,
                 "Retains a correctly timed Swift Counter when movement changes the hitbox on the same frame.");
    CheckSetting("Bombardment fix", "tech_bombardment", 0,
                 "Keeps a valid chain of smash Ki blasts from stopping one frame too early.");
    ImGui::TextDisabled("QOR PS2 Port Gameplay Source v0.3.1 | Swift Counter 2 v0.9.0 | Bombardment v2.2");
}

// ---- the mods' own tab (the Online and Updates tabs live beside the network window and the updater) ----
void Ui_ModsTab() { ModsUi_Tab(); }

