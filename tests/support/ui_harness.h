// A harness for ImGui windows in the test's own process (the setup window, the game's overlay):
// steps frames, finds the widgets each frame reported through the widget reader's probe
// (UiA11y_SetProbe) and clicks them with synthetic SDL mouse events.
#pragma once
#include <string>
#include <vector>

struct SDL_Window;

namespace uiharness {

struct Widget {
    std::string label;  // as given to the UI library ("Install", "spanish", "##iso")
    float x0, y0, x1, y1;
    bool disabled;
};

// Starts reporting: `frame` builds one frame (false once the window is gone), `window` is the SDL
// window the clicks go to.
void Attach(bool (*frame)(), SDL_Window *(*window)());
// Stops reporting and forgets the widgets.
void Detach();
// Runs frames; false as soon as one returns false.
bool Step(int frames = 1);
// The widgets the last stepped frame reported.
const std::vector<Widget> &Seen();
const Widget *Find(const std::string &label);
// Moves the mouse onto the widget, presses and lets go, a frame apart; false when not seen.
bool Click(const std::string &label);
// The same at a point of the window (a widget the probe does not report, such as a combo).
bool ClickAt(float x, float y);
// Presses on the widget, moves the mouse by (dx, dy) in `steps` frames and lets go.
bool Drag(const std::string &label, float dx, float dy, int steps = 4);

}  // namespace uiharness
