// The overlay's life on the renderer's presenting thread: start-up on the back end, the routing of
// window events between the overlay, the renderer's hot keys and the game, who owns the player's
// input, the draw entries and overlay textures. What a frame shows is ui_frame.cpp.
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlgpu3.h>

#include "overlay/ui_core.h"
#include "overlay/ui_net.h"
#include "overlay/ui_play.h"
#include "overlay/ui_script.h"
#include "overlay/ui_settings.h"
#include "overlay/ui_update.h"
#include "port/a11y/speech.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/quit.h"
#include "port/gs/gs_gl.h"
#include "port/gs/input.h"
#include "port/gs/video.h"
#include "port/hub/quit_dialog.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/online/replay_clip.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/overlay_input.h"
#include "port/tagnet/tag_team_net.h"
#include "port/voice/voice_chat.h"

namespace {
// ---- real neighbours ----
u64 RealNow() { return SDL_GetTicks(); }
void RealToImGui(const SDL_Event *e) { ImGui_ImplSDL3_ProcessEvent(e); }
// Voice chat sees every event first and keeps none from the others.
int RealVoice(const SDL_Event *e) {
    PortVoice_Event(e);
    return 0;
}
int RealMko(const SDL_Event *e) { return PortInput_MkoEvent(*e); }
int RealChatKey() { return *PortInput_ChatKey(); }
int RealMenuMode() { return gPortMenuMode.load(); }
int RealLanguage() { return Port_GameProfileLanguage(); }
// Declared ahead because the table below needs their addresses, while their bodies use state
// defined after it.
u64 RealMakeTexture(u8 *rgba, int w, int h);
void RealFreeTexture(u64 t);

// The entries are matched to the fields by position alone. Two functions of the same type put in
// the wrong order would still compile, so keep this list in step with the struct.
constexpr UiNeighbours kReal = {
    RealNow,          PortA11y_Say,       PortA11y_Tr,           RealToImGui,         RealVoice,
    RealMko,          RealChatKey,        PortInput_Swallow,     PortInput_SwallowKeys, PortQuit_Request,
    PortQuit_Dismiss, PortQuit_Active,    PortQuit_Failed,       PortQuit_Waiting,    PortQuit_Key,
    Port_QuitRequest, Port_NetActive,     Port_NetSpectating,    Port_NetMe,          Port_NetName,
    Port_NetStats,    Port_LobbyRelayed,  Port_NetWatchers,      PortChat_Enabled,    PortChat_Count,
    PortChat_Line,    PortChat_Say,       PortChat_Muted,        PortChat_SetMuted,   PortHud_Hidden,
    RealMenuMode,     Port_QuelmViewerActive, Port_ProfileMediaRead, Port_ProfileCardForPlayer,
    Port_ProfileRankedRating, RealMakeTexture, RealFreeTexture, RealLanguage,
    Port_NetTimingStats, Port_TagNetwork,     Port_TagLocalBattle,   Port_TagPing,
    Port_NetSpecView,    Port_NetSpecViewSet, Port_NetSpecLeave,
};
// A copy of the table, so a test can replace it and later get the real one back. Calls go through
// this copy, not through kReal.
UiNeighbours sN = kReal;

// ---- state (process lifetime) ----
UiState sUi;
// The style before any scaling, kept so that a new scale can start from the original sizes instead
// of multiplying already scaled ones.
ImGuiStyle sBaseStyle;
// Null when no bold font was found.
ImFont *sFontBold;
SDL_GPUDevice *sDevice;
SDL_Window *sWindow;
ImGuiContext *sHeadlessCtx;
MenuTranslationOption sLanguages[256];
int sLanguageCount;

// Tests standing in for the whole overlay on a real device (see Ui_SetBackEndForTest).
const UiTestBackEnd *sTestBackEnd;
void (*sNoticeSink)(const char *);

constexpr float kRegularFontPx = 18;
constexpr float kBoldFontPx = 48;
// A trigger axis runs from 0 to 32767, so a trigger must be pressed about 61% of the way before it
// is bound; a light touch does nothing.
constexpr int kTriggerBind = 20000;
// Triggers are axes, so they get numbers of their own above the real buttons. Clearing needs two
// values: 0 is a real button on a pad, while for keys scancode 0 means no key.
constexpr int kBindTrigL = 100, kBindTrigR = 101, kBindClearPad = -1, kBindClearKey = 0;
constexpr int kSpectatorViews = 3;
constexpr int kTabSpectator = 8, kTabNet = 9, kTabUpdates = 11;
// These are numbers for the switch, not tabs. 8 and 9 appear in both lists with different
// meanings, so the number 8 opens the quit prompt and the spectator tab is reached by its name.
constexpr int kOpenQuit = 8, kOpenNet = 9, kOpenTab11 = 11, kOpenProfile = -2;

// Tried in this order; the first one that loads is used.
const char *const kFontFiles[] = {
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/liberation/LiberationSans-Regular.ttf",
    "C:\\Windows\\Fonts\\segoeui.ttf",
};

void SetStyle() {
    ImGui::StyleColorsDark();
    ImGuiStyle &st = ImGui::GetStyle();
    st.WindowPadding = ImVec2(18, 16);
    st.WindowRounding = 10;
    st.WindowBorderSize = 0;
    st.WindowTitleAlign = ImVec2(0.5f, 0.5f);
    st.FramePadding = ImVec2(10, 6);
    st.ItemSpacing = ImVec2(10, 9);
    st.FrameRounding = st.PopupRounding = st.GrabRounding = st.TabRounding = 6;
    const ImVec4 orange(0.96f, 0.55f, 0.13f, 1), orangeHover(0.96f, 0.55f, 0.13f, 0.55f);
    struct {
        ImGuiCol slot;
        ImVec4 value;
    } const colours[] = {
        {ImGuiCol_WindowBg, {0.07f, 0.08f, 0.11f, 0.96f}},
        {ImGuiCol_PopupBg, {0.09f, 0.10f, 0.14f, 0.98f}},
        {ImGuiCol_FrameBg, {0.15f, 0.17f, 0.23f, 1}},
        {ImGuiCol_FrameBgHovered, {0.21f, 0.24f, 0.32f, 1}},
        {ImGuiCol_FrameBgActive, {0.26f, 0.29f, 0.38f, 1}},
        {ImGuiCol_TitleBg, {0.10f, 0.12f, 0.17f, 1}},
        {ImGuiCol_TitleBgActive, {0.10f, 0.12f, 0.17f, 1}},
        {ImGuiCol_CheckMark, orange},
        {ImGuiCol_SliderGrab, orange},
        {ImGuiCol_SliderGrabActive, orange},
        {ImGuiCol_Button, {0.17f, 0.20f, 0.27f, 1}},
        {ImGuiCol_ButtonHovered, orangeHover},
        {ImGuiCol_ButtonActive, orange},
        {ImGuiCol_Header, {0.96f, 0.55f, 0.13f, 0.30f}},
        {ImGuiCol_HeaderHovered, orangeHover},
        {ImGuiCol_HeaderActive, orange},
        {ImGuiCol_Tab, {0.13f, 0.15f, 0.20f, 1}},
        {ImGuiCol_TabHovered, orangeHover},
        {ImGuiCol_TabSelected, {0.96f, 0.55f, 0.13f, 0.80f}},
        {ImGuiCol_TableRowBgAlt, {1, 1, 1, 0.03f}},
    };
    for (const auto &c : colours) st.Colors[c.slot] = c.value;
    // Taken after all sizes and colours are set, since anything changed later would be missing
    // from the base style.
    sBaseStyle = st;
    sUi.uiScale = 1;
}

// `bold`: also look for the bold panel font (the text module starts its font list for it).
void AddFonts(bool bold) {
    ImGuiIO &io = ImGui::GetIO();
    bool regular = false;
    // Each path is opened first because ImGui treats a missing font file as a usage error and
    // asserts, instead of merely returning null.
    for (const char *path : kFontFiles) {
        FILE *f = fopen(path, "rb");
        if (!f) continue;
        fclose(f);
        regular = io.Fonts->AddFontFromFileTTF(path, kRegularFontPx) != nullptr;
        if (regular) break;
    }
    // The built-in font makes sure the atlas has at least one regular font.
    if (!regular) io.Fonts->AddFontDefault();
    // The bold panel font: the first replacement font the font list can give (each has passed the
    // font check); none leaves the panels on the regular font.
    sFontBold = nullptr;
    char path[1024];
    // With `bold` false the loop ends before its first call into the font list. Otherwise it stops
    // at the first file that ImGui can load.
    for (int choice = 1; bold && choice < MenuText_FontCount() && !sFontBold; choice++)
        if (MenuText_FontFile(choice, path, sizeof path)) sFontBold = io.Fonts->AddFontFromFileTTF(path, kBoldFontPx);
}

// A number of QOR_UI_OPEN: 8 the quit prompt, 9 the network window, kOpenProfile the profile card
// editor, 11 tab 9, else that tab.
void OpenNumber(int n) {
    // Set first and taken back to -1, meaning no forced tab, by the cases that open something
    // else. So 3 gives tab 3, 11 gives tab 9, and 8 gives no tab but the quit prompt.
    sUi.forceTab = n == kOpenTab11 ? kTabNet : n;
    if (n == kOpenQuit) {
        sUi.forceTab = -1;
        sUi.quit = true;
        sN.quitRequest();
    } else if (n == kOpenNet) {
        sUi.forceTab = -1;
        sUi.netMenuRequest = 1;
    } else if (n == kOpenProfile) {
        sUi.forceTab = -1;
        sUi.netMenuRequest = 2;
    }
}

// QOR_UI_OPEN: a number, "profile" the profile card editor, or a tab by name. A name chooses its
// tab as it stands: "updates" is tab 11 itself, not the number 11.
void OpenFromSwitch() {
    const char *v = Port_GetEnv(Sw::UiOpen);
    if (!v || !*v) return;
    // Any word not known here ends up in atoi, which returns 0 for it and so chooses tab 0.
    if (!strcmp(v, "spectator")) sUi.forceTab = kTabSpectator;
    else if (!strcmp(v, "updates")) sUi.forceTab = kTabUpdates;
    else OpenNumber(strcmp(v, "profile") != 0 ? atoi(v) : kOpenProfile);
    sUi.overlayOpen = 1;
    // The quit prompt stands alone, without the settings window behind it.
    sUi.open = !sUi.quit;
}

bool KeyDown(const SDL_Event *e, SDL_Scancode sc) {
    return e->type == SDL_EVENT_KEY_DOWN && e->key.scancode == sc;
}
bool IsKeyDownOrUp(const SDL_Event *e) { return e->type == SDL_EVENT_KEY_DOWN || e->type == SDL_EVENT_KEY_UP; }
// Key, text and mouse button or wheel events: what the overlay keeps once ImGui has them.
bool IsTyped(const SDL_Event *e) {
    switch (e->type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
    case SDL_EVENT_TEXT_INPUT:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
    case SDL_EVENT_MOUSE_WHEEL:
        return true;
    default:
        return false;
    }
}
// Mouse motion is passed to ImGui but is not in IsTyped, so the overlay follows the pointer
// without keeping the event from others.
bool IsKeyTextMouse(const SDL_Event *e) {
    return IsTyped(e) || e->type == SDL_EVENT_MOUSE_MOTION;
}

// Ends a key or button capture. With `bind` false it was cancelled: capHasBound stays 0, as
// Ui_CaptureStart left it, and nothing is assigned.
void CaptureEnd(int bound, bool bind) {
    if (bind) {
        sUi.capBound = bound;
        sUi.capHasBound = 1;
    }
    sUi.capKind = kCapNone;
    sUi.inputCapture = 0;
}

// Step 5: the quit dialog has the keys.
int QuitDialogEvent(const SDL_Event *e) {
    // -1 stands for an event that means nothing to the dialog. Key repeats are left out, so a held
    // key cannot run through the buttons or confirm by itself.
    int key = -1;
    if (e->type == SDL_EVENT_KEY_DOWN && !e->key.repeat) {
        switch (e->key.scancode) {
        case SDL_SCANCODE_ESCAPE: key = kQuitKeyCancel; break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_SPACE:
        case SDL_SCANCODE_KP_ENTER: key = kQuitKeyConfirm; break;
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_UP: key = kQuitKeyPrev; break;
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_DOWN: key = kQuitKeyNext; break;
        default: break;
        }
    } else if (e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
        switch (e->gbutton.button) {
        case SDL_GAMEPAD_BUTTON_SOUTH: key = kQuitKeyConfirm; break;
        case SDL_GAMEPAD_BUTTON_EAST: key = kQuitKeyCancel; break;
        case SDL_GAMEPAD_BUTTON_DPAD_LEFT:
        case SDL_GAMEPAD_BUTTON_DPAD_UP: key = kQuitKeyPrev; break;
        case SDL_GAMEPAD_BUTTON_DPAD_RIGHT:
        case SDL_GAMEPAD_BUTTON_DPAD_DOWN: key = kQuitKeyNext; break;
        default: break;
        }
    }
    // Unmapped events are kept too, so nothing reaches the game while the dialog has the input.
    if (key < 0) return 1;
    const bool move = key == kQuitKeyPrev || key == kQuitKeyNext;
    // Asked before quitKey handles the key, so the answer describes the dialog as it was when the
    // key went down. Only moves are spoken, and a new one interrupts the speech of the last.
    const bool waiting = move && sN.quitWaiting();
    const int at = sN.quitKey(key);
    if (waiting) Ui_SayQuitButton(at, kA11yInterrupt);
    return 1;
}

// The user puts the window away (Escape, the overlay key): leaving the network window leaves its
// lobby attempt too, as its own close ways do, so no search or connection goes on unseen.
void LeaveWindow() {
    // The profile editor is left out because closing it is not leaving the network window.
    if (sUi.net && !sUi.profileEditor) Ui_NetLeft();
    Ui_SetOpen(false);
}

// Step 10: the settings or network window is open.
int WindowEvent(const SDL_Event *e) {
    // The next key pressed becomes the binding. Delete and Backspace clear it and Escape cancels,
    // so these three cannot be bound themselves.
    if (sUi.capKind == kCapKey) {
        if (e->type == SDL_EVENT_KEY_DOWN) {
            const SDL_Scancode sc = e->key.scancode;
            if (sc == SDL_SCANCODE_DELETE || sc == SDL_SCANCODE_BACKSPACE) CaptureEnd(kBindClearKey, true);
            else if (sc == SDL_SCANCODE_ESCAPE) CaptureEnd(0, false);
            else CaptureEnd(static_cast<int>(sc), true);
        }
        // Releases are kept as well as presses, and ImGui sees neither, so the key being bound
        // cannot also work a widget.
        return IsKeyDownOrUp(e);
    }
    if (sUi.capKind == kCapPad) {
        if (e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
            CaptureEnd(e->gbutton.button, true);
            return 1;
        }
        // Only the two triggers bind. A stick pushed past the threshold is kept from the others
        // but leaves the capture running.
        if (e->type == SDL_EVENT_GAMEPAD_AXIS_MOTION && e->gaxis.value > kTriggerBind) {
            if (e->gaxis.axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER) CaptureEnd(kBindTrigL, true);
            else if (e->gaxis.axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) CaptureEnd(kBindTrigR, true);
            return 1;
        }
        // The keyboard can still clear or cancel while a pad button is awaited; its other keys are
        // swallowed without effect.
        if (e->type == SDL_EVENT_KEY_DOWN) {
            const SDL_Scancode sc = e->key.scancode;
            if (sc == SDL_SCANCODE_DELETE || sc == SDL_SCANCODE_BACKSPACE) CaptureEnd(kBindClearPad, true);
            else if (sc == SDL_SCANCODE_ESCAPE) CaptureEnd(0, false);
        }
        return IsKeyDownOrUp(e) || e->type == SDL_EVENT_GAMEPAD_BUTTON_UP ||
               e->type == SDL_EVENT_GAMEPAD_AXIS_MOTION;
    }
    // The Audio tab binds push to talk by reading the keyboard and the pads itself: their events
    // stay away from the window's widgets, and Escape stops the binding rather than the window.
    if (sUi.voiceBind) {
        if (KeyDown(e, SDL_SCANCODE_ESCAPE)) {
            sUi.voiceBind = 0;
            return 1;
        }
        // Mouse events fall through, so the window can still be clicked while the binding waits.
        if (IsKeyDownOrUp(e) || e->type == SDL_EVENT_TEXT_INPUT) return 1;
    }
    // Handled before ImGui gets the event, so Escape closes the whole window even when a widget
    // has the focus.
    if (KeyDown(e, SDL_SCANCODE_ESCAPE)) {
        LeaveWindow();
        return 1;
    }
    sN.toImGui(e);
    // ImGui has seen everything by now, but only typed events are kept. Pad events return 0, so
    // the game's side has to go by Port_OverlayOpen to ignore them.
    return IsTyped(e);
}

// The chat takes keys, text and the mouse; pad and window events are handed on.
int ChatEvent(const SDL_Event *e) {
    const int chatKey = sN.chatKey();
    if (e->type == SDL_EVENT_KEY_UP && chatKey > 0 && e->key.scancode == chatKey) sUi.chatKeyHeld = false;
    if (e->type == SDL_EVENT_KEY_DOWN) {
        const bool escape = e->key.scancode == SDL_SCANCODE_ESCAPE;
        // The chat key closes the chat only on a fresh press after it was let go. Otherwise the
        // repeats of the press that opened the chat would close it again at once.
        const bool again = chatKey > 0 && e->key.scancode == chatKey && !e->key.repeat && !sUi.chatKeyHeld;
        if (escape || again) {
            Ui_ChatClose();
            return 1;
        }
    }
    if (e->type == SDL_EVENT_TEXT_INPUT && sUi.chatKeyHeld) return 1;  // the opening key's character
    if (!IsKeyTextMouse(e)) return 0;
    sN.toImGui(e);
    return IsTyped(e);
}

// Spectators may read the chat but cannot open the input line.
bool ChatMayOpen() { return sN.chatEnabled() && sN.netActive() && !sN.netSpectating(); }

// Returns 1 when the overlay keeps the event and 0 when others may have it. The order of the tests
// is the priority: the first state that claims an event decides, so moving a block changes who
// wins.
int RouteEvent(const SDL_Event *e) {
    if (!sUi.ready) return 0;
    if (e->type == SDL_EVENT_GAMEPAD_ADDED || e->type == SDL_EVENT_GAMEPAD_REMOVED) {
        // Passed on in both directions, because ImGui and the game each keep track of the
        // connected pads.
        sN.toImGui(e);
        return 0;
    }
    // The update prompt comes before everything below, the quit dialog included, and also keeps
    // pad buttons and axes.
    if (sUi.updPromptOpen) {
        sN.toImGui(e);
        return IsTyped(e) || e->type == SDL_EVENT_GAMEPAD_AXIS_MOTION || e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN ||
               e->type == SDL_EVENT_GAMEPAD_BUTTON_UP;
    }
    // Gets its turn only while no window, prompt or chat is open, so keys typed into the overlay
    // are never offered to it.
    if (!sUi.open && !sUi.quit && !sUi.chat && sN.mkoEvent(e)) return 1;
    // Needs both the overlay's flag and an active dialog. With the flag alone, the event goes on
    // to the simpler quit handling further down.
    if (sUi.quit && sN.quitActive()) return QuitDialogEvent(e);
    if (sUi.chat && !sUi.open && !sUi.quit) return ChatEvent(e);
    const bool nothingOpen = !sUi.open && !sUi.quit && !sUi.chat;
    const bool keyOnce = e->type == SDL_EVENT_KEY_DOWN && !e->key.repeat;
    if (nothingOpen && sN.netSpectating()) {
        if (keyOnce && e->key.scancode == SDL_SCANCODE_ESCAPE) {
            // Only raises a request; the menu is not opened from here.
            gPortSpecMenuAsk = 1;
            return 1;
        }
        if ((keyOnce && e->key.scancode == SDL_SCANCODE_V) ||
            (e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN && e->gbutton.button == SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER)) {
            // Steps through the views 0, 1, 2 and back: from 2, (2 + 1) % 3 is 0.
            sN.specViewSet((sN.specView() + 1) % kSpectatorViews);
            return 1;
        }
    }
    const int chatKey = sN.chatKey();
    // With nothing open and chat not allowed, the key is handed on unused. With the window open it
    // falls through to WindowEvent like any other key.
    if (keyOnce && chatKey > 0 && e->key.scancode == chatKey && !sUi.quit && !sUi.chat) {
        if (!sUi.open && ChatMayOpen()) {
            // chatFocus makes the next draw put the cursor in the input line. chatKeyHeld lets
            // ChatEvent drop the character this same press produces.
            sUi.chat = sUi.chatFocus = sUi.chatKeyHeld = true;
            sUi.chatTyping = 1;
            sUi.chatSoon = false;
            // Keys that went down before the chat opened must not count as held in ImGui, since
            // their release may never be seen there.
            ImGui::GetIO().ClearInputKeys();
            return 1;
        }
        if (!sUi.open) return 0;
    }
    if (sUi.quit) {
        if (e->type == SDL_EVENT_KEY_DOWN && e->key.scancode == SDL_SCANCODE_ESCAPE) {
            // Escape is only noted here for the prompt to act on. Repeats are swallowed without
            // being counted again.
            if (!e->key.repeat) sUi.quitNo = true;
            return 1;
        }
        sN.toImGui(e);
        return IsTyped(e);
    }
    if (sUi.open) return WindowEvent(e);
    return 0;
}

// Takes over `rgba` and frees it on every path, so it must come from malloc and the caller must
// not use it afterwards. Returns 0 when the GPU texture could not be made. Tightly packed pixels
// of 4 bytes are expected.
u64 RealMakeTexture(u8 *rgba, int w, int h) {
    if (sUi.gl) {
        const u32 name = GsGl_StripTexture(rgba, w, h);
        free(rgba);
        return name;
    }
    SDL_GPUTexture *t = nullptr;
    if (sDevice && w > 0 && h > 0) {
        SDL_GPUTextureCreateInfo ti{};
        ti.type = SDL_GPU_TEXTURETYPE_2D;
        ti.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
        ti.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
        ti.width = static_cast<Uint32>(w);
        ti.height = static_cast<Uint32>(h);
        ti.layer_count_or_depth = 1;
        ti.num_levels = 1;
        t = SDL_CreateGPUTexture(sDevice, &ti);
    }
    // A picture of 256 by 64 needs 65536 bytes.
    const Uint32 bytes = static_cast<Uint32>(w) * static_cast<Uint32>(h) * 4u;
    SDL_GPUTransferBufferCreateInfo bi{SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, bytes, 0};
    // Each step runs only if the one before it gave something, so a command buffer below means
    // that texture, transfer buffer and mapping all exist.
    SDL_GPUTransferBuffer *tb = t ? SDL_CreateGPUTransferBuffer(sDevice, &bi) : nullptr;
    void *dst = tb ? SDL_MapGPUTransferBuffer(sDevice, tb, false) : nullptr;
    SDL_GPUCommandBuffer *cmd = dst ? SDL_AcquireGPUCommandBuffer(sDevice) : nullptr;
    if (cmd) {
        memcpy(dst, rgba, bytes);
        // Unmapped before the copy is recorded: the GPU must not read a buffer the program still
        // has mapped.
        SDL_UnmapGPUTransferBuffer(sDevice, tb);
        SDL_GPUCopyPass *cp = SDL_BeginGPUCopyPass(cmd);
        SDL_GPUTextureTransferInfo src{tb, 0, 0, 0};
        SDL_GPUTextureRegion region{};
        region.texture = t;
        region.w = static_cast<Uint32>(w);
        region.h = static_cast<Uint32>(h);
        region.d = 1;
        SDL_UploadToGPUTexture(cp, &src, &region, false);
        SDL_EndGPUCopyPass(cp);
        SDL_SubmitGPUCommandBuffer(cmd);
    } else if (t) {
        // Something failed on the way. The texture would have undefined contents, so it is
        // released and 0 is returned instead.
        if (dst) SDL_UnmapGPUTransferBuffer(sDevice, tb);
        SDL_ReleaseGPUTexture(sDevice, t);
        t = nullptr;
    }
    // Allowed right after the submit, because SDL puts off the real release until the GPU is done
    // with the buffer.
    if (tb) SDL_ReleaseGPUTransferBuffer(sDevice, tb);
    free(rgba);
    return reinterpret_cast<u64>(t);
}

// The handle is a GL name or a pointer depending on sUi.gl, so that flag must not change while
// textures exist. Zero is accepted and ignored.
void RealFreeTexture(u64 t) {
    if (!t) return;
    if (sUi.gl) GsGl_StripTextureFree(static_cast<u32>(t));
    else if (sDevice) SDL_ReleaseGPUTexture(sDevice, reinterpret_cast<SDL_GPUTexture *>(t));
}

void RenderInto(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *target) {
    ImDrawData *dd = ImGui::GetDrawData();
    // Nothing to draw, or a minimised window with no area.
    if (!dd || dd->CmdListsCount < 1 || dd->DisplaySize.x <= 0 || dd->DisplaySize.y <= 0) return;
    // Uploads the vertices with a copy pass of its own. SDL does not allow that inside a render
    // pass, so it has to come before the pass begins.
    ImGui_ImplSDLGPU3_PrepareDrawData(dd, cmd);
    SDL_GPUColorTargetInfo ct{};
    ct.texture = target;
    // Load, not clear: the game's picture is already in the target and the overlay goes on top.
    ct.load_op = SDL_GPU_LOADOP_LOAD;
    ct.store_op = SDL_GPU_STOREOP_STORE;
    if (SDL_GPURenderPass *pass = SDL_BeginGPURenderPass(cmd, &ct, 1, nullptr)) {
        ImGui_ImplSDLGPU3_RenderDrawData(dd, cmd, pass);
        SDL_EndGPURenderPass(pass);
    }
}
}  // namespace

