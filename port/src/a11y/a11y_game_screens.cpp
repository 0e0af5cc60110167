// The game-state reader's selection, story, tournament, challenge and collection screens.
#include "a11y/a11y_game_private.h"

bool A11y_OtherScreensActive() { return false; }

void A11y_ReadScreens() {}

void A11y_ResetScreensForTest() {}
