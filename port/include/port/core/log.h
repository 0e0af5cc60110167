// Diagnostic lines: one call for every line that tells a player or a developer what went wrong or
// what a run does ("qor: ..." messages, "krv: ..." summaries, developer traces and dumps). Lines
// printed for tests are not diagnostics: they go through TEST_LINE (port/core/test_lines.h).
//
// A line keeps its exact text and stream; its level decides only whether it prints. The shown
// level comes from QOR_LOG_LEVEL (fatal, error, warn, info or debug; default debug, every line).
// Fatal lines and run reports always print. Game code prints diagnostics only through Port_Log and the fatal stop
// Port_Fatal (port/core/quit.h); tools/check-exits-and-logs.sh holds it to that.
#pragma once

#include <string>

// Which part of the system speaks, for the reader of a log.
enum class LogArea : unsigned char {
    Platform,  // process start, memory image, host files, console calls, renderer
    Sys,       // game services: heap, file requests, sound banks, scripts, movies, cards, packing
    Gfx,       // packets, ordering table, models, clips
    Maths,     // console-exact maths and its self-checks
    Menu,      // menus, fonts, selects, options, the menu phase
    Battle,    // battle flow, pool, loading, scene, fighters, actions
    Stage,     // stage world, models and navigation
    Camera,    // battle and cut-scene cameras
    Effect,    // effect runtime and families
    Ai,        // computer opponent
    Hud,       // battle HUD and in-battle menus
    Tag,       // tag-team battle layer and its online frame exchange
    Mods,      // script mods: loading, settings, what the mods print and why one stopped
    Test,      // traces of test runs
};

// In falling importance; a line prints when its level is at most the shown level.
enum class LogLevel : unsigned char {
    Fatal,   // the process ends after this line
    Report,  // a run's result that another program reads ("qor: battle finished")
    Error,   // something the game needs is missing or damaged: a feature is dropped
    Warn,    // damaged or unusual input met and worked around
    Info,    // what a run is doing (demo, replay, unlocks)
    Debug,   // developer traces and dumps asked for by a switch
};

// The stream is part of a line's fixed text: most diagnostics go to standard error, the game-side
// fatal stops and a few run reports to standard output.
enum class LogStream : unsigned char { Out, Err };

void Port_Log(LogArea area, LogLevel level, LogStream stream, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

// A dump's list of ids: each value as " %x" (width 0) or " %02x" (width 2), joined.
std::string Port_LogHexList(const int *values, int count, int width);

// Whether a line of this level prints now (to skip building a long dump that would not show).
bool Port_LogShows(LogLevel level);
// The shown level; tests set it, else QOR_LOG_LEVEL decides at the first line.
void Port_LogSetLevel(LogLevel level);
LogLevel Port_LogLevel();
// Tests: forgets a set level, so the switch is read again.
void Port_LogResetForTest();
