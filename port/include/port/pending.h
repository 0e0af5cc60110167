// A placeholder stands in for a function of a subsystem that is not built yet, so its callers
// link and run. Rules: it is weak (PENDING), so the owner's real definition wins; it does the
// least its callers rely on; it is declared in the owner's public header, never by hand; all of
// an owner's placeholders live in one <owner>_pending.cpp in the owner's folder, which is deleted
// when the owner lands. Only functions: shared data is reached through an accessor function.
// tools/check-placeholders.sh fails on a placeholder the real definition no longer replaces.
#pragma once

#define PENDING __attribute__((weak))