// Atomic, so that a thread other than the presenting one can pick up the request.
std::atomic<int> gPortSpecMenuAsk;

const UiNeighbours &Ui_N() { return sN; }
const UiNeighbours &Ui_RealNeighbours() { return kReal; }
// Null puts the real functions back.
void Ui_SetNeighboursForTest(const UiNeighbours *n) { sN = n ? *n : kReal; }
UiState &Ui_S() { return sUi; }
ImFont *Ui_FontBold() { return sFontBold; }
SDL_Window *Ui_Window() { return sWindow; }
ImGuiStyle &Ui_BaseStyle() { return sBaseStyle; }
float Ui_Scale() { return sUi.uiScale; }

// The overlay's own state goes first, then that of each module. forceTab must be -1 because 0
// would force the first tab.
void Ui_ResetForTest() {
    sUi = UiState{};
    sUi.uiScale = 1;
    sUi.forceTab = -1;
    gPortSpecMenuAsk = 0;
    Ui_FeedsResetForTest();
    Ui_ChatResetForTest();
    Ui_QuitResetForTest();
    Ui_PicturesResetForTest();
    Ui_PlayResetForTest();
    Ui_SettingsResetForTest();
    Ui_UpdateResetForTest();
    Ui_NetResetForTest();
}

void Ui_StartHeadlessForTest(float w, float h) {
    // The reset comes first because it wipes sUi, including the headless fields and the ready flag
    // set below.
    Ui_ResetForTest();
    sHeadlessCtx = ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    SetStyle();
    AddFonts(false);  // headless tests: no font list
    // Built by hand, since no renderer back end is there to do it before the first frame.
    io.Fonts->Build();
    sUi.headless = true;
    sUi.headlessW = w;
    sUi.headlessH = h;
    sUi.ready = true;
}

