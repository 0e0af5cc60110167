// The speech layer's game-state reader.
#pragma once

// Speaks the game state's changes; once per blank.
void PortA11y_GameTick();
