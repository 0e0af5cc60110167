// Render tests: the overlay's mouse script ("KRV_UI_SCRIPT", ui_script.cpp).
#pragma once

struct SDL_Window;

// At start-up: reads the script (render tests only) and starts taking the frames' widgets.
void Ui_ScriptStart();
// After each built frame: the next mouse events of the current step into SDL's queue.
void Ui_ScriptFrame(SDL_Window *window);
void Ui_ScriptStop();