void Ui_StopHeadlessForTest() {
    if (sHeadlessCtx) ImGui::DestroyContext(sHeadlessCtx);
    sHeadlessCtx = nullptr;
    Ui_ResetForTest();
}

void Ui_ShutdownForTest() {
    // A headless context has no back ends to shut down. For a real one the order is the reverse of
    // Ui_Init: renderer, platform, then the context both of them hang on.
    if (sUi.ready && !sUi.headless && ImGui::GetCurrentContext()) {
        if (sUi.gl) ImGui_ImplOpenGL3_Shutdown();
        else ImGui_ImplSDLGPU3_Shutdown();
        ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext();
    }
    sDevice = nullptr;
    sWindow = nullptr;
    Ui_ScriptStop();
    Ui_ResetForTest();
}

void Ui_SetBackEndForTest(const UiTestBackEnd *backEnd) { sTestBackEnd = backEnd; }
void Port_UiSetNoticeSinkForTest(void (*sink)(const char *text)) { sNoticeSink = sink; }
void (*Ui_NoticeSink())(const char *) { return sNoticeSink; }

// Sets up ImGui for SDL's GPU interface when `device` is given and for OpenGL otherwise. Returns 1
// when the overlay is usable and 0 when it is not.
int Ui_Init(SDL_Window *window, SDL_GPUDevice *device, SDL_GLContextState *gl, const char *gpuName) {
    if (sTestBackEnd) return sTestBackEnd->init(window, device, gl, gpuName);
    // Both switches are needed: the one that turns the overlay off counts only in a render test.
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::UiOff)) return 0;
    sUi.gl = 0;
    snprintf(sUi.gpuName, sizeof sUi.gpuName, "%s", gpuName && *gpuName ? gpuName : "Unavailable");
    sUi.forceTab = -1;
    // Checked against the headers this program was built with: a library of another version or
    // layout stops here instead of misreading its structures.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    io.IniFilename = nullptr;
    if (Port_EnvOn(Sw::RenderTest)) io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    SetStyle();
    AddFonts(true);
    bool ok;
    if (device) {
        ok = ImGui_ImplSDL3_InitForSDLGPU(window);
        ImGui_ImplSDLGPU3_InitInfo info;
        info.Device = device;
        // The overlay's pipeline is built for one target format, so it has to match the swapchain
        // it will draw to.
        info.ColorTargetFormat = SDL_GetGPUSwapchainTextureFormat(device, window);
        info.MSAASamples = SDL_GPU_SAMPLECOUNT_1;
        // The renderer part is skipped if the platform part has already failed.
        ok = ok && ImGui_ImplSDLGPU3_Init(&info);
    } else {
        // From here on this flag chooses the back end in the draw, texture and new frame
        // functions.
        sUi.gl = 1;
        ok = ImGui_ImplSDL3_InitForOpenGL(window, gl) && ImGui_ImplOpenGL3_Init("#version 330 core");
    }
    // `ready` is still false here, so the event, toggle and draw entries do nothing.
    if (!ok) return 0;
    // ImGui would otherwise listen to the first pad only; this lets every connected pad move
    // through the menus.
    ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_AutoAll);
    sDevice = device;
    sWindow = window;
    sUi.ready = true;
    sLanguageCount = MenuTranslation_Available(sLanguages, 256);
    OpenFromSwitch();
    Ui_ScriptStart();
    return 1;
}

