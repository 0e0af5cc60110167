// The game's message box as the quit dialog uses it (src/menu/hub/quit_box.cpp, game thread only).
// The box is the game's own dialog, made from the dialog resource of the menu archive at base file
// + 25; every call works on this box with the game's current dialog put back afterwards, so a
// dialog of the game itself goes on undisturbed.
#pragma once
#include "port/core/types.h"

// 1 when the menu data can be read: the progress record is made, its base file is positive and
// disc partition 1 is loaded.
int PortQuitBox_MenuData();
// Loads the archive, unpacks its dialog resource, makes the box with the message record at
// `message` (two choices, the cursor on the second) and starts its opening; 0 when any step fails,
// with everything it took released.
int PortQuitBox_Open(GAddr message);
// 1 when the box exists and takes input.
int PortQuitBox_Ready();
// The box's cursor (0 first choice, 1 second); 1 without a box.
int PortQuitBox_Cursor();
// The cursor to the other choice, with the cursor sound.
void PortQuitBox_Move();
// The OK flash on the choice under the cursor, with the accept sound.
void PortQuitBox_Ok();
// Plays sound `sound` of the menu bank first (negative: none), then closes: no choices, closing
// animation.
void PortQuitBox_Close(int sound);
// Advances and draws the box for a frame of `vsyncs` blanks.
void PortQuitBox_Draw(int vsyncs);
// 1 once the closing animation has ended (or there is no box).
int PortQuitBox_Closed();
// Waits for the GS to finish, ends the box and frees its resource and archive; harmless twice.
void PortQuitBox_Release();

// ---- tests ----
struct PortQuitBoxNeighbours {
    GAddr (*loadFile)(int file);
    int (*partitionLoaded)(int partition);
    int (*syncPath)();
    int (*playSe)(int mask, int id);
};
void PortQuitBox_SetNeighboursForTest(const PortQuitBoxNeighbours *n);
void PortQuitBox_ResetForTest();
