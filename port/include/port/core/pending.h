// A placeholder stands in for a function of a subsystem that is not built yet, so its callers
// link and run. Rules: it is weak (PENDING), so the owner's real definition wins; it does the
// least its callers rely on; it is declared in the owner's public header, never by hand; all of
// an owner's placeholders live in one <owner>_pending.cpp in the owner's folder, which is deleted
// when the owner lands. Only functions: shared data is reached through an accessor function.
// tools/check-placeholders.sh fails on a placeholder the real definition no longer replaces.
#pragma once

#define PENDING __attribute__((weak))

// Placeholders whose callers' order tests watch them note each call: the function's name, then
// any arguments the note gives as " %d" words. Nothing is kept unless a test set a recorder.
// A real function that replaced such a placeholder keeps the note, so those tests still see it.
void Pending_Note(const char *name, int argc = 0, int a0 = 0, int a1 = 0, int a2 = 0, int a3 = 0);
void Pending_SetRecorderForTest(void (*recorder)(const char *call));
#define PENDING_NOTE(...) Pending_Note(__func__ __VA_OPT__(, ) __VA_ARGS__)
