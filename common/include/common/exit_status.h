// Every status a process of this system ends with, by name: the game, its self-tests and the
// setup program. Test runners and the setup program's self-test read these numbers, so a value
// never changes; several names share a value where the same number means different things.
// Code ends a process through Port_ExitFlushed / Port_Fatal (port/core/quit.h), or returns
// ExitCode(...) from main; tools/check-exits-and-logs.sh rejects a bare number there.
#pragma once

enum class ExitStatus : int {
    // Every program.
    Ok = 0,  // quit, end of a demo or replay run, a self-test passed, the setup finished

    // The game's command line (it takes none).
    GameUsage = 2,  // an argument was given

    // The game's fatal stops.
    Fatal = 2,                  // fatal platform error: no memory, damaged start-up data, a missing file or room
    NotImplemented = 3,         // a console function without a host body was called
    FileRequestsExhausted = 4,  // every file request descriptor is in use
    HeapCorrupt = 11,           // an allocation met a damaged game-heap block
    TagHeapCorrupt = 12,        // the tag battle's heap check met a damaged block
    TagPoolMisuse = 3,          // an invalid battle pool slot, or a tag battle's pool overflow
    RendererFailed = 1,         // a shader program of the OpenGL renderer does not compile or link

    // Unattended runs, self-tests and fixtures.
    ReplayRefused = 2,         // the replay file cannot be read in full or is not accepted
    TestFailed = 3,            // a self-test or fixture found a failed check
    FixtureFailed = 1,         // the revive, spectator and fighter-selection fixtures' failed check
    FixtureCannotRun = 2,      // the fixture's case cannot be set up (actors, seats, data)
    FusionFailed = 2,          // the fusion fixture found a failed check
    FixtureTargetMissing = 3,  // the fighter-selection fixture's fighter or costume is not offered
    TestInputOutOfRange = 4,   // a test switch names a menu or mission the data lacks
    MapNotOnDefault = 4,       // the map selector fixture: the cursor is not on the default stage
    MapSongMissing = 5,        // the map selector fixture: the asked song is not offered
    AuditFailed = 6,           // the camera audit, the HUD fixture or the viewer's pause check failed
    ViewerNotResumed = 7,      // the viewer fixture: playback did not resume
    VoiceTestFailed = 4,       // the voice self-test failed
    VoiceTestNotRun = -1,      // the voice self-test's switches are not both set: nothing ran
    SignPostRefused = 1,       // the signing check's post: the matchmaking address is not this computer's
    InterpCacheMismatch = 97,  // the in-between picture cache differs from a full build
    Interrupted = 130,         // SIGINT or SIGTERM and the game did not reach a frame's end in time

    // The build's region-list tool (port/tools/make_state).
    ToolUsage = 2,   // not one program named
    ToolFailed = 1,  // the program cannot be read or lacks the markers or the game's sections

    // The setup program.
    SetupUsage = 2,   // a refused command line, "--install" outside a release folder, a bad "--language" word
    SetupFailed = 1,  // the install did not finish, or no display or window could be opened
};

// The number handed to exit() or returned from main.
constexpr int ExitCode(ExitStatus status) { return static_cast<int>(status); }

// A self-test's result: Ok when it passed, else the given failure.
constexpr ExitStatus ExitIf(bool failed, ExitStatus failure) { return failed ? failure : ExitStatus::Ok; }
