// The menu frame self-test: under the test switches "KRV_RENDER_TEST" and
// "KRV_TEST_MENU_FRAMES" (a frame count) the menu phase runs that many plain menu frames
// instead of the menus, prints one PASS or FAIL line and ends the process (status 0 or 3).
#pragma once

// Runs the test when both switches are set; returns at once otherwise.
void FrameTest_RunIfAsked();
