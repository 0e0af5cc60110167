// The settings window: placement, the tab bar and its gamepad shortcuts, the spectator strip, the
// exit button, the binding store, and applying the renderer's settings block once per frame when
// a tab changed it. The tabs themselves are ui_settings_tabs.cpp.
#include <SDL3/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "overlay/ui_core.h"
#include "overlay/ui_settings.h"
#include "port/core/settings.h"
#include "port/gs/input.h"
#include "port/menutext/game_profile.h"
#include "port/netplay/net_lobby.h"
#include "port/overlay/overlay.h"

namespace {
int RealPadConnected() {
    int count = 0;
    SDL_JoystickID *ids = SDL_GetGamepads(&count);
    SDL_free(ids);
    return count > 0;
}
void RealWrite() { Port_SettingsWrite(); }

constexpr UiSettingsServices kReal = {
    GsGpu_GetSettings,    GsGpu_SetSettings,     Port_Setting,     Port_SettingSave,
    Port_SettingText,     Port_SettingTextSave,  RealWrite,        RealPadConnected,
    Port_GameProfileAvailable,
    PortInput_Keys,       PortInput_PadButtons,  PortInput_OverlayKey, PortInput_OverlayPad,
    PortInput_ChatKey,    PortInput_Save,
    Port_LobbyView,       Port_LobbyDo,
};
UiSettingsServices sSv = kReal;

// ---- process lifetime (Ui_SettingsResetForTest) ----
UiSettingsState sSt;

constexpr int kPadActions = 16;  // the stick actions 16-23 have no controller binding
constexpr int kPadTriggerFirst = 100;
constexpr float kWidth = 640, kTallHeight = 760, kShortHeight = 600, kTallDisplay = 800;
constexpr float kMaxWidthShare = 0.96f, kMaxHeightShare = 0.94f, kWidenSlack = 4;
constexpr int kForceHoldFrames = 3;
constexpr int kSpectatorViews = 3;
const ImVec4 kStripInk(1.0f, 0.85f, 0.3f, 1.0f);

struct TabEntry {
    const char *label;
    void (*draw)(PortVideo &video);
};
void Controls(PortVideo &) { Ui_ControlsTab(); }
void Cheats(PortVideo &) { Ui_CheatsTab(); }
void Misc(PortVideo &) { Ui_MiscTab(); }
void Online(PortVideo &) { Ui_OnlineTab(); }
void Spectator(PortVideo &) { Ui_SpectatorTab(); }
void Mods(PortVideo &) { Ui_ModsTab(); }
void Tech(PortVideo &) { Ui_TechTab(); }
void Updates(PortVideo &) { Ui_UpdatesTab(); }
const TabEntry kTabs[kTabCount] = {
    {"Video", Ui_VideoTab}, {"Effects", Ui_EffectsTab}, {"Audio", Ui_AudioTab},     {"UI", Ui_UiTab},
    {"Controls", Controls}, {"Cheats", Cheats},         {"Misc", Misc},             {"Online", Online},
    {"Spectator", Spectator}, {"Mods", Mods},           {"Tech", Tech},             {"Updates", Updates},
};

// Step 5: the running match of an online lobby. The owner's buttons rest on the lobby's own owner
// flag as this machine sees it; the lobby has to check that a command that ends the match for
// everyone comes from its owner.
bool LobbyStrip() {
    static PortLobbyView view;  // presenting thread only: the snapshot is large for the stack
    if (!sSv.lobbyView(&view) || !view.phase) return false;
    char code[sizeof view.code + 1];
    memcpy(code, view.code, sizeof view.code);
    code[sizeof view.code] = 0;
    ImGui::TextColored(kStripInk, Ui_F1Text("Lobby%s%s"), code[0] ? " " : "", code);
    if (view.owner) {
        if (ImGui::Button(Ui_F1Text("Back to the lobby"))) {
            sSv.lobbyDo(LOBBY_BACK, 0, 0);
            sSt.closeAtEnd = true;
        }
        ImGui::SetItemTooltip("%s", Ui_F1Text("Ends the match for everyone: all go back to the lobby window, where the "
                                              "rules can be changed."));
        ImGui::SameLine();
    }
    if (ImGui::Button(Ui_F1Text(view.owner ? "Close the lobby" : "Leave the lobby"))) {
        sSv.lobbyDo(LOBBY_LEAVE, 0, 0);
        sSt.closeAtEnd = true;
    }
    ImGui::SetItemTooltip("%s", Ui_F1Text(view.owner ? "Ends the match and the lobby for everyone."
                                                     : "Back to the main menu. A player leaving ends the match; a "
                                                       "spectator leaving changes nothing for the others."));
    ImGui::Separator();
    return true;
}

// Step 6: the watched match; leaving it is the lobby strip's when a lobby runs it.
void SpectatorStrip(bool lobby) {
    const UiNeighbours &n = Ui_N();
    char p1[64], p2[64];
    n.netName(0, p1, sizeof p1);
    n.netName(1, p2, sizeof p2);
    ImGui::TextColored(kStripInk, Ui_F1Text("Spectating %s vs %s"), p1, p2);
    const int view = n.specView();
    if (ImGui::Button(Ui_F1Text("Change view"))) n.specViewSet((view + 1) % kSpectatorViews);
    ImGui::SetItemTooltip("%s", Ui_F1Text("Player 1's view, player 2's, or both (split screen). Also V or R1 while watching."));
    if (!lobby) {
        ImGui::SameLine();
        if (ImGui::Button(Ui_F1Text("Stop watching"))) {
            n.specLeave();
            sSt.closeAtEnd = true;
        }
    }
    const char *shown = view == 2   ? Ui_F1Text("both (split screen)")
                        : view == 0 ? (p1[0] ? p1 : Ui_F1Text("player 1"))
                                    : (p2[0] ? p2 : Ui_F1Text("player 2"));
    ImGui::TextDisabled(Ui_F1Text("View: %s"), shown);
    ImGui::Separator();
}

// The width the tab labels take side by side.
float TabsWidth() {
    const ImGuiStyle &st = ImGui::GetStyle();
    float need = 0;
    for (int i = 0; i < kTabCount; i++)
        need += ImGui::CalcTextSize(Ui_F1Text(kTabs[i].label)).x + st.FramePadding.x * 2 + (i ? st.ItemInnerSpacing.x : 0);
    return need;
}

// Step 8: the tab labels' width against the room the bar has.
void WidenForTabs(float s) {
    const float need = TabsWidth();
    const float have = ImGui::GetContentRegionAvail().x;
    if (need > have + 0.5f) {
        const float displayW = ImGui::GetIO().DisplaySize.x;
        sSt.widenTo = std::fmin(ImGui::GetWindowWidth() + (need - have) + kWidenSlack * s, kMaxWidthShare * displayW);
    }
}
}  // namespace

