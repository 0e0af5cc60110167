// The game-state reader's screen readers after the top-level menus, in the frame's order.
#include "a11y/a11y_game_private.h"

bool A11y_OtherScreensActive() {
    return A11y_EntrySelActive() || A11y_StoryScreensActive() || A11y_ChallengeScreensActive();
}

void A11y_ReadScreens(int mode) {
    A11y_ReadCharSelects();
    A11y_ReadChallengeMenus();
    A11y_ReadStoryScreens(mode);
    A11y_ReadChallengeTops();
    A11y_ReadBracket();
    A11y_ReadTeamSel();
    A11y_ReadCollection();
}

void A11y_ResetScreensForTest() {
    A11y_ResetSelectsForTest();
    A11y_ResetStoryForTest();
    A11y_ResetCollectionForTest();
}
