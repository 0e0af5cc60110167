// The microphone indicator of voice chat, in the bottom-left corner of the picture: green while
// the player speaks, grey while idle, red and struck through while the microphone is off.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "overlay/ui_core.h"
#include "overlay/ui_play.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"

namespace {
constexpr float kPi = 3.14159265f;
// The icon's measurements below are pixels in a picture of this size.
constexpr float kBaseW = 1280, kBaseH = 720;

// Presenting thread, process lifetime: the fixture's line is printed once.
bool sFixtureSaid;

ImU32 Rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

ImU32 StateColour(int state) {
    switch (state) {
    case kMicSpeaking: return Rgba(65, 225, 125);
    case kMicOff: return Rgba(245, 76, 85);
    default: return Rgba(158, 168, 178);
    }
}

// The render-test fixture's forced state, -1 without it.
int FixtureState() {
    // Both switches are needed, so the icon switch alone changes nothing in a normal run.
    if (!Port_EnvOn(Sw::RenderTest)) return -1;
    const char *v = Port_GetEnv(Sw::VoiceIconTest);
    if (!v) return -1;
    if (!strcmp(v, "muted") || !strcmp(v, "missing")) return kMicOff;
    if (!strcmp(v, "speaking")) return kMicSpeaking;
    // Any other value, even an empty one, forces the idle icon.
    return kMicIdle;
}
}  // namespace

// Off wins over speaking: disabled voice, mute, a gain of zero or less, or no capture each give
// it. Speech counts only while connected; otherwise the state is idle.
int Ui_MicState(const PortVoiceOptions &o, const PortVoiceState &s) {
    if (!s.enabled || o.muted || o.gain <= 0 || !s.capture) return kMicOff;
    return s.connected && s.speaking ? kMicSpeaking : kMicIdle;
}

// Uses the same conditions as Ui_VoiceIndicatorDraw, so the two must change together.
bool Ui_VoiceShows() {
    if (FixtureState() >= 0) return true;
    PortVoiceOptions o{};
    PortVoiceState s{};
    Ui_PlayN().voiceOptions(&o);
    Ui_PlayN().voiceState(&s);
    return o.indicators && s.sessionMode != 0;
}

void Ui_VoiceIndicatorDraw(ImVec4 p) {
    // p holds x, y, width and height; an empty picture gets no icon.
    if (p.z <= 0 || p.w <= 0) return;
    int state = FixtureState();
    const bool fixture = state >= 0;
    if (!fixture) {
        PortVoiceOptions o{};
        PortVoiceState s{};
        Ui_PlayN().voiceOptions(&o);
        Ui_PlayN().voiceState(&s);
        if (!o.indicators || !s.sessionMode) return;
        state = Ui_MicState(o, s);
    }
    const ImU32 ink = StateColour(state);
    // The smaller ratio keeps the icon round and in proportion: 1920x1080 gives 1.5, and 1600x720
    // gives 1, not 1.25.
    const float b = std::min(p.z / kBaseW, p.w / kBaseH);
    // For a 1920x1080 picture at the origin the centre is at 45, 999.
    const float cx = p.x + 30 * b, cy = p.y + p.w - 54 * b;
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    dl->AddCircleFilled(ImVec2(cx, cy), 21 * b, Rgba(7, 18, 24, 155), 32);
    dl->AddCircle(ImVec2(cx, cy), 21 * b, Rgba(160, 190, 200, 65), 32, b);
    // The microphone: capsule, cradle with its two uprights, stem and base.
    dl->AddRectFilled(ImVec2(cx - 4 * b, cy - 12 * b), ImVec2(cx + 4 * b, cy + 2 * b), ink, 4 * b);
    // The y axis points down, so 0 to pi is the lower half. Its lowest point, cy + 10 * b, is
    // where the stem starts.
    dl->PathArcTo(ImVec2(cx, cy + 2 * b), 8 * b, 0, kPi, 16);
    dl->PathStroke(ink, 0, 2 * b);
    for (float side : {-8.0f, 8.0f})
        dl->AddLine(ImVec2(cx + side * b, cy - 2 * b), ImVec2(cx + side * b, cy + 2 * b), ink, 2 * b);
    dl->AddLine(ImVec2(cx, cy + 10 * b), ImVec2(cx, cy + 15 * b), ink, 2 * b);
    dl->AddLine(ImVec2(cx - 5 * b, cy + 15 * b), ImVec2(cx + 5 * b, cy + 15 * b), ink, 2 * b);
    if (state == kMicOff) {
        const ImVec2 a(cx - 12 * b, cy - 14 * b), z(cx + 12 * b, cy + 14 * b);
        // The wider dark line goes first and leaves an edge around the coloured one, which would
        // otherwise merge with the microphone in the same colour.
        dl->AddLine(a, z, Rgba(7, 18, 24, 230), 5 * b);
        dl->AddLine(a, z, ink, 2.5f * b);
    }
    // Drawing repeats on every frame, but the test line must appear once.
    if (fixture && !sFixtureSaid) {
        sFixtureSaid = true;
        TEST_LINE(VoiceMicIcon, state, static_cast<double>(cx), static_cast<double>(cy));
    }
}

void Ui_VoiceResetForTest() { sFixtureSaid = false; }
