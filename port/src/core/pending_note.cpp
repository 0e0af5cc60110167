// The call notes of placeholders (port/core/pending.h).
#include <cstdio>

#include "port/core/pending.h"

namespace {
// Turns a placeholder's call into text, its name followed by its integer arguments, and passes it
// to the recorder if one is set.
void (*sRecorder)(const char *call);
}

void Pending_Note(const char *name, int argc, int a0, int a1, int a2, int a3) {
    if (!sRecorder) return;
    char line[128];
    switch (argc) {
    case 0: std::snprintf(line, sizeof line, "%s", name); break;
    case 1: std::snprintf(line, sizeof line, "%s %d", name, a0); break;
    case 2: std::snprintf(line, sizeof line, "%s %d %d", name, a0, a1); break;
    case 3: std::snprintf(line, sizeof line, "%s %d %d %d", name, a0, a1, a2); break;
    default: std::snprintf(line, sizeof line, "%s %d %d %d %d", name, a0, a1, a2, a3); break;
    }
    // The text is on the stack and cut at 127 characters, so a recorder must copy what it keeps.
    sRecorder(line);
}

void Pending_SetRecorderForTest(void (*recorder)(const char *call)) { sRecorder = recorder; }