UiSettingsState &Ui_SettingsS() { return sSt; }
const UiSettingsServices &Ui_SettingsServices() { return sSv; }
void Ui_SetSettingsServicesForTest(const UiSettingsServices *s) { sSv = s ? *s : kReal; }
void Ui_SettingsResetForTest() {
    sSt = UiSettingsState{};
    Ui_SettingsTabsResetForTest();
    Ui_F1ResetForTest();
}

void Ui_SaveNow(const char *name, int value) {
    sSv.save(name, value);
    sSv.write();
}

bool Ui_SettingsTab(const char *label, int index) {
    const UiState &ui = Ui_S();
    char id[128];
    snprintf(id, sizeof id, "%s###settings-tab-%d", Ui_F1Text(label), index);
    const bool open = ImGui::BeginTabItem(id, nullptr, index == ui.forceTab ? ImGuiTabItemFlags_SetSelected : 0);
    if (open && ui.forceTab < 0) sSt.tab = index;
    return open;
}

void Ui_SettingsCaptureStart(int kind, int action, int player) {
    UiState &ui = Ui_S();
    Ui_CaptureStart(kind);
    sSt.capKind = kind;
    sSt.capAction = action;
    sSt.capPlayer = player;
    ui.padHold = true;
    sSt.capUntil = Ui_N().nowMs() + kPadCaptureMs;
}

void Ui_SettingsBind(int value) {
    const int a = sSt.capAction, p = sSt.capPlayer;
    if (sSt.capKind == kCapKey) {
        if (a == kCapOverlayKey) *sSv.overlayKey() = value > 0 ? value : kKeyOverlayDefault;
        else if (a == kCapChatKey) *sSv.chatKey() = value > 0 ? value : kKeyChatDefault;
        else if (a >= 0 && a < kCapActionCount) sSv.keys(p)[a] = value;
        else return;
    } else if (sSt.capKind == kCapPad) {
        // Triggers cannot open the window; the chat key and the stick rows have no button.
        if (a == kCapOverlayKey) {
            if (value >= kPadTriggerFirst) return;
            *sSv.overlayPad() = value;
        } else if (a >= 0 && a < kPadActions) {
            sSv.pads(p)[a] = value;
        } else {
            return;
        }
    } else {
        return;
    }
    sSv.saveBindings();
}

