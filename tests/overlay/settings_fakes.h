// The settings window's services for its tests: a settings store, a renderer block and bindings
// the test owns, with counts of what was written and applied; widgets are found through the
// widget reader's probe and clicked with ImGui's own mouse events on the headless overlay.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "overlay/ui_settings.h"
#include "overlay_fakes.h"
#include "port/a11y/ui_a11y.h"
#include "port/netplay/net_lobby.h"
#include "port/overlay/hud_placement.h"

namespace settings_test {

struct Store {
    std::map<std::string, int> ints;
    std::map<std::string, std::string> texts;
    std::vector<std::string> saved;  // keys in the order saved
    int writes = 0, applied = 0, bindingSaves = 0, pads = 0;
    int profiles = 7;  // bit per installed game-data profile
    PortVideo video{};
    int keys[2][24] = {}, buttons[2][16] = {};
    int overlayKey = 59, overlayPad = 4, chatKey = 20;
    PortLobbyView lobby{};      // state 0: no lobby
    std::vector<int> lobbyDid;  // the commands asked for
};
inline Store gS;

// Voice chat, SDL's audio devices and the keys and buttons held, as the Audio tab sees them.
struct Voice {
    PortVoiceOptions options{};
    PortVoiceState state{};
    std::vector<PortVoiceOptions> applied;
    std::string input, output;  // the chosen devices' names
    std::vector<UiAudioDevice> recording, playback;
    std::vector<std::pair<unsigned, int>> mutes;
    std::vector<int> keys, pads;  // held
    int audioStarts = 0;
    int follows = 0;
};
inline Voice gV;

inline UiVoiceServices VoiceServices() {
    UiVoiceServices v{};
    v.options = [](PortVoiceOptions *o) { *o = gV.options; };
    v.state = [](PortVoiceState *st) { *st = gV.state; };
    v.optionsSet = [](const PortVoiceOptions *o) {
        gV.options = *o;
        gV.applied.push_back(*o);
    };
    v.deviceName = [](int recording, char *out, int size) {
        snprintf(out, static_cast<size_t>(size), "%s", (recording ? gV.input : gV.output).c_str());
    };
    v.mute = [](unsigned id, int muted) { gV.mutes.emplace_back(id, muted); };
    v.startAudio = [] { gV.audioStarts++; };
    v.devices = [](bool recording, UiAudioDevice *out, int cap) {
        const auto &list = recording ? gV.recording : gV.playback;
        int n = 0;
        for (; n < cap && n < static_cast<int>(list.size()); n++) out[n] = list[static_cast<size_t>(n)];
        return n;
    };
    v.keyDown = [](int sc) { return std::find(gV.keys.begin(), gV.keys.end(), sc) != gV.keys.end() ? 1 : 0; };
    v.padDown = [](int b) { return std::find(gV.pads.begin(), gV.pads.end(), b) != gV.pads.end() ? 1 : 0; };
    v.keyName = [](int sc) { return sc == 10 ? "G" : sc == 65 ? "F8" : ""; };
    v.musicFollows = [] { return gV.follows; };
    v.musicFollowsSet = [](int on) { gV.follows = on; };
    return v;
}

struct Seen {
    std::string label;
    float x0, y0, x1, y1;
    bool disabled;
};
inline std::vector<Seen> gSeen;

inline UiSettingsServices Services() {
    UiSettingsServices s{};
    s.getVideo = [](PortVideo *v) { *v = gS.video; };
    s.setVideo = [](const PortVideo *v) {
        gS.video = *v;
        gS.applied++;
    };
    s.setting = [](const char *name, int def) {
        auto it = gS.ints.find(name);
        return it == gS.ints.end() ? def : it->second;
    };
    s.save = [](const char *name, int value) {
        gS.ints[name] = value;
        gS.saved.emplace_back(name);
    };
    s.text = [](const char *name, const char *def, char *out, int size) {
        auto it = gS.texts.find(name);
        snprintf(out, static_cast<size_t>(size), "%s", it == gS.texts.end() ? def : it->second.c_str());
    };
    s.textSave = [](const char *name, const char *text) {
        gS.texts[name] = text;
        gS.saved.emplace_back(name);
    };
    s.write = [] { gS.writes++; };
    s.padConnected = [] { return gS.pads; };
    s.profileAvailable = [](int p) { return p >= 0 && p < 3 ? gS.profiles >> p & 1 : 0; };
    s.keys = [](int p) { return gS.keys[p & 1]; };
    s.pads = [](int p) { return gS.buttons[p & 1]; };
    s.overlayKey = [] { return &gS.overlayKey; };
    s.overlayPad = [] { return &gS.overlayPad; };
    s.chatKey = [] { return &gS.chatKey; };
    s.saveBindings = [] { gS.bindingSaves++; };
    s.lobbyView = [](PortLobbyView *out) {
        *out = gS.lobby;
        return out->state != 0 ? 1 : 0;
    };
    s.lobbyDo = [](int what, int, int) { gS.lobbyDid.push_back(what); };
    return s;
}

class SettingsTest : public overlay_test::OverlayTest {
protected:
    UiSettingsServices sv;
    UiVoiceServices voice;
    void SetUp() override {
        OverlayTest::SetUp();
        gS = Store{};
        gS.video.scale = 2;
        gS.video.aspectMilli = 1333;
        gS.video.glow = gS.video.glare = 60;
        gSeen.clear();
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
        HudPlacement_ResetForTest();
        HudPlacement_SetSaveForTest([](const char *name, int value) { gS.ints[name] = value; });
        sv = Services();
        Ui_SetSettingsServicesForTest(&sv);
        gV = Voice{};
        voice = VoiceServices();
        Ui_SetVoiceServicesForTest(&voice);
        UiA11y_SetProbe([](const char *label, float x0, float y0, float x1, float y1, bool disabled) {
            gSeen.push_back({label, x0, y0, x1, y1, disabled});
        });
    }
    void TearDown() override {
        UiA11y_SetProbe(nullptr);
        HudPlacement_ResetForTest();
        Ui_SetSettingsServicesForTest(nullptr);
        Ui_SetVoiceServicesForTest(nullptr);
        OverlayTest::TearDown();
    }
    // Frames with the widgets of the last one kept.
    static void Frames(int n = 1) {
        for (int i = 0; i < n; i++) {
            gSeen.clear();
            Ui_FrameBuild();
        }
    }
    static const Seen *Find(const std::string &label) {
        for (const Seen &w : gSeen)
            if (w.label == label) return &w;
        return nullptr;
    }
    // The right end of a slider's or combo's frame (its label follows it).
    static float FrameRight(const Seen &w) {
        return w.x1 - ImGui::CalcTextSize(w.label.c_str(), nullptr, true).x - ImGui::GetStyle().ItemInnerSpacing.x;
    }
    // Scrolls the open tab down until the widget shows (null when it never does).
    static const Seen *ScrollTo(const std::string &label) {
        const Seen *tab = Find("Exit game");
        for (int i = 0; i < 40 && !Find(label) && tab; i++) {
            MouseTo(tab->x0 + 20, tab->y0 - 60);
            ImGui::GetIO().AddMouseWheelEvent(0, -1);
            Frames();
        }
        return Find(label);
    }
    static void MouseTo(float x, float y) { ImGui::GetIO().AddMousePosEvent(x, y); }
    static void Button(bool down) { ImGui::GetIO().AddMouseButtonEvent(0, down); }
    // Presses on a widget's centre, drags by (dx, dy) and lets go, a frame apart each.
    static bool Drag(const std::string &label, float dx, float dy, int heldFrames = 1) {
        const Seen *w = Find(label);
        if (!w) return false;
        const float x = (w->x0 + w->x1) / 2, y = (w->y0 + w->y1) / 2;
        MouseTo(x, y);
        Frames();
        Button(true);
        Frames();
        MouseTo(x + dx, y + dy);
        Frames(heldFrames);
        Button(false);
        Frames();
        return true;
    }
    static bool Click(const std::string &label) { return Drag(label, 0, 0); }
    static void Pad(ImGuiKey key) {
        ImGui::GetIO().AddKeyEvent(key, true);
        Frames();
        ImGui::GetIO().AddKeyEvent(key, false);
        Frames();
    }
    // Opens the window on a tab and lets the forced choice settle.
    static void OpenOn(int tab) {
        Ui_SetOpen(true);
        Ui_S().forceTab = tab;
        Frames(5);
    }
};

}  // namespace settings_test
