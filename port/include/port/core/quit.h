// The quit request: closing the window or Escape without the overlay asks the game to end; the
// game thread ends the process at its next vertical blank, between frames, after the settings
// are written, so no save or settings write is cut short by another thread's exit.
#pragma once

// Any thread: asks the game to end (status 0). Repeated requests are one.
void Port_QuitRequest();
int Port_QuitRequested();
// Game thread, once per blank: when a quit was asked for, writes the settings and ends the process.
void Port_QuitIfRequested();
// Ends the process at once with `status` after flushing standard output and error: how self-tests
// and unattended runs report their result.
[[noreturn]] void Port_ExitFlushed(int status);
// Tests: forgets a request.
void Port_QuitResetForTest();