void Ui_SettingsBuild() {
    UiState &ui = Ui_S();
    const float s = Ui_Scale();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Step 1: the block the tabs edit and the copy it is compared with.
    PortVideo video{}, before{};
    sSv.getVideo(&video);
    before = video;
    if (ui.capHasBound) {
        ui.capHasBound = 0;
        Ui_SettingsBind(ui.capBound);
    }
    // Step 2: a gamepad capture ends unchanged after five idle seconds.
    if (ui.capKind == kCapPad && Ui_N().nowMs() >= sSt.capUntil) {
        ui.capKind = kCapNone;
        ui.inputCapture = 0;
    }
    // Step 3: shoulder buttons move between tabs; Circle / B closes after this frame.
    if (Ui_PadPressed(ImGuiKey_GamepadFaceRight)) sSt.closeAtEnd = true;
    if (ui.forceTab < 0) {
        if (Ui_PadPressed(ImGuiKey_GamepadL1)) ui.forceTab = (sSt.tab + kTabCount - 1) % kTabCount, sSt.padTab = true;
        else if (Ui_PadPressed(ImGuiKey_GamepadR1)) ui.forceTab = (sSt.tab + 1) % kTabCount, sSt.padTab = true;
    }
    // Step 4: centred, sized once when it appears.
    const float height = std::fmin(display.y >= kTallDisplay * s ? kTallHeight * s : kShortHeight * s,
                                   kMaxHeightShare * display.y);
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // Wide enough for the tabs from the first frame: a bar that starts too narrow scrolls its tabs.
    const float tabsRoom = TabsWidth() + ImGui::GetStyle().WindowPadding.x * 2 + kWidenSlack * s;
    ImGui::SetNextWindowSize(ImVec2(std::fmin(std::fmax(kWidth * s, tabsRoom), kMaxWidthShare * display.x), height),
                             ImGuiCond_Appearing);
    char title[96];
    snprintf(title, sizeof title, "%s###settings", Ui_F1Text("Settings"));
    bool keep = true;
    if (ImGui::Begin(title, &keep, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        if (sSt.widenTo > 0) {
            // Grown about its centre, kept inside the display.
            const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
            float x = pos.x - (sSt.widenTo - size.x) * 0.5f;
            x = std::fmax(0.0f, std::fmin(x, display.x - sSt.widenTo));
            ImGui::SetWindowPos(ImVec2(x, pos.y));
            ImGui::SetWindowSize(ImVec2(sSt.widenTo, size.y));
            sSt.widenTo = 0;
        }
        const bool lobby = LobbyStrip();
        if (Ui_N().netSpectating()) SpectatorStrip(lobby);
        const float row = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
        if (ImGui::BeginChild("##settings-tabs", ImVec2(0, -row))) {
            WidenForTabs(s);
            // Tabs shrink rather than scroll while the window is widened for them.
            if (ImGui::BeginTabBar("##settings-bar", ImGuiTabBarFlags_FittingPolicyShrink)) {
                for (int i = 0; i < kTabCount; i++) {
                    if (!Ui_SettingsTab(kTabs[i].label, i)) continue;
                    kTabs[i].draw(video);
                    ImGui::EndTabItem();
                }
                ImGui::EndTabBar();
            }
        }
        ImGui::EndChild();
        if (ui.voiceBind && sSt.tab != kTabAudio) ui.voiceBind = 0;  // a binding ends with its tab
        // Step 9: a forced tab stays forced long enough to open.
        if (sSt.padTab) {
            sSt.tab = ui.forceTab;
            ui.forceTab = -1;
            sSt.padTab = false;
        } else if (ui.frame > kForceHoldFrames) {
            ui.forceTab = -1;
        }
        ImGui::Separator();
        if (ImGui::Button(Ui_F1Text("Exit game"))) Ui_QuitAsk();
        if (sSv.padConnected()) {
            ImGui::SameLine();
            ImGui::TextDisabled("%s", Ui_F1Text("D-pad: move   Cross / A: choose   Circle / B: back   L1 / R1: tab"));
        }
    }
    ImGui::End();
    // Step 11: the block is applied (and saved) only when a tab changed it.
    if (memcmp(&video, &before, sizeof video) != 0) sSv.setVideo(&video);
    if (!keep || sSt.closeAtEnd) {
        sSt.closeAtEnd = false;
        Ui_SetOpen(false);
    }
}
