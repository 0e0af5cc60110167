/*
 * Drives a UI window from a test by queueing SDL mouse events and running frames through the
 * attached callback. The probe fills one list while a frame is built, and Step copies it to a
 * second list when the frame ends, which is the one lookups read. The state is shared by the whole
 * file, so one window is attached at a time, and Attach has to come before any step or click.
 */
#include "support/ui_harness.h"

#include <SDL3/SDL.h>

#include "port/a11y/ui_a11y.h"

namespace uiharness {
namespace {
std::vector<Widget> sDrawn, sSeen;
bool (*sFrame)();
SDL_Window *(*sWindow)();

void Probe(const char *label, float x0, float y0, float x1, float y1, bool disabled) {
    sDrawn.push_back({label, x0, y0, x1, y1, disabled});
}

bool Push(SDL_Event e) { return SDL_PushEvent(&e); }
}  // namespace

void Attach(bool (*frame)(), SDL_Window *(*window)()) {
    sFrame = frame;
    sWindow = window;
    sDrawn.clear();
    sSeen.clear();
    UiA11y_SetProbe(Probe);
}

void Detach() {
    UiA11y_SetProbe(nullptr);
    sFrame = nullptr;
    sWindow = nullptr;
    sDrawn.clear();
    sSeen.clear();
}

bool Step(int frames) {
    bool more = true;
    for (int i = 0; i < frames && more; i++) {
        sDrawn.clear();
        // Without an attached callback this counts as a closed window: Step leaves an empty list
        // and returns false.
        more = sFrame && sFrame();
        sSeen = sDrawn;
    }
    return more;
}

const std::vector<Widget> &Seen() { return sSeen; }

// The first match wins when labels repeat. The pointer leads into sSeen, which the next Step,
// Attach or Detach rewrites, so don't keep it across those calls.
const Widget *Find(const std::string &label) {
    for (const Widget &w : sSeen)
        if (w.label == label) return &w;
    return nullptr;
}

namespace {
SDL_Event Motion(float x, float y) {
    SDL_Event e = {};
    e.motion.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.windowID = SDL_GetWindowID(sWindow());
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event Button(float x, float y, bool down) {
    SDL_Event e = {};
    e.button.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    e.button.windowID = SDL_GetWindowID(sWindow());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.down = down;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}
}  // namespace

bool ClickAt(float x, float y) {
    if (!sWindow || !Push(Motion(x, y))) return false;
    Step();
    for (bool down : {true, false}) {
        if (!Push(Button(x, y, down))) return false;
        Step();
    }
    return true;
}

bool Click(const std::string &label) {
    const Widget *w = Find(label);
    return w && ClickAt((w->x0 + w->x1) / 2, (w->y0 + w->y1) / 2);
}

bool Drag(const std::string &label, float dx, float dy, int steps) {
    const Widget *w = Find(label);
    if (!w || !sWindow || steps < 1) return false;
    // Copied out before the first Step, which replaces the widget w points at.
    const float x = (w->x0 + w->x1) / 2, y = (w->y0 + w->y1) / 2;
    if (!Push(Motion(x, y))) return false;
    Step();
    if (!Push(Button(x, y, true))) return false;
    Step();
    for (int i = 1; i <= steps; i++) {
        // Positions are taken from the start point, not added up: dx 40 in 4 steps gives +10, +20,
        // +30, +40, so the last move lands on the release point.
        if (!Push(Motion(x + dx * static_cast<float>(i) / static_cast<float>(steps),
                         y + dy * static_cast<float>(i) / static_cast<float>(steps))))
            return false;
        Step();
    }
    if (!Push(Button(x + dx, y + dy, false))) return false;
    Step();
    return true;
}

}  // namespace uiharness