int Ui_Event(const SDL_Event *event) {
    if (!event) return 0;
    // The real voice hook returns 0 each time, so only a replaced one can end the routing here.
    if (sN.voiceEvent(event)) return 1;
    return RouteEvent(event);
}

// Opening shows the settings window, not the network one. Both directions cancel a running
// capture, so no binding waits for a window that is gone.
void Ui_SetOpen(bool on) {
    if (on) {
        // The chat must give up the keyboard first, or chatTyping would stay set beneath the
        // window.
        if (sUi.chat) Ui_ChatClose();
        sUi.net = false;
        sUi.capKind = kCapNone;
        sUi.inputCapture = 0;
        sUi.voiceBind = 0;
        sUi.open = true;
        sUi.overlayOpen = 1;
        return;
    }
    sUi.open = false;
    sUi.net = sUi.profileEditor = false;
    sUi.capKind = kCapNone;
    sUi.inputCapture = 0;
    sUi.voiceBind = 0;
    // Decides whether the game gets its input back: not while the quit or the update prompt is
    // still up.
    Ui_InputOwner();
}

// Brings overlayOpen in line with what is on screen. Once it is already 0, further calls do
// nothing, so the pads are swallowed just once per closing.
void Ui_InputOwner() {
    if (sUi.open || sUi.quit || sUi.updPromptOpen) {
        sUi.overlayOpen = 1;
        return;
    }
    if (sUi.overlayOpen) {
        sUi.overlayOpen = 0;
        sN.swallowPads();  // the button that closed the overlay must not reach the game
    }
}

