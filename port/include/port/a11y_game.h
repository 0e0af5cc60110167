// The speech layer's game-state reader and window events.
#pragma once

union SDL_Event;

// Speaks the game state's changes; once per blank.
void PortA11y_GameTick();
// Lets the speech layer react to its hot keys and touchpad events (nothing while speech is off).
void PortA11y_Event(const SDL_Event *event);
