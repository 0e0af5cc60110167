// Render tests only: "KRV_UI_SCRIPT" drives the overlay's widgets with the mouse as a player would,
// through SDL's event queue and the overlay's own event routing. Steps, separated by ';':
//   until:N            wait for the renderer's frame N
//   wait:LABEL         wait for the widget however long it takes to come (a state of the game's
//                      own making, not a frame count); the test's own guard bounds the run
//   click:LABEL        move onto the widget, press, let go (a frame apart)
//   clickleft:LABEL:DX the same DX points left of the widget's left edge (a combo's arrow side)
//   drag:LABEL:DX:DY   press on the widget, move by (DX, DY) in four frames, let go
//   close              the window's close request, as the window manager sends it
//   key:NAME           press and let go of the key of that SDL name ("Left", "Return") a frame apart
// Widgets are found by their label as the widget reader's probe reports them.
#include <SDL3/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "overlay/ui_core.h"
#include "overlay/ui_script.h"
#include "port/a11y/ui_a11y.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/gs/gs_entry.h"

namespace {
constexpr int kFindFrames = 600;  // frames a step waits for its widget before the script gives up
constexpr int kDragSteps = 4;

enum class Kind { Until, Wait, Click, ClickLeft, Drag, Close, Key };
struct Step {
    Kind kind;
    std::string label;
    float dx = 0, dy = 0;
    u32 frame = 0;
};
struct Widget {
    std::string label;
    float x0, y0, x1, y1;
};

struct Script {
    std::vector<Step> steps;
    size_t at = 0;
    int phase = 0, waited = 0;
    float x = 0, y = 0;  // where the current step presses
    std::vector<Widget> seen, last;
    bool on = false, over = false;
};
Script sS;

void Probe(const char *label, float x0, float y0, float x1, float y1, bool) {
    sS.seen.push_back({label ? label : "", x0, y0, x1, y1});
}

std::vector<std::string> Split(const std::string &s, char sep) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t to = s.find(sep, from);
        out.push_back(s.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (to == std::string::npos) return out;
        from = to + 1;
    }
}

bool Parse(const char *text, std::vector<Step> *out) {
    for (const std::string &one : Split(text, ';')) {
        if (one.empty()) continue;
        const std::vector<std::string> f = Split(one, ':');
        Step st;
        if (f[0] == "until" && f.size() == 2) st.kind = Kind::Until, st.frame = static_cast<u32>(strtoul(f[1].c_str(), nullptr, 10));
        else if (f[0] == "wait" && f.size() == 2) st.kind = Kind::Wait, st.label = f[1];
        else if (f[0] == "click" && f.size() == 2) st.kind = Kind::Click, st.label = f[1];
        else if (f[0] == "clickleft" && f.size() == 3) st.kind = Kind::ClickLeft, st.label = f[1], st.dx = strtof(f[2].c_str(), nullptr);
        else if (f[0] == "close" && f.size() == 1) st.kind = Kind::Close;
        else if (f[0] == "key" && f.size() == 2 && SDL_GetScancodeFromName(f[1].c_str()) != SDL_SCANCODE_UNKNOWN)
            st.kind = Kind::Key, st.label = f[1];
        else if (f[0] == "drag" && f.size() == 4)
            st.kind = Kind::Drag, st.label = f[1], st.dx = strtof(f[2].c_str(), nullptr), st.dy = strtof(f[3].c_str(), nullptr);
        else return false;
        out->push_back(st);
    }
    return true;
}

const Widget *Find(const std::string &label) {
    for (const Widget &w : sS.last)
        if (w.label == label) return &w;
    return nullptr;
}

void Push(SDL_Window *window, SDL_EventType type, float x, float y) {
    SDL_Event e = {};
    e.type = type;
    if (type == SDL_EVENT_MOUSE_MOTION) {
        e.motion.windowID = SDL_GetWindowID(window);
        e.motion.x = x, e.motion.y = y;
    } else {
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.clicks = 1;
        e.button.x = x, e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void PushKey(SDL_Window *window, const std::string &name, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.scancode = SDL_GetScancodeFromName(name.c_str());
    e.key.key = SDL_GetKeyFromScancode(e.key.scancode, SDL_KMOD_NONE, false);
    e.key.down = down;
    SDL_PushEvent(&e);
}

// One frame of the current step; true when the step is over.
bool Advance(const Step &st, SDL_Window *window) {
    if (st.kind == Kind::Until) return gGsFrame >= st.frame;
    if (st.kind == Kind::Wait) return Find(st.label) != nullptr;
    if (st.kind == Kind::Close) {
        SDL_Event e = {};
        e.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
        e.window.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&e);
        return true;
    }
    if (st.kind == Kind::Key) {
        PushKey(window, st.label, sS.phase == 0);
        return sS.phase++ > 0;
    }
    if (sS.phase == 0) {
        const Widget *w = Find(st.label);
        if (!w) {
            if (++sS.waited > kFindFrames) {
                TEST_LINE(UiScriptMissing, st.label.c_str());
                sS.over = true;
            }
            return false;
        }
        sS.x = st.kind == Kind::ClickLeft ? w->x0 - st.dx : (w->x0 + w->x1) / 2;
        sS.y = (w->y0 + w->y1) / 2;
        Push(window, SDL_EVENT_MOUSE_MOTION, sS.x, sS.y);
        sS.phase = 1;
        return false;
    }
    if (sS.phase == 1) {
        Push(window, SDL_EVENT_MOUSE_BUTTON_DOWN, sS.x, sS.y);
        sS.phase = 2;
        return false;
    }
    if (st.kind == Kind::Drag && sS.phase < 2 + kDragSteps) {
        const float k = static_cast<float>(sS.phase - 1) / kDragSteps;
        Push(window, SDL_EVENT_MOUSE_MOTION, sS.x + st.dx * k, sS.y + st.dy * k);
        sS.phase++;
        return false;
    }
    Push(window, SDL_EVENT_MOUSE_BUTTON_UP, sS.x + (st.kind == Kind::Drag ? st.dx : 0),
         sS.y + (st.kind == Kind::Drag ? st.dy : 0));
    return true;
}
}  // namespace

void Ui_ScriptStart() {
    sS = Script{};
    const char *v = Port_GetEnv(Sw::UiScript);
    if (!Port_EnvOn(Sw::RenderTest) || !v || !*v) return;
    if (!Parse(v, &sS.steps)) {
        TEST_LINE(UiScriptBad, v);
        return;
    }
    sS.on = true;
    UiA11y_SetProbe(Probe);
}

void Ui_ScriptFrame(SDL_Window *window) {
    if (!sS.on || sS.over || !window) return;
    sS.last.swap(sS.seen);
    sS.seen.clear();
    if (sS.at < sS.steps.size() && Advance(sS.steps[sS.at], window)) {
        sS.at++;
        sS.phase = sS.waited = 0;
        if (sS.at == sS.steps.size()) {
            TEST_LINE(UiScriptDone, gGsFrame);
            sS.over = true;
        }
    }
}

void Ui_ScriptStop() {
    if (sS.on) UiA11y_SetProbe(nullptr);
    sS = Script{};
}