void Ui_ChatClose() {
    sUi.chat = false;
    sUi.chatTyping = 0;
    sUi.chatKeyHeld = false;
    // The Enter, Escape or chat key that ended the typing must not reach the game as well.
    sN.swallowKeys();
}

// Clears the old result first, so that a page polling capHasBound cannot take an earlier binding
// for the new one. CaptureEnd finishes what is started here.
void Ui_CaptureStart(int kind) {
    sUi.capKind = kind;
    sUi.capHasBound = 0;
    sUi.inputCapture = 1;
}

// For pad shortcuts that ImGui's own navigation does not cover. Anything that could want the same
// button comes first: a capture, the quit prompt, a widget in use or an open popup. Holding the
// button does not repeat.
bool Ui_PadPressed(ImGuiKey key) {
    if (sUi.capKind != kCapNone || sUi.padHold || sUi.quit) return false;
    if (ImGui::IsAnyItemActive() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup)) return false;
    return ImGui::IsKeyPressed(key, false);
}

void Ui_Toggle() {
    if (!sUi.ready || sUi.quit || sUi.updPromptOpen) return;
    // Goes through LeaveWindow, so that closing with the overlay key also gives up a lobby
    // attempt.
    if (sUi.open) LeaveWindow();
    else Ui_SetOpen(true);
}

