// The speech layer's game-state reader and window events.
#pragma once

union SDL_Event;

// Speaks the game state's changes; once per blank.
void PortA11y_GameTick();
// The speech layer's gain factor for stream player `player` (1 unless speech lowers the voices).
float PortA11y_StreamGain(int player);
// Tells the speech layer that a disc stream started.
void PortA11y_StreamStart(const char *path);
// Lets the speech layer react to its hot keys and touchpad events (nothing while speech is off).
void PortA11y_Event(const SDL_Event *event);
// The game's progress mode as the speech layer follows it; -1 when none.
int Port_GameMode();
// Offers a queued text of the text engine to the speech layer (kind 0 strings only).
void PortA11y_FontText(int kind, int text, int flags);
