// The system dialog: the game's one message box, with a title and body or one message, and
// optionally a yes/no pair of choice plates answered from one controller.
#pragma once

void Dialog_SetLayout(int layout);  // 0 one message from the caller's table, 1 title and body
void Dialog_SetMsg(int index);
void Dialog_SetTitle(int index);
void Dialog_SetChoices(int on);
void Dialog_SetCursor(int choice);  // lights that plate and makes it the default
void Dialog_Start(int cmd);         // 0 open, 1 close, 2 open at once
// One frame of input: 1 first choice, -2 second choice, -1 cancelled, 0 nothing yet.
int Dialog_Input(int allowCancel);
void Dialog_Draw(int visible);
int Dialog_IsOpen();    // the window stands open and takes input
int Dialog_IsClosed();  // the close animation has ended
