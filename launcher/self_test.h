// The self-test: the installed game runs its demo fight with no window and no sound, and the
// installation counts only when the game ends that run as it should, printing the line
// "qor: battle finished" and exiting with status 0, within a time limit.
#pragma once
#include <functional>
#include <string>

// Ten minutes: a demo fight at the console's pace takes a few; a game that hangs must not hold
// the install for ever.
constexpr int kSelfTestSeconds = 600;

// Runs root + "Zarnoth" in `root` on the data in `dataRoot` (QOR_DATA) and judges its end. Writes
// the whole output, the exit line and a new crash report to root + "net_session/setup/install.log".
// Returns when the demo fight ended; throws Stop with the user's message otherwise. `cancelled` is
// asked while the game runs: once it answers true the game is stopped and the install ends with
// Stop("INSTALL_CANCELLED") (a cancelled install or a closed window never waits for the fight).
void SelfTest_Game(const std::string &root, const std::string &dataRoot, int limitSeconds = kSelfTestSeconds,
                   const std::function<bool()> &cancelled = {});

// How the game's run ended, and the judgement on its output (the fuzz target's entry).
struct SelfTestEnd {
    bool exited = false;  // ended through exit (not a signal, not stopped by the time limit)
    int status = -1;      // its exit status
    bool timedOut = false;
    bool cancelled = false;  // stopped because the install was cancelled
};
// True when a line of `output` is "qor: battle finished" (a carriage return before the line feed
// allowed) and the run exited with status 0.
bool SelfTest_Finished(const std::string &output, const SelfTestEnd &end);
// The output's last non-empty line without its line end, or "no output"; when that line is
// indented (a hint continuing a message), the message's own first line above it.
std::string SelfTest_LastLine(const std::string &output);