void Ui_LanguageChosen(const char *) {}

// Ui_DrawGL and Ui_Draw each return in the other's mode, so calling both would still build a frame
// only once.
void Ui_DrawGL() {
    if (sTestBackEnd || !sUi.ready || !sUi.gl) return;
    if (Ui_FrameBuild()) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Ui_Draw(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *target) {
    if (sTestBackEnd) {
        sTestBackEnd->draw(cmd, target);
        return;
    }
    if (!sUi.ready || sUi.gl) return;
    if (Ui_FrameBuild()) Ui_DrawAgain(cmd, target);
}

// Draws the last built frame into another target without building a new one, so the interface's
// time and input do not advance twice. It needs `built`, as there is no draw data before the first
// frame.
void Ui_DrawAgain(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *target) {
    if (sTestBackEnd) {
        sTestBackEnd->drawAgain(cmd, target);
        return;
    }
    if (!sUi.ready || !sUi.built || sUi.gl || sUi.headless) return;
    RenderInto(cmd, target);
}

// The back end's and the platform's new frame (nothing for a headless test context).
void Ui_BackEndNewFrame() {
    ImGuiIO &io = ImGui::GetIO();
    if (sUi.headless) {
        io.DisplaySize = ImVec2(sUi.headlessW, sUi.headlessH);
        // A fixed step of 1/60 s makes tests repeatable, and ImGui needs a step above zero after
        // its first frame.
        io.DeltaTime = 1.0f / 60;
        return;
    }
    // Both back ends have to start their frame before ImGui's own NewFrame, which reads the
    // display size and input they provide.
    if (sUi.gl) ImGui_ImplOpenGL3_NewFrame();
    else ImGui_ImplSDLGPU3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
}

ImTextureID Ui_TextureId(u64 texture) {
    return static_cast<ImTextureID>(texture);
}

// Covers the quit and update prompts as well as the window, but not the chat, which reports
// through Port_ChatTyping.
int Port_OverlayOpen() { return sUi.overlayOpen; }
int Port_InputCapture() { return sUi.inputCapture; }
int Port_ChatTyping() { return sUi.chatTyping; }

void PortOverlay_PresentRect(float *x, float *y, float *w, float *h) {
    *x = static_cast<float>(gUiPresentX);
    *y = static_cast<float>(gUiPresentY);
    *w = static_cast<float>(gUiPresentW);
    *h = static_cast<float>(gUiPresentH);
}
