// How the process ends. The quit request: closing the window or Escape without the overlay asks
// the game to end; the game thread ends the process at its next vertical blank, between frames,
// after the settings are written, so no save or settings write is cut short by another thread's
// exit. Every other end goes through Port_ExitFlushed (results of unattended runs and self-tests)
// or Port_Fatal (a stop the game cannot go on from), with a status named in common/exit_status.h.
#pragma once

#include "common/exit_status.h"
#include "port/core/log.h"

// Any thread: asks the game to end (status 0). Repeated requests are one.
void Port_QuitRequest();
int Port_QuitRequested();
// Game thread, once per blank: when a quit was asked for, writes the settings and ends the process.
void Port_QuitIfRequested();
// Ends the process at once with `status` after flushing standard output and error: how self-tests
// and unattended runs report their result.
[[noreturn]] void Port_ExitFlushed(ExitStatus status);
// A fatal stop: prints its one line (the fixed text, on its stream), flushes both streams, writes
// the crash summary (the line, the data summary and a backtrace) to qor_crash.txt for the setup
// program's self-test log, and ends the process with `status`.
[[noreturn]] void Port_Fatal(ExitStatus status, LogArea area, LogStream stream, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
// Process start, before any other thread: SIGINT and SIGTERM become a quit request, so a run
// without a window (nobody reads the window's close events) ends between frames too. When the game
// has not reached a frame's end after a short grace, or a second signal comes, the process ends at
// once with ExitStatus::Interrupted.
void Port_QuitOnSignals();
// Tests: forgets a request.
void Port_QuitResetForTest();
