// The quit confirmation dialog, drawn in the game's picture.
#pragma once
#include "port/core/types.h"

// Draws the dialog over the frame when it is open (`vsyncs`: blanks this frame lasts).
void PortQuit_Draw(s32 vsyncs);

// The overlay's quit prompt shows as this dialog. Request opens it (cursor on Cancel), Dismiss
// closes it without quitting.
void PortQuit_Request();
void PortQuit_Dismiss();
// 1 while the dialog is up and takes the keys the overlay routes to it.
int PortQuit_Active();
// 1 when the dialog could not be shown: the overlay draws its own prompt instead.
int PortQuit_Failed();
// 1 while the dialog waits for a choice (no answer animating).
int PortQuit_Waiting();
// A routed key: kQuitKeyConfirm, kQuitKeyCancel or a cursor move; returns the button the cursor
// is on after it (0 Exit, 1 Cancel).
enum { kQuitKeyConfirm = 0, kQuitKeyCancel = 1, kQuitKeyPrev = 2, kQuitKeyNext = 3 };
int PortQuit_Key(int key);
